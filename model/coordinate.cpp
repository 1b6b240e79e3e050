#include "coordinate.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vessik {

std::string coordinateToText(std::int16_t value, char decimalSeparator) {
    // The displayed value is the nearest binary32 to value / 160 (float
    // division is correctly rounded and value is exact in a float). Its exact
    // binary value is rounded to hundredths with halves away from zero:
    // q * 100 is exact in a double (24 + 7 bits), and std::round rounds
    // halves away from zero, unlike printf.
    const float q = static_cast<float>(value) / 160.0f;
    const double hundredths = std::round(static_cast<double>(q) * 100.0);
    const long long n = static_cast<long long>(hundredths);
    const long long mag = n < 0 ? -n : n;
    std::string text;
    if (q < 0 && n != 0) text += '-';
    text += std::to_string(mag / 100);
    text += decimalSeparator;
    const long long frac = mag % 100;
    text += static_cast<char>('0' + frac / 10);
    text += static_cast<char>('0' + frac % 10);
    return text;
}

const char* coordinateErrorMessage(CoordinateError e) {
    return e == CoordinateError::NotANumber ? "Invalid variant type conversion"
                                            : "Invalid floating point operation";
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An optional sign, digits, the separator and further digits, with blanks
// around it. Returns the number in the C locale's form, or nothing.
std::optional<std::string> normaliseNumber(std::string_view t, char sep) {
    std::size_t i = 0, end = t.size();
    while (i < end && isBlank(t[i])) ++i;
    while (end > i && isBlank(t[end - 1])) --end;
    std::string out;
    if (i < end && (t[i] == '-' || t[i] == '+')) {
        if (t[i] == '-') out += '-';
        ++i;
    }
    std::size_t digits = 0;
    while (i < end && isDigit(t[i])) { out += t[i++]; ++digits; }
    if (i < end && t[i] == sep) {
        out += '.';
        ++i;
        while (i < end && isDigit(t[i])) { out += t[i++]; ++digits; }
    }
    if (i != end || digits == 0) return std::nullopt;
    return out;
}

}  // namespace

std::variant<std::int32_t, CoordinateError> textToCoordinate(std::string_view text,
                                                             char decimalSeparator) {
    const auto number = normaliseNumber(text, decimalSeparator);
    if (!number) return CoordinateError::NotANumber;
    double x = 0;
    const char* first = number->data();
    const char* last = first + number->size();
    if (*first == '-') ++first;  // from_chars takes no '+', and '-' is handled below
    auto [ptr, ec] = std::from_chars(first, last, x);
    if (ptr != last) return CoordinateError::NotANumber;
    if (ec == std::errc::result_out_of_range) {
        // Too many digits for a double: huge means out of range, tiny means 0.
        const std::string_view whole(first, static_cast<std::size_t>(last - first));
        const auto intPart = whole.substr(0, whole.find('.'));
        if (intPart.find_first_not_of('0') != std::string_view::npos) return CoordinateError::OutOfRange;
        return 0;
    }
    if ((*number)[0] == '-') x = -x;
    // The product is formed with a 64-bit mantissa and then rounded to double.
    const double p = static_cast<double>(static_cast<long double>(x) * 160.0L);
    if (!std::isfinite(p) || p < -2147483648.5 || p > 2147483647.5) return CoordinateError::OutOfRange;
    const double r = std::nearbyint(p);  // ties to even in the default rounding mode
    if (r < -2147483648.0 || r > 2147483647.0) return CoordinateError::OutOfRange;
    return static_cast<std::int32_t>(r);
}

std::optional<std::int32_t> parseStrictInt(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    std::string_view rest = t.substr(i);
    auto hexDigits = [](std::string_view s) -> std::optional<std::int32_t> {
        if (s.empty() || s.size() > 8) {
            // More than eight digits only fit if the extra ones are leading zeros.
            std::size_t z = 0;
            while (z < s.size() && s[z] == '0') ++z;
            if (s.empty() || s.size() - z > 8) return std::nullopt;
            s = s.substr(z);
            if (s.empty()) return 0;
        }
        std::uint32_t v = 0;
        for (char c : s) {
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else return std::nullopt;
            v = v * 16 + static_cast<std::uint32_t>(d);
        }
        return static_cast<std::int32_t>(v);  // $FFFFFFFF is -1, as a 32-bit pattern
    };
    if (!rest.empty() && rest[0] == '$') return hexDigits(rest.substr(1));
    if (!rest.empty() && (rest[0] == 'x' || rest[0] == 'X')) return hexDigits(rest.substr(1));
    if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
        return hexDigits(rest.substr(2));
    bool negative = false;
    if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    if (rest.empty()) return std::nullopt;
    std::int64_t v = 0;
    for (char c : rest) {
        if (!isDigit(c)) return std::nullopt;
        v = v * 10 + (c - '0');
        if (v > 2147483648LL) return std::nullopt;
    }
    if (negative) v = -v;
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

std::string invalidIntegerMessage(std::string_view text) {
    // Appended rather than concatenated: GCC 12 at -O3 warns (wrongly) about
    // the concatenation's copies overlapping.
    std::string out = "'";
    out.append(text);
    out += "' is not a valid integer value.";
    return out;
}

// One more digit is the shortest way on; a text it does not make valid can
// only be made valid by deleting, which the user sees as a mistake.
bool isIntegerPrefix(std::string_view text) {
    std::string more(text);
    more += '1';
    return parseStrictInt(more).has_value();
}

bool isCoordinatePrefix(std::string_view text, char decimalSeparator) {
    std::string more(text);
    more += '1';
    return std::holds_alternative<std::int32_t>(textToCoordinate(more, decimalSeparator));
}

}  // namespace vessik

/*
 * Turns mission bytes and file names into UTF-8 one byte at a time. latin1ToUtf8 and printable
 * share appendLatin1, so both accept every byte value; fileNameUtf8 converts only names that
 * isUtf8 rejects, which avoids encoding a UTF-8 name twice.
 */
#include "text.h"

#include <cstdint>
#include <cstdio>

namespace vessik::cli {

namespace {

void appendLatin1(std::string& out, std::uint8_t b) {
    if (b < 0x80) {
        out.push_back(static_cast<char>(b));
    } else {
        // Two bytes suffice up to 0xFF: 0xE9 becomes 0xC3 0xA9.
        out.push_back(static_cast<char>(0xC0 | (b >> 6)));
        out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
    }
}

}  // namespace

std::string latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) appendLatin1(out, static_cast<std::uint8_t>(c));
    return out;
}

namespace {

bool isUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<std::uint8_t>(s[i]);
        const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        // A cut sequence fails before its missing bytes are read; 0xC0 and 0xC1 could only encode
        // ASCII in two bytes.
        if (n == 0 || i + n > s.size() || (n == 2 && b < 0xC2)) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<std::uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

}  // namespace

std::string fileNameUtf8(std::string_view bytes) { return isUtf8(bytes) ? std::string(bytes) : latin1ToUtf8(bytes); }

// Returns a view into the caller's bytes, which must outlive it.
std::string_view upToZero(std::string_view bytes) {
    const auto zero = bytes.find('\0');
    return zero == std::string_view::npos ? bytes : bytes.substr(0, zero);
}

std::string printable(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b < 0x20 || (b >= 0x7F && b < 0xA0)) {  // C0, DEL and C1 controls
            // Four characters, such as \x1f, and the terminator.
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\x%02x", b);
            out += esc;
        } else {
            appendLatin1(out, b);
        }
    }
    return out;
}

}  // namespace vessik::cli

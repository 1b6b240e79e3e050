/*
 * Checks the conversion between stored 16-bit coordinates and their text, at 160 units to 1.00,
 * along with a strict integer parser. coordinateToText goes from units to two decimals;
 * textToCoordinate goes back and yields either a 32-bit unit count or a CoordinateError. The two
 * directions round differently, so their tables of cases are separate, and a round trip may move a
 * value by one unit.
 */
#include <gtest/gtest.h>

#include "coordinate.h"

using namespace vessik;

namespace {

// gtest's ASSERT macros need a function that returns void, so a refused text is reported with
// EXPECT and 0 is returned, which keeps std::get from throwing.
std::int32_t toUnits(std::string_view text, char sep = '.') {
    auto r = textToCoordinate(text, sep);
    EXPECT_TRUE(std::holds_alternative<std::int32_t>(r)) << text;
    return std::holds_alternative<std::int32_t>(r) ? std::get<std::int32_t>(r) : 0;
}

}  // namespace

TEST(CoordinateText, ShowsTwoDecimalsOfTheSinglePrecisionValue) {
    const struct {
        std::int16_t units;
        const char* text;
    } cases[] = {
        {0, "0.00"},     {1, "0.01"},        {160, "1.00"},     {-160, "-1.00"},  {2000, "12.50"},
        {32767, "204.79"}, {-32768, "-204.80"}, {20, "0.13"},  // 0.125 is exact: half away from zero
        {28, "0.17"},    // 0.175 lies just below in single precision
        {-20, "-0.13"},  {-1, "-0.01"},      {-17536, "-109.60"}, {4, "0.03"},   {-28, "-0.17"},
    };
    for (const auto& c : cases) EXPECT_EQ(coordinateToText(c.units), c.text) << c.units;
}

TEST(CoordinateText, UsesTheGivenDecimalSeparator) {
    EXPECT_EQ(coordinateToText(160, ','), "1,00");
    EXPECT_EQ(toUnits("1,5", ','), 240);
    // With a comma locale a point is not a separator.
    EXPECT_TRUE(std::holds_alternative<CoordinateError>(textToCoordinate("1.5", ',')));
}

TEST(TextToCoordinate, MultipliesBy160AndRoundsHalvesToEven) {
    // The product is rounded, not cut: 204.79 * 160 is 32766.4 and gives 32766. It is not held to
    // 16 bits either, as 204.8 gives 32768.
    const struct {
        const char* text;
        std::int32_t units;
    } cases[] = {
        {"12.5", 2000}, {"0.13", 21},    {"-1", -160},      {"0.003125", 0},  // exactly 0.5
        {"0.009375", 2},                                                     // 1.5
        {"0.015625", 2},                                                     // 2.5
        {"204.8", 32768}, {"204.79", 32766}, {"-2", -320},   {"-2.5", -400}, {"300", 48000},
        {" 7 ", 1120},  {"+1", 160},      {".5", 80},       {"3.", 480},
    };
    for (const auto& c : cases) EXPECT_EQ(toUnits(c.text), c.units) << c.text;
    // Callers keep the low 16 bits: 300 wraps to -17536, shown as -109.60.
    EXPECT_EQ(static_cast<std::int16_t>(toUnits("300")), -17536);
}

TEST(TextToCoordinate, RefusesWhatIsNotANumberAndWhatLeavesTheRange) {
    for (const char* bad : {"abc", "", "-", ".", "1.2.3", "1e3", "1 2", "--1", "0x10", "1,5"})
        EXPECT_EQ(std::get<CoordinateError>(textToCoordinate(bad)), CoordinateError::NotANumber) << bad;
    // 13421773 * 160 is 2147483680, past the 32-bit maximum of 2147483647; 13421772.79 below comes
    // to 2147483646.4 and still fits.
    for (const char* big : {"13421773", "-13421773", "99999999999999999999999999999999999999999999999999"})
        EXPECT_EQ(std::get<CoordinateError>(textToCoordinate(big)), CoordinateError::OutOfRange) << big;
    EXPECT_EQ(toUnits("13421772.79"), 2147483646);
    EXPECT_STREQ(coordinateErrorMessage(CoordinateError::NotANumber), "Invalid variant type conversion");
    EXPECT_STREQ(coordinateErrorMessage(CoordinateError::OutOfRange), "Invalid floating point operation");
}

TEST(TextToCoordinate, RoundTripsEveryStoredValueToWithinOneUnit) {
    // The counter is an int because a 16-bit one could never pass 32767 and end the loop. Two
    // decimals are off by up to 0.005, or 0.8 units, which rounding can turn into a whole unit:
    // 32767 shows as 204.79 and returns as 32766.
    for (int v = -32768; v <= 32767; ++v) {
        const std::int32_t back = toUnits(coordinateToText(static_cast<std::int16_t>(v)));
        ASSERT_LE(std::abs(back - v), 1) << v;
    }
}

TEST(StrictInteger, AcceptsDecimalAndHexForms) {
    // Hex covers the full 32-bit pattern, so $FFFFFFFF is -1, and leading zeros do not count
    // towards its size.
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"255", 255}, {"0", 0},   {"-1", -1},        {"+7", 7},   {"  12", 12},           {"$10", 16},
        {"x1f", 31},  {"X1F", 31}, {"0x10", 16},     {"0X10", 16}, {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1}, {"$FFFFFFFF", -1}, {"007", 7}, {"$0000000010", 16},
    };
    for (const auto& c : cases) {
        const auto v = parseStrictInt(c.text);
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_EQ(*v, c.value) << c.text;
    }
}

TEST(StrictInteger, RefusesEverythingElse) {
    // Spaces may lead but not trail, and a sign cannot stand before a hex prefix.
    for (const char* bad : {"", " ", "-", "+", "1.5", "12a", "abc", "12 ", "$", "0x", "-$10", "2147483648",
                            "-2147483649", "$100000000", "1e3"})
        EXPECT_FALSE(parseStrictInt(bad).has_value()) << bad;
    EXPECT_EQ(invalidIntegerMessage("abc"), "'abc' is not a valid integer value.");
    EXPECT_EQ(invalidIntegerMessage(""), "'' is not a valid integer value.");
}

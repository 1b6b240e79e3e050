// Position text: 160 stored units make one displayed unit, shown with two decimals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vessik {

// Text of a stored coordinate, with the given decimal separator.
std::string coordinateToText(std::int16_t value, char decimalSeparator = '.');

enum class CoordinateError { NotANumber, OutOfRange };
// The user-facing message for a conversion error.
const char* coordinateErrorMessage(CoordinateError e);

// Stored units for a typed number (callers keep the low 16 bits).
std::variant<std::int32_t, CoordinateError> textToCoordinate(std::string_view text,
                                                             char decimalSeparator = '.');

// The strict integer conversion of the numeric boxes: optional leading blanks,
// then an optional sign and decimal digits, or "$", "x" or "0x" and hex digits;
// nothing may follow and the value must fit in 32 bits.
std::optional<std::int32_t> parseStrictInt(std::string_view text);
// Whether a text that does not convert (yet) can still become a value as the
// user types on: "", "-", "$", "." and the like. Such a text is no error.
bool isIntegerPrefix(std::string_view text);
bool isCoordinatePrefix(std::string_view text, char decimalSeparator = '.');
// "'text' is not a valid integer value."
std::string invalidIntegerMessage(std::string_view text);

}  // namespace vessik

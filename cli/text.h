// Turning the single-byte texts of a mission into UTF-8 for output.
#pragma once

#include <string>
#include <string_view>

namespace vessik::cli {

// Each byte is one character (Latin-1), so every byte maps to a code point.
std::string latin1ToUtf8(std::string_view bytes);

// The text up to its first zero byte.
std::string_view upToZero(std::string_view bytes);

// A file name for output: kept as given when it is UTF-8, else read as
// Latin-1, so that JSON stays valid.
std::string fileNameUtf8(std::string_view bytes);

// For the readable summary: like latin1ToUtf8, but control characters are
// shown as \xNN so that one flight group stays one line.
std::string printable(std::string_view bytes);

}  // namespace vessik::cli

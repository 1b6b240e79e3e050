// Lists of flight groups as a user writes them ("3,5-7"), and the one rule
// for every number typed on the command line.
#pragma once

#include <string_view>
#include <vector>

#include "result.h"

namespace vessik {

// A number as a user types it: decimal digits only (no sign, no blank, no
// other character), at least one, at most max. Leading zeros are allowed.
bool readDecimal(std::string_view text, int max, int& out);

// "3,5-7" as a sorted list without repeats; a failure names the bad part.
// Time and memory follow the length of the text and the groups named, never
// the sum of the ranges (16,000 x "1-32767" is 16,000 ranges, not 524 million
// numbers).
Result parseGroupList(std::string_view text, int count, std::vector<int>& out);

}  // namespace vessik

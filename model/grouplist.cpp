/*
 * Turns typed text into numbers in two stages: the text is cut at commas into checked ranges,
 * which are then sorted and expanded into one ascending list.
 */
#include "grouplist.h"

#include <algorithm>
#include <string>
#include <utility>

namespace vessik {

bool readDecimal(std::string_view text, int max, int& out) {
    if (text.empty()) return false;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        if (v > max) return false;  // also stops any overflow
    }
    out = static_cast<int>(v);
    return true;
}

Result parseGroupList(std::string_view text, int count, std::vector<int>& out) {
    std::vector<std::pair<int, int>> ranges;
    std::size_t i = 0;
    // Using <= gives an empty text or a trailing comma one last empty part, which readDecimal
    // refuses, so "3," fails.
    while (i <= text.size()) {
        const std::size_t end = std::min(text.find(',', i), text.size());
        const std::string_view part = text.substr(i, end - i);
        const std::size_t dash = part.find('-');
        int first = 0, last = 0;
        const bool ok = dash == std::string_view::npos
                            ? readDecimal(part, count, first) && (last = first, true)
                            : readDecimal(part.substr(0, dash), count, first) &&
                                  readDecimal(part.substr(dash + 1), count, last);
        if (!ok || first < 1 || last < first)
            return Result::failure("\"" + std::string(part) + "\" is not a flight group or a range of them (1 to " +
                                   std::to_string(count) + ")");
        ranges.emplace_back(first, last);
        i = end + 1;
    }
    // Overlapping and repeated ranges are merged before anything is expanded.
    std::sort(ranges.begin(), ranges.end());
    std::vector<int> groups;
    int next = 1;  // the lowest group not yet listed
    for (const auto& [first, last] : ranges) {
        // "5-7,3,6-9" sorts to 3-3, 5-7, 6-9; next goes 1, 4, 8, so the last range adds only 8 and
        // 9.
        for (int g = std::max(first, next); g <= last; ++g) groups.push_back(g);
        // The max keeps next from falling back after a range nested in an earlier one, as 2-3 in
        // 1-9.
        next = std::max(next, last + 1);
    }
    // Reached only when every part was good, so a failure leaves out untouched.
    out = std::move(groups);
    return Result::success();
}

}  // namespace vessik

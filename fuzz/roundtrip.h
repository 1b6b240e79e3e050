// The property the fuzzer checks and the regression test replays: any input is
// either refused, leaving the document untouched, or accepted and written back
// exactly as read up to the end of the last block, and reading that output
// again gives the same document.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "check.h"
#include "mission.h"

namespace vessik::fuzzcheck {

// Returns "" when the input behaves, otherwise what went wrong. doc is given
// fresh and holds what was read, so further checks need not read it again.
inline std::string checkRoundTrip(std::span<const std::uint8_t> input, MissionDocument& doc) {
    const Result parsed = MissionDocument::parse(input, doc);
    if (!parsed) {
        if (parsed.message().empty()) return "a refused input gave no message";
        // A document that took anything from the input counts as loaded or holds
        // flight groups, messages or strings; a fresh one holds none of these.
        const bool untouched = !doc.loaded() && doc.flightGroupCount() == 0 && doc.messageCount() == 0 &&
                               doc.revision() == 0 &&
                               std::ranges::all_of(doc.briefingTags(), [](const StringSlot& s) { return s.length == 0; }) &&
                               std::ranges::all_of(doc.briefingStrings(), [](const StringSlot& s) { return s.length == 0; });
        if (!untouched) return "a refused input changed the document: " + parsed.message();
        return {};
    }

    const std::vector<std::uint8_t> out = doc.serialize();
    if (out.size() > input.size())
        return "the output (" + std::to_string(out.size()) + " bytes) is longer than the input (" +
               std::to_string(input.size()) + " bytes)";
    // memcmp first: a byte-wise loop would be traced by the fuzzer's comparison hooks.
    if (std::memcmp(out.data(), input.data(), out.size()) != 0) {
        const auto diff = std::mismatch(out.begin(), out.end(), input.begin());
        return "the output differs from the input at offset " + std::to_string(diff.first - out.begin());
    }

    // Everything the editor shows of an accepted file must be readable.
    for (int fg = 1; fg <= doc.flightGroupCount(); ++fg) {
        if (doc.listText(fg).empty() || doc.record(fg).size() != block::kFlightGroup)
            return "flight group " + std::to_string(fg) + " cannot be shown";
    }
    // The check reads any accepted file, every problem points into the mission,
    // and checking the whole gives what checking its parts does.
    const std::vector<Problem> problems = checkMission(doc);
    std::size_t fromParts = checkAcrossGroups(doc).size();
    for (int fg = 1; fg <= doc.flightGroupCount(); ++fg) fromParts += checkFlightGroup(doc, fg).size();
    if (fromParts != problems.size()) return "the check of the whole differs from the checks of its parts";
    for (const Problem& p : problems) {
        if (p.fg < 0 || p.fg > doc.flightGroupCount() || p.recordOffset >= block::kFlightGroup || p.path.empty() ||
            p.message.empty())
            return "a problem points outside the mission: " + p.path;
    }
    std::size_t textBytes = 0;
    for (const auto* table : {&doc.briefingTags(), &doc.briefingStrings()})
        for (const StringSlot& s : *table) {
            const std::string t = s.text();
            if (t.size() != static_cast<std::size_t>(std::max<int>(s.length, 0)))
                return "a string of length " + std::to_string(s.length) + " reads as " + std::to_string(t.size()) +
                       " characters";
            textBytes += t.size();
        }
    const std::size_t expectedSize = block::kFixedFileBytes +
                                     static_cast<std::size_t>(doc.flightGroupCount()) * block::kFlightGroup +
                                     static_cast<std::size_t>(doc.messageCount()) * block::kMessage + textBytes;
    if (out.size() != expectedSize) return "the output size does not follow the counts and string lengths";

    MissionDocument again;
    const Result reparsed = MissionDocument::parse(out, again);
    if (!reparsed) return "the output is refused: " + reparsed.message();
    const std::vector<std::uint8_t> out2 = again.serialize();
    if (out2.size() != out.size() || std::memcmp(out2.data(), out.data(), out.size()) != 0) return "reading the output again gives a different file";
    if (again.displayNames() != doc.displayNames() || again.messageCount() != doc.messageCount())
        return "reading the output again gives a different document";
    return {};
}

inline std::string checkRoundTrip(std::span<const std::uint8_t> input) {
    MissionDocument doc;
    return checkRoundTrip(input, doc);
}

}  // namespace vessik::fuzzcheck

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

// The parts of the round trip that cost more than reading the file. All run
// by default (the tests, the builds with sanitizers); the volume build runs
// each on a share of its inputs (see mission_fuzzer.cpp).
struct Depth {
    // The mission check reads the file: checking the whole gives what checking
    // its parts does, and every problem points into the mission; every string
    // reads as long as its length says.
    bool check = true;
    // The output read again gives the same file and the same document.
    bool reread = true;
};

// Whether an input whose hash is h is one of the share (one in share) that
// salt picks; each salt picks its own inputs, so the costly checks do not all
// fall on the same ones.
inline bool inShare(std::uint64_t h, std::uint64_t salt, unsigned share) {
    if (share <= 1) return true;
    // splitmix64's finish: every bit of h and salt reaches the low bits.
    h += salt * 0x9e3779b97f4a7c15ull;
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
    h ^= h >> 31;
    return h % share == 0;
}

namespace detail {

// Where the file written for doc first differs from bytes (which it must
// start with), or "" when it does not. The writer's pieces are compared where
// they lie, without joining them into one copy of the file; total is set to
// their length.
inline std::string compareOutput(const MissionDocument& doc, std::span<const std::uint8_t> bytes, std::size_t& total) {
    // The string tables are laid out here. Kept from one input to the next:
    // grown afresh each time, megabytes of made-up texts were copied several
    // times over into new memory.
    thread_local std::vector<std::uint8_t> tables;
    const std::vector<std::span<const std::uint8_t>> pieces = doc.filePieces(tables);
    total = 0;
    for (const std::span<const std::uint8_t> p : pieces) total += p.size();
    if (total > bytes.size())
        return "the output (" + std::to_string(total) + " bytes) is longer than the input (" +
               std::to_string(bytes.size()) + " bytes)";
    std::size_t at = 0;
    for (const std::span<const std::uint8_t> p : pieces) {
        // memcmp first: a byte-wise loop would be traced by the fuzzer's comparison hooks.
        if (!p.empty() && std::memcmp(p.data(), bytes.data() + at, p.size()) != 0) {
            const auto diff = std::mismatch(p.begin(), p.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
            return "the output differs from the input at offset " + std::to_string(at + (diff.first - p.begin()));
        }
        at += p.size();
    }
    return {};
}

}  // namespace detail

// Returns "" when the input behaves, otherwise what went wrong. doc is given
// fresh and holds what was read, so further checks need not read it again.
// depthOf() says what to check beyond the reader's own properties; it is asked
// only when the input is accepted, most inputs being refused.
template <class DepthOf>
std::string checkRoundTripWith(std::span<const std::uint8_t> input, MissionDocument& doc, DepthOf depthOf) {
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

    std::size_t outSize = 0;
    if (std::string p = detail::compareOutput(doc, input, outSize); !p.empty()) return p;

    // Everything the editor shows of an accepted file must be readable.
    for (int fg = 1; fg <= doc.flightGroupCount(); ++fg) {
        if (doc.listText(fg).empty() || doc.record(fg).size() != block::kFlightGroup)
            return "flight group " + std::to_string(fg) + " cannot be shown";
    }
    std::size_t textBytes = 0;
    for (const auto* table : {&doc.briefingTags(), &doc.briefingStrings()})
        for (const StringSlot& s : *table) textBytes += static_cast<std::size_t>(std::max<int>(s.length, 0));
    const std::size_t expectedSize = block::kFixedFileBytes +
                                     static_cast<std::size_t>(doc.flightGroupCount()) * block::kFlightGroup +
                                     static_cast<std::size_t>(doc.messageCount()) * block::kMessage + textBytes;
    if (outSize != expectedSize) return "the output size does not follow the counts and string lengths";

    const Depth depth = depthOf();
    if (depth.check) {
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
        for (const auto* table : {&doc.briefingTags(), &doc.briefingStrings()})
            for (const StringSlot& s : *table) {
                const std::string t = s.text();
                if (t.size() != static_cast<std::size_t>(std::max<int>(s.length, 0)))
                    return "a string of length " + std::to_string(s.length) + " reads as " + std::to_string(t.size()) +
                           " characters";
            }
    }

    if (depth.reread) {
        // The output is the input's first outSize bytes (compared above), so
        // those are read again, with no copy of them made.
        const std::span<const std::uint8_t> out = input.first(outSize);
        MissionDocument again;
        const Result reparsed = MissionDocument::parse(out, again);
        if (!reparsed) return "the output is refused: " + reparsed.message();
        std::size_t againSize = 0;
        if (!detail::compareOutput(again, out, againSize).empty() || againSize != outSize)
            return "reading the output again gives a different file";
        if (again.displayNames() != doc.displayNames() || again.messageCount() != doc.messageCount())
            return "reading the output again gives a different document";
    }
    return {};
}

inline std::string checkRoundTrip(std::span<const std::uint8_t> input) {
    MissionDocument doc;
    return checkRoundTripWith(input, doc, [] { return Depth{}; });
}

}  // namespace vessik::fuzzcheck

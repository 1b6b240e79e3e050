// The text form's properties, checked by the fuzzers and replayed by the
// tests: an input the reader accepts survives export then import byte for
// byte, and import of any text is refused cleanly or gives a file the reader
// accepts, which in turn survives the round trip.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "groupops.h"
#include "mission.h"
#include "roundtrip.h"
#include "textform.h"

namespace vessik::fuzzcheck {

// The text of a document imports to its own file image.
inline std::string checkTextOf(const MissionDocument& doc) {
    const std::vector<std::uint8_t> expected = doc.serialize();
    std::vector<std::uint8_t> image;
    const Result r = textform::importText(textform::exportText(doc), image);
    if (!r) return "the export is refused on import: " + r.message();
    if (image.size() != expected.size() || std::memcmp(image.data(), expected.data(), image.size()) != 0) {
        const std::size_t n = std::min(image.size(), expected.size());
        const auto diff = std::mismatch(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(n), expected.begin());
        return "import of the export differs from the file at offset " + std::to_string(diff.first - image.begin());
    }
    return {};
}

// Returns "" when the input behaves, otherwise what went wrong.
inline std::string checkTextRoundTrip(std::span<const std::uint8_t> input) {
    MissionDocument doc;
    if (!MissionDocument::parse(input, doc)) return {};
    return checkTextOf(doc);
}

inline std::string checkImport(std::span<const std::uint8_t> input) {
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    std::vector<std::uint8_t> image{0x42};
    const Result r = textform::importText(text, image);
    if (!r) {
        if (r.message().empty()) return "a refused text gave no message";
        if (image != std::vector<std::uint8_t>{0x42}) return "a refused text changed the output";
        return {};
    }
    MissionDocument doc;
    if (const Result p = MissionDocument::parse(image, doc); !p) return "an imported file is refused: " + p.message();
    if (doc.serialize() != image) return "an imported file does not read back whole";
    return checkTextOf(doc);
}

// A fragment (what Ctrl+V and `paste` read) is refused cleanly, or read into
// whole records that survive export and import unchanged, and pasting it into
// a mission, as one copied from there or from elsewhere, is refused cleanly or
// gives a mission that reads and writes back whole.
inline std::string checkFragment(std::span<const std::uint8_t> input) {
    const std::string_view text(reinterpret_cast<const char*>(input.data()), input.size());
    const GroupFragment before{.source = "before", .numbers = {7}, .records = std::vector<std::uint8_t>(block::kFlightGroup, 0x42)};
    GroupFragment fragment = before;
    const Result r = textform::importFragment(text, fragment);
    if (!r) {
        if (r.message().empty()) return "a refused fragment gave no message";
        if (fragment.source != before.source || fragment.numbers != before.numbers || fragment.records != before.records)
            return "a refused fragment changed the output";
        return {};
    }
    if (fragment.records.size() != fragment.numbers.size() * block::kFlightGroup)
        return "a fragment of " + std::to_string(fragment.count()) + " groups holds " +
               std::to_string(fragment.records.size()) + " bytes of records";
    for (const int n : fragment.numbers)
        if (n < 1 || n > MissionDocument::kMaxFlightGroups) return "a fragment's group has the number " + std::to_string(n);
    GroupFragment again;
    if (const Result a = textform::importFragment(textform::exportFragment(fragment), again); !a)
        return "the export of a fragment is refused: " + a.message();
    if (again.source != fragment.source || again.numbers != fragment.numbers || again.records != fragment.records)
        return "a fragment's export reads back different";
    for (const bool sameMission : {false, true}) {
        MissionDocument doc;
        doc.newMission();
        GroupEdit edit;
        // Copied from this document: its token, with identities it may not have.
        GroupFragment from = fragment;
        if (sameMission) {
            from.token = doc.token();
            from.ids.assign(from.numbers.begin(), from.numbers.end());
        }
        const Result pasted = pasteGroups(doc, from, doc.flightGroupCount(), PasteOptions{}, edit);
        if (!pasted) {
            if (pasted.message().empty()) return "a refused paste gave no message";
            continue;
        }
        if (doc.flightGroupCount() != 1 + fragment.count()) return "a paste did not add every group";
        if (std::string p = checkRoundTrip(doc.serialize()); !p.empty()) return "the mission after a paste: " + p;
    }
    return {};
}

}  // namespace vessik::fuzzcheck

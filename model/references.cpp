/*
 * Finds, describes and rewrites the bytes by which flight groups name each other. Both walks,
 * referencesTo and renumberReferences, rely on forEachReferenceSlot to pick the slots out of a
 * record. Groups are numbered from 1 while slots and RefMapping count from 0, so the code converts
 * between the two.
 */
#include "references.h"

#include <utility>

#include "fields.h"
#include "mission.h"

namespace vessik {

std::vector<RefSlot> referencesTo(const MissionDocument& doc, int fg) {
    std::vector<RefSlot> refs;
    // A byte cannot name a group past the 256th.
    if (!doc.hasFlightGroup(fg) || fg - 1 > kMaxReferencedIndex) return refs;
    // Group 256 gives 255, the last value that fits; group 257 has already returned above.
    const auto wanted = static_cast<std::uint8_t>(fg - 1);
    for (int from = 1; from <= doc.flightGroupCount(); ++from) {
        if (from == fg) continue;
        const std::span<const std::uint8_t> rec = doc.record(from);
        forEachReferenceSlot(rec, [&](std::uint32_t offset, bool inUse) {
            if (inUse && rec[offset] == wanted) refs.push_back({from, offset, inUse});
        });
    }
    return refs;
}

std::string referencePlace(const RefSlot& slot) {
    const fields::Field* f = fields::fieldAt(Block::FlightGroup, slot.offset);
    // An offset without a known field is still shown, as its byte number.
    return f ? fields::placePath(*f) : "byte " + std::to_string(slot.offset);
}

std::string referenceLine(const MissionDocument& doc, const RefSlot& slot) {
    std::string line = "FG " + std::to_string(slot.fromFg);
    if (const std::string name = doc.text(slot.fromFg, fgrec::Name); !name.empty()) line += " " + name;
    return line + " > " + referencePlace(slot);
}

RefMapping::RefMapping() {
    // Starts as the identity, so a position nobody maps keeps its value.
    for (std::size_t i = 0; i < to_.size(); ++i) to_[i] = static_cast<int>(i);
}

void RefMapping::map(int from, int to) {
    if (from < 0 || from > kMaxReferencedIndex) return;
    to_[static_cast<std::size_t>(from)] = to;
    // Never reset: mapping a position back later costs a needless walk, not a wrong result.
    if (to != from) changesAny_ = true;
}

std::vector<RefSlot> renumberReferences(MissionDocument& doc, const RefMapping& mapping) {
    std::vector<RefSlot> unfit;
    if (!mapping.changesAny()) return unfit;
    const int count = doc.flightGroupCount();
    // A record's slots are read, then written: a write may give the record
    // storage of its own (a snapshot still reads the old).
    std::vector<std::pair<std::uint32_t, std::uint8_t>> writes;
    for (int fg = 1; fg <= count; ++fg) {
        const std::span<const std::uint8_t> rec = doc.record(fg);
        writes.clear();
        forEachReferenceSlot(rec, [&](std::uint32_t offset, bool inUse) {
            const int v = rec[offset];
            // Looked up from the value read, once per slot, so 4 to 3 and 3 to 2 in one mapping do
            // not chain.
            const int to = mapping[v];
            if (to == v) return;
            // With 255 mapped to 256 the slot is reported and left alone, whether in use or not;
            // 254 to 255 is written.
            if (to < 0 || to > kMaxReferencedIndex)
                unfit.push_back({fg, offset, inUse});
            else
                writes.emplace_back(offset, static_cast<std::uint8_t>(to));
        });
        for (const auto& [offset, value] : writes) doc.setByte(fg, ByteField{offset}, value);
    }
    return unfit;
}

RefMapping RefMapping::forDelete(int d, int count) {
    RefMapping m;
    // Deleting group 3 of 5 maps 3 to 2 and 4 to 3. Position 2, the deleted group's own, is not
    // mapped, so slots naming it keep their value.
    for (int v = d; v < count && v <= kMaxReferencedIndex; ++v) m.map(v, v - 1);
    return m;
}

}  // namespace vessik

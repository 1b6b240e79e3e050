// References between flight groups: the bytes by which one group names
// another (its motherships, trigger targets and order targets of the class
// "Flight group"). A slot holds the 0-based position of the group it names,
// in one byte, so only the first 256 groups can be named at all.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "layout.h"
#include "vocab.h"

namespace vessik {

class MissionDocument;

// A slot of flight group fromFg (1-based) at offset of its record.
struct RefSlot {
    int fromFg = 0;
    std::uint32_t offset = 0;
    bool inUse = true;  // a mothership slot is read only when the group arrives or departs by it
};

// The highest 0-based position a slot can hold.
inline constexpr int kMaxReferencedIndex = 255;

// Calls visit(offset, inUse) for every slot of a flight group record that
// names a flight group: the two motherships (always, marked in use or not),
// and each trigger and order target whose class is "Flight group".
template <class F>
void forEachReferenceSlot(std::span<const std::uint8_t> rec, F&& visit) {
    if (rec.size() < block::kFlightGroup) return;
    const std::uint8_t* p = rec.data();
    visit(std::uint32_t(fgrec::ArrivalMothership.offset), p[fgrec::ArrivalViaMothership.offset] != 0);
    visit(std::uint32_t(fgrec::DepartureMothership.offset), p[fgrec::DepartureViaMothership.offset] != 0);
    for (std::size_t base : {fgrec::ArrivalTrigger1, fgrec::ArrivalTrigger2, fgrec::DepartureTrigger1,
                             fgrec::DepartureTrigger2})
        if (p[base + trigger::TargetClass.offset] == vocab::kClassFlightGroup)
            visit(std::uint32_t(base + trigger::TargetIndex.offset), true);
    for (std::size_t s = 1; s <= fgrec::kOrderSlots; ++s) {
        const std::size_t base = fgrec::orderBase(s);
        for (int t = 1; t <= 4; ++t)
            if (p[base + order::targetClass(t).offset] == vocab::kClassFlightGroup)
                visit(std::uint32_t(base + order::targetIndex(t).offset), true);
    }
}

// Every slot of the mission that is in use and names flight group fg
// (1-based), from other groups, in group and record order. No text is made.
std::vector<RefSlot> referencesTo(const MissionDocument& doc, int fg);

// Where a slot is, as the Issues list says it: "Arrival > Mothership",
// "Orders > Region 2, Order 3 > Target 1".
std::string referencePlace(const RefSlot& slot);

// One reference as the user reads it, the way the Issues list names a
// field: "FG 5 Red > Orders > Region 1, Order 2 > Target 1" (the group that
// holds the slot, its name as stored, and where the slot is). The References
// view and the delete question both list these.
std::string referenceLine(const MissionDocument& doc, const RefSlot& slot);

// A renumbering of flight group positions: for each 0-based position a slot
// can hold, the position it is to hold afterwards. Positions left alone keep
// their value (a slot naming a removed group, or a value past the last group,
// which files use as "none").
class RefMapping {
public:
    RefMapping();
    void map(int from, int to);  // both 0-based; from above kMaxReferencedIndex is ignored
    int operator[](int from) const { return to_[static_cast<std::size_t>(from)]; }
    // Whether any position a slot can hold changes: a mapping that moves
    // only groups past the 256th needs no walk at all.
    bool changesAny() const { return changesAny_; }
    // The renumbering of deleting flight group d (1-based) from count groups:
    // every later group moves down one.
    static RefMapping forDelete(int d, int count);

private:
    std::array<int, kMaxReferencedIndex + 1> to_;
    bool changesAny_ = false;
};

// Rewrites every reference slot of the mission by mapping, in one walk, none
// when the mapping changes no position a slot can hold. Returns the slots
// whose new position does not fit in a byte; those keep their value.
std::vector<RefSlot> renumberReferences(MissionDocument& doc, const RefMapping& mapping);

}  // namespace vessik

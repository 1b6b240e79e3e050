// What one edit of a mission changed, kept so it can be taken back and done
// again: the bytes a field edit replaced (before and after), and the records
// that an add or a delete put in or took out, at their positions. A change
// holds only what it touched, never a copy of the mission.
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

#include "place.h"
#include "renumbering.h"

namespace vessik {

// Bytes [offset, offset + before.size()) of a block (of flight group fg for
// Block::FlightGroup, numbered as at the moment of the edit).
struct ByteEdit {
    Block block = Block::FlightGroup;
    int fg = 0;
    std::uint32_t offset = 0;
    std::vector<std::uint8_t> before, after;
};

// A flight group record put in at position (1-based; the later ones move up).
struct FgInsert {
    int position = 0;
    std::vector<std::uint8_t> record;
    std::uint64_t id = 0;  // the group's identity (MissionDocument::groupId)
};

// The flight group record taken out of position.
struct FgRemove {
    int position = 0;
    std::vector<std::uint8_t> record;
    std::uint64_t id = 0;
};

using ChangeStep = std::variant<ByteEdit, FgInsert, FgRemove>;

// What a change touched, for the views that show it.
struct ChangeSummary {
    bool header = false;      // region names, counts
    bool headerRest = false;  // start location
    bool structure = false;   // flight groups added or removed
    bool briefing = false;    // an entry of a briefing table
    int briefingEntry = 0;    // the first entry edited (1..128; the table is focusBlock)
    std::vector<int> flightGroups;  // touched by byte edits, in numbers valid after the change
    int focusFg = 0;          // the flight group a user would want to see after the change (0: none)
    // What the edited fields feed (fields::Feed bits; every bit for a change
    // of structure or of bytes no field names), so a listener can tell in
    // constant time whether it has anything to do.
    std::uint32_t feeds = 0;
    // The first field edited (flight group record or header offset), for
    // showing where a change went; -1 when there is none.
    Block focusBlock = Block::FlightGroup;
    long focusOffset = -1;

    // Where the edited fields are shown (a bit per Place, placeBit; every bit
    // for a change of structure or of bytes no field names), so a page can
    // tell whether it shows any of them.
    std::uint32_t places = 0;

    bool touches(std::uint32_t bits) const { return (feeds & bits) != 0; }
    bool shownOn(Place place) const { return (places & placeBit(place)) != 0; }
    static constexpr std::uint32_t placeBit(Place place) { return 1u << static_cast<unsigned>(place); }
    // Records put in or taken out at a position, in the order they happened,
    // so every listener keeps to its groups (Renumbering::apply).
    using Renumber = Renumbering::Step;
    Renumbering renumbered;
    // The number flight group fg (numbered before the change) has after it;
    // 0 when it was taken out (or fg was 0).
    int follow(int fg) const { return renumbered.follow(fg); }
};

class ChangeRecord {
public:
    std::vector<ChangeStep> steps;

    bool empty() const { return steps.empty(); }
    // Only byte edits, each giving back what it found.
    bool isNoop() const;
    // Whether next edits exactly the same bytes and nothing else, so the two
    // can become one step (typing in one box).
    bool canMerge(const ChangeRecord& next) const;
    // Keeps this change's before and takes next's after.
    void merge(const ChangeRecord& next);
    // Bytes held, for measuring the history's cost.
    std::size_t byteSize() const;

    // Adds a byte edit, joining it to the last one when it covers the same bytes.
    void addByteEdit(Block block, int fg, std::size_t offset, const std::uint8_t* before, const std::uint8_t* after,
                     std::size_t length);
};

// Applying a change to a document, telling what it touched and naming it are
// above the document and the field table: see history.h.

}  // namespace vessik

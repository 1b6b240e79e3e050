// What one edit of a mission changed, kept so it can be taken back and done
// again: the bytes a field edit replaced (before and after), and the records
// that an add or a delete put in or took out, at their positions. A change
// holds only what it touched, never a copy of the mission.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vessik {

class MissionDocument;

// The blocks a user can edit.
// The briefing tables' "records" are their entries, numbered 1..128 in fg,
// each edited as the image brief:: describes.
enum class Block : std::uint8_t { Header, HeaderRest, FlightGroup, BriefingTag, BriefingString };

// Where a field is shown: a tab of the flight group, the order co-ordinates
// dialog for order points, or the mission's own windows.
enum class Place { Mission, General, Selections, Orders, OrderPoints, Arrival, Departure, Goals, Coordinates };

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
    // Records put in (+1) or taken out (-1) at a position, in the order they
    // happened, so a window can keep to the group it shows.
    struct Renumber {
        int position = 0;
        int delta = 0;
    };
    std::vector<Renumber> renumbered;
    // The number flight group fg (numbered before the change) has after it;
    // 0 when it was taken out (or fg was 0).
    int follow(int fg) const;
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

    // What applying the change touches; after an undo (forward = false) the
    // numbers are those before the change.
    ChangeSummary summary(bool forward) const;
};

// Applies a recorded change to a document as it was before (redo) or after
// (undo) the change, through the document's bounds-checked functions.
// Returns false (the document may then be partly changed) when the record
// does not fit the document, which means the history was used on another one.
bool redoChange(MissionDocument& doc, const ChangeRecord& change);
bool undoChange(MissionDocument& doc, const ChangeRecord& change);

// A short name of what a change edits, for "Undo <name>", with the group it
// edits as it is in doc after the change: "FG 3 Gold: IFF", "FG 2 Alpha:
// Orders > Region 2, Order 3 > Target 1", "Region 2 name", "Delete FG 4 Red";
// a field set in several groups at once: "IFF of 4 flight groups".
// Texts are the mission's own bytes (Latin-1).
std::string describeChange(const ChangeRecord& change, const MissionDocument& doc);

}  // namespace vessik

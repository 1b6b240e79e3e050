// Working on several flight groups at once: duplicating, pasting a copied
// set, moving and deleting. Every reference in the mission is renumbered by
// one mapping so that it names the same group afterwards; references among
// the groups copied point at the copies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "grouplist.h"
#include "references.h"
#include "result.h"

namespace vessik {

class MissionDocument;

// Flight groups taken from a mission, as the clipboard and the command line
// carry them: each record with the number it had there.
struct GroupFragment {
    std::string source;              // the mission they came from ("" when not known)
    std::vector<int> numbers;        // 1-based numbers in the source mission
    std::vector<std::uint8_t> records;  // numbers.size() flight group records
    int count() const { return static_cast<int>(numbers.size()); }
};

// A reference of a pasted group that names a group outside the pasted set.
struct OutsideReference {
    int fg = 0;               // the pasted group, as numbered after the paste
    std::uint32_t offset = 0;  // the slot in its record
    int names = 0;            // the 1-based group number the slot holds
};

struct GroupEdit {
    std::vector<int> placed;               // where the groups acted on are afterwards (1-based), in order
    std::vector<RefSlot> unfit;            // slots whose new position does not fit in a byte; kept as they were
    std::vector<OutsideReference> outside;  // a paste into another mission: references that point outside the set
};

// The groups (sorted 1-based numbers) as a fragment.
GroupFragment takeGroups(const MissionDocument& doc, const std::vector<int>& groups, std::string source = {});

// Puts the fragment's groups in after group `after` (0: first; the count: at
// the end). References among them point at the pasted copies; references
// to other groups keep their stored position when sameMission (moved up for
// the insertion), else they are kept and listed in outside.
Result pasteGroups(MissionDocument& doc, const GroupFragment& fragment, int after, bool sameMission, GroupEdit& out);

// Copies of the groups, put in after the last of them.
Result duplicateGroups(MissionDocument& doc, const std::vector<int>& groups, GroupEdit& out);

// Moves the groups, in their order, so that the first lands at position to
// (1-based, in the mission afterwards; clamped to what fits).
Result moveGroups(MissionDocument& doc, const std::vector<int>& groups, int to, GroupEdit& out);

// The references to the groups (sorted 1-based numbers) from groups outside
// them, as numbered now: what a delete of the groups leaves naming nothing.
std::vector<RefSlot> referencesFromOutside(const MissionDocument& doc, const std::vector<int>& groups);

// Removes the groups; later references are lowered, those to a removed group
// are kept as they are (see referencesFromOutside).
Result deleteGroups(MissionDocument& doc, const std::vector<int>& groups);

// "FG 3 Gold: Arrival > Mothership names FG 12", one line each, for the user.
std::vector<std::string> describeOutside(const MissionDocument& doc, const std::vector<OutsideReference>& refs);

}  // namespace vessik

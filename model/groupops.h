// Working on several flight groups at once: duplicating, pasting a copied
// set, moving and deleting. Every reference in the mission follows the group
// it names, by the group's identity, not its place: afterwards it names the
// same group, or, when that group is gone or past the 256 a byte can name, it
// names no group and the operation lists it. Nothing is re-pointed silently.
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

// What tells a flight group apart in a mission when its identity cannot be
// used (another mission, another editor, a later run): its name, craft,
// allegiance and first start point.
struct GroupFingerprint {
    std::string name;
    int craft = 0;
    int iff = 0;
    int x = 0, y = 0, z = 0;
    bool operator==(const GroupFingerprint&) const = default;
};
GroupFingerprint fingerprintOf(const MissionDocument& doc, int fg);

// Flight groups taken from a mission, as the clipboard and the command line
// carry them: each record with the number it had there.
struct GroupFragment {
    std::string source;              // the mission's file, for the reader ("" when not known)
    std::string token;               // the editor document it came from ("" for the command line)
    std::vector<int> numbers;        // 1-based numbers in the source mission
    std::vector<std::uint64_t> ids;  // their identities there (empty without a token)
    std::vector<std::uint8_t> records;  // numbers.size() flight group records
    // Each group outside the set that a group of the set names.
    struct Named {
        int number = 0;  // 1-based, in the source mission
        std::uint64_t id = 0;
        GroupFingerprint print;
    };
    std::vector<Named> named;
    // A cut: the slots of other groups that named a cut group and were
    // cleared by the cut, so that its paste into the same document is a move.
    struct CutSlot {
        std::uint64_t holder = 0;  // identity of the group holding the slot
        std::uint32_t offset = 0;
        int group = 0;             // index in the set of the group it named
        std::uint8_t method = 0;   // a mothership slot: the arrival or departure method it had
    };
    std::vector<CutSlot> cut;
    bool isCut = false;  // the groups were cut, not copied
    int count() const { return static_cast<int>(numbers.size()); }
};

// Why a reference now names no group.
enum class ClearReason {
    Deleted,      // the group it named was deleted or cut
    Unreachable,  // the group now stands past the 256th place
    NotFound,     // pasted from elsewhere: no group here matches the one it named
    Ambiguous,    // pasted from elsewhere: several groups here match
    Dangling,     // it named a number the mission did not have, which would now be a group
};

// A slot the operation set to "no group" (see clearReference).
struct ClearedReference {
    std::uint64_t holderId = 0;  // the group holding the slot
    int holder = 0;              // its number after the operation
    std::uint32_t offset = 0;
    int named = 0;               // the number of the group it named, before (in the copied mission for a paste)
    std::string namedName;       // that group's name
    ClearReason why = ClearReason::Deleted;
    std::uint8_t method = 0;     // a mothership slot: the method it had
};

// A reference of a pasted group to a group outside the pasted set, pasted
// into another document: found by its fingerprint, or not.
struct OutsideReference {
    int index = 0;             // the pasted group's index in the set
    std::string fromName;      // its name
    std::uint32_t offset = 0;  // the slot in its record
    int names = 0;             // the number the slot held, in the copied mission
    std::string namesName;     // the name of that group there ("" when the fragment does not say)
    int found = 0;             // the group here it was found as, 0 when none (numbered after the paste in
                               // GroupEdit::outside, before it from resolveOutside)
    bool ambiguous = false;    // several groups here match
    std::string hereName;      // the name of the group that has number `names` here ("" when none has)
    bool kept = false;         // not found, its number kept as the user chose
};

struct GroupEdit {
    std::vector<int> placed;                  // where the groups acted on are afterwards (1-based), in order
    std::vector<ClearedReference> cleared;    // slots that now name no group
    std::vector<OutsideReference> outside;    // a paste from elsewhere: references out of the set
    int restored = 0;                         // references a cut had cleared, given to the pasted copies
    std::vector<GroupFragment::CutSlot> cut;  // a cut: what its paste gives back
};

struct PasteOptions {
    // Keep the stored number of a reference its fingerprint does not find
    // (the default clears it).
    bool keepUnfound = false;
    // "Beta 1" pasted becomes "Beta 2" (the next number free in the mission).
    bool rename = false;
};

// The form "no group" takes in each slot: a trigger or an order target gets
// the class "None " and index 0; a mothership slot gets the method
// "Hyperspace" (0), its byte kept. Whether a slot at offset is a mothership's.
bool isMothershipSlot(std::uint32_t offset);
void clearReference(MissionDocument& doc, int fg, std::uint32_t offset);

// The groups (sorted 1-based numbers) as a fragment, with the fingerprints
// of the groups they name outside the set, and the document's token and the
// groups' identities when withToken (the clipboard).
GroupFragment takeGroups(const MissionDocument& doc, const std::vector<int>& groups, std::string source = {},
                         bool withToken = false);

// How the references out of the fragment's set resolve in doc, before a
// paste (none for a paste into the document the fragment came from).
std::vector<OutsideReference> resolveOutside(const MissionDocument& doc, const GroupFragment& fragment);

// Puts the fragment's groups in after group `after` (0: first; the count: at
// the end). References among them name the pasted copies; a reference out of
// the set names the same group by identity (same document) or fingerprint.
Result pasteGroups(MissionDocument& doc, const GroupFragment& fragment, int after, const PasteOptions& options,
                   GroupEdit& out);

// Copies of the groups, put in after the last of them.
Result duplicateGroups(MissionDocument& doc, const std::vector<int>& groups, GroupEdit& out, bool rename = false);

// Moves the groups, in their order, so that the first lands at position to
// (1-based, in the mission afterwards); refused unless 1 <= to <= count - n + 1.
Result moveGroups(MissionDocument& doc, const std::vector<int>& groups, int to, GroupEdit& out);

// Moves each group one place up (delta -1) or down (+1), keeping the gaps
// between them; a group at the edge, or behind one that cannot move, stays.
Result shiftGroups(MissionDocument& doc, const std::vector<int>& groups, int delta, GroupEdit& out);

// The references to the groups (sorted 1-based numbers) from groups outside
// them, as numbered now: what a delete of the groups clears.
std::vector<RefSlot> referencesFromOutside(const MissionDocument& doc, const std::vector<int>& groups);

// Removes the groups; references to them are cleared (listed in out.cleared,
// and, for a cut, kept in out.cut for its paste).
Result deleteGroups(MissionDocument& doc, const std::vector<int>& groups, GroupEdit& out);
inline Result deleteGroups(MissionDocument& doc, const std::vector<int>& groups) {
    GroupEdit ignored;
    return deleteGroups(doc, groups, ignored);
}

// Removes flight group d alone. References to later flight groups are
// lowered by one so they keep naming the same group; references to d are
// left as they are and returned (see referencesTo). Returns an empty list and
// changes nothing if d does not exist. One walk over the mission at most.
std::vector<RefSlot> deleteFlightGroup(MissionDocument& doc, int d);

// A hyper point: two hyper buoys appended, the first in fromRegion leading to
// toRegion (regions 0..3), the second in toRegion, both named name (cut to 20
// bytes); every other byte is that of a newly added group. Both or neither:
// returns 0, changing nothing, when the mission cannot take two more groups
// or a region is out of range; else the number of the first buoy.
int addHyperBuoyPair(MissionDocument& doc, int fromRegion, int toRegion, std::string_view name);

// "FG 6 Red 1: Arrival > Trigger 1 named FG 3 Beta 1 (deleted): cleared", one line each.
std::vector<std::string> describeCleared(const MissionDocument& doc, const std::vector<ClearedReference>& refs);
// "Beta 1: Orders > Region 1, Order 1 > Target 1 names Frig 1 (FG 4 of the
// copied mission); FG 4 here is ISD 2", one line each.
std::vector<std::string> describeOutside(const std::vector<OutsideReference>& refs);

// "Beta 1" -> "Beta 2": the name with its last number raised to the next one
// no name in taken has; the name itself when it ends in no number or the new
// one does not fit in the 20 bytes of a name.
std::string nextFreeName(const std::string& name, const std::vector<std::string>& taken);

}  // namespace vessik

// The one description of a mission's records: every field the editor knows,
// once, with its offset and width (from layout.h), the key the text form and
// the dump use, the label users see, its list of values, the control that
// shows it, the caption beside that control and what it feeds. The text
// form, the dump, the history's step names, the check (value ranges), the
// pages (controls, rows, captions) and the editor's navigation all read it;
// adding a field means a row here and a line of layout on its page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "layout.h"
#include "place.h"
#include "vocab.h"

namespace vessik {

class JsonWriter;

namespace fields {

// What a field feeds, so a listener can tell from a change in constant time
// whether it has to do anything.
enum Feed : std::uint32_t {
    kFeedListRow = 1u << 0,       // the flight group list's row: name, count, craft type
    kFeedDisplayName = 1u << 1,   // the group's display name in every target list: name, craft type
    kFeedAcrossGroups = 1u << 2,  // the checks that compare groups with each other
    kFeedReference = 1u << 3,     // names another flight group, or decides whether a slot does
    kFeedMap = 1u << 4,           // what the map draws: start and order points, order types, allegiance, label
    kFeedRegionName = 1u << 5,    // a region's name (lists of regions, the check of points in use)
    kFeedFlow = 1u << 6,          // when groups arrive and leave: triggers, their link, times, methods, goals
};

// One key of a record. A record's tree names every field the editor knows,
// at the offsets of layout.h; bytes no leaf covers are the record's unknown bytes.
struct Node {
    enum class Kind { Byte, Word, Text, TextList, Object, Array, Info };
    // What an array's element index means to a user.
    enum class Items { None, OrderSlots, OrderPoints, Goals, StartPoints };

    Kind kind = Kind::Object;
    std::string name;                    // key in the parent object; empty for array elements
    std::size_t offset = 0;              // Byte, Word, Text
    std::size_t width = 0;               // Text
    std::vector<TextField> texts;        // TextList
    bool compact = false;                // Object: written on one line
    std::vector<Node> children;          // Object: its keys; Array: its elements
    // Info: a reader's aid written beside a value and ignored on import
    // (record, record number).
    std::function<void(JsonWriter&, const std::uint8_t*, std::size_t)> info;
    std::string about;                   // Info: the schema's description
    std::string restName;                // Text, TextList: key of the bytes after the text
    std::unordered_map<std::string, std::size_t> index;  // Object: child by key

    // What users see (leaves; label and control may hold %1 for the item number).
    std::string label;
    std::string control;                 // objectName of the control that shows it; "" for none
    const vocab::Rows& (*values)() = nullptr;  // the list a selector offers, when it has one
    std::string caption;                 // the text beside the control on its page; "" for none
    std::uint32_t feeds = 0;
    // Subtrees: the tab they are shown on, the item an object is (triggers),
    // what an array's index means.
    bool hasPlace = false;
    Place place = Place::Mission;
    int item = 0;
    Items items = Items::None;
};

// One leaf of a record at one place: where it lies and how users know it.
struct Field {
    const Node* node = nullptr;
    std::size_t offset = 0;
    std::size_t width = 0;
    Place place = Place::Mission;
    int region = 0, order = 0, item = 0;  // 1-based; 0 where they do not apply
    std::string keyPath;                  // as the text form names it: "Orders[6].OrderPoints[2].X"

    const std::string& key() const { return node->name; }
    std::string label() const;    // "Target 1", "X", "IFF"
    std::string control() const;  // "ComboFGOrderTI1"; "" when no control shows it
    std::uint32_t feeds() const { return node->feeds; }
    // The rows its selector offers; null when the rows are not the field's
    // own (a target index, a mothership: they follow another value).
    const vocab::Rows* values() const { return node->values ? &node->values() : nullptr; }
};

struct Record {
    std::size_t size = 0;
    Node root;
    std::vector<const Node*> owner;     // per byte: the leaf holding it, or null
    std::vector<Field> fields;          // every leaf, in record order
    std::vector<std::int32_t> fieldAt;  // per byte: index into fields, or -1
    std::vector<std::string> problems;  // faults of the table itself
};

const Record& headerRecord();
const Record& headerRestRecord();
// An entry of a briefing table as it is edited (both tables alike).
const Record& briefingEntryRecord();
const Record& flightGroupRecord();
const Record& messageRecord();
const Record& recordOf(Block block);

// The field holding byte offset of a block; null for an unknown byte.
const Field* fieldAt(Block block, std::size_t offset);
// The first leaf whose key path is keyPath; null for none.
const Field* fieldByPath(Block block, const std::string& keyPath);

// "General > IFF", "Orders > Region 2, Order 3 > Target 1", "Co-ordinates >
// Start 2 > X": the place a user finds the field, as the check and the
// Issues list say it.
std::string placePath(const Field& f);
// The same without the tab for the fields that identify a group (General,
// Selections): "IFF", "Orders > Region 2, Order 3 > Target 1".
std::string shortPath(const Field& f);

// A field set in several flight groups at once, as the history names the
// step: "IFF of 4 flight groups".
std::string inGroups(const Field& f, int groups);

// Faults in the tables themselves: a byte named by two fields, a field
// outside its record, a key path given twice. Empty when the tables are sound.
std::vector<std::string> tableProblems();

}  // namespace fields
}  // namespace vessik

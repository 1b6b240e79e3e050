/*
 * Builds, on first use, one constant table per record type that ties bytes of the record to a JSON
 * key, a label, a control and a list of values. Small helpers make a tree of nodes; makeRecord
 * completes it and flattens it into a linear list of fields with absolute offsets, full key paths
 * and the place where a user finds them. While flattening, each byte is claimed by its node, and
 * overlaps, overruns and repeated keys are collected as problem texts instead of being thrown. The
 * lookups by byte or key path and the path texts for messages then read these finished tables.
 */
#include "fields.h"

#include <set>

#include "jsonwriter.h"

namespace vessik::fields {

namespace {

using Kind = Node::Kind;
using Items = Node::Items;
using Values = const vocab::Rows& (*)();

// When groups arrive and leave feeds the checks across groups too (a group
// that never arrives, a goal that can never be met).
constexpr std::uint32_t kFlowFeeds = kFeedFlow | kFeedAcrossGroups;

// A leaf as users know it: label, control and list.
struct Shown {
    std::string label;
    std::string control = {};
    Values values = nullptr;
    std::uint32_t feeds = 0;
    // Separate from label, since the two can differ: the Role leaf has the label "Role" but the
    // caption "Team 1?".
    std::string caption = {};
};

// The byte, word and text helpers all end here, so a property added to Shown needs copying in this
// one place. The offset must already count from the start of the record.
Node leaf(Kind kind, std::string name, std::size_t offset, Shown shown) {
    Node n;
    n.kind = kind;
    n.name = std::move(name);
    n.offset = offset;
    n.label = std::move(shown.label);
    n.control = std::move(shown.control);
    n.values = shown.values;
    n.feeds = shown.feeds;
    n.caption = std::move(shown.caption);
    return n;
}

// f.offset counts from the start of its own structure, and base moves it to where that structure
// lies in the record. Fields defined directly on the record pass a base of 0.
Node byteNode(std::string name, ByteField f, std::size_t base, Shown shown) {
    return leaf(Kind::Byte, std::move(name), base + f.offset, std::move(shown));
}

Node wordNode(std::string name, WordField f, std::size_t base, Shown shown) {
    return leaf(Kind::Word, std::move(name), base + f.offset, std::move(shown));
}

// Takes no base: the offset in a TextField is used as it stands, so it has to count from the start
// of the record.
Node textNode(std::string name, TextField f, Shown shown) {
    Node n = leaf(Kind::Text, std::move(name), f.offset, std::move(shown));
    n.width = f.width;
    return n;
}

// The name may be empty, as it is for the root and for array elements; flatten then adds no key
// segment for the object.
Node objectNode(std::string name, std::vector<Node> children, bool compact = false) {
    Node n;
    n.kind = Kind::Object;
    n.name = std::move(name);
    n.children = std::move(children);
    n.compact = compact;
    return n;
}

// The elements need no names, since flatten tells them apart by index. items decides how that
// index turns into a region, an order or an item number.
Node arrayNode(std::string name, std::vector<Node> elements, Items items) {
    Node n;
    n.kind = Kind::Array;
    n.name = std::move(name);
    n.children = std::move(elements);
    n.items = items;
    return n;
}

// Marks where a whole subtree is shown; descendants inherit it until another placed node or an
// array of order points overrides it. Item 0 means "no number of its own", and flatten then keeps
// the inherited one.
Node placed(Node n, Place place, int item = 0) {
    n.hasPlace = true;
    n.place = place;
    n.item = item;
    return n;
}

// An info node has no offset and claims no bytes. It yields no field either, so fieldByPath cannot
// find it; its text is produced by the callback from the record's bytes or its index.
Node infoNode(std::string name, std::string about,
              std::function<void(JsonWriter&, const std::uint8_t*, std::size_t)> write) {
    Node n;
    n.kind = Kind::Info;
    n.name = std::move(name);
    n.about = std::move(about);
    n.info = std::move(write);
    return n;
}

// Fills in what depends on the finished tree: the companion key of each text ("Cargo" gives
// "CargoRest") and the index from name to child position. The index stores positions, so children
// must not be reordered or inserted afterwards.
void finish(Node& n) {
    if (n.kind == Kind::Text || n.kind == Kind::TextList) n.restName = n.name + "Rest";
    for (std::size_t i = 0; i < n.children.size(); ++i) {
        if (n.kind == Kind::Object) n.index.emplace(n.children[i].name, i);
        finish(n.children[i]);
    }
}

// Enters n as owner of its bytes and notes conflicts. r.size and r.owner must be set beforehand,
// because the bounds test and the indexing rely on them.
void claim(Record& r, const Node& n, std::size_t offset, std::size_t width) {
    // A word at offset 99 of a 100-byte record needs 101 bytes, so it is reported as bytes
    // 99..100. Returning here keeps the loop below from writing past the end of owner.
    if (offset + width > r.size) {
        r.problems.push_back(n.name + " (bytes " + std::to_string(offset) + ".." + std::to_string(offset + width - 1) +
                             ") lies outside the " + std::to_string(r.size) + "-byte record");
        return;
    }
    for (std::size_t b = offset; b < offset + width; ++b) {
        // The first claimant keeps the byte, and each shared byte gives its own problem, so two
        // words at the same offset are reported twice.
        if (r.owner[b])
            r.problems.push_back("byte " + std::to_string(b) + " is named by both " + r.owner[b]->name + " and " +
                                 n.name);
        else
            r.owner[b] = &n;
    }
}

// Where a subtree lies for a user, handed down while the tree is flattened.
struct Context {
    // Fields with no placed ancestor stay at Mission, and placePath gives just their label.
    Place place = Place::Mission;
    int region = 0, order = 0, item = 0;
    std::string path;
};

// The position in r.fields follows tree order and is the number that fieldAt stores later. The
// field is listed even when claim rejects its range, so users of the list still have to check
// bounds.
void addField(Record& r, const Node& n, std::size_t offset, std::size_t width, const Context& c, std::string key) {
    Field f;
    f.node = &n;
    f.offset = offset;
    f.width = width;
    f.place = c.place;
    f.region = c.region;
    f.order = c.order;
    f.item = c.item;
    f.keyPath = std::move(key);
    r.fields.push_back(std::move(f));
    claim(r, n, offset, width);
}

// The first segment gets no leading dot: "Name" at the top, "Orders[5].OrderType" further down.
std::string joinKey(const std::string& path, const std::string& name) { return path.empty() ? name : path + "." + name; }

// Walks the tree depth first. The context is passed by value, so what one child changes never
// leaks to its siblings.
void flatten(Record& r, const Node& n, Context c) {
    if (n.hasPlace) {
        c.place = n.place;
        // A plain overwrite would erase the number an enclosing array has given whenever a node is
        // placed without an item.
        if (n.item) c.item = n.item;
    }
    switch (n.kind) {
    case Kind::Byte: addField(r, n, n.offset, 1, c, joinKey(c.path, n.name)); break;
    case Kind::Word: addField(r, n, n.offset, 2, c, joinKey(c.path, n.name)); break;
    case Kind::Text: addField(r, n, n.offset, n.width, c, joinKey(c.path, n.name)); break;
    // One node stands for several texts, so its fields share the node and differ in offset, width,
    // item and key. The key index counts from 0 and the item from 1: "RegionNames[0]" is shown as
    // "Region 1 name".
    case Kind::TextList:
        for (std::size_t i = 0; i < n.texts.size(); ++i) {
            Context e = c;
            e.item = static_cast<int>(i + 1);
            addField(r, n, n.texts[i].offset, n.texts[i].width, e, joinKey(c.path, n.name) + "[" + std::to_string(i) + "]");
        }
        break;
    case Kind::Object: {
        Context inner = c;
        // Nameless objects pass the path through unchanged, which gives "StartPoints[2].X" without
        // an empty segment in between.
        inner.path = n.name.empty() ? c.path : joinKey(c.path, n.name);
        for (const Node& child : n.children) flatten(r, child, inner);
        break;
    }
    case Kind::Array:
        for (std::size_t i = 0; i < n.children.size(); ++i) {
            Context e = c;
            e.path = joinKey(c.path, n.name) + "[" + std::to_string(i) + "]";
            const int k = static_cast<int>(i);
            switch (n.items) {
            case Items::OrderSlots:
                // Four consecutive slots make up a region. Index 5 gives 5 / 4 + 1 = region 2 and
                // 5 % 4 + 1 = order 2.
                e.region = k / 4 + 1;
                e.order = k % 4 + 1;
                break;
            case Items::OrderPoints:
                // Region and order stay as the enclosing order slot set them; only the place and
                // the item change, so a point can be named together with its order.
                e.place = Place::OrderPoints;
                e.item = k + 1;
                break;
            case Items::Goals:
            case Items::StartPoints: e.item = k + 1; break;
            case Items::None: break;
            }
            flatten(r, n.children[i], e);
        }
        break;
    case Kind::Info: break;
    }
}

// Builds the record in place: owner and fields point into its own tree.
void makeRecord(Record& r, std::size_t size, std::vector<Node> fields) {
    r.size = size;
    // The tree has to be complete before flatten takes pointers into it. Adding a child later
    // could reallocate a children vector and leave owner and fields dangling.
    r.root = objectNode("", std::move(fields));
    finish(r.root);
    r.owner.assign(size, nullptr);
    flatten(r, r.root, Context{});
    // -1 marks a byte that no field covers.
    r.fieldAt.assign(size, -1);
    std::set<std::string> keys;
    for (std::size_t i = 0; i < r.fields.size(); ++i) {
        const Field& f = r.fields[i];
        // Repeated keys are only noted, and both fields remain in the list; fieldByPath would
        // return the earlier one.
        if (!keys.insert(f.keyPath).second) r.problems.push_back("the key " + f.keyPath + " is given twice");
        // The test against size matters because a field reaching past the record is still in the
        // list. Where fields overlap, the one listed first keeps the byte.
        for (std::size_t b = f.offset; b < f.offset + f.width && b < size; ++b)
            if (r.fieldAt[b] < 0) r.fieldAt[b] = static_cast<std::int32_t>(i);
    }
}

// ------------------------------------------------------------ the records

const vocab::Rows& regionRows() {
    // Nodes keep a function pointer that returns a reference to the rows, so the rows must outlive
    // the call; hence the static.
    static const vocab::Rows rows = vocab::numberRows(static_cast<int>(hdr::kRegionCount));
    return rows;
}

// A point's X, Y and Z are cells of a grid (control); its "Use" box is useControl.
std::vector<Node> pointFields(std::size_t base, const std::string& control, const std::string& useControl,
                              std::uint32_t feeds) {
    // The point constants are relative to one point, and base selects which. Only useControl
    // carries a "%1" in the current calls, so the check box gets the point's number while X, Y and
    // Z share the name of their grid.
    return {wordNode("X", point::X, base, {"X", control, nullptr, feeds}),
            wordNode("Y", point::Y, base, {"Y", control, nullptr, feeds}),
            wordNode("Z", point::Z, base, {"Z", control, nullptr, feeds}),
            wordNode("Enabled", point::Enabled, base, {"Use", useControl, nullptr, feeds, "Use"})};
}

// Arrival and departure triggers share this layout and differ only in base, place and control
// names. The item, 1 or 2, becomes "Trigger 1" or "Trigger 2" in placePath.
Node triggerNode(const char* name, std::size_t base, Place place, int item, const char* cond, const char* cls,
                 const char* index, const char* amount) {
    return placed(objectNode(name,
                             {byteNode("Condition", trigger::Condition, base,
                                       {"Condition", cond, vocab::triggerConditionLabels, kFeedAcrossGroups | kFeedFlow}),
                              byteNode("TargetClass", trigger::TargetClass, base,
                                       {"Target class", cls, vocab::targetClassLabels, kFeedReference | kFlowFeeds}),
                              byteNode("TargetIndex", trigger::TargetIndex, base,
                                       {"Target", index, nullptr, kFeedReference | kFlowFeeds}),
                              byteNode("Amount", trigger::Amount, base, {"Amount", amount, vocab::amountLabels})},
                             true),
                  place, item);
}

std::string latin1Of(std::string_view s) { return latin1ToUtf8(s); }

// Slots count from 1 here, while the array index in the key counts from 0: slot 6 is "Orders[5]",
// region 2, order 2.
Node orderNode(std::size_t slot) {
    const std::size_t b = fgrec::orderBase(slot);
    std::vector<Node> f;
    f.push_back(infoNode("Slot", "The order's slot, 1 to 16 (region 1 orders 1 to 4 first); ignored on import.",
                         [slot](JsonWriter& w, const std::uint8_t*, std::size_t) {
                             // slot is captured by value because the callback runs long after this
                             // function has returned.
                             w.field("Slot", static_cast<std::int64_t>(slot));
                         }));
    f.push_back(byteNode("OrderType", order::OrderType, b,
                         {"Order type", "ComboFGOrderType", vocab::orderTypeLabels, kFeedMap, "Order type:"}));
    f.push_back(infoNode("OrderTypeName", "The order type's label; ignored on import.",
                         [b](JsonWriter& w, const std::uint8_t* rec, std::size_t) {
                             const auto& labels = vocab::orderTypeLabels();
                             const std::uint8_t v = rec[b + order::OrderType.offset];
                             // The byte may hold a number beyond the end of the list; the name is
                             // then written as an empty string instead of reading past the labels.
                             w.field("OrderTypeName", v < labels.size() ? latin1Of(labels[v]) : std::string());
                         }));
    f.push_back(byteNode("Throttle", order::Throttle, b, {"Throttle", "ComboFGOrderThrottle", vocab::throttleLabels, 0, "Throttle:"}));
    f.push_back(byteNode("Parameter1", order::Parameter1, b, {"Parameter 1", "EditFGOrderDelay", nullptr, 0, "Parameter 1:"}));
    f.push_back(byteNode("Parameter2", order::Parameter2, b, {"Parameter 2", "EditFGorderAttempts", nullptr, 0, "Parameter 2"}));
    for (int t = 1; t <= 4; ++t) {
        const std::string n = std::to_string(t);
        // The target's number is the item a problem of it names.
        f.push_back(placed(byteNode("Target" + n + "Class", order::targetClass(t), b,
                                    {"Target " + n + " class", "ComboFGOrderTC" + n,
                                     t == 1 ? vocab::targetClassLabels : vocab::targetClassLabelsWide, kFeedReference}),
                           Place::Orders, t));
        f.push_back(placed(byteNode("Target" + n + "Index", order::targetIndex(t), b,
                                    {"Target " + n, "ComboFGOrderTI" + n, nullptr, kFeedReference}),
                           Place::Orders, t));
    }
    f.push_back(wordNode("Targets12Both", order::Targets12Both, b, {"Targets 1 and 2 both", "CheckOrderE1", nullptr, 0,
                                                          "Targets must satisfy both target 1 and target 2 desc?"}));
    f.push_back(wordNode("Targets34Both", order::Targets34Both, b, {"Targets 3 and 4 both", "CheckOrderE2", nullptr, 0,
                                                          "Targets must satisfy both target 3 and target 4 desc?"}));
    const std::pair<const char*, ByteField> tail[] = {
        {"OrderU1", order::OrderU1}, {"OrderU2", order::OrderU2}, {"OrderU3", order::OrderU3}, {"OrderU4", order::OrderU4}};
    // Runs in step with the table above, so OrderU3 gets the label "Value 3" and the control
    // "EditOrderU3". The rows must stay in numeric order.
    int u = 1;
    for (const auto& [name, field] : tail) {
        const std::string n = std::to_string(u++);
        f.push_back(byteNode(name, field, b, {"Value " + n, "EditOrderU" + n}));
    }
    std::vector<Node> points;
    for (std::size_t p = 1; p <= order::kPoints; ++p)
        points.push_back(objectNode("", pointFields(b + order::pointBase(p), "SGOrderCO", "CheckBox%1", kFeedMap), true));
    // An array inside an element of the Orders array, giving keys such as
    // "Orders[5].OrderPoints[0].X".
    f.push_back(arrayNode("OrderPoints", std::move(points), Items::OrderPoints));
    return objectNode("", std::move(f));
}

Record buildFlightGroup() {
    using namespace fgrec;
    // Shared by the fields whose change affects both the list row and the map.
    const std::uint32_t row = kFeedListRow | kFeedMap;
    std::vector<Node> f;
    f.push_back(infoNode("Number", "The flight group's number, counted from 1; ignored on import.",
                         [](JsonWriter& w, const std::uint8_t*, std::size_t n) {
                             // The callback receives the group's index from 0, and users count
                             // from 1.
                             w.field("Number", static_cast<std::int64_t>(n + 1));
                         }));
    f.push_back(placed(textNode("Name", Name, {"Name", "EditFGName", nullptr, row | kFeedDisplayName}), Place::General));
    f.push_back(placed(textNode("Cargo", Cargo, {"Cargo", "EditFGPcargo", nullptr, 0, "Primary:"}), Place::General));
    f.push_back(infoNode("CraftName", "The craft type's name; ignored on import.",
                         [](JsonWriter& w, const std::uint8_t* rec, std::size_t) {
                             w.field("CraftName", latin1Of(vocab::craftName(rec[CraftType.offset])));
                         }));
    // One row per single-byte field that lies directly in the record. The table only saves
    // repeating the byteNode and placed calls; its order becomes the order of the keys.
    struct Plain {
        const char* key;
        ByteField field;
        Place place;
        Shown shown;
    };
    const Plain plain[] = {
        {"RoleAux1", RoleAux1, Place::Selections, {"Role value 1", "ComboRoleU1", vocab::byteNumberLabels}},
        {"RoleAux2", RoleAux2, Place::Selections, {"Role value 2", "ComboRoleU2", vocab::byteNumberLabels}},
        {"RoleAux3", RoleAux3, Place::Selections, {"Role value 3", "ComboRoleU3", vocab::byteNumberLabels}},
        {"Role", Role, Place::Selections, {"Role", "ComboFGSelRole", vocab::roleLabels, 0, "Team 1?"}},
        {"CraftCountCopy", CraftCountCopy, Place::General, {"Count", "EditFGCount", nullptr, row | kFeedAcrossGroups}},
        {"CraftType",
         CraftType,
         Place::General,
         {"Craft type", "ComboShipType", vocab::craftTypeLabels, row | kFeedDisplayName}},
        {"CraftCount", CraftCount, Place::General, {"Count", "EditFGCount", nullptr, row | kFeedAcrossGroups}},
        {"Status", Status, Place::General, {"Status", "ComboFGStatus", vocab::statusLabels, 0, "Status 1:"}},
        {"Warhead", Warhead, Place::General, {"Warhead", "ComboFGWarHead", vocab::warheadLabels, 0, "Warhead:"}},
        {"Beam", Beam, Place::General, {"Beam", "ComboFGBeam", vocab::beamLabels, 0, "Beam:"}},
        {"Iff", Iff, Place::General, {"IFF", "ComboFGIFF", vocab::iffNames, kFeedMap, "IFF:"}},
        {"Team", Team, Place::General, {"Team", "ComboFGTeam", vocab::teamLabels, 0, "Team:"}},
        {"AiRank", AiRank, Place::General, {"A.I.", "ComboFGAI", vocab::aiRankLabels, 0, "A.I:"}},
        {"GlobalGroup", GlobalGroup, Place::General, {"Global group", "EditFGGG", nullptr, 0, "Global group:"}},
        {"PlayerNumber", PlayerNumber, Place::General, {"Player", "ComboFGPlayer", vocab::playerLabels, kFeedAcrossGroups, "Player:"}},
        {"Preset129", Preset129, Place::General, {"Value at byte 129"}},
        {"ArrivalAndOr", ArrivalAndOr, Place::Arrival, {"And/or", "RadioFGArrA1", nullptr, kFlowFeeds}},
        {"ArrivalDelayMinutes", ArrivalDelayMinutes, Place::Arrival, {"Delay minutes", "EditFGArrDM1", nullptr, kFlowFeeds}},
        {"ArrivalDelaySeconds", ArrivalDelaySeconds, Place::Arrival, {"Delay seconds", "EditFGArrDS1", nullptr, kFlowFeeds}},
        {"DepartureAndOr", DepartureAndOr, Place::Departure, {"And/or", "RadioFGDepA1", nullptr, kFlowFeeds}},
        {"DepartureTimerMinutes", DepartureTimerMinutes, Place::Departure, {"Time minutes", "EditFGDepM", nullptr, kFlowFeeds}},
        {"DepartureTimerSeconds", DepartureTimerSeconds, Place::Departure, {"Time seconds", "EditFGDepS", nullptr, kFlowFeeds}},
        {"ArrivalMothership",
         ArrivalMothership,
         Place::Arrival,
         {"Mothership", "ComboArrMship1", nullptr, kFeedReference | kFlowFeeds}},
        {"ArrivalViaMothership",
         ArrivalViaMothership,
         Place::Arrival,
         {"Method", "RadioArrMship1", nullptr, kFeedReference | kFlowFeeds}},
        {"DepartureMothership",
         DepartureMothership,
         Place::Departure,
         {"Mothership", "ComboFGDepMShip", nullptr, kFeedReference | kFlowFeeds}},
        {"DepartureViaMothership",
         DepartureViaMothership,
         Place::Departure,
         {"Method", "RadioDepMship1", nullptr, kFeedReference | kFlowFeeds}},
    };
    // No item is given, so these fields keep item 0. That is how placePath tells "Arrival > Delay
    // minutes" from "Arrival > Trigger 1 > Condition".
    for (const Plain& p : plain) f.push_back(placed(byteNode(p.key, p.field, 0, p.shown), p.place));
    f.push_back(triggerNode("ArrivalTrigger1", ArrivalTrigger1, Place::Arrival, 1, "ComboFGArrCon1", "ComboFGArrC1",
                            "ComboFGArrI1", "ComboFGArrP1"));
    f.push_back(triggerNode("ArrivalTrigger2", ArrivalTrigger2, Place::Arrival, 2, "ComboFGArrCon2", "ComboFGArrC2",
                            "ComboGFArrI2", "ComboFGArrP2"));
    f.push_back(triggerNode("DepartureTrigger1", DepartureTrigger1, Place::Departure, 1, "ComboFGDepC1",
                            "ComboFGDepCC1", "ComboFGDepCCI1", "ComboFGDepCP1"));
    f.push_back(triggerNode("DepartureTrigger2", DepartureTrigger2, Place::Departure, 2, "ComboFGDepC2",
                            "ComboFGDepCC2", "ComboFGDepCCI2", "ComboFGDepCP2"));
    std::vector<Node> orders;
    for (std::size_t s = 1; s <= kOrderSlots; ++s) orders.push_back(orderNode(s));
    f.push_back(placed(arrayNode("Orders", std::move(orders), Items::OrderSlots), Place::Orders));
    std::vector<Node> goals;
    // goalBase counts goals from 0, unlike the order slots and start points, whose helpers are
    // called with numbers from 1.
    for (std::size_t g = 0; g < kGoals; ++g) {
        const std::size_t b = goalBase(g);
        goals.push_back(objectNode("",
                                   {byteNode("GoalKind", goal::GoalKind, b, {"Kind", "ComboFGGT", vocab::goalTypeLabels, kFlowFeeds}),
                                    byteNode("GoalCondition", goal::GoalCondition, b,
                                             {"Condition", "ComboFGGA", vocab::goalConditionLabels, kFlowFeeds}),
                                    byteNode("GoalAmount", goal::GoalAmount, b, {"Amount", "ComboFGGP", vocab::amountLabels}),
                                    byteNode("GoalPoints", goal::GoalPoints, b, {"Points", "EditGPV", nullptr, 0, "Point value:"}),
                                    byteNode("GoalTeam1Flag", goal::GoalTeam1Flag, b, {"Team flag", "ComboFGGTeam", vocab::goalTeamLabels})},
                                   true));
    }
    f.push_back(placed(arrayNode("Goals", std::move(goals), Items::Goals), Place::Goals));
    std::vector<Node> starts;
    for (std::size_t n = 1; n <= kStartPoints; ++n) {
        std::vector<Node> fields = pointFields(startPointBase(n), "SGWps", "ChkFGWPUse%1", kFeedMap);
        // The region byte has its own position, taken from startPointRegion with base 0, not from
        // the point's base. It still belongs to the same object, so its key is
        // "StartPoints[n].Region".
        fields.push_back(byteNode("Region", startPointRegion(n), 0, {"Region", "ComboFGWpSec%1", regionRows, kFeedMap}));
        starts.push_back(objectNode("", std::move(fields), true));
    }
    f.push_back(placed(arrayNode("StartPoints", std::move(starts), Items::StartPoints), Place::Coordinates));
    Record rec;
    makeRecord(rec, block::kFlightGroup, std::move(f));
    return rec;
}

Record buildHeader() {
    // Built by hand because no helper makes a TextList. The label holds "%1" for the region's
    // number, while the control name is the same for all of them.
    Node regions;
    regions.kind = Kind::TextList;
    regions.name = "RegionNames";
    regions.label = "Region %1 name";
    regions.control = "EditSectorName";
    regions.feeds = kFeedRegionName;
    // Each name brings its own offset and width, so the node's own offset and width are not used
    // for a list.
    for (std::size_t i = 0; i < hdr::kRegionCount; ++i) regions.texts.push_back(hdr::regionName(i));
    Record rec;
    makeRecord(rec, block::kHeader,
               {wordNode("PlatformId", hdr::PlatformId, 0, {"Platform"}),
                wordNode("FlightGroupCount", hdr::FlightGroupCount, 0, {"Flight groups"}),
                wordNode("MessageCount", hdr::MessageCount, 0, {"Messages"}),
                byteNode("HeaderPreset8", hdr::HeaderPreset8, 0, {"Value at byte 8"}), std::move(regions)});
    return rec;
}

}  // namespace

// The static is built on the first call, once even if several threads arrive together. The other
// records work the same way, so references and Field pointers into them stay valid while the
// program runs.
const Record& headerRecord() {
    static const Record r = buildHeader();
    return r;
}

const Record& headerRestRecord() {
    static const Record r = [] {
        Record rec;
        makeRecord(rec, block::kHeaderRest,
                   {byteNode("PlayerStartLocation", hdrrest::PlayerStartLocation, 0,
                             {"Start location", "ComboMS", vocab::startLocationLabels})});
        return rec;
    }();
    return r;
}

const Record& briefingEntryRecord() {
    static const Record r = [] {
        Record rec;
        makeRecord(rec, brief::kSlotImage,
                   {wordNode("Length", brief::Length, 0, {"Length"}),
                    byteNode("SlotLength", brief::SlotLength, 0, {"Length byte"}),
                    textNode("Text", brief::Text, {"Text"})});
        // owner and fields point at nodes below the root, never at the root itself. These live in
        // the heap storage of its children, which keeps its address when a vector is moved.
        return rec;
    }();
    return r;
}

const Record& flightGroupRecord() {
    static const Record r = buildFlightGroup();
    return r;
}

const Record& messageRecord() {
    static const Record r = [] {
        Record rec;
        // With no fields listed, every byte has a null owner and -1 in fieldAt, but the record
        // still has its size.
        makeRecord(rec, block::kMessage, {});
        return rec;
    }();
    return r;
}

// Tags and strings of the briefing share one layout. FlightGroup leaves the switch for the final
// return, which also gives every path a result.
const Record& recordOf(Block block) {
    switch (block) {
    case Block::Header: return headerRecord();
    case Block::HeaderRest: return headerRestRecord();
    case Block::BriefingTag:
    case Block::BriefingString: return briefingEntryRecord();
    case Block::FlightGroup: break;
    }
    return flightGroupRecord();
}

// Any byte of a field finds it, so both bytes of a word give the same Field. The result is null
// past the end of the record and for bytes that no field names.
const Field* fieldAt(Block block, std::size_t offset) {
    const Record& r = recordOf(block);
    if (offset >= r.size || r.fieldAt[offset] < 0) return nullptr;
    return &r.fields[static_cast<std::size_t>(r.fieldAt[offset])];
}

// A linear search for the exact full key, with array indexes from 0, as in "Goals[0].GoalKind".
// Keys of info nodes and of whole objects or arrays give null.
const Field* fieldByPath(Block block, const std::string& keyPath) {
    for (const Field& f : recordOf(block).fields)
        if (f.keyPath == keyPath) return &f;
    return nullptr;
}

namespace {

// Replaces the first "%1" only: "CheckBox%1" with item 3 gives "CheckBox3". A pattern without it
// comes back unchanged, so numbered and plain names can take the same route.
std::string withItem(const std::string& pattern, int item) {
    const auto at = pattern.find("%1");
    if (at == std::string::npos) return pattern;
    std::string out = pattern;
    out.replace(at, 2, std::to_string(item));
    return out;
}

}  // namespace

// The number is filled in on demand because one node can serve several fields, as the region names
// do.
std::string Field::label() const { return withItem(node->label, item); }
std::string Field::control() const { return withItem(node->control, item); }

// Builds the route a user follows to the field, for example "Orders > Region 2, Order 2 > Point 3
// > X". It depends on the region, order and item that flatten stored in the field.
std::string placePath(const Field& f) {
    const std::string leaf = f.label();
    const std::string n = std::to_string(f.item);
    switch (f.place) {
    case Place::General: return "General > " + leaf;
    case Place::Selections: return "Selections > " + leaf;
    case Place::Arrival:
    case Place::Departure: {
        std::string p = f.place == Place::Arrival ? "Arrival" : "Departure";
        // Item 0 means the field belongs to the page itself and not to one of its triggers.
        if (f.item) p += " > Trigger " + n;
        return p + " > " + leaf;
    }
    case Place::Orders:
        // The item is left out here: for an order's targets the label already holds the number, as
        // in "Target 2 class".
        return "Orders > Region " + std::to_string(f.region) + ", Order " + std::to_string(f.order) + " > " + leaf;
    case Place::OrderPoints:
        return "Orders > Region " + std::to_string(f.region) + ", Order " + std::to_string(f.order) + " > Point " + n +
               " > " + leaf;
    case Place::Goals: return "Goals > Goal " + n + " > " + leaf;
    case Place::Coordinates: return "Co-ordinates > Start " + n + " > " + leaf;
    case Place::Mission: break;
    }
    return leaf;
}

// Drops the page name where the label is enough. The other places keep the full path, since labels
// such as "Condition" or "X" occur many times.
std::string shortPath(const Field& f) {
    if (f.place == Place::General || f.place == Place::Selections || f.place == Place::Mission) return f.label();
    return placePath(f);
}

std::string inGroups(const Field& f, int groups) {
    return shortPath(f) + " of " + std::to_string(groups) + " flight groups";
}

// Calling the accessors builds all five tables if they do not exist yet. An empty result means no
// overruns, no shared bytes and no repeated keys; bytes that no field names are not reported.
std::vector<std::string> tableProblems() {
    std::vector<std::string> all;
    for (const Record* r :
         {&headerRecord(), &headerRestRecord(), &flightGroupRecord(), &messageRecord(), &briefingEntryRecord()})
        all.insert(all.end(), r->problems.begin(), r->problems.end());
    return all;
}

}  // namespace vessik::fields

// The one table of the mission's fields against everything that names
// fields: the dump, the text form and its schema, the check and the history.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "change.h"
#include "history.h"
#include "check.h"
#include "fields.h"
#include "jsonwriter.h"
#include "layout.h"
#include "mission.h"
#include "missionfactory.h"
#include "operations.h"
#include "textform.h"

using namespace vessik;
using Json = nlohmann::json;

namespace {

using testkit::randomMission;

// "Orders[6].OrderPoints[2].X" in a JSON object; null when a step is missing.
const Json* at(const Json& root, const std::string& path) {
    // Walks one step per pass. For "Orders[6].OrderPoints[2].X" the steps are the key Orders,
    // index 6, the key OrderPoints, index 2 and the key X. A step that finds nothing sets j to
    // null, which ends the loop and becomes the result.
    const Json* j = &root;
    std::size_t i = 0;
    while (i < path.size() && j) {
        if (path[i] == '.') ++i;
        if (path[i] == '[') {
            const std::size_t close = path.find(']', i);
            const std::size_t k = std::stoul(path.substr(i + 1, close - i - 1));
            // Both the kind and the size are tested first, so an index into something that is no
            // array, or past its end, gives null.
            j = j->is_array() && k < j->size() ? &(*j)[k] : nullptr;
            // Back to the loop condition, since a path may end with a bracket. Going on from there
            // would look up an empty key and turn a found value into null.
            i = close + 1;
            continue;
        }
        std::size_t end = i;
        while (end < path.size() && path[end] != '.' && path[end] != '[') ++end;
        const std::string key = path.substr(i, end - i);
        j = j->is_object() && j->contains(key) ? &(*j)[key] : nullptr;
        i = end;
    }
    return j;
}

// Every leaf of a JSON value, as key paths in the table's spelling.
void leaves(const Json& j, const std::string& path, std::vector<std::string>& out) {
    // An object adds no path of its own, only those of its members. The dot is left out at the
    // root, so top-level keys come out bare.
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) leaves(it.value(), path.empty() ? it.key() : path + "." + it.key(), out);
    } else if (j.is_array() && !j.empty() && (j[0].is_object() || j[0].is_array())) {
        // The first element decides for the whole array. An empty array reaches the next branch
        // and yields no path.
        for (std::size_t i = 0; i < j.size(); ++i) leaves(j[i], path + "[" + std::to_string(i) + "]", out);
    } else if (j.is_array()) {
        for (std::size_t i = 0; i < j.size(); ++i) out.push_back(path + "[" + std::to_string(i) + "]");
    } else {
        out.push_back(path);
    }
}

// Keys that are readers' aids, not fields.
bool isInfo(const std::string& path) {
    // The dot before the aid makes it match a whole key only: "Orders[0].Number" is an aid, but
    // "PlayerNumber" is not.
    for (const char* aid : {"Number", "CraftName", "Slot", "OrderTypeName"}) {
        const std::string a = aid;
        if (path == a || path.ends_with("." + a)) return true;
    }
    return false;
}

// Groups count from 1, while the last argument of writeNamedFields counts from 0. The braces are
// written here so that the text parses as one JSON object.
Json dumpedGroup(const MissionDocument& doc, int fg) {
    JsonWriter w;
    w.beginObject();
    textform::writeNamedFields(w, Block::FlightGroup, doc.record(fg), static_cast<std::size_t>(fg - 1));
    w.endObject();
    return Json::parse(w.text());
}

}  // namespace

// Compared with an empty list rather than by size, so a failure prints the problems themselves.
TEST(FieldTable, IsSound) { EXPECT_EQ(fields::tableProblems(), std::vector<std::string>{}); }

// A distinct value written at each field's bytes must come out at the
// field's key in the dump and in the export, and every key they write must
// be a field of the table.
TEST(FieldTable, DumpAndExportNameExactlyTheTablesFields) {
    MissionDocument doc = randomMission(2);
    const auto& table = fields::flightGroupRecord().fields;
    int n = 0;
    for (const fields::Field& f : table) {
        if (f.node->kind == fields::Node::Kind::Text) continue;
        // Values run from 3 to 122, so they read the same from a signed or an unsigned byte. They
        // repeat after 120 fields: the first and the 121st both get 3. Text fields are skipped
        // before n moves on.
        const auto v = static_cast<std::int16_t>(3 + (n++ % 120));
        if (f.width == 1)
            ASSERT_TRUE(doc.setByte(2, ByteField{f.offset}, static_cast<std::uint8_t>(v))) << f.keyPath;
        else
            ASSERT_TRUE(doc.setWord(2, WordField{f.offset}, v)) << f.keyPath;
    }
    doc.setFgName(2, "Tabled");

    const Json dump = dumpedGroup(doc, 2);
    const Json exported = Json::parse(textform::exportText(doc))["FlightGroups"][1];
    // Counting starts again to rebuild the written values, so n has to advance for exactly the
    // fields the first loop wrote.
    n = 0;
    for (const fields::Field& f : table) {
        SCOPED_TRACE(f.keyPath);
        for (const Json* j : {at(dump, f.keyPath), at(exported, f.keyPath)}) {
            // Stops the test on a missing key, since the lines below dereference the pointer.
            ASSERT_NE(j, nullptr);
            // Leaves only the number comparison out. A text field must still be found in both
            // forms.
            if (f.node->kind == fields::Node::Kind::Text) continue;
            EXPECT_EQ(j->get<int>(), 3 + (n % 120));
        }
        if (f.node->kind != fields::Node::Kind::Text) ++n;
    }
    EXPECT_EQ(at(dump, "Name")->get<std::string>(), "Tabled");

    std::vector<std::string> dumped, exportedKeys;
    leaves(dump, "", dumped);
    leaves(exported, "", exportedKeys);
    // The other direction: no key may be written that the table lacks. Reader's aids, top-level
    // keys starting with "Unknown" and paths ending in "Rest" are exempt.
    for (const auto* keys : {&dumped, &exportedKeys})
        for (const std::string& k : *keys) {
            if (isInfo(k) || k.starts_with("Unknown") || k.ends_with("Rest")) continue;
            EXPECT_NE(fields::fieldByPath(Block::FlightGroup, k), nullptr) << k << " is not in the table";
        }
}

// The schema's keys for a flight group are the table's.
TEST(FieldTable, SchemaNamesTheTablesFields) {
    const Json schema = Json::parse(textform::schemaText());
    std::set<std::string> names;
    // A stack of values still to visit, as pointers into schema, which stays unchanged during the
    // walk. It reaches every nested value, so property names are collected at any depth.
    std::vector<const Json*> open{&schema};
    while (!open.empty()) {
        const Json* j = open.back();
        open.pop_back();
        if (j->is_object()) {
            if (j->contains("properties") && (*j)["properties"].is_object())
                for (auto it = (*j)["properties"].begin(); it != (*j)["properties"].end(); ++it) names.insert(it.key());
            for (auto it = j->begin(); it != j->end(); ++it) open.push_back(&it.value());
        } else if (j->is_array()) {
            for (const Json& e : *j) open.push_back(&e);
        }
    }
    std::set<std::string> tableKeys;
    for (const auto* r : {&fields::headerRecord(), &fields::headerRestRecord(), &fields::flightGroupRecord()})
        for (const fields::Field& f : r->fields) tableKeys.insert(f.key());
    // One direction only, and by bare key: the schema may name more, and where it nests a key is
    // not compared.
    for (const std::string& k : tableKeys) EXPECT_TRUE(names.count(k)) << k << " is missing from the schema";
}

// Every problem the check reports names a field of the table at its offset,
// with the table's path; a one-field edit's history name says the same.
TEST(FieldTable, CheckAndHistorySpeakOfTheTablesFields) {
    int seen = 0;
    for (std::uint32_t seed : {3u, 7u, 19u}) {
        MissionDocument doc = randomMission(12, seed);
        for (const Problem& p : checkMission(doc)) {
            SCOPED_TRACE(p.path);
            // A problem with fg 0 has no group record to look an offset up in, so its field name
            // is used as the path.
            const fields::Field* f = p.fg > 0 ? fields::fieldAt(Block::FlightGroup, p.recordOffset)
                                              : fields::fieldByPath(Block::FlightGroup, p.field);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->key(), std::string(p.field));
            if (p.kind == CheckKind::WaypointsMissing) continue;  // a problem of the order's points as a whole
            EXPECT_EQ(fields::placePath(*f), p.path);
            ++seen;

            if (p.fg == 0) continue;
            ChangeRecord r;
            {
                const RecordingScope recording(doc, r);
                // Flipping the lowest bit of the first byte guarantees a real change. A two-byte
                // field whose first byte is 4 gets 5 in both bytes.
                doc.writeBytes(Block::FlightGroup, p.fg, f->offset,
                               std::vector<std::uint8_t>(f->width, static_cast<std::uint8_t>(doc.record(p.fg)[f->offset] ^ 1)));
            }
            if (f->key() == "Name") continue;
            EXPECT_TRUE(describeChange(r, doc).ends_with(": " + fields::shortPath(*f))) << describeChange(r, doc);
        }
    }
    // Keeps the test from passing on missions in which the check finds little or nothing.
    EXPECT_GT(seen, 30);
}

// Each edit is recorded and summarized, and the feed bits of the summary are compared with two
// masks. Bits in neither mask are left open.
TEST(FieldTable, WhatAChangeFeeds) {
    MissionDocument doc = randomMission(3);
    struct Case {
        std::function<void(MissionDocument&)> edit;
        std::uint32_t wanted, unwanted;
    };
    using namespace fields;
    // The edits run in this order on one document, so each starts from what the ones before it
    // left.
    const Case cases[] = {
        {[](MissionDocument& d) { d.setFgName(1, "Q"); }, kFeedListRow | kFeedDisplayName, kFeedAcrossGroups},
        {[](MissionDocument& d) { ops::setCraftCount(d, 2, 77); }, kFeedListRow | kFeedAcrossGroups, kFeedDisplayName},
        {[](MissionDocument& d) { d.setByte(1, fgrec::Warhead, 2); }, 0, kFeedListRow | kFeedAcrossGroups | kFeedReference},
        {[](MissionDocument& d) { d.setByte(1, fgrec::PlayerNumber, 1); }, kFeedAcrossGroups, kFeedListRow},
        {[](MissionDocument& d) { d.setByte(3, order::Target2Index + fgrec::orderBase(5), 1); }, kFeedReference,
         kFeedListRow},
        {[](MissionDocument& d) { d.addFlightGroup(); }, kFeedListRow | kFeedAcrossGroups | kFeedReference, 0},
    };
    for (const Case& c : cases) {
        ChangeRecord r;
        {
            const RecordingScope recording(doc, r);
            c.edit(doc);
        }
        // The recording scope has closed by now, so r holds the finished change.
        const ChangeSummary s = summarize(r, true);
        EXPECT_EQ(s.feeds & c.wanted, c.wanted) << describeChange(r, doc);
        EXPECT_EQ(s.feeds & c.unwanted, 0u) << describeChange(r, doc);
    }
}

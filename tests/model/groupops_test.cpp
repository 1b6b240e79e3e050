// Several flight groups at once: duplicate, paste, move and delete keep
// every reference naming the group it named, and each is one undoable change.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "change.h"
#include "groupops.h"
#include "layout.h"
#include "mission.h"
#include "missionfactory.h"
#include "references.h"
#include "textform.h"
#include "vocab.h"

using namespace vessik;

namespace {

// The names in order, and what each group's references name: "B>D".
std::string names(const MissionDocument& doc) {
    std::string s;
    for (int g = 1; g <= doc.flightGroupCount(); ++g) s += doc.text(g, fgrec::Name);
    return s;
}

std::vector<std::string> links(const MissionDocument& doc) {
    std::vector<std::string> out;
    for (int g = 1; g <= doc.flightGroupCount(); ++g) {
        const auto rec = doc.record(g);
        forEachReferenceSlot(rec, [&](std::uint32_t offset, bool inUse) {
            if (!inUse) return;
            const int to = rec[offset] + 1;
            out.push_back(std::to_string(g) + doc.text(g, fgrec::Name) + ">" + std::to_string(to) +
                          (doc.hasFlightGroup(to) ? doc.text(to, fgrec::Name) : "?"));
        });
    }
    return out;
}

struct GroupCase {
    const char* name;
    std::function<Result(MissionDocument&, GroupEdit&)> run;
    std::string order;
    std::vector<std::string> links;
    std::vector<int> placed;
};

void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

class GroupOps : public ::testing::TestWithParam<GroupCase> {};

}  // namespace

TEST_P(GroupOps, RenumberEveryReferenceAndUndo) {
    const GroupCase& c = GetParam();
    MissionDocument doc = testkit::linkedGroups();
    const std::vector<std::uint8_t> before = doc.serialize();
    ChangeRecord record;
    GroupEdit edit;
    {
        const RecordingScope recording(doc, record);
        ASSERT_TRUE(c.run(doc, edit));
    }
    EXPECT_EQ(names(doc), c.order);
    EXPECT_EQ(links(doc), c.links);
    EXPECT_EQ(edit.placed, c.placed);
    EXPECT_TRUE(edit.unfit.empty());

    const std::vector<std::uint8_t> after = doc.serialize();
    ASSERT_TRUE(undoChange(doc, record));
    EXPECT_TRUE(doc.serialize() == before);
    ASSERT_TRUE(redoChange(doc, record));
    EXPECT_TRUE(doc.serialize() == after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GroupOps,
    ::testing::Values(
        // Before: 2B>4D, 4D>2B, 5E>6F, 6F>1A.
        GroupCase{"MoveUp", [](MissionDocument& d, GroupEdit& e) { return moveGroups(d, {4}, 3, e); }, "ABDCEF",
                  {"2B>3D", "3D>2B", "5E>6F", "6F>1A"}, {3}},
        GroupCase{"MoveDown", [](MissionDocument& d, GroupEdit& e) { return moveGroups(d, {1}, 2, e); }, "BACDEF",
                  {"1B>4D", "4D>1B", "5E>6F", "6F>2A"}, {2}},
        GroupCase{"MoveTwoToTheEnd", [](MissionDocument& d, GroupEdit& e) { return moveGroups(d, {1, 2}, 5, e); },
                  "CDEFAB", {"2D>6B", "3E>4F", "4F>5A", "6B>2D"}, {5, 6}},
        GroupCase{"DuplicateAMothershipPair",
                  [](MissionDocument& d, GroupEdit& e) { return duplicateGroups(d, {2, 4}, e); }, "ABCDBDEF",
                  {"2B>4D", "4D>2B", "5B>6D", "6D>5B", "7E>8F", "8F>1A"}, {5, 6}},
        GroupCase{"DuplicateKeepsOutsideReferences",
                  [](MissionDocument& d, GroupEdit& e) { return duplicateGroups(d, {5}, e); }, "ABCDEEF",
                  {"2B>4D", "4D>2B", "5E>7F", "6E>7F", "7F>1A"}, {6}},
        GroupCase{"PasteIntoTheSameMission",
                  [](MissionDocument& d, GroupEdit& e) {
                      return pasteGroups(d, takeGroups(d, {5, 6}), 1, true, e);
                  },
                  "AEFBCDEF", {"2E>3F", "3F>1A", "4B>6D", "6D>4B", "7E>8F", "8F>1A"}, {2, 3}},
        GroupCase{"DeleteSeveral",
                  [](MissionDocument& d, GroupEdit&) { return deleteGroups(d, {1, 3}); },
                  "BDEF", {"1B>2D", "2D>1B", "3E>4F", "4F>1B"}, {}}),
    [](const ::testing::TestParamInfo<GroupCase>& i) { return std::string(i.param.name); });

// Pasted into another mission, a reference to a group outside the pasted
// set keeps its number and is listed; one among them follows the copies.
TEST(GroupOps, PasteIntoAnotherMissionListsOutsideReferences) {
    MissionDocument source = testkit::linkedGroups();
    const std::string text = textform::exportFragment(takeGroups(source, {2, 4, 6}, "/missions/six.tie"));
    GroupFragment fragment;
    ASSERT_TRUE(textform::importFragment(text, fragment));
    EXPECT_EQ(fragment.source, "/missions/six.tie");
    EXPECT_EQ(fragment.numbers, (std::vector<int>{2, 4, 6}));

    MissionDocument other;
    other.newMission();
    other.addFlightGroup();
    other.setFgName(1, "X");
    other.setFgName(2, "Y");
    GroupEdit edit;
    ASSERT_TRUE(pasteGroups(other, fragment, 1, false, edit));
    EXPECT_EQ(names(other), "XBDFY");
    EXPECT_EQ(links(other), (std::vector<std::string>{"2B>3D", "3D>2B", "4F>1X"}));
    ASSERT_EQ(edit.outside.size(), 1u);
    EXPECT_EQ(describeOutside(other, edit.outside),
              (std::vector<std::string>{"FG 4 F: Arrival > Mothership names FG 1"}));
}

TEST(GroupOps, RefusedWithoutChange) {
    MissionDocument doc = testkit::linkedGroups();
    const std::vector<std::uint8_t> before = doc.serialize();
    GroupEdit edit;
    EXPECT_FALSE(moveGroups(doc, {7}, 1, edit));
    EXPECT_FALSE(duplicateGroups(doc, {}, edit));
    EXPECT_FALSE(deleteGroups(doc, {3, 2}));  // not sorted
    GroupFragment big = takeGroups(doc, {1});
    while (doc.flightGroupCount() < MissionDocument::kMaxFlightGroups) doc.addFlightGroup();
    const std::vector<std::uint8_t> full = doc.serialize();
    const Result r = pasteGroups(doc, big, 0, true, edit);
    EXPECT_FALSE(r);
    EXPECT_NE(r.message().find("at most 32767"), std::string::npos) << r.message();
    EXPECT_TRUE(doc.serialize() == full);
    (void)before;
}

TEST(GroupOps, GroupLists) {
    std::vector<int> g;
    ASSERT_TRUE(parseGroupList("3,5-7,3", 10, g));
    EXPECT_EQ(g, (std::vector<int>{3, 5, 6, 7}));
    // Ranges that overlap, repeat or come in any order are merged.
    ASSERT_TRUE(parseGroupList("8-9,2-4,3-8,9,2-3", 10, g));
    EXPECT_EQ(g, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9}));
    for (const char* bad : {"", "0", "11", "4-2", "a", "3,", "2-", "1-11", " 1", "+1", "1 ", "-1", "1-+2", "99999999999"})
        EXPECT_FALSE(parseGroupList(bad, 10, g)) << bad;
}

// A clipboard that is not a fragment is refused with the path of the fault,
// deep nesting included, before it can exhaust the stack.
TEST(GroupOps, InvalidFragmentsAreRefusedWithTheirPath) {
    MissionDocument doc = testkit::linkedGroups();
    const std::string good = textform::exportFragment(takeGroups(doc, {1}));
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    const auto repeated = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    std::string deepInGroup = good;
    deepInGroup.replace(deepInGroup.find("\"Iff\": 0"), 8, "\"Iff\": " + std::string(50000, '[') + std::string(50000, ']'));
    const std::pair<std::string, std::string> cases[] = {
        {"{}", "$: missing key \"format\""},
        {R"({"format": "vessik-mission", "version": 1, "FlightGroups": []})", "$.format: expected \"vessik-flight-groups\""},
        {R"({"format": "vessik-flight-groups", "version": 1, "FlightGroups": []})", "$.FlightGroups: holds no flight group"},
        {R"({"format": "vessik-flight-groups", "version": 1, "FlightGroups": [{}]})", "$.FlightGroups[0]: missing key \"Number\""},
        {deep, "$" + repeated("[0]", 16) + ": nested more than 16 levels deep"},
        {deepInGroup, "$.FlightGroups[0].Iff" + repeated("[0]", 13) + ": nested more than 16 levels deep"},
        {"not json", "not valid JSON"},
    };
    for (const auto& [text, message] : cases) {
        GroupFragment f;
        f.source = "unchanged";
        const Result r = textform::importFragment(text, f);
        EXPECT_FALSE(r) << message;
        EXPECT_NE(r.message().find(message), std::string::npos) << r.message();
        EXPECT_EQ(f.source, "unchanged");
    }
}

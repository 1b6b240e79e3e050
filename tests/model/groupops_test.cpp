// Several flight groups at once: duplicate, paste, move and delete keep
// every reference naming the group it named, and each is one undoable change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "change.h"
#include "history.h"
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
    // Names run together with no separator, so with one-letter names the result reads as the order
    // of the groups: "ABDCEF" has D third and C fourth.
    std::string s;
    for (int g = 1; g <= doc.flightGroupCount(); ++g) s += doc.text(g, fgrec::Name);
    return s;
}

// One entry for each reference in use, in group order, with number and name on both sides. "2B>4D"
// therefore fails both when the number is wrong and when another group stands at that number.
std::vector<std::string> links(const MissionDocument& doc) {
    std::vector<std::string> out;
    for (int g = 1; g <= doc.flightGroupCount(); ++g) {
        const auto rec = doc.record(g);
        forEachReferenceSlot(rec, [&](std::uint32_t offset, bool inUse) {
            // A slot's byte holds some value even when the record does not use it as a reference,
            // so unused slots must be skipped or they would show up as links.
            if (!inUse) return;
            // The byte counts from 0 and groups from 1: a byte of 3 names FG 4.
            const int to = rec[offset] + 1;
            // A reference past the last group prints "?" instead of asking for a record that is
            // not there, so a dangling one shows up in the comparison.
            out.push_back(std::to_string(g) + doc.text(g, fgrec::Name) + ">" + std::to_string(to) +
                          (doc.hasFlightGroup(to) ? doc.text(to, fgrec::Name) : "?"));
        });
    }
    return out;
}

// One operation and all it must leave behind: the order of names, the links, the numbers its
// groups now have (placed) and the references it had to clear. A case that leaves out the last
// expects that nothing was cleared.
struct GroupCase {
    const char* name;
    std::function<Result(MissionDocument&, GroupEdit&)> run;
    std::string order;
    std::vector<std::string> links;
    std::vector<int> placed;
    std::vector<std::string> cleared = {};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GroupCase. Without it a failure would dump the struct's raw bytes.
void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

class GroupOps : public ::testing::TestWithParam<GroupCase> {};

}  // namespace

// Runs the case on a new mission while recording, checks the result, then undoes and redoes it and
// compares whole serialized missions, so a byte changed outside the recording also fails.
TEST_P(GroupOps, RenumberEveryReferenceAndUndo) {
    const GroupCase& c = GetParam();
    MissionDocument doc = testkit::linkedGroups();
    const std::vector<std::uint8_t> before = doc.serialize();
    ChangeRecord record;
    GroupEdit edit;
    {
        // Recording ends with this block, before undo and redo replay the record.
        const RecordingScope recording(doc, record);
        // Some cases make two edits here. Both land in the one record, and a single undo must take
        // back both.
        ASSERT_TRUE(c.run(doc, edit));
    }
    EXPECT_EQ(names(doc), c.order);
    EXPECT_EQ(links(doc), c.links);
    EXPECT_EQ(edit.placed, c.placed);
    // The text uses the document as it is now for the group that held the reference, and the old
    // number for the one it named: after deleting 1 and 3, F is "FG 4" while A is still "FG 1".
    EXPECT_EQ(describeCleared(doc, edit.cleared), c.cleared);

    const std::vector<std::uint8_t> after = doc.serialize();
    ASSERT_TRUE(undoChange(doc, record));
    EXPECT_TRUE(doc.serialize() == before);
    ASSERT_TRUE(redoChange(doc, record));
    EXPECT_TRUE(doc.serialize() == after);
}

// The number given to moveGroups is the one the first moved group has afterwards: 4 to 3 gives A B
// D C, so B's byte goes from 3 to 2. Duplicates go in together after the last group copied, {2, 4}
// becoming 5 and 6; they name each other where the originals did, and otherwise the same group as
// before. In a shift, a group already at the edge stays: {1, 3, 5} up by one gives 1, 2, 4.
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
                      // The number is the group to paste after, so the copies become 2 and 3. E's
                      // copy follows F's copy, while F's copy still names A, which was not copied.
                      return pasteGroups(d, takeGroups(d, {5, 6}), 1, {}, e);
                  },
                  "AEFBCDEF", {"2E>3F", "3F>1A", "4B>6D", "6D>4B", "7E>8F", "8F>1A"}, {2, 3}},
        // A group named from outside the copied set is found where it is now,
        // not at the number it had when copied.
        GroupCase{"PasteFindsAMovedGroupByIdentity",
                  [](MissionDocument& d, GroupEdit& e) {
                      // E's order names F, which is outside the copied set and stands at 6 at this
                      // moment.
                      const GroupFragment copied = takeGroups(d, {5}, {}, true);
                      if (!moveGroups(d, {6}, 1, e)) return Result::failure("move");
                      // The move leaves F A B C D E. The old number 6 would now name E, so the
                      // copy must be pointed at 1. The placed list expected is the paste's alone,
                      // not the move's.
                      return pasteGroups(d, copied, 2, {}, e);
                  },
                  "FAEBCDE", {"1F>2A", "3E>1F", "4B>6D", "6D>4B", "7E>1F"}, {3}},
        GroupCase{"PasteClearsWhatNamesADeletedGroup",
                  [](MissionDocument& d, GroupEdit& e) {
                      const GroupFragment copied = takeGroups(d, {5}, {}, true);
                      // Five groups remain, so the pasted copy itself becomes FG 6. Keeping the
                      // old number would make it name itself.
                      if (!deleteGroups(d, {6}, e)) return Result::failure("delete");
                      // The delete also cleared the order of the original E, but the expected list
                      // has only the copy: each operation fills the edit anew.
                      return pasteGroups(d, copied, 5, {}, e);
                  },
                  "ABCDEE", {"2B>4D", "4D>2B"}, {6},
                  {"FG 6 E: Orders > Region 1, Order 1 > Target 1 named FG 6 F (deleted): cleared"}},
        GroupCase{"DeleteSeveral",
                  [](MissionDocument& d, GroupEdit& e) { return deleteGroups(d, {1, 3}, e); },
                  "BDEF", {"1B>2D", "2D>1B", "3E>4F"}, {},
                  {"FG 4 F: Arrival > Mothership named FG 1 A (deleted): cleared"}},
        // A delete never re-points a reference at the group that moves into its place.
        GroupCase{"DeleteTheNamedGroup",
                  [](MissionDocument& d, GroupEdit& e) { return deleteGroups(d, {4}, e); },
                  "ABCEF", {"4E>5F", "5F>1A"}, {},
                  {"FG 2 B: Arrival > Mothership named FG 4 D (deleted): cleared"}},
        GroupCase{"ShiftScatteredUpKeepsTheGaps",
                  [](MissionDocument& d, GroupEdit& e) { return shiftGroups(d, {1, 3, 5}, -1, e); },
                  "ACBEDF", {"3B>5D", "4E>6F", "5D>3B", "6F>1A"}, {1, 2, 4}},
        GroupCase{"ShiftScatteredDown",
                  [](MissionDocument& d, GroupEdit& e) { return shiftGroups(d, {2, 4, 6}, 1, e); },
                  "ACBEDF", {"3B>5D", "4E>6F", "5D>3B", "6F>1A"}, {3, 5, 6}}),
    [](const ::testing::TestParamInfo<GroupCase>& i) { return std::string(i.param.name); });

// Pasted into another mission, a reference to a group outside the pasted
// set is found by its fingerprint or cleared (or keeps its number, when the
// user says so), and listed; one among them follows the copies.
TEST(GroupOps, PasteIntoAnotherMissionResolvesByFingerprint) {
    MissionDocument source = testkit::linkedGroups();
    // B and D name each other and travel together. F names A, which stays behind, so that is the
    // one reference the paste has to resolve.
    const std::string text = textform::exportFragment(takeGroups(source, {2, 4, 6}, "/missions/six.tie"));
    GroupFragment fragment;
    ASSERT_TRUE(textform::importFragment(text, fragment));
    EXPECT_EQ(fragment.source, "/missions/six.tie");
    // These are the numbers in the source mission, not positions in the fragment.
    EXPECT_EQ(fragment.numbers, (std::vector<int>{2, 4, 6}));

    // A new mission already has one group, so one more makes two. Neither resembles A, so F's
    // reference cannot be found here.
    auto other = [] {
        MissionDocument d;
        d.newMission();
        d.addFlightGroup();
        d.setFgName(1, "X");
        d.setFgName(2, "Y");
        return d;
    };
    struct Case {
        const char* name;
        PasteOptions options;
        std::vector<std::string> links;
        std::string outside;
    } cases[] = {
        {"cleared", {}, {"2B>3D", "3D>2B"},
         "F: Arrival > Mothership names A (FG 1 of the copied mission); FG 1 here is X"},
        {"kept", {true, false}, {"2B>3D", "3D>2B", "4F>1X"},
         "F: Arrival > Mothership names A (FG 1 of the copied mission); FG 1 here is X: number kept"},
    };
    for (const Case& c : cases) {
        // A paste changes the document, so each case needs its own.
        MissionDocument doc = other();
        GroupEdit edit;
        // Pasting after FG 1 makes B, D and F groups 2, 3 and 4. B's reference to D becomes 3, and
        // a kept number 1 now names X.
        ASSERT_TRUE(pasteGroups(doc, fragment, 1, c.options, edit)) << c.name;
        EXPECT_EQ(names(doc), "XBDFY") << c.name;
        EXPECT_EQ(links(doc), c.links) << c.name;
        EXPECT_EQ(describeOutside(edit.outside), std::vector<std::string>{c.outside}) << c.name;
        // The outside reference is listed either way, but a kept number does not count as cleared.
        EXPECT_EQ(edit.cleared.size(), c.options.keepUnfound ? 0u : 1u) << c.name;
    }

    // A mission that holds a group like A (a copy of the copied mission) finds it.
    MissionDocument copy = testkit::linkedGroups();
    copy.setFgName(3, "Q");  // another group in between
    GroupEdit edit;
    // The order is now B Q A D E F: A is at 3, and the number 1 from the copied mission would name
    // B.
    ASSERT_TRUE(moveGroups(copy, {1}, 3, edit));
    ASSERT_TRUE(pasteGroups(copy, fragment, 6, {}, edit));
    // Links come in group order and F's copy is the last group, so its link is the last entry.
    EXPECT_EQ(links(copy).back(), "9F>3A");
    EXPECT_TRUE(edit.cleared.empty());
    EXPECT_EQ(describeOutside(edit.outside),
              std::vector<std::string>{"F: Arrival > Mothership names A (FG 1 of the copied mission): found as FG 3 here"});

    // Two groups that match equally: not found, cleared.
    MissionDocument twins = other();
    twins.setFgName(1, "A");
    twins.setFgName(2, "A");
    const auto a = fingerprintOf(source, 1);
    // Name, craft and IFF now agree for both groups, so nothing tells which one is meant, and the
    // paste must not pick the first.
    for (int fg : {1, 2}) {
        twins.setByte(fg, fgrec::CraftType, static_cast<std::uint8_t>(a.craft));
        twins.setByte(fg, fgrec::Iff, static_cast<std::uint8_t>(a.iff));
    }
    ASSERT_TRUE(pasteGroups(twins, fragment, 2, {}, edit));
    ASSERT_EQ(edit.cleared.size(), 1u);
    EXPECT_EQ(edit.cleared[0].why, ClearReason::Ambiguous);
}

TEST(GroupOps, RefusedWithoutChange) {
    MissionDocument doc = testkit::linkedGroups();
    const std::vector<std::uint8_t> before = doc.serialize();
    GroupEdit edit;
    // The mission has six groups, so 7 names none.
    EXPECT_FALSE(moveGroups(doc, {7}, 1, edit));
    EXPECT_FALSE(duplicateGroups(doc, {}, edit));
    EXPECT_FALSE(deleteGroups(doc, {3, 2}));  // not sorted
    // Taken while there is still room; a single group is enough to go over the limit once the
    // mission is full.
    GroupFragment big = takeGroups(doc, {1});
    while (doc.flightGroupCount() < MissionDocument::kMaxFlightGroups) doc.addFlightGroup();
    // Taken after the filling, so the comparison below shows that the refused paste put nothing
    // in.
    const std::vector<std::uint8_t> full = doc.serialize();
    const Result r = pasteGroups(doc, big, 0, {}, edit);
    EXPECT_FALSE(r);
    EXPECT_NE(r.message().find("at most 32767"), std::string::npos) << r.message();
    EXPECT_TRUE(doc.serialize() == full);
    (void)before;
}

TEST(GroupOps, GroupLists) {
    std::vector<int> g;
    ASSERT_TRUE(parseGroupList("3,5-7,3", 10, g));
    // The result is sorted and free of repeats, the form deleteGroups insists on.
    EXPECT_EQ(g, (std::vector<int>{3, 5, 6, 7}));
    // Ranges that overlap, repeat or come in any order are merged.
    ASSERT_TRUE(parseGroupList("8-9,2-4,3-8,9,2-3", 10, g));
    EXPECT_EQ(g, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9}));
    // With 10 groups, 0, 11 and 1-11 are out of range. Signs and spaces are refused although the
    // usual number parsers accept them, and the last entry does not fit in an int.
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
    // This relies on the export writing the first group's Iff as exactly these 8 characters. If
    // that text changes, find returns npos and replace throws std::out_of_range.
    deepInGroup.replace(deepInGroup.find("\"Iff\": 0"), 8, "\"Iff\": " + std::string(50000, '[') + std::string(50000, ']'));
    // The outermost value is level 1, so 16 steps of [0] lead to the refused level 17. Inside a
    // group the object, the list and the group take three levels and the Iff array is the fourth,
    // which leaves 13 steps to the same level.
    const std::pair<std::string, std::string> cases[] = {
        {"{}", "$: missing key \"FlightGroups\""},
        {R"({"format": "vessik-mission", "version": 1, "FlightGroups": []})", "$.format: expected \"vessik-flight-groups\""},
        {R"({"format": "vessik-flight-groups", "version": 1, "FlightGroups": []})", "$.FlightGroups: holds no flight group"},
        {R"({"format": "vessik-flight-groups", "version": 1, "FlightGroups": [{"Name": 5}]})", "$.FlightGroups[0].Name: expected a string"},
        {deep, "$" + repeated("[0]", 16) + ": nested more than 16 levels deep"},
        {deepInGroup, "$.FlightGroups[0].Iff" + repeated("[0]", 13) + ": nested more than 16 levels deep"},
        {"not json", "the text is not a set of flight groups"},
        {"{not json", "not valid JSON"},
    };
    for (const auto& [text, message] : cases) {
        GroupFragment f;
        // A marker: a refused import must leave the caller's fragment as it was.
        f.source = "unchanged";
        const Result r = textform::importFragment(text, f);
        EXPECT_FALSE(r) << message;
        EXPECT_NE(r.message().find(message), std::string::npos) << r.message();
        EXPECT_EQ(f.source, "unchanged");
    }
}

// A hand-written fragment may give only what matters to its writer: the
// other fields are a new group's.
TEST(GroupOps, AFragmentMissingKeysGetsANewGroupsValues) {
    GroupFragment f;
    ASSERT_TRUE(textform::importFragment(R"({"FlightGroups": [{"Name": "Beta 1", "CraftType": 5}, {"Name": "Beta 2"}]})", f));
    ASSERT_EQ(f.count(), 2);
    // With no numbers in the text, the groups are numbered by their position.
    EXPECT_EQ(f.numbers, (std::vector<int>{1, 2}));
    std::vector<std::uint8_t> expected = MissionDocument::newFlightGroupRecord();
    // The whole field is zeroed first, since a longer default name would leave its tail behind:
    // "Beta 1" written over "Unnamed" would read "Beta 1d".
    std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(fgrec::Name.offset), fgrec::Name.width, 0);
    std::memcpy(expected.data() + fgrec::Name.offset, "Beta 1", 6);
    expected[fgrec::CraftType.offset] = 5;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), f.records.begin()));

    // A whole group keeps every byte it gives, none of the defaults.
    MissionDocument doc = testkit::linkedGroups();
    doc.setByte(3, fgrec::Preset129, 0);
    GroupFragment whole;
    ASSERT_TRUE(textform::importFragment(textform::exportFragment(takeGroups(doc, {3})), whole));
    const auto rec = doc.record(3);
    EXPECT_TRUE(std::equal(rec.begin(), rec.end(), whole.records.begin()));
}

TEST(GroupOps, CopiesOfANumberedNameTakeTheNextFreeNumber) {
    const std::vector<std::string> taken = {"Beta 1", "Beta 2", "Red 9"};
    // The number rises past the name's own even if no group has that name (X7 gives X8), and skips
    // those taken (Beta 2). A name without a number stays as it is.
    const std::pair<std::string, std::string> cases[] = {
        {"Beta 1", "Beta 3"}, {"Red 9", "Red 10"}, {"Alpha", "Alpha"}, {"X7", "X8"},
        {"ABCDEFGHIJKLMNOPQR99", "ABCDEFGHIJKLMNOPQR99"},  // "100" would not fit in 20 bytes
    };
    for (const auto& [name, next] : cases) EXPECT_EQ(nextFreeName(name, taken), next) << name;

    MissionDocument doc = testkit::linkedGroups();
    doc.setFgName(2, "Beta 1");
    doc.setFgName(3, "Beta 2");
    GroupEdit edit;
    ASSERT_TRUE(duplicateGroups(doc, {2, 3}, edit, true));
    // Copies are named one after the other, and each new name counts as taken for the next: Beta 1
    // gets 3, so Beta 2 gets 4.
    EXPECT_EQ(doc.text(4, fgrec::Name), "Beta 3");
    EXPECT_EQ(doc.text(5, fgrec::Name), "Beta 4");
    ASSERT_TRUE(duplicateGroups(doc, {2}, edit, false));
    EXPECT_EQ(doc.text(3, fgrec::Name), "Beta 1");

    // The numbers taken count wherever their group stands, a name of all
    // digits and one that fills its 20 bytes included.
    const std::vector<std::string> mission = {"Beta 1", "Gold", "12",      "Red 9",
                                              "ABCDEFGHIJKLMNOPQR11", "Beta 2", "13", "Red 10",
                                              "Beta 3x", "ABCDEFGHIJKLMNOPQR12", "Gold 1"};
    MissionDocument many;
    many.newMission();
    while (many.flightGroupCount() < static_cast<int>(mission.size())) many.addFlightGroup();
    for (std::size_t i = 0; i < mission.size(); ++i) many.setFgName(static_cast<int>(i) + 1, mission[i]);
    ASSERT_TRUE(duplicateGroups(many, {1, 2, 3, 4, 5}, edit, true));
    std::vector<std::string> copies;
    for (int fg : edit.placed) copies.push_back(many.text(fg, fgrec::Name));
    // "Beta 3x" does not end in a number, so 3 is free. 13 and Red 10 are taken, which gives 14
    // and Red 11. The 20-byte name can still go from 12 to 13 because the digits do not grow.
    EXPECT_EQ(copies, (std::vector<std::string>{"Beta 3", "Gold", "14", "Red 11", "ABCDEFGHIJKLMNOPQR13"}));
}

// Past 256 groups a paste can push a named group out of a byte's reach: the
// reference then names no group, and the list says which and why.
TEST(GroupOps, AReferencePushedPastTheReachIsClearedAndListed) {
    MissionDocument doc;
    doc.newMission();
    while (doc.flightGroupCount() < 2000) doc.addFlightGroup();
    doc.setFgName(254, "ISD 51");
    doc.setFgName(60, "Alpha 52");
    // The mothership byte counts as a reference only while this flag is set.
    doc.setByte(60, fgrec::ArrivalViaMothership, 1);
    doc.setByte(60, fgrec::ArrivalMothership, 253);  // FG 254
    doc.setFgName(10, "Red 1");
    // Trigger offsets are relative to the trigger, so the trigger's place in the record is added.
    // The index names a group only when the class says flight group.
    doc.setByte(10, trigger::TargetClass + fgrec::ArrivalTrigger1, vocab::kClassFlightGroup);
    doc.setByte(10, trigger::TargetIndex + fgrec::ArrivalTrigger1, 249);  // FG 250 stays in reach
    GroupEdit edit;
    // Five copies after FG 5 push every later group down by five. FG 254 becomes 259, whose index
    // 258 does not fit in a byte, while FG 250 becomes 255 with index 254. The holders move too,
    // from 60 to 65 and from 10 to 15.
    ASSERT_TRUE(duplicateGroups(doc, {1, 2, 3, 4, 5}, edit));
    EXPECT_EQ(describeCleared(doc, edit.cleared),
              std::vector<std::string>{"FG 65 Alpha 52: Arrival > Mothership named FG 254 ISD 51 (now past the 256th "
                                       "group, which a reference cannot name): cleared"});
    // Clearing switches the reference off through its flag.
    EXPECT_EQ(doc.byte(65, fgrec::ArrivalViaMothership), 0);
    EXPECT_EQ(doc.byte(65, fgrec::ArrivalMothership), 253);  // the byte is kept
    EXPECT_EQ(doc.byte(15, trigger::TargetIndex + fgrec::ArrivalTrigger1), 254);  // FG 255 now
}

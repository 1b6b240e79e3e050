// The history's records: for every kind of edit, undoing gives back the
// bytes from before exactly, and redoing the bytes after.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <variant>
#include <string>
#include <vector>

#include "change.h"
#include "history.h"
#include "groupops.h"
#include "layout.h"
#include "mission.h"
#include "missionfactory.h"
#include "vocab.h"

using namespace vessik;

namespace {

// A parse failure is reported with EXPECT because the ASSERT macros need a function that returns
// void, so a document comes back even then. The fixed seed gives every call with the same count
// the same shape, whichever test or loop pass asks for it.
MissionDocument randomMission(int flightGroups) {
    testkit::MissionShape shape;
    shape.flightGroups = flightGroups;
    shape.seed = 11;
    MissionDocument doc;
    EXPECT_TRUE(MissionDocument::parse(testkit::makeMissionBytes(shape), doc));
    return doc;
}

// Makes flight group from name the target of every reference kind in fg by.
void referTo(MissionDocument& doc, int by, int to) {
    // Groups are numbered from 1 but stored from 0, so a reference to group 5 is written as 4. The
    // target must be at least 1, or the cast would wrap to 255.
    const auto index = static_cast<std::uint8_t>(to - 1);
    doc.setByte(by, fgrec::ArrivalMothership, index);
    doc.setByte(by, fgrec::ArrivalViaMothership, 1);
    doc.setByte(by, trigger::TargetClass + fgrec::DepartureTrigger2, vocab::kClassFlightGroup);
    doc.setByte(by, trigger::TargetIndex + fgrec::DepartureTrigger2, index);
    // Both arguments of orderSlot count from 0: slot (2, 1) is what describeChange calls Region 3,
    // Order 2.
    const std::size_t slot = fgrec::orderBase(fgrec::orderSlot(2, 1));
    doc.setByte(by, order::Target3Class + slot, vocab::kClassFlightGroup);
    doc.setByte(by, order::Target3Index + slot, index);
}

// One edit with the label that SCOPED_TRACE prints when any check inside its loop pass fails.
struct Case {
    const char* name;
    std::function<void(MissionDocument&)> edit;
};

}  // namespace

TEST(ChangeRecord, UndoGivesTheOriginalBytesAndRedoTheEditedOnes) {
    const Case cases[] = {
        {"byte field", [](MissionDocument& d) { d.setByte(3, fgrec::Iff, 4); }},
        {"word field in an order point",
         [](MissionDocument& d) { d.setWord(2, point::X + (fgrec::orderBase(7) + order::pointBase(3)), -1234); }},
        {"name and its display text", [](MissionDocument& d) { d.setFgName(1, "Alpha"); }},
        {"craft type and count together",
         [](MissionDocument& d) {
             // Three writes under one recording must come back as one unit: a single undo restores
             // all three bytes.
             d.setByte(4, fgrec::CraftType, 17);
             d.setByte(4, fgrec::CraftCount, 9);
             d.setByte(4, fgrec::CraftCountCopy, 9);
         }},
        {"a field written twice in one edit",
         [](MissionDocument& d) {
             // The undo must reach back to the value from before the first write, not to the 1 in
             // between, and the redo must end on 3.
             d.setByte(2, fgrec::Team, 1);
             d.setByte(2, fgrec::Team, 3);
         }},
        {"start point", [](MissionDocument& d) { d.setWord(5, point::Y + fgrec::startPointBase(2), 800); }},
        {"goal", [](MissionDocument& d) { d.setByte(5, goal::GoalPoints + fgrec::goalBase(6), 200); }},
        {"region rename", [](MissionDocument& d) { d.setRegionName(2, "Nebula of a rather long name indeed"); }},
        {"start location", [](MissionDocument& d) { d.setPlayerStartLocation(7); }},
        {"add", [](MissionDocument& d) { d.addFlightGroup(); }},
        {"add then edit the added group",
         [](MissionDocument& d) {
             // The later writes go to a group that did not exist when the recording began. Undoing
             // has to take the group away again, and redoing has to bring it back with its name
             // and status.
             const int n = d.addFlightGroup();
             d.setFgName(n, "Buoy");
             d.setByte(n, fgrec::Status, 2);
         }},
        {"delete the first", [](MissionDocument& d) { deleteFlightGroup(d, 1); }},
        {"delete the last", [](MissionDocument& d) { deleteFlightGroup(d, d.flightGroupCount()); }},
        {"delete with references renumbered",
         [](MissionDocument& d) {
             // The references are planted inside the recording, so the undo must take back both
             // the renumbering and the planted bytes. In stored form, the 4 that names group 5
             // becomes 3 once group 2 is gone.
             referTo(d, 1, 5);  // lowered to 4 by the delete
             referTo(d, 4, 2);  // the deleted group itself: left as it is
             deleteFlightGroup(d, 2);
         }},
        {"wizard: two groups and their fields",
         [](MissionDocument& d) {
             // Adds and field writes alternate here: starting from six groups, the first pass adds
             // and fills group 7 and the second group 8. A redo that replayed the writes before
             // their add would have no group to write to.
             for (int region : {0, 2}) {
                 const int n = d.addFlightGroup();
                 d.setByte(n, fgrec::CraftType, 60);
                 d.setWord(n, point::Enabled + fgrec::startPointBase(1), 1);
                 d.setByte(n, fgrec::startPointRegion(1), static_cast<std::uint8_t>(region));
                 d.setFgName(n, "Hyper to Region 3");
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case keeps one edit from leaking into the next. Six groups are
        // enough for every fixed number used above, the highest being 5.
        MissionDocument doc = randomMission(6);
        const std::vector<std::uint8_t> before = doc.serialize();
        const std::vector<std::string> namesBefore = doc.displayNames();
        ChangeRecord record;
        {
            // The inner block ends the recording before the record is inspected and replayed.
            const RecordingScope recording(doc, record);
            c.edit(doc);
        }
        const std::vector<std::uint8_t> after = doc.serialize();
        const std::vector<std::string> namesAfter = doc.displayNames();
        ASSERT_FALSE(record.empty());
        // An edit that changed nothing would pass every check below without testing anything, so
        // the case stops here. Picking a value the seeded mission already holds would trip this.
        ASSERT_NE(before, after);

        ASSERT_TRUE(undoChange(doc, record));
        EXPECT_TRUE(doc.serialize() == before);
        // Display names are compared apart from the bytes because they are derived from them: a
        // name left stale by the undo would not show in the serialized mission.
        EXPECT_EQ(doc.displayNames(), namesBefore);
        ASSERT_TRUE(redoChange(doc, record));
        EXPECT_TRUE(doc.serialize() == after);
        EXPECT_EQ(doc.displayNames(), namesAfter);
        // A record holds what it changed, not the mission.
        EXPECT_LT(record.byteSize(), 4 * block::kFlightGroup + 1024);
    }
}

TEST(ChangeRecord, ASequenceUndoneInReverseGivesTheOpenedMissionBack) {
    MissionDocument doc = randomMission(4);
    const std::vector<std::uint8_t> opened = doc.serialize();
    std::vector<ChangeRecord> history;
    // The opened state goes in first, so this list is one longer than the history: states[i] is
    // the mission before step i and states[i + 1] the mission after it.
    std::vector<std::vector<std::uint8_t>> states{opened};
    // The edits build on each other, so their order matters. From four groups the add makes group
    // 5, referTo points it at group 3, deleting group 1 turns it into group 4 pointing at group 2,
    // and deleting the last group then removes that very group, references included.
    const std::function<void(MissionDocument&)> edits[] = {
        [](MissionDocument& d) { d.setFgName(2, "Gold"); },
        [](MissionDocument& d) { d.addFlightGroup(); },
        [](MissionDocument& d) { referTo(d, 5, 3); },
        [](MissionDocument& d) { deleteFlightGroup(d, 1); },
        [](MissionDocument& d) { d.setRegionName(0, "Home"); },
        [](MissionDocument& d) { deleteFlightGroup(d, d.flightGroupCount()); },
        [](MissionDocument& d) { d.setPlayerStartLocation(3); },
    };
    for (const auto& edit : edits) {
        // The record is filled in place inside the vector. The scope must close before the next
        // emplace_back, which may move all the records to new storage.
        history.emplace_back();
        {
            const RecordingScope recording(doc, history.back());
            edit(doc);
        }
        states.push_back(doc.serialize());
    }
    // The index is unsigned, so it is tested before it is lowered: with seven steps the body sees
    // 6 down to 0, and the loop ends without using the wrapped value.
    for (std::size_t i = history.size(); i-- > 0;) {
        ASSERT_TRUE(undoChange(doc, history[i]));
        EXPECT_TRUE(doc.serialize() == states[i]) << "after undoing step " << i;
    }
    // This starts from the opened mission, which the loop above has just restored, so the redos
    // run in the order the edits were made.
    for (std::size_t i = 0; i < history.size(); ++i) {
        ASSERT_TRUE(redoChange(doc, history[i]));
        EXPECT_TRUE(doc.serialize() == states[i + 1]) << "after redoing step " << i;
    }
}

// Keys typed in one box become one step, and typing back what was there
// leaves a step that changes nothing.
TEST(ChangeRecord, TypingMergesAndTypingBackIsNoStep) {
    MissionDocument doc = randomMission(2);
    // Stands in for one keystroke: it writes the whole text of the box to group 1 and returns that
    // write as a record of its own.
    auto typed = [&](const char* name) {
        ChangeRecord r;
        {
            const RecordingScope recording(doc, r);
            doc.setFgName(1, name);
        }
        return r;
    };
    const std::string original = doc.text(1, fgrec::Name);
    ChangeRecord step = typed("A");
    // Each record starts from the text the previous one left, so merging joins them end to end:
    // original to "A", "A" to "Al", and so on until one step spans original to "Alpha". Merging
    // touches only the records, as the document already holds the new text.
    for (const char* name : {"Al", "Alp", "Alph", "Alpha"}) {
        const ChangeRecord next = typed(name);
        ASSERT_TRUE(step.canMerge(next));
        step.merge(next);
    }
    EXPECT_FALSE(step.isNoop());
    // One undo must skip all the texts in between and land on the original name.
    ASSERT_TRUE(undoChange(doc, step));
    EXPECT_EQ(doc.text(1, fgrec::Name), original);
    ASSERT_TRUE(redoChange(doc, step));
    EXPECT_EQ(doc.text(1, fgrec::Name), "Alpha");

    // The redo above has put "Alpha" back, so this record runs from "Alpha" to the original and
    // closes the chain. Without that redo it would not start where the merged step ends.
    const ChangeRecord back = typed(original.c_str());
    ASSERT_TRUE(step.canMerge(back));
    step.merge(back);
    // The merged step still exists but now begins and ends on the same text, which is what isNoop
    // reports.
    EXPECT_TRUE(step.isNoop());

    // Another field, or an add, never merges.
    ChangeRecord other;
    {
        const RecordingScope recording(doc, other);
        doc.setByte(1, fgrec::Iff, 3);
    }
    EXPECT_FALSE(step.canMerge(other));
    ChangeRecord add;
    {
        const RecordingScope recording(doc, add);
        doc.addFlightGroup();
    }
    // Even paired with itself, a record that adds a group must refuse, so two adds stay two steps
    // to undo.
    EXPECT_FALSE(add.canMerge(add));
}

// A record that does not fit the document is refused, not applied out of bounds.
TEST(ChangeRecord, ARecordForAnotherMissionIsRefused) {
    MissionDocument big = randomMission(5);
    ChangeRecord record;
    {
        const RecordingScope recording(big, record);
        // Group 5 exists in the big mission but not in the one with two groups, so the record has
        // no place to go there.
        big.setByte(5, fgrec::Iff, 2);
    }
    MissionDocument small = randomMission(2);
    const std::vector<std::uint8_t> before = small.serialize();
    EXPECT_FALSE(redoChange(small, record));
    EXPECT_FALSE(undoChange(small, record));
    // A refusal must leave no partial write behind, so the bytes are compared after both attempts.
    EXPECT_TRUE(small.serialize() == before);
    // The counts are the tables' sizes: no byte edit may write them.
    EXPECT_FALSE(small.writeBytes(Block::Header, 0, hdr::FlightGroupCount.offset, std::vector<std::uint8_t>{9, 0}));
}

// The cases share one document and are not undone, so their order counts. The first names group 1
// "Zed", which the later labels expect, and the delete comes last because it renumbers the groups.
TEST(ChangeRecord, NamesTheGroupAndTheFieldItChanges) {
    MissionDocument doc = randomMission(2);
    doc.setFgName(2, "Blue");
    const std::pair<std::function<void(MissionDocument&)>, std::string> cases[] = {
        {[](MissionDocument& d) { d.setFgName(1, "Zed"); }, "FG 1 Zed: Name"},
        {[](MissionDocument& d) { d.setByte(1, fgrec::CraftType, 99); }, "FG 1 Zed: Craft type"},
        {[](MissionDocument& d) { d.setByte(1, fgrec::Iff, 3); }, "FG 1 Zed: IFF"},
        {[](MissionDocument& d) { d.setByte(1, order::OrderType + fgrec::orderBase(fgrec::orderSlot(1, 2)), 77); },
         "FG 1 Zed: Orders > Region 2, Order 3 > Order type"},
        {[](MissionDocument& d) { d.setByte(1, order::Target1Index + fgrec::orderBase(fgrec::orderSlot(3, 0)), 7); },
         "FG 1 Zed: Orders > Region 4, Order 1 > Target 1"},
        {[](MissionDocument& d) {
             // The helpers count differently, as the expected labels show: orderSlot(0, 1) is
             // Region 1, Order 2, while pointBase(3) is Point 3. Likewise goalBase(4) is Goal 5,
             // but startPointBase(2) is Start 2.
             d.setWord(1, point::Y + fgrec::orderBase(fgrec::orderSlot(0, 1)) + order::pointBase(3), 5);
         },
         "FG 1 Zed: Orders > Region 1, Order 2 > Point 3 > Y"},
        {[](MissionDocument& d) { d.setByte(1, trigger::Condition + fgrec::DepartureTrigger2, 5); },
         "FG 1 Zed: Departure > Trigger 2 > Condition"},
        {[](MissionDocument& d) { d.setWord(1, point::X + fgrec::startPointBase(2), 77); },
         "FG 1 Zed: Co-ordinates > Start 2 > X"},
        {[](MissionDocument& d) { d.setByte(2, goal::GoalPoints + fgrec::goalBase(4), 9); },
         "FG 2 Blue: Goals > Goal 5 > Points"},
        // One field set in several groups is named for all of them, each group counted once.
        {[](MissionDocument& d) {
             // Adding 1 to the present value makes each write a real change whatever the seeded
             // mission holds; 255 wraps to 0.
             for (int fg : {1, 2}) d.setByte(fg, fgrec::Iff, static_cast<std::uint8_t>(d.byte(fg, fgrec::Iff) + 1));
         },
         "IFF of 2 flight groups"},
        {[](MissionDocument& d) {
             // Group 1 is written twice, so three writes must still be described as two groups.
             for (int fg : {1, 2, 1}) d.setByte(fg, fgrec::Team, static_cast<std::uint8_t>(d.byte(fg, fgrec::Team) + 1));
         },
         "Team of 2 flight groups"},
        {[](MissionDocument& d) { d.setRegionName(1, "Zed"); }, "Region 2 name"},
        {[](MissionDocument& d) { d.setPlayerStartLocation(99); }, "Start location"},
        {[](MissionDocument& d) { d.addFlightGroup(); }, "Add flight group"},
        {[](MissionDocument& d) { deleteFlightGroup(d, 1); }, "Delete FG 1 Zed"},
    };
    for (const auto& [edit, name] : cases) {
        ChangeRecord r;
        {
            const RecordingScope recording(doc, r);
            edit(doc);
        }
        // The description is made after the edit. For the delete, number 1 in the document is by
        // then the former group 2, "Blue", so the name "Zed" has to come from the record.
        EXPECT_EQ(describeChange(r, doc), name);
    }
}

// A window that shows a flight group keeps to it through deletes and adds,
// done and undone: the summary gives its new number, or 0 when it went.
TEST(ChangeRecord, FollowGivesAGroupsNumberAfterTheChange) {
    MissionDocument doc;
    doc.newMission();
    // Seven adds make eight groups, as a new mission already has one.
    for (int i = 1; i < 8; ++i) doc.addFlightGroup();
    ChangeRecord del;  // groups 6 and then 2 taken out
    {
        const RecordingScope recording(doc, del);
        // Taking out the higher number first leaves group 2 where it was, so the groups lost are 2
        // and 6 in the old numbering. Groups 3 to 5 move down by one, 7 and 8 by two.
        deleteFlightGroup(doc, 6);
        deleteFlightGroup(doc, 2);
    }
    ChangeRecord add;  // one put in at the end
    {
        const RecordingScope recording(doc, add);
        doc.addFlightGroup();
    }

    // The flag gives the direction: true for the change as done, false for its undo.
    const ChangeSummary done = summarize(del, true), undone = summarize(del, false);
    const ChangeSummary added = summarize(add, true), unadded = summarize(add, false);
    struct Case {
        // Held by reference because the failure message tells the summaries apart by address; with
        // a copy every failure would be labelled "add".
        const ChangeSummary& what;
        int before, after;
    };
    // Undoing puts back group 2 and then group 6, so a window on group 5 moves to 6 and then to 7.
    // A held 0, meaning no group, stays 0.
    const Case cases[] = {
        {done, 1, 1}, {done, 2, 0}, {done, 3, 2}, {done, 5, 4}, {done, 6, 0}, {done, 7, 5}, {done, 8, 6}, {done, 0, 0},
        {undone, 1, 1}, {undone, 2, 3}, {undone, 4, 5}, {undone, 5, 7}, {undone, 6, 8},
        {added, 6, 6}, {unadded, 6, 6}, {unadded, 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.what.follow(c.before), c.after) << (&c.what == &done ? "done" : &c.what == &undone ? "undone" : "add")
                                                    << " " << c.before;
}

// Writing a briefing entry sets its length and its byte 0 to the text's
// length; an entry read with a length past 255 or below 0 keeps it until it
// is written, and the undo brings the whole entry back, characters past the
// 255th included.
TEST(BriefingEntries, WritingSetsTheLengthAndUndoBringsTheEntryBack) {
    testkit::MissionShape shape;
    // These lengths cover one past what a byte can count, a negative one and an ordinary one.
    shape.tagLengths = {300, -4, 7};
    shape.stringLengths = {0, 255};
    MissionDocument doc;
    ASSERT_TRUE(MissionDocument::parse(testkit::makeMissionBytes(shape), doc));
    const struct {
        Block table;
        int entry;
        std::int16_t length;
    } cases[] = {{Block::BriefingTag, 1, 300}, {Block::BriefingTag, 2, -4}, {Block::BriefingTag, 3, 7},
                 {Block::BriefingString, 1, 0}, {Block::BriefingString, 2, 255}};
    // Entries are numbered from 1, the tables indexed from 0. The result refers into the document,
    // so what it shows changes with the next write or undo.
    const auto slotOf = [&doc](Block table, int entry) -> const StringSlot& {
        return (table == Block::BriefingTag ? doc.briefingTags() : doc.briefingStrings())[static_cast<std::size_t>(entry - 1)];
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.entry) + " of length " + std::to_string(c.length));
        ASSERT_EQ(slotOf(c.table, c.entry).length, c.length);
        const std::vector<std::uint8_t> before = doc.serialize();
        const std::string textBefore = slotOf(c.table, c.entry).text();
        ChangeRecord record;
        {
            const RecordingScope recording(doc, record);
            ASSERT_TRUE(doc.setBriefingText(c.table, c.entry, "New text"));
        }
        const StringSlot& s = slotOf(c.table, c.entry);
        EXPECT_EQ(s.length, 8);
        EXPECT_EQ(s.slot[0], 8);
        EXPECT_EQ(s.text(), "New text");
        // Only a positive length takes up bytes in the file: replacing 300 characters by 8
        // shortens it by 292, while replacing a length of -4 adds 8. The explicit int is needed
        // because the length is 16 bits wide and the 0 is not.
        EXPECT_EQ(doc.serialize().size(), before.size() + 8 - std::max<int>(c.length, 0));
        EXPECT_EQ(describeChange(record, doc),
                  (c.table == Block::BriefingTag ? "Briefing tag " : "Briefing string ") + std::to_string(c.entry));
        const ChangeSummary what = summarize(record, true);
        EXPECT_TRUE(what.briefing);
        EXPECT_EQ(what.briefingEntry, c.entry);
        EXPECT_EQ(what.feeds, 0u) << "nothing else reads the tables";
        const std::vector<std::uint8_t> after = doc.serialize();

        ASSERT_TRUE(undoChange(doc, record));
        EXPECT_TRUE(doc.serialize() == before);
        EXPECT_EQ(slotOf(c.table, c.entry).length, c.length);
        EXPECT_EQ(slotOf(c.table, c.entry).text(), textBefore);
        ASSERT_TRUE(redoChange(doc, record));
        EXPECT_TRUE(doc.serialize() == after);
        // Leaves the document as it was parsed, so that the next case meets its original entry.
        ASSERT_TRUE(undoChange(doc, record));
    }
    // At most 255 characters; nothing outside the tables.
    ASSERT_TRUE(doc.setBriefingText(Block::BriefingString, 3, std::string(300, 'x')));
    // The text is cut to 255 characters, the most that byte 0 can hold as a length.
    EXPECT_EQ(doc.briefingStrings()[2].length, 255);
    EXPECT_EQ(doc.briefingStrings()[2].text(), std::string(255, 'x'));
    EXPECT_FALSE(doc.setBriefingText(Block::BriefingString, 129, "x"));
    EXPECT_FALSE(doc.setBriefingText(Block::FlightGroup, 1, "x"));
    // An image that is no entry's is refused.
    EXPECT_FALSE(doc.writeBytes(Block::BriefingTag, 1, 0, std::vector<std::uint8_t>(10)));
}

// Every listener keeps per-group state by replaying a change's renumbering
// (Renumbering::apply). A listener holding each group's identity, replayed
// through group operations done and undone, must end up holding the
// document's identities in the document's order; the groups put in must be
// those the operation placed.
TEST(ChangeSummary, ReplayingTheRenumberingKeepsAListenerInStepWithTheDocument) {
    struct Op {
        const char* name;
        std::function<Result(MissionDocument&, GroupEdit&)> run;
    };
    const Op ops[] = {
        {"delete scattered", [](MissionDocument& d, GroupEdit& e) { return deleteGroups(d, {2, 5, 6, 9}, e); }},
        {"move down", [](MissionDocument& d, GroupEdit& e) { return moveGroups(d, {1, 4}, 7, e); }},
        {"move up", [](MissionDocument& d, GroupEdit& e) { return moveGroups(d, {8, 9}, 2, e); }},
        {"shift keeping the gaps", [](MissionDocument& d, GroupEdit& e) { return shiftGroups(d, {3, 5}, -1, e); }},
        {"duplicate", [](MissionDocument& d, GroupEdit& e) { return duplicateGroups(d, {2, 3, 7}, e); }},
        {"paste in the middle",
         [](MissionDocument& d, GroupEdit& e) { return pasteGroups(d, takeGroups(d, {1, 10}), 4, {}, e); }},
    };
    for (const Op& op : ops) {
        SCOPED_TRACE(op.name);
        MissionDocument doc = randomMission(10);
        ChangeRecord record;
        GroupEdit edit;
        {
            const RecordingScope recording(doc, record);
            ASSERT_TRUE(op.run(doc, edit));
        }
        const std::vector<std::uint64_t> after = [&] {
            std::vector<std::uint64_t> ids;
            for (int fg = 1; fg <= doc.flightGroupCount(); ++fg) ids.push_back(doc.groupId(fg));
            return ids;
        }();
        // The earlier identities are read from the document after the undo, so the backward replay
        // is held against the state the undo really produced.
        ASSERT_TRUE(undoChange(doc, record));
        std::vector<std::uint64_t> before;
        for (int fg = 1; fg <= doc.flightGroupCount(); ++fg) before.push_back(doc.groupId(fg));

        // Replayed forwards onto the state before, and backwards onto the state after.
        const struct {
            bool forward;
            const std::vector<std::uint64_t>& from;
            const std::vector<std::uint64_t>& to;
        } ways[] = {{true, before, after}, {false, after, before}};
        for (const auto& way : ways) {
            SCOPED_TRACE(way.forward ? "done" : "undone");
            const ChangeSummary what = summarize(record, way.forward);
            std::vector<std::uint64_t> held = way.from;
            std::vector<int> putIn;  // positions put in, as numbered when they were
            const bool followed = what.renumbered.apply(
                [&](int position) {
                    // A group may be put in one place past the end, which appends it, but only an
                    // existing position can be taken out. Returning false reports a position that
                    // does not fit the list, which the check on followed then catches.
                    if (position < 1 || position > static_cast<int>(held.size()) + 1) return false;
                    // Zero marks a place whose group the listener has not seen. The checks below
                    // rely on no group of the document having 0 as its identity.
                    held.insert(held.begin() + (position - 1), 0);  // filled from the document below
                    putIn.push_back(position);
                    return true;
                },
                [&](int position) {
                    if (position < 1 || position > static_cast<int>(held.size())) return false;
                    held.erase(held.begin() + (position - 1));
                    return true;
                });
            ASSERT_TRUE(followed);
            ASSERT_EQ(held.size(), way.to.size());
            // Every group the listener kept stands where the document has it;
            // the places left empty are exactly the groups put in.
            std::vector<int> empty;
            // For the undone "delete scattered", six held identities grow to ten, with zeros left
            // at 2, 5, 6 and 9; done forwards, no zero remains.
            for (std::size_t i = 0; i < held.size(); ++i) {
                if (held[i] == 0)
                    empty.push_back(static_cast<int>(i) + 1);
                else
                    EXPECT_EQ(held[i], way.to[i]) << "position " << i + 1;
            }
            EXPECT_EQ(what.renumbered.placed(), empty);
            // The operation's own list of placed groups describes the state after it, so it is
            // compared only going forwards, and not when the record opens with a removal. The test
            // for an empty list comes before steps.front() is read.
            if (way.forward && !edit.placed.empty() && !std::holds_alternative<FgRemove>(record.steps.front())) {
                // Sorted in a copy because placed() is expected in ascending order, as the
                // comparison with the empty places shows.
                std::vector<int> placed = edit.placed;
                std::sort(placed.begin(), placed.end());
                EXPECT_EQ(what.renumbered.placed(), placed);
            }
            // Numbers a listener holds follow in place, the groups taken out dropped.
            std::vector<int> numbers;
            for (int fg = 1; fg <= static_cast<int>(way.from.size()); ++fg) numbers.push_back(fg);
            // Unlike ChangeSummary::follow, which answers 0 for a lost group, this shortens the
            // list: after "delete scattered", ten numbers become six.
            what.renumbered.follow(numbers);
            for (int fg : numbers) {
                ASSERT_GE(fg, 1);
                ASSERT_LE(fg, static_cast<int>(way.to.size()));
                EXPECT_NE(held[static_cast<std::size_t>(fg - 1)], 0u) << fg << " is a group put in, not one followed";
            }
            // Groups below this number must be untouched, so a listener can leave them alone. For
            // "delete scattered" it can be at most 2, because position 2 then holds another group.
            // The second bound in the loop covers a value past the last group.
            const int first = what.renumbered.firstMoved();
            for (int fg = 1; fg < first && fg <= static_cast<int>(way.from.size()); ++fg)
                EXPECT_EQ(way.from[static_cast<std::size_t>(fg - 1)], way.to[static_cast<std::size_t>(fg - 1)]);
        }
    }
}

// The display name is made of the craft type and the name: a write that
// covers either (or only part of either, or starts before one) makes it again.
TEST(ChangeRecord, TheDisplayNameFollowsEveryWriteOfItsFields) {
    const struct {
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
        // The name expected after the write, or empty when the case writes only around the craft
        // type and the name is not checked.
        const char* shown;
    } cases[] = {
        {fgrec::Name.offset, {'Z', 'e', 'd'}, "Zedamed"},
        {fgrec::Name.offset + 2, {'x'}, "Unxamed"},
        {fgrec::CraftType.offset - 3, {0, 0, 0, 2}, ""},
        {fgrec::CraftType.offset, {2, 9}, ""},
        {fgrec::Name.offset, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q', 'R', 'S', 'T', 7, 7},
         "ABCDEFGHIJKLMNOPQRST"},
    };
    for (const auto& c : cases) {
        MissionDocument doc;
        doc.newMission();
        ASSERT_TRUE(doc.writeBytes(Block::FlightGroup, 1, c.offset, c.bytes));
        const std::string name = doc.text(1, fgrec::Name);
        // The expected text is built from the bytes now in the document, so it holds for any craft
        // type. In the case that starts three bytes early, only the fourth byte, 2, lands on the
        // craft type, and the display name must still follow it.
        EXPECT_EQ(doc.displayName(1), vocab::craftName(doc.byte(1, fgrec::CraftType)) + " " + name)
            << "write at " << c.offset;
        if (*c.shown) {
            EXPECT_EQ(name, c.shown);
        }
    }
}

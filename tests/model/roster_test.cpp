/*
 * Checks the table of flight groups in a mission document and the fixed-size text fields stored in
 * it. Each test starts from a document of its own, changes it through the setters or the group
 * operations, then compares typed reads, raw record bytes or the whole serialized file. Groups are
 * numbered from 1 in calls, while a reference stored in a record holds the position counted from
 * 0, so group 3 is stored as 2. Deleting shifts later groups down by one number, so checks made
 * after a delete use the new numbers.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "layout.h"
#include "mission.h"
#include "groupops.h"
#include "missionfactory.h"

using namespace vessik;

namespace {

MissionDocument newDoc() {
    MissionDocument doc;
    doc.newMission();
    return doc;
}

}  // namespace

TEST(Roster, AddedFlightGroupHasTheAddDefaults) {
    MissionDocument doc = newDoc();
    EXPECT_EQ(doc.addFlightGroup(), 2);
    EXPECT_EQ(doc.flightGroupCount(), 2);
    EXPECT_EQ(doc.headerWord(hdr::FlightGroupCount), 2);
    EXPECT_EQ(doc.listText(1), "(1) X-wing Unnamed");
    EXPECT_EQ(doc.listText(2), "(1) X-wing Unnamed");
    EXPECT_EQ(doc.displayName(2), "X-wing Unnamed");
    EXPECT_TRUE(doc.isModified());

    // Byte for byte: zero except the defaults.
    std::vector<std::uint8_t> expected(block::kFlightGroup, 0);
    // Only the seven letters are copied. The terminating zero and the rest of the name come from
    // the zero-filled vector.
    std::memcpy(expected.data(), "Unnamed", 7);
    expected[fgrec::RoleAux1.offset] = 255;
    expected[fgrec::RoleAux2.offset] = 255;
    expected[fgrec::CraftCountCopy.offset] = 1;
    expected[fgrec::CraftType.offset] = 1;
    expected[fgrec::CraftCount.offset] = 1;
    expected[fgrec::Preset129.offset] = 64;
    for (std::size_t s = 1; s <= 16; ++s) {
        const std::size_t o = fgrec::orderBase(s);
        expected[o + 2] = expected[o + 3] = 1;
        expected[o + 10] = expected[o + 16] = 1;  // both-targets words
    }
    const auto rec = doc.record(2);
    EXPECT_TRUE(std::equal(rec.begin(), rec.end(), expected.begin()));
    // It differs from the new mission's group in exactly these places.
    EXPECT_EQ(doc.byte(1, fgrec::PlayerNumber), 1);
    EXPECT_EQ(doc.byte(2, fgrec::PlayerNumber), 0);
    EXPECT_EQ(doc.word(1, order::Targets12Both + fgrec::orderBase(1)), 0);
}

TEST(Roster, AddingAfterDeletingTheLastGroupStartsAgainAtOne) {
    MissionDocument doc = newDoc();
    deleteFlightGroup(doc, 1);
    EXPECT_EQ(doc.flightGroupCount(), 0);
    // 109658 is the size of a mission with one group, so the delete must take out exactly one
    // record and nothing else.
    EXPECT_EQ(doc.serialize().size(), 109658u - block::kFlightGroup);
    EXPECT_EQ(doc.addFlightGroup(), 1);
    // The group made by newMission() holds 0 in this byte, so 255 shows that the re-added group
    // gets the add defaults, even as group 1.
    EXPECT_EQ(doc.byte(1, fgrec::RoleAux1), 255);
}

// The header counts flight groups in a signed 16-bit word: one more than
// 32,767 would be written as a negative count, a file no reader accepts.
TEST(Roster, AddingStopsAtTheLargestCountTheHeaderHolds) {
    MissionDocument doc = newDoc();
    while (doc.flightGroupCount() < MissionDocument::kMaxFlightGroups - 1) ASSERT_NE(doc.addFlightGroup(), 0);
    EXPECT_EQ(doc.addFlightGroup(), 32767);
    const std::uint64_t revision = doc.revision();
    // A refused add returns 0, which is never a group number, and leaves the count, the header
    // word and the revision as they were.
    EXPECT_EQ(doc.addFlightGroup(), 0);
    EXPECT_EQ(doc.flightGroupCount(), 32767);
    EXPECT_EQ(doc.headerWord(hdr::FlightGroupCount), 32767);
    EXPECT_EQ(doc.displayNames().size(), 32767u);
    EXPECT_EQ(doc.revision(), revision);
}

TEST(Roster, DeleteMovesLaterGroupsUpByteForByte) {
    MissionDocument doc = newDoc();
    doc.addFlightGroup();
    doc.addFlightGroup();
    // Mark group 3 in named and unnamed bytes alike.
    for (std::size_t i = 24; i < block::kFlightGroup; i += 37) ASSERT_TRUE(doc.setByte(3, ByteField{i}, 0x5a));
    ASSERT_TRUE(doc.setFgName(3, "Third"));
    // Copied before the delete, since record(3) is empty afterwards. The bytes can match exactly
    // because no reference in this group needs lowering: deleting position 1 lowers only values
    // above 1 that name an existing group, and this record's references hold 0 or the mark 0x5a
    // (90), far past three groups.
    const std::vector<std::uint8_t> third(doc.record(3).begin(), doc.record(3).end());
    deleteFlightGroup(doc, 2);
    EXPECT_EQ(doc.flightGroupCount(), 2);
    EXPECT_EQ(doc.headerWord(hdr::FlightGroupCount), 2);
    EXPECT_TRUE(std::ranges::equal(doc.record(2), third));
    EXPECT_EQ(doc.displayName(2), "X-wing Third");
    EXPECT_FALSE(doc.hasFlightGroup(3));
    EXPECT_TRUE(doc.record(3).empty());
}

TEST(Roster, DeleteRenumbersReferencesAndReportsThoseToTheDeletedGroup) {
    MissionDocument doc = newDoc();
    for (int i = 0; i < 4; ++i) doc.addFlightGroup();  // five groups
    // Slots run through the regions four orders at a time: slot 7 is six past the first, so it
    // falls in region 2 as order 3, the place text expected below.
    const std::size_t slot7 = fgrec::orderBase(7);
    // Group 1 refers to group 3 (position 2) in every way, group 5 to group 4 (position 3).
    doc.setByte(1, fgrec::ArrivalMothership, 2);
    // A mothership has no class byte. This flag says whether it is used, and without it the
    // reference would be left out of the report.
    doc.setByte(1, fgrec::ArrivalViaMothership, 1);
    doc.setByte(1, trigger::TargetClass + fgrec::DepartureTrigger2, 1);
    doc.setByte(1, trigger::TargetIndex + fgrec::DepartureTrigger2, 2);
    doc.setByte(1, order::Target3Class + slot7, 1);
    doc.setByte(1, order::Target3Index + slot7, 2);
    // The matching via flag is not set here, yet the value must still be lowered from 3 to 2: use
    // decides what is reported, not what is renumbered.
    doc.setByte(5, fgrec::DepartureMothership, 3);
    doc.setByte(5, trigger::TargetClass + fgrec::ArrivalTrigger1, 1);
    doc.setByte(5, trigger::TargetIndex + fgrec::ArrivalTrigger1, 3);
    doc.setByte(5, order::Target1Class + slot7, 1);
    doc.setByte(5, order::Target1Index + slot7, 4);
    // Not references: another class, and values past the last group.
    doc.setByte(2, trigger::TargetClass + fgrec::ArrivalTrigger2, 2);
    // 4 is a valid position among five groups and lies above the deleted one, so only the class
    // byte keeps it from being lowered to 3.
    doc.setByte(2, trigger::TargetIndex + fgrec::ArrivalTrigger2, 4);
    doc.setByte(2, fgrec::ArrivalMothership, 255);

    // Asked before the delete, while group 3 still exists. Both calls must find the same number of
    // references.
    const auto asked = referencesTo(doc, 3);
    const auto refs = deleteFlightGroup(doc, 3);
    ASSERT_EQ(refs.size(), 3u);
    EXPECT_EQ(asked.size(), refs.size());
    for (const auto& r : refs) EXPECT_EQ(r.fromFg, 1);
    EXPECT_EQ(referencePlace(refs[0]), "Arrival > Mothership");
    EXPECT_EQ(referencePlace(refs[1]), "Departure > Trigger 2 > Target");
    EXPECT_EQ(referencePlace(refs[2]), "Orders > Region 2, Order 3 > Target 3");

    // References to the deleted group stay; later ones are lowered by one.
    EXPECT_EQ(doc.byte(1, fgrec::ArrivalMothership), 2);
    EXPECT_EQ(doc.byte(1, trigger::TargetIndex + fgrec::DepartureTrigger2), 2);
    EXPECT_EQ(doc.byte(1, order::Target3Index + slot7), 2);
    EXPECT_EQ(doc.byte(4, fgrec::DepartureMothership), 2);  // old group 5, still naming old group 4
    EXPECT_EQ(doc.byte(4, trigger::TargetIndex + fgrec::ArrivalTrigger1), 2);
    EXPECT_EQ(doc.byte(4, order::Target1Index + slot7), 3);  // old group 5 itself, now position 3
    EXPECT_EQ(doc.byte(2, trigger::TargetIndex + fgrec::ArrivalTrigger2), 4);
    EXPECT_EQ(doc.byte(2, fgrec::ArrivalMothership), 255);
}

TEST(Roster, UnusedMothershipIsRenumberedButNotReported) {
    MissionDocument doc = newDoc();
    doc.addFlightGroup();
    doc.addFlightGroup();
    // Every group's mothership defaults to position 0 with hyperspace arrival.
    EXPECT_TRUE(referencesTo(doc, 1).empty());
    // Position 1 is group 2. Once group 1 is gone, group 3 becomes group 2 and its value drops to
    // 0, still naming the same craft.
    doc.setByte(3, fgrec::ArrivalMothership, 1);
    EXPECT_TRUE(deleteFlightGroup(doc, 1).empty());
    EXPECT_EQ(doc.byte(2, fgrec::ArrivalMothership), 0);
}

TEST(Roster, NamesAreCutToTwentyAndZeroFilled) {
    MissionDocument doc = newDoc();
    const struct {
        std::string name;
        std::string stored;
    } cases[] = {
        {"Red", "Red"},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRST"},
        {"", ""},
    };
    // The order matters: the empty name follows a full one, so all twenty bytes must be cleared
    // for it to pass. A twenty-letter name fills the field with no terminator, and reading must
    // stop at the field's end.
    for (const auto& c : cases) {
        ASSERT_TRUE(doc.setFgName(1, c.name));
        const auto rec = doc.record(1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec.data()), c.stored.size()), c.stored);
        for (std::size_t i = c.stored.size(); i < 20; ++i) EXPECT_EQ(rec[i], 0) << c.name << " byte " << i;
        EXPECT_EQ(doc.text(1, fgrec::Name), c.stored);
        EXPECT_EQ(doc.displayName(1), "X-wing " + c.stored);
    }
    EXPECT_EQ(doc.byte(1, fgrec::RoleAux1), 0);  // byte 20 untouched by a full name
}

TEST(Roster, NameReadsUpToItsFirstZeroAndKeepsTheBytesAfterIt) {
    MissionDocument doc = newDoc();
    ASSERT_TRUE(doc.setFgName(1, "Blue"));
    // "Blue" takes bytes 0 to 3 and its zero is byte 4, so byte 7 lies inside the field but after
    // the text.
    ASSERT_TRUE(doc.setByte(1, ByteField{7}, 'x'));  // junk after the terminator
    EXPECT_EQ(doc.text(1, fgrec::Name), "Blue");
    EXPECT_EQ(doc.record(1)[7], 'x');
}

TEST(Roster, ListAndDisplayTextsFollowCountTypeAndName) {
    MissionDocument doc = newDoc();
    doc.setByte(1, fgrec::CraftCount, 12);
    doc.setByte(1, fgrec::CraftType, 2);
    doc.setFgName(1, "Blue");
    EXPECT_EQ(doc.listText(1), "(12) Y-wing Blue");
    EXPECT_EQ(doc.displayName(1), "Y-wing Blue");
    // A type without a known name is shown by its number, so the text still tells such craft
    // apart.
    doc.setByte(1, fgrec::CraftType, 240);
    EXPECT_EQ(doc.listText(1), "(12) Unknown craft 240 Blue");
    EXPECT_EQ(doc.displayName(1), "Unknown craft 240 Blue");
}

TEST(Document, WritesOutsideTheTableOrRecordChangeNothing) {
    MissionDocument doc = newDoc();
    const auto before = doc.serialize();
    EXPECT_FALSE(doc.setByte(0, fgrec::Team, 1));
    EXPECT_FALSE(doc.setByte(2, fgrec::Team, 1));
    EXPECT_FALSE(doc.setByte(-1, fgrec::Team, 1));
    EXPECT_FALSE(doc.setByte(1, ByteField{block::kFlightGroup}, 1));
    // The word would start on the record's last byte and end one past it, so the check must cover
    // both bytes. Refused writes return false, while reads outside the table give 0.
    EXPECT_FALSE(doc.setWord(1, WordField{block::kFlightGroup - 1}, 1));
    EXPECT_FALSE(doc.setFgName(0, "x"));
    EXPECT_FALSE(doc.setFgCargo(5, "x"));
    EXPECT_FALSE(doc.setRegionName(4, "x"));
    EXPECT_FALSE(doc.setRegionName(-1, "x"));
    EXPECT_EQ(doc.byte(0, fgrec::Team), 0);
    EXPECT_EQ(doc.word(9, point::X), 0);
    EXPECT_EQ(deleteFlightGroup(doc, 2).size(), 0u);
    EXPECT_EQ(doc.flightGroupCount(), 1);
    EXPECT_EQ(doc.serialize(), before);
    EXPECT_FALSE(doc.isModified());
}

TEST(Document, OnlyRealChangesMarkTheMissionModified) {
    MissionDocument doc = newDoc();
    // Setting a value already held succeeds and returns true, so the return value tells whether
    // the place was valid, not whether anything changed.
    EXPECT_TRUE(doc.setByte(1, fgrec::CraftCount, 1));  // same value
    EXPECT_TRUE(doc.setFgName(1, "Unnamed"));
    EXPECT_FALSE(doc.isModified());
    EXPECT_TRUE(doc.setWord(1, point::Enabled + fgrec::startPointBase(2), 1));
    EXPECT_TRUE(doc.isModified());
}

TEST(Document, RegionNamesUseThirtySixBytesAndKeepTheRest) {
    testkit::MissionShape shape{.flightGroups = 0, .messages = 0, .seed = 8};
    MissionDocument doc;
    const auto bytes = testkit::makeMissionBytes(shape);
    ASSERT_TRUE(MissionDocument::parse(bytes, doc).ok());
    const std::string full(36, 'N');
    ASSERT_TRUE(doc.setRegionName(1, full));
    ASSERT_TRUE(doc.setRegionName(2, "A"));
    EXPECT_EQ(doc.regionName(1), full);
    EXPECT_EQ(doc.regionName(2), "A");
    const auto out = doc.serialize();
    // Region numbers count from 0 here, and entries lie 132 bytes apart: region 1 starts at 232
    // and region 2 at 364. A full name of 36 letters ends at 267 with no terminator.
    for (std::size_t i = 232; i < 268; ++i) EXPECT_EQ(out[i], 'N');
    EXPECT_EQ(out[364], 'A');
    for (std::size_t i = 365; i < 400; ++i) EXPECT_EQ(out[i], 0);
    // These are the first and last bytes behind each name, 268 to 363 and 400 to 495, plus one
    // between. They must still hold what the generated file had.
    for (std::size_t i : {268u, 300u, 363u, 400u, 495u}) EXPECT_EQ(out[i], bytes[i]) << i;
    doc.setPlayerStartLocation(200);
    EXPECT_EQ(doc.serialize()[9132], 200);
}

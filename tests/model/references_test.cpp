// References between flight groups: finding them and renumbering them when
// a group is deleted, for every kind of slot and on both sides of the 256th group.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "change.h"
#include "history.h"
#include "groupops.h"
#include "layout.h"
#include "mission.h"
#include "references.h"
#include "vocab.h"

using namespace vessik;

namespace {

MissionDocument missionOf(int count) {
    MissionDocument doc;
    doc.newMission();
    for (int i = 1; i < count; ++i) doc.addFlightGroup();
    return doc;
}

// Every slot kind, spelled out here apart from the model's own walker.
struct Slot {
    std::size_t offset;
    std::size_t classOffset;  // 0: a mothership (no class byte)
    std::size_t viaOffset;    // motherships: the byte that says whether it is used
};

std::vector<Slot> everySlotKind() {
    std::vector<Slot> s = {{fgrec::ArrivalMothership.offset, 0, fgrec::ArrivalViaMothership.offset},
                           {fgrec::DepartureMothership.offset, 0, fgrec::DepartureViaMothership.offset}};
    for (std::size_t base : {fgrec::ArrivalTrigger1, fgrec::ArrivalTrigger2, fgrec::DepartureTrigger1,
                             fgrec::DepartureTrigger2})
        s.push_back({base + trigger::TargetIndex.offset, base + trigger::TargetClass.offset, 0});
    for (std::size_t slot : {std::size_t{1}, std::size_t{7}, std::size_t{16}})
        for (int t = 1; t <= 4; ++t)
            s.push_back({fgrec::orderBase(slot) + order::targetIndex(t).offset,
                         fgrec::orderBase(slot) + order::targetClass(t).offset, 0});
    return s;
}

struct DeleteCase {
    const char* name;
    int count;
    int deleted;
    std::vector<int> named;  // groups (1-based) the references name, spread over the slots
};

void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }

class DeleteRenumbers : public ::testing::TestWithParam<DeleteCase> {};

}  // namespace

TEST_P(DeleteRenumbers, EveryKindOfSlot) {
    const DeleteCase& c = GetParam();
    MissionDocument doc = missionOf(c.count);
    const std::vector<Slot> slots = everySlotKind();
    // Two referring groups: the first and the last but one; slot i names
    // named[i % size]. The mothership of the first is in use, the second's not.
    const int referrers[] = {1, c.count - 1};
    for (int from : referrers) {
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const Slot& s = slots[i];
            const int to = c.named[(i + static_cast<std::size_t>(from)) % c.named.size()];
            doc.setByte(from, ByteField{s.offset}, static_cast<std::uint8_t>(to - 1));
            if (s.classOffset) doc.setByte(from, ByteField{s.classOffset}, vocab::kClassFlightGroup);
            if (s.viaOffset) doc.setByte(from, ByteField{s.viaOffset}, from == 1 ? 1 : 0);
        }
        // A target of another class holds a number that is not a group.
        doc.setByte(from, trigger::TargetClass + fgrec::ArrivalTrigger1, 2);
    }
    const std::vector<std::uint8_t> before = doc.serialize();

    // What must come out, worked out from the bytes as set.
    std::map<std::pair<int, std::size_t>, int> expected;
    std::vector<std::pair<int, std::size_t>> toDeleted;
    for (int from : referrers) {
        for (const Slot& s : slots) {
            const bool isRef = !s.classOffset || doc.byte(from, ByteField{s.classOffset}) == vocab::kClassFlightGroup;
            const int v = doc.byte(from, ByteField{s.offset});
            int want = v;
            if (isRef && v > c.deleted - 1 && v < c.count) want = v - 1;
            const bool inUse = !s.viaOffset || doc.byte(from, ByteField{s.viaOffset}) != 0;
            if (isRef && v == c.deleted - 1 && inUse && from != c.deleted) toDeleted.push_back({from, s.offset});
            const int after = from > c.deleted ? from - 1 : from;
            if (from != c.deleted) expected[{after, s.offset}] = want;
        }
    }
    const std::vector<RefSlot> asked = referencesTo(doc, c.deleted);

    ChangeRecord record;
    std::vector<RefSlot> refs;
    {
        const RecordingScope recording(doc, record);
        refs = deleteFlightGroup(doc, c.deleted);
    }
    ASSERT_EQ(doc.flightGroupCount(), c.count - 1);
    for (const auto& [where, want] : expected)
        EXPECT_EQ(doc.byte(where.first, ByteField{where.second}), want)
            << "group " << where.first << " offset " << where.second;

    ASSERT_EQ(refs.size(), toDeleted.size());
    ASSERT_EQ(asked.size(), toDeleted.size());
    for (std::size_t i = 0; i < refs.size(); ++i) {
        EXPECT_EQ(refs[i].fromFg, toDeleted[i].first);
        EXPECT_EQ(refs[i].offset, toDeleted[i].second);
        EXPECT_EQ(asked[i].offset, refs[i].offset);
    }

    const std::vector<std::uint8_t> after = doc.serialize();
    ASSERT_TRUE(undoChange(doc, record));
    EXPECT_TRUE(doc.serialize() == before);
    ASSERT_TRUE(redoChange(doc, record));
    EXPECT_TRUE(doc.serialize() == after);
}

INSTANTIATE_TEST_SUITE_P(
    References, DeleteRenumbers,
    ::testing::Values(DeleteCase{"first", 6, 1, {1, 2, 4, 6}}, DeleteCase{"middle", 6, 3, {2, 3, 4, 6}},
                      DeleteCase{"last", 6, 6, {1, 6, 5}}, DeleteCase{"the256th", 300, 256, {255, 256, 3}},
                      DeleteCase{"past256", 300, 260, {256, 1, 200}}, DeleteCase{"below256", 300, 200, {199, 200, 201, 256}}),
    [](const ::testing::TestParamInfo<DeleteCase>& i) { return std::string(i.param.name); });

// A renumbering that moves only groups past the 256th touches nothing.
TEST(References, MappingPastTheByteRangeChangesNothing) {
    RefMapping m;
    m.map(300, 2);
    EXPECT_FALSE(m.changesAny());
    MissionDocument doc = missionOf(4);
    doc.setByte(2, fgrec::ArrivalMothership, 3);
    ChangeRecord r;
    {
        const RecordingScope recording(doc, r);
        EXPECT_TRUE(renumberReferences(doc, m).empty());
    }
    EXPECT_TRUE(r.empty());

    // A position that no longer fits in a byte is reported, the slot kept.
    RefMapping up;
    up.map(3, 400);
    const std::vector<RefSlot> unfit = renumberReferences(doc, up);
    ASSERT_EQ(unfit.size(), 1u);
    EXPECT_EQ(unfit[0].fromFg, 2);
    EXPECT_EQ(unfit[0].offset, fgrec::ArrivalMothership.offset);
    EXPECT_EQ(doc.byte(2, fgrec::ArrivalMothership), 3);
}

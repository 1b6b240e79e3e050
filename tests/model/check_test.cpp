// The mission check: a clean mission trips nothing, and each small change
// below trips exactly the problem it should, at the right place.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "check.h"
#include "layout.h"
#include "mission.h"
#include "groupops.h"
#include "operations.h"
#include "references.h"
#include "missionfactory.h"
#include "vocab.h"

namespace vessik {

// GoogleTest finds this printer by argument-dependent lookup, so it has to sit in the namespace of
// Problem and outside the unnamed one below. PrintToString calls it for each element of a vector
// of problems, which is how a failed check lists all it found. In the output r, o and i stand
// before the region, order and item numbers, and @ before the offset in the group's record.
void PrintTo(const Problem& p, std::ostream* os) {
    *os << severityName(p.severity) << ' ' << checkKindName(p.kind) << " fg " << p.fg << ' ' << placeName(p.place)
        << " r" << p.region << " o" << p.order << " i" << p.item << ' ' << p.field << '@' << p.recordOffset << " \""
        << p.path << "\": " << p.message;
}

namespace {

using testkit::randomMission;

// orderBase takes a one-based number that runs through the regions, four orders to each: (region -
// 1) * 4 + order. So 5 is region 2, order 1, and 12 is region 3, order 4.
constexpr std::size_t kR1O1 = fgrec::orderBase(1);  // region 1, order 1
constexpr std::size_t kR2O1 = fgrec::orderBase(5);  // region 2, order 1
constexpr std::size_t kR3O4 = fgrec::orderBase(12);
constexpr int kAttackTargets = 7;
constexpr int kCircleWaypoints = 2;
constexpr int kConditionArrive = 1;
// A condition that can never hold. Its opposite is 0, which always holds; the cases below use both
// to make a trigger's target irrelevant.
constexpr int kConditionNever = 10;

// The point number p is one-based, like the number shown in a problem's path. Enabled is a word,
// not a byte, and only the value 1 counts as in use.
void setOrderPointEnabled(MissionDocument& doc, int fg, std::size_t orderBase, std::size_t p, bool on) {
    doc.setWord(fg, point::Enabled + (orderBase + order::pointBase(p)), on ? 1 : 0);
}

// Three groups that use every kind of reference once, all of it valid:
// FG 1 "Alpha" (player 1) attacks FG 2 and starts in region 2; FG 2 "Beta"
// arrives when FG 1 arrives, by FG 3 "Gamma" as its mothership; FG 3 circles
// two waypoints in region 2.
MissionDocument cleanMission() {
    // newMission() already supplies one flight group, flown by player 1, so two additions make
    // three. The cases below rely on that count: an index of 3 names flight group 4, which does
    // not exist.
    MissionDocument doc;
    doc.newMission();
    doc.addFlightGroup();
    doc.addFlightGroup();
    doc.setFgName(1, "Alpha");
    doc.setFgName(2, "Beta");
    doc.setFgName(3, "Gamma");
    doc.setByte(3, fgrec::CraftType, 42);
    doc.setByte(1, order::OrderType + kR1O1, kAttackTargets);
    // Several values here sit on the upper edge of their range, so the clean mission also proves
    // the limits are inclusive. Throttle 10 passes and 11 trips; the same holds for amount 50
    // against 51 and IFF 5 against 6.
    doc.setByte(1, order::Throttle + kR1O1, 10);
    doc.setByte(1, order::Target1Class + kR1O1, vocab::kClassFlightGroup);
    // Stored group references are zero-based while group numbers in problems are one-based, so 1
    // here means FG 2.
    doc.setByte(1, order::Target1Index + kR1O1, 1);
    doc.setByte(1, order::Target2Class + kR1O1, vocab::kClassShipType);
    // As a group's own craft type 231 is an error, but as a target it is accepted. The index
    // counts from the first craft type after 0, so 230 is the last that fits and 231 is out of
    // range.
    doc.setByte(1, order::Target2Index + kR1O1, 230);  // the last craft type, 231
    doc.setByte(1, order::Target3Class + kR1O1, vocab::kClassIff);
    doc.setByte(1, order::Target3Index + kR1O1, 5);
    doc.setWord(1, point::Enabled + fgrec::startPointBase(1), 1);
    // The region of a start point is a zero-based byte kept apart from the point itself: 1 is
    // region 2, and 4 is the first value beyond the list.
    doc.setByte(1, fgrec::startPointRegion(1), 1);
    doc.setByte(2, trigger::Condition + fgrec::ArrivalTrigger1, kConditionArrive);
    doc.setByte(2, trigger::TargetClass + fgrec::ArrivalTrigger1, vocab::kClassFlightGroup);
    doc.setByte(2, trigger::TargetIndex + fgrec::ArrivalTrigger1, 0);
    doc.setByte(2, trigger::Amount + fgrec::ArrivalTrigger1, 50);
    // The mothership byte below is read only while this flag is set. With the flag at 0 even a
    // missing group there goes unreported.
    doc.setByte(2, fgrec::ArrivalViaMothership, 1);
    doc.setByte(2, fgrec::ArrivalMothership, 2);
    doc.setByte(3, order::OrderType + kR2O1, kCircleWaypoints);
    // An order to circle waypoints needs points in use. Switching these two off is what trips
    // WaypointsMissing further down.
    setOrderPointEnabled(doc, 3, kR2O1, 1, true);
    setOrderPointEnabled(doc, 3, kR2O1, 2, true);
    return doc;
}

TEST(Check, CleanMissionTripsNothing) {
    const MissionDocument doc = cleanMission();
    EXPECT_TRUE(checkMission(doc).empty()) << ::testing::PrintToString(checkMission(doc));
    // A mission straight from newMission() must be clean as well, so a user starting from nothing
    // sees no problems.
    MissionDocument fresh;
    fresh.newMission();
    EXPECT_TRUE(checkMission(fresh).empty()) << ::testing::PrintToString(checkMission(fresh));
}

// --- one change, the problems it trips ------------------------------------------

struct Expected {
    // A problem as the table states it. All fields must match exactly except message, which need
    // only occur somewhere in the real text.
    CheckKind kind;
    Severity severity;
    // One-based group number; 0 means the problem belongs to the mission as a whole, as when no
    // group has a player.
    int fg;
    Place place;
    std::string path;
    std::string field;
    // Counted from the start of the flight group's record, not of the file, so the same field
    // gives the same number for each group.
    std::size_t offset;
    // One-based, with 0 for a part that does not apply. Item is the number of the trigger, target,
    // goal or point concerned: Arrival > Trigger 2 gives region 0, order 0, item 2.
    int region = 0, order = 0, item = 0;
    // Left empty, it matches any message, since searching for an empty string always succeeds at
    // position 0.
    std::string message = "";  // a part of it
};

// One row of the table. The change is applied to a new clean mission, so rows cannot influence
// each other, and the expected problems must be listed in the order checkMission returns them.
struct TripCase {
    const char* name;
    std::function<void(MissionDocument&)> change;
    std::vector<Expected> expected;
};

// Without this GoogleTest would show the parameter as a dump of its bytes.
void PrintTo(const TripCase& c, std::ostream* os) { *os << c.name; }

using K = CheckKind;
using P = Place;
constexpr Severity E = Severity::Error;
constexpr Severity W = Severity::Warning;

std::vector<TripCase> tripCases() {
    const std::size_t arr1 = fgrec::ArrivalTrigger1, arr2 = fgrec::ArrivalTrigger2;
    // Some lambdas in the table use these locals without capturing them. That compiles only
    // because they are const integers with constant initialisers and are read purely as values.
    const std::size_t dep2 = fgrec::DepartureTrigger2;
    // goalBase counts from zero, unlike orderBase, pointBase and startPointBase. 7 is therefore
    // the goal shown as Goal 8 and reported as item 8.
    const std::size_t goal8 = fgrec::goalBase(7);
    // Builds a change that writes one byte. The inner lambda copies the group, field and value
    // because it runs long after this call has returned. Values are narrowed to a byte, so a row
    // must stay within 0 to 255.
    auto set = [](int fg, ByteField f, int v) {
        return [=](MissionDocument& d) { d.setByte(fg, f, static_cast<std::uint8_t>(v)); };
    };
    return {
        // General and Selections
        {"CraftTypeBeyondTheNames", set(1, fgrec::CraftType, 232),
         {{K::CraftType, E, 1, P::General, "General > Craft type", "CraftType", 107, 0, 0, 0, "232 has no name"}}},
        {"CraftTypeDontUseMe", set(1, fgrec::CraftType, 190),
         {{K::CraftType, E, 1, P::General, "General > Craft type", "CraftType", 107, 0, 0, 0, "*DontUseMe"}}},
        {"CraftTypeLastRowDontUseMe", set(2, fgrec::CraftType, 231),
         {{K::CraftType, E, 2, P::General, "General > Craft type", "CraftType", 107}}},
        {"CraftTypeNone", set(1, fgrec::CraftType, 0),
         {{K::CraftType, W, 1, P::General, "General > Craft type", "CraftType", 107, 0, 0, 0, "<None>"}}},
        {"Iff", set(1, fgrec::Iff, 6),
         {{K::ValueRange, E, 1, P::General, "General > IFF", "Iff", 112, 0, 0, 0, "IFF 6 is beyond its list (0 to 5)"}}},
        // A script writing the text form can set one count byte without the other.
        {"CountCopyDisagrees", set(2, fgrec::CraftCountCopy, 9),
         {{K::CountCopy, W, 2, P::General, "General > Count", "CraftCountCopy", 105, 0, 0, 0, "count's copy holds 9"}}},
        {"AiRank", set(2, fgrec::AiRank, 6), {{K::ValueRange, E, 2, P::General, "General > A.I.", "AiRank", 114}}},
        {"Status", set(3, fgrec::Status, 51), {{K::ValueRange, E, 3, P::General, "General > Status", "Status", 109}}},
        {"Team", set(1, fgrec::Team, 10), {{K::ValueRange, E, 1, P::General, "General > Team", "Team", 113}}},
        {"Warhead", set(1, fgrec::Warhead, 9), {{K::ValueRange, E, 1, P::General, "General > Warhead", "Warhead", 110}}},
        {"Beam", set(1, fgrec::Beam, 255), {{K::ValueRange, E, 1, P::General, "General > Beam", "Beam", 111}}},
        {"Role", set(1, fgrec::Role, 52), {{K::ValueRange, E, 1, P::Selections, "Selections > Role", "Role", 23}}},
        {"EmptyName", [](MissionDocument& d) { d.setFgName(2, ""); },
         {{K::EmptyName, W, 2, P::General, "General > Name", "Name", 0}}},
        {"NoCraft", [](MissionDocument& d) { ops::setCraftCount(d, 1, 0); },
         {{K::NoCraft, W, 1, P::General, "General > Count", "CraftCount", 108}}},

        // Arrival and Departure
        {"TriggerConditionBeyondList", set(2, trigger::Condition + arr2, 51),
         {{K::ValueRange, E, 2, P::Arrival, "Arrival > Trigger 2 > Condition", "Condition", 142, 0, 0, 2}}},
        {"TriggerTargetClass", set(2, trigger::TargetClass + arr1, 31),
         {{K::ValueRange, E, 2, P::Arrival, "Arrival > Trigger 1 > Target class", "TargetClass", 137, 0, 0, 1}}},
        {"TriggerAmount", set(2, trigger::Amount + arr1, 51),
         {{K::ValueRange, E, 2, P::Arrival, "Arrival > Trigger 1 > Amount", "Amount", 139, 0, 0, 1}}},
        {"TriggerNamesAMissingGroup", set(2, trigger::TargetIndex + arr1, 3),
         {{K::Reference, E, 2, P::Arrival, "Arrival > Trigger 1 > Target", "TargetIndex", 138, 0, 0, 1,
           "names flight group 4, but the mission has 3"}}},
        {"TriggerShipTypeIndex",
         [](MissionDocument& d) {
             // The condition has to be one that looks at its target. With a condition that always
             // or never holds, the class and index would be ignored and nothing would trip.
             d.setByte(1, trigger::Condition + dep2, 2);
             d.setByte(1, trigger::TargetClass + dep2, vocab::kClassShipType);
             d.setByte(1, trigger::TargetIndex + dep2, 231);
         },
         {{K::ValueRange, E, 1, P::Departure, "Departure > Trigger 2 > Target", "TargetIndex", 180, 0, 0, 2,
           "ship type index 231"}}},
        {"TriggerIffIndex",
         [](MissionDocument& d) {
             // The trigger keeps the arrival condition set by cleanMission(), so changing its
             // class alone makes the index mean an IFF. The valid ones are 0 to 5.
             d.setByte(2, trigger::TargetClass + arr1, vocab::kClassIff);
             d.setByte(2, trigger::TargetIndex + arr1, 6);
         },
         {{K::ValueRange, E, 2, P::Arrival, "Arrival > Trigger 1 > Target", "TargetIndex", 138, 0, 0, 1}}},
        {"ArrivalMothershipMissing", set(2, fgrec::ArrivalMothership, 3),
         {{K::Reference, E, 2, P::Arrival, "Arrival > Mothership", "ArrivalMothership", 194, 0, 0, 0,
           "names flight group 4"}}},
        {"DepartureMothershipMissing",
         [](MissionDocument& d) {
             // The flag comes with the reference, as the check ignores a departure mothership the
             // group does not use.
             d.setByte(3, fgrec::DepartureViaMothership, 1);
             d.setByte(3, fgrec::DepartureMothership, 200);
         },
         {{K::Reference, E, 3, P::Departure, "Departure > Mothership", "DepartureMothership", 196}}},
        {"OwnMothership", set(2, fgrec::ArrivalMothership, 1),
         {{K::SelfMothership, E, 2, P::Arrival, "Arrival > Mothership", "ArrivalMothership", 194}}},
        {"MothershipNeverArrives", set(3, trigger::Condition + arr2, kConditionNever),
         {{K::MothershipAbsent, W, 2, P::Arrival, "Arrival > Mothership", "ArrivalMothership", 194, 0, 0, 0,
           "FG 3 never arrives"},
          {K::NeverArrives, W, 3, P::Arrival, "Arrival > Trigger 2 > Condition", "Condition", 142, 0, 0, 2,
           "never arrives: waits for \"*NEVER TRUE*\""}}},
        {"MothershipWithoutCraft", [](MissionDocument& d) { ops::setCraftCount(d, 3, 0); },
         {{K::MothershipAbsent, W, 2, P::Arrival, "Arrival > Mothership", "ArrivalMothership", 194, 0, 0, 0,
           "FG 3 has no craft"},
          {K::NoCraft, W, 3, P::General, "General > Count", "CraftCount", 108}}},

        // Players
        {"NoPlayer", set(1, fgrec::PlayerNumber, 0),
         {{K::PlayerCount, E, 0, P::General, "General > Player", "PlayerNumber", 0}}},
        {"TwoPlayers", set(3, fgrec::PlayerNumber, 1),
         {{K::PlayerCount, E, 1, P::General, "General > Player", "PlayerNumber", 125, 0, 0, 0, "as is FG 3"},
          {K::PlayerCount, E, 3, P::General, "General > Player", "PlayerNumber", 125, 0, 0, 0, "as is FG 1"}}},

        // Orders
        {"OrderType", set(2, order::OrderType + fgrec::orderBase(2), 51),
         {{K::ValueRange, E, 2, P::Orders, "Orders > Region 1, Order 2 > Order type", "OrderType", 350, 1, 2}}},
        {"Throttle", set(1, order::Throttle + kR1O1, 11),
         {{K::ValueRange, E, 1, P::Orders, "Orders > Region 1, Order 1 > Throttle", "Throttle", 203, 1, 1}}},
        {"FirstTargetClassFromTheNarrowList", set(1, order::Target1Class + kR1O1, 31),
         {{K::ValueRange, E, 1, P::Orders, "Orders > Region 1, Order 1 > Target 1 class", "Target1Class", 214, 1, 1,
           1}}},
        {"OtherTargetClassFromTheWideList", set(1, order::Target4Class + kR1O1, 32),
         {{K::ValueRange, E, 1, P::Orders, "Orders > Region 1, Order 1 > Target 4 class", "Target4Class", 210, 1, 1,
           4}}},
        {"OrderTargetNamesAMissingGroup",
         [](MissionDocument& d) {
             // An order without a type is empty and its targets are not checked, so the type must
             // be set for the bad target to count. Index 9 is then reported as flight group 10.
             d.setByte(2, order::OrderType + kR3O4, kAttackTargets);
             d.setByte(2, order::Target3Class + kR3O4, vocab::kClassFlightGroup);
             d.setByte(2, order::Target3Index + kR3O4, 9);
         },
         {{K::Reference, E, 2, P::Orders, "Orders > Region 3, Order 4 > Target 3", "Target3Index", kR3O4 + 7, 3,
           4, 3, "names flight group 10"}}},
        // A group that attacks, or waits for, itself.
        {"OrderTargetItself", set(1, order::Target1Index + kR1O1, 0),
         {{K::SelfReference, W, 1, P::Orders, "Orders > Region 1, Order 1 > Target 1", "Target1Index", 215, 1, 1, 1,
           "names its own flight group"}}},
        {"TriggerTargetItself", set(2, trigger::TargetIndex + arr1, 1),
         {{K::SelfReference, W, 2, P::Arrival, "Arrival > Trigger 1 > Target", "TargetIndex", 138, 0, 0, 1,
           "names its own flight group"},
          {K::NeverArrives, W, 2, P::Arrival, "Arrival > Trigger 1 > Target", "TargetIndex", 138, 0, 0, 1,
           "waits for itself"}}},
        {"OrderTargetShipType", set(1, order::Target2Index + kR1O1, 231),
         {{K::ValueRange, E, 1, P::Orders, "Orders > Region 1, Order 1 > Target 2", "Target2Index", 217, 1, 1, 2}}},
        {"OrderTargetIff", set(1, order::Target3Index + kR1O1, 6),
         {{K::ValueRange, E, 1, P::Orders, "Orders > Region 1, Order 1 > Target 3", "Target3Index", 209, 1, 1, 3}}},
        {"CircleWaypointsWithoutPoints",
         [](MissionDocument& d) {
             // Both points of the circling order go, leaving none in use. The problem concerns the
             // order's points together, hence item 0 rather than a point number.
             setOrderPointEnabled(d, 3, kR2O1, 1, false);
             setOrderPointEnabled(d, 3, kR2O1, 2, false);
         },
         {{K::WaypointsMissing, W, 3, P::OrderPoints, "Orders > Region 2, Order 1 > Points", "Enabled",
           kR2O1 + 26, 2, 1, 0}}},

        // Goals
        {"GoalKind", set(1, goal::GoalKind + goal8, 4),
         {{K::ValueRange, E, 1, P::Goals, "Goals > Goal 8 > Kind", "GoalKind", 3386, 0, 0, 8}}},
        {"GoalCondition", set(1, goal::GoalCondition + fgrec::goalBase(0), 51),
         {{K::ValueRange, E, 1, P::Goals, "Goals > Goal 1 > Condition", "GoalCondition", 2827, 0, 0, 1}}},
        {"GoalAmount", set(3, goal::GoalAmount + goal8, 200),
         {{K::ValueRange, E, 3, P::Goals, "Goals > Goal 8 > Amount", "GoalAmount", 3388, 0, 0, 8}}},

        // Points and regions
        {"StartPointRegionBeyondList", set(1, fgrec::startPointRegion(1), 4),
         {{K::ValueRange, E, 1, P::Coordinates, "Co-ordinates > Start 1 > Region", "Region", 3498, 0, 0, 1}}},
        {"StartPointInUnnamedRegion",
         [](MissionDocument& d) {
             // The point must be in use for its region to matter. The region byte 3 and the index
             // 3 given to setRegionName both mean region 4, the number the message shows.
             d.setWord(2, point::Enabled + fgrec::startPointBase(4), 1);
             d.setByte(2, fgrec::startPointRegion(4), 3);
             d.setRegionName(3, "");
         },
         {{K::UnnamedRegion, W, 2, P::Coordinates, "Co-ordinates > Start 4 > Region", "Region", 3501, 0, 0, 4,
           "region 4 has no name"}}},
        {"OrderPointInUnnamedRegion",
         [](MissionDocument& d) {
             // An order point has no region byte of its own to set here; its region follows from
             // the order, which is in region 1. No other point in use in the clean mission lies
             // there, so clearing that name trips only this one problem.
             setOrderPointEnabled(d, 1, kR1O1, 8, true);
             d.setRegionName(0, "");
         },
         {{K::UnnamedRegion, W, 1, P::OrderPoints, "Orders > Region 1, Order 1 > Point 8 > Use", "Enabled",
           kR1O1 + order::pointBase(8) + 6, 1, 1, 8}}},
    };
}

class Trips : public ::testing::TestWithParam<TripCase> {};

// Comparing the whole list makes each row prove two things: the change trips its problem, and it
// trips nothing else. A new rule in the check that also fires on one of these changes will fail
// the row until its expectation is added.
TEST_P(Trips, ExactlyItsProblem) {
    MissionDocument doc = cleanMission();
    GetParam().change(doc);
    const std::vector<Problem> found = checkMission(doc);
    const std::vector<Expected>& expected = GetParam().expected;
    // Must stop the test rather than just record a failure, since the loop indexes expected by
    // positions in found.
    ASSERT_EQ(found.size(), expected.size()) << ::testing::PrintToString(found);
    for (std::size_t i = 0; i < found.size(); ++i) {
        SCOPED_TRACE(::testing::PrintToString(found[i]));
        const Problem& p = found[i];
        const Expected& e = expected[i];
        EXPECT_EQ(p.kind, e.kind);
        EXPECT_EQ(p.severity, e.severity);
        EXPECT_EQ(p.fg, e.fg);
        EXPECT_EQ(p.place, e.place);
        EXPECT_EQ(p.path, e.path);
        EXPECT_EQ(std::string(p.field), e.field);
        EXPECT_EQ(p.recordOffset, e.offset);
        EXPECT_EQ(p.region, e.region);
        EXPECT_EQ(p.order, e.order);
        EXPECT_EQ(p.item, e.item);
        EXPECT_NE(p.message.find(e.message), std::string::npos) << p.message;
    }
}

// The row's name becomes part of the test name, so it must be unique and made of letters and
// digits only. The cases of the next test are described in sentences and therefore run in a plain
// loop.
INSTANTIATE_TEST_SUITE_P(Cases, Trips, ::testing::ValuesIn(tripCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- changes that look odd but that nothing reads -------------------------------

TEST(Check, ValuesNothingReadsAreNotReported) {
    // Each change would break a rule if the value were read, but another value switches it off.
    // Any problem at all fails the case, which guards against false reports.
    const std::pair<const char*, std::function<void(MissionDocument&)>> cases[] = {
        {"trigger that is always true names a missing group",
         [](MissionDocument& d) {
             // Condition 0 always holds, so neither the target, index 99 for FG 100, nor an amount
             // far above 50 matters.
             d.setByte(2, trigger::Condition + fgrec::ArrivalTrigger1, 0);
             d.setByte(2, trigger::TargetIndex + fgrec::ArrivalTrigger1, 99);
             d.setByte(2, trigger::Amount + fgrec::ArrivalTrigger1, 200);
         }},
        {"trigger that is never true has a class beyond the list",
         [](MissionDocument& d) {
             // A departure that never happens is no problem in itself; NeverArrives is about
             // arrival triggers.
             d.setByte(1, trigger::Condition + fgrec::DepartureTrigger1, kConditionNever);
             d.setByte(1, trigger::TargetClass + fgrec::DepartureTrigger1, 99);
         }},
        {"empty order with values beyond every list",
         [](MissionDocument& d) {
             // The sixteenth order is region 4, order 4. Its type stays unset, so the order is
             // empty, and clearing the name of region 4 below shows that a point enabled in an
             // empty order does not count as in use either.
             const std::size_t b = fgrec::orderBase(16);
             d.setByte(1, order::Throttle + b, 99);
             d.setByte(1, order::Target1Class + b, 99);
             d.setByte(1, order::Target2Class + b, vocab::kClassFlightGroup);
             d.setByte(1, order::Target2Index + b, 99);
             setOrderPointEnabled(d, 1, b, 1, true);
             d.setRegionName(3, "");
         }},
        {"order target of class 255", [](MissionDocument& d) { d.setByte(1, order::Target1Class + kR1O1, 255); }},
        {"wide class list has a row 31", [](MissionDocument& d) { d.setByte(1, order::Target2Class + kR1O1, 31); }},
        {"arrival by hyperspace keeps a missing mothership",
         [](MissionDocument& d) {
             d.setByte(2, fgrec::ArrivalViaMothership, 0);
             d.setByte(2, fgrec::ArrivalMothership, 200);
         }},
        {"start point not in use, with a region beyond the list",
         [](MissionDocument& d) {
             d.setWord(3, point::Enabled + fgrec::startPointBase(2), 2);  // only 1 means in use
             d.setByte(3, fgrec::startPointRegion(2), 9);
         }},
        {"unnamed region that holds no point in use", [](MissionDocument& d) { d.setRegionName(2, ""); }},
        {"player 2 is flown by the A.I.", [](MissionDocument& d) { d.setByte(2, fgrec::PlayerNumber, 2); }},
        {"mothership whose first trigger never holds, joined by Or",
         [](MissionDocument& d) {
             // The second trigger still always holds, so joined by Or the group can arrive. Joined
             // by And, as in the clean mission, one trigger that never holds is enough to keep it
             // away, which is what MothershipNeverArrives tests.
             d.setByte(3, trigger::Condition + fgrec::ArrivalTrigger1, kConditionNever);
             d.setByte(3, fgrec::ArrivalAndOr, 1);
         }},
    };
    for (const auto& [name, change] : cases) {
        SCOPED_TRACE(name);
        MissionDocument doc = cleanMission();
        change(doc);
        EXPECT_TRUE(checkMission(doc).empty()) << ::testing::PrintToString(checkMission(doc));
    }
}

// --- the parts, the whole and the roster ---------------------------------------

// What the editor recomputes after a change is the group's own check plus the
// checks across groups; together they must give the whole.
TEST(Check, TheWholeIsItsParts) {
    MissionDocument doc = randomMission(40, 77);
    const std::vector<Problem> whole = checkMission(doc);
    // Problems across groups come first here and each group's own after them, so the order differs
    // from the whole and both sides are sorted before they are compared.
    std::vector<Problem> parts = checkAcrossGroups(doc);
    for (int fg = 1; fg <= doc.flightGroupCount(); ++fg) {
        const std::vector<Problem> own = checkFlightGroup(doc, fg);
        // The check of one group may not report on another, or recomputing a single group would
        // leave stale or doubled problems elsewhere.
        EXPECT_TRUE(std::all_of(own.begin(), own.end(), [&](const Problem& p) { return p.fg == fg; }));
        parts.insert(parts.end(), own.begin(), own.end());
    }
    // Leaves out kind, severity and offset; group, path and message are what identify a problem
    // here.
    auto key = [](const Problem& p) { return std::to_string(p.fg) + "|" + p.path + "|" + p.message; };
    std::vector<std::string> a, b;
    for (const Problem& p : whole) a.push_back(key(p));
    for (const Problem& p : parts) b.push_back(key(p));
    EXPECT_GT(a.size(), 40u);  // random bytes break a good many rules
    // Only the group number must ascend, with problems of the mission, group 0, in front. The
    // order within a group is not tested here.
    EXPECT_TRUE(std::is_sorted(whole.begin(), whole.end(), [](const Problem& x, const Problem& y) { return x.fg < y.fg; }));
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    // Sorted lists are compared rather than sets, so a problem reported twice by one side alone
    // fails too.
    EXPECT_EQ(a, b);
    // Group numbers outside 1 to 40 give an empty result instead of reading a record that does not
    // exist.
    EXPECT_TRUE(checkFlightGroup(doc, 0).empty());
    EXPECT_TRUE(checkFlightGroup(doc, 41).empty());
}

// The checks across groups kept up to date: after random edits of the bytes
// that feed them (players, counts, motherships and their methods, arrival
// triggers) and groups put in, taken out and moved, each group's problems are what
// a fresh check gives it, and update() names every group whose problems
// changed. With 300 groups half the groups put in or taken out lie beyond a
// one-byte reference, where the check follows the numbers without reading
// the records again. The check keeps a flow of its own, or reads one that is
// kept beside it and tells it what each change moved.
TEST(Check, AcrossGroupsKeptUpToDateEqualsAFreshCheck) {
    for (const bool shared : {false, true})
    for (const int groups : {30, 300}) {
        SCOPED_TRACE(groups);
        SCOPED_TRACE(shared ? "shared flow" : "own flow");
        MissionDocument doc = randomMission(groups, 5);
        ASSERT_EQ(doc.flightGroupCount(), groups);
        // Runs the full check and sorts its problems into one list per group. The extra slot is
        // for index 0, which holds problems of the mission.
        auto fresh = [&] {
            std::vector<std::vector<Problem>> by(static_cast<std::size_t>(doc.flightGroupCount()) + 1);
            for (Problem& p : checkAcrossGroups(doc)) by[static_cast<std::size_t>(p.fg)].push_back(std::move(p));
            return by;
        };
        // Joins a group's problems in the order given, so the kept check must match a fresh one in
        // order as well as in content.
        auto key = [](const std::vector<Problem>& ps) {
            std::string k;
            for (const Problem& p : ps) k += std::to_string(p.fg) + "|" + p.path + "|" + p.message + ";";
            return k;
        };
        AcrossGroupsCheck kept;
        MissionFlow flow;
        if (shared) {
            // The flow has to describe the document before the check is reset on it, because the
            // check reads it from then on.
            flow.reset(doc);
            kept.reset(doc, flow);
        } else {
            kept.reset(doc);
        }
        // Restarts for each combination, so a failing step can be repeated, and the runs with a
        // shared flow and an own flow make the same edits.
        std::uint32_t x = 12345;
        auto rnd = [&](std::uint32_t n) {
            x = x * 1103515245u + 12345u;
            // The low bits of such a generator repeat after short cycles, so they are shifted out
            // before the remainder is taken.
            return (x >> 8) % n;
        };
        const ByteField feeding[] = {fgrec::PlayerNumber,        fgrec::CraftCount,          fgrec::ArrivalMothership,
                                     fgrec::ArrivalViaMothership, fgrec::DepartureMothership, fgrec::DepartureViaMothership,
                                     fgrec::ArrivalAndOr};
        auto before = fresh();
        for (int step = 0; step < 400; ++step) {
            std::vector<int> changed;
            const int n = doc.flightGroupCount();
            // Number of groups that no one-byte reference can name. Indices are zero-based, so the
            // last group in reach is kMaxReferencedIndex + 1 and the first beyond is one higher.
            // With 30 groups this is negative and the move branch is never taken.
            const int beyond = n - (kMaxReferencedIndex + 1);
            if (step % 25 == 12 && beyond > 2) {
                // A move past a byte's reach, given as one renumbering: taken
                // out, put in elsewhere; the groups between change numbers.
                const int at = kMaxReferencedIndex + 2 + static_cast<int>(rnd(static_cast<std::uint32_t>(beyond)));
                // Counted after the removal, when one group fewer lies beyond, hence beyond - 1.
                // The result is at most n - 1, a group that still exists at that moment.
                const int to = kMaxReferencedIndex + 2 + static_cast<int>(rnd(static_cast<std::uint32_t>(beyond - 1)));
                // Record and id are read before the removal, because afterwards the number belongs
                // to another group. Passing the old id back makes the insertion a move instead of
                // a new group.
                const std::vector<std::uint8_t> rec(doc.record(at).begin(), doc.record(at).end());
                const std::uint64_t id = doc.groupId(at);
                doc.removeFlightGroup(at);
                doc.insertFlightGroup(to, rec, id);
                Renumbering moved;
                // The order of the two calls matters: the second position is in numbers that hold
                // once the first group is gone.
                moved.takenOut(at);
                moved.putIn(to);
                kept.renumber(moved);
                if (shared) flow.renumber(moved);
                changed.push_back(to);
            } else if (step % 25 == 24 && n > 3) {
                const int at = beyond > 0 && rnd(2) == 0
                                   ? kMaxReferencedIndex + 2 + static_cast<int>(rnd(static_cast<std::uint32_t>(beyond)))
                                   : 1 + static_cast<int>(rnd(static_cast<std::uint32_t>(n)));
                if (rnd(2) == 0) {
                    doc.removeFlightGroup(at);
                    kept.renumber(at, -1);
                    if (shared) flow.renumber(at, -1);
                } else {
                    // A copy, so the bytes stay put while the insertion shifts the document's
                    // records.
                    std::vector<std::uint8_t> rec(doc.record(1).begin(), doc.record(1).end());
                    doc.insertFlightGroup(at, rec);
                    kept.renumber(at, 1);
                    if (shared) flow.renumber(at, 1);
                    // A group put in is passed to update() under its new number. One taken out has
                    // no number left to pass, so the removal branch adds nothing.
                    changed.push_back(at);
                }
            } else {
                // The limit is drawn again at each test of the loop, giving one to three edits:
                // the first always happens, a second needs a draw of 1 or 2, a third a draw of 2.
                // Drawing it once beforehand would alter the whole sequence that follows.
                for (int k = 0; k < 1 + static_cast<int>(rnd(3)); ++k) {
                    const int fg = 1 + static_cast<int>(rnd(static_cast<std::uint32_t>(n)));
                    // 0 to 6 choose one of the seven fields above, 7 and 8 one of the two arrival
                    // triggers. A field added to the array needs these numbers moved along.
                    const std::uint32_t which = rnd(9);
                    if (which < 7) {
                        const ByteField f = feeding[which];
                        // Mothership bytes range a little past the last group: with 30 groups,
                        // indices 30 and 31 name nobody. With 300 groups the cast keeps the low
                        // byte, so 301 becomes 45. The other fields take 0 to 2, which makes
                        // shared players, empty groups and changes of method frequent.
                        const std::uint32_t range = f.offset == fgrec::ArrivalMothership.offset ||
                                                            f.offset == fgrec::DepartureMothership.offset
                                                        ? static_cast<std::uint32_t>(n + 2)
                                                        : 3u;
                        doc.setByte(fg, f, static_cast<std::uint8_t>(rnd(range)));
                    } else {
                        const std::size_t t = which == 7 ? fgrec::ArrivalTrigger1 : fgrec::ArrivalTrigger2;
                        doc.setByte(fg, trigger::Condition + t, static_cast<std::uint8_t>(rnd(2) ? kConditionNever : 0));
                    }
                    changed.push_back(fg);
                }
            }
            // One group can be edited more than once in a step, so the list is sorted and stripped
            // of duplicates before it is handed over.
            std::sort(changed.begin(), changed.end());
            changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
            // With a shared flow, the flow's update runs first as an argument of the check's. The
            // check thus sees a current flow and also learns which groups moved in it.
            const std::vector<int> affected =
                shared ? kept.update(doc, changed, flow.update(doc, changed)) : kept.update(doc, changed);
            const auto now = fresh();
            // Starts at 0 so that the problem of having no player is followed too.
            for (int fg = 0; fg <= doc.flightGroupCount(); ++fg) {
                ASSERT_EQ(key(kept.problemsOf(fg)), key(now[static_cast<std::size_t>(fg)])) << "step " << step << ", FG " << fg;
                // A group whose problems changed, without being put in or taken
                // out, is among those update() named.
                if (fg < static_cast<int>(before.size()) && step % 25 != 24 && step % 25 != 12 &&
                    key(before[static_cast<std::size_t>(fg)]) != key(now[static_cast<std::size_t>(fg)])) {
                    // The search needs update() to return its groups in ascending order. Only
                    // omissions fail: naming a group whose problems stayed the same is allowed.
                    // Steps 12 and 24 of each 25 are skipped because group numbers before and
                    // after may not refer to the same groups.
                    EXPECT_TRUE(std::binary_search(affected.begin(), affected.end(), fg)) << "step " << step << ", FG " << fg;
                }
            }
            before = now;
        }
    }
}

// Groups flown by player 1 name each other in their problems: a group put
// in or taken out before them, past a byte's reach, renumbers those texts,
// and taking one of them out changes the others'.
TEST(Check, AcrossGroupsFollowPlayersPastTheReach) {
    MissionDocument doc = randomMission(300, 7);
    // Clears the random player numbers first, so the three groups set below are the only ones
    // flown by player 1.
    for (int fg = 1; fg <= doc.flightGroupCount(); ++fg) doc.setByte(fg, fgrec::PlayerNumber, 0);
    for (int fg : {270, 280, 290}) doc.setByte(fg, fgrec::PlayerNumber, 1);
    AcrossGroupsCheck kept;
    kept.reset(doc);
    // Taken after the players were cleared, so a group put in from it adds no further player.
    const std::vector<std::uint8_t> plain(doc.record(1).begin(), doc.record(1).end());
    // The steps build on each other. The players start at 270, 280 and 290; putting in at 265
    // makes them 271, 281 and 291, taking out 262 moves them back, taking out 280 leaves 270 and
    // 289, and putting in at 275 gives 270 and 290.
    struct Step {
        const char* name;
        int at, delta;
    } steps[] = {{"put in before them", 265, 1}, {"taken out before them", 262, -1}, {"a player taken out", 280, -1},
                 {"put in between them", 275, 1}};
    for (const Step& s : steps) {
        if (s.delta > 0) ASSERT_TRUE(doc.insertFlightGroup(s.at, plain)) << s.name;
        else ASSERT_TRUE(doc.removeFlightGroup(s.at)) << s.name;
        kept.renumber(s.at, s.delta);
        // A removal passes an empty list: no remaining group has changed bytes, yet the texts that
        // name moved groups must still come out right.
        const std::vector<int> changed = s.delta > 0 ? std::vector<int>{s.at} : std::vector<int>{};
        kept.update(doc, changed);
        std::vector<std::string> fresh, followed;
        for (const Problem& p : checkAcrossGroups(doc))
            if (p.kind == CheckKind::PlayerCount) fresh.push_back(std::to_string(p.fg) + " " + p.message);
        // Walks the groups in ascending order and keeps only the player problems, since random
        // bytes cause others. The comparison holds only if the fresh check lists them in group
        // order too.
        for (int fg = 0; fg <= doc.flightGroupCount(); ++fg)
            for (const Problem& p : kept.problemsOf(fg))
                if (p.kind == CheckKind::PlayerCount) followed.push_back(std::to_string(p.fg) + " " + p.message);
        // Two empty lists would also be equal, so the test insists that there is something to
        // compare.
        EXPECT_FALSE(fresh.empty()) << s.name;
        EXPECT_EQ(followed, fresh) << s.name;
    }
}

TEST(Check, DeletingAMothershipLeavesAReferenceToNothing) {
    MissionDocument doc = cleanMission();
    // FG 2 keeps naming its lost mothership, so the check has a reference to report. FG 3 was the
    // last group, so no other group changes its number.
    deleteFlightGroup(doc, 3);
    const std::vector<Problem> found = checkMission(doc);
    ASSERT_EQ(found.size(), 1u) << ::testing::PrintToString(found);
    EXPECT_EQ(found[0].kind, CheckKind::Reference);
    EXPECT_EQ(found[0].fg, 2);
    EXPECT_EQ(found[0].message, "names flight group 3, but the mission has 2");
}

TEST(Check, ManyPlayerGroupsAreNamedUpToThree) {
    MissionDocument doc = cleanMission();
    for (int fg = 4; fg <= 6; ++fg) doc.addFlightGroup();
    // Number of groups flown by player 1, with the message FG 1 then gets. It names up to three of
    // the others and counts the rest: with six players there are five others, so three names and 2
    // more.
    const std::pair<int, std::string> cases[] = {
        {2, "flown by player 1, as is FG 2"},
        {3, "flown by player 1, as are FG 2 and FG 3"},
        {4, "flown by player 1, as are FG 2, FG 3 and FG 4"},
        {6, "flown by player 1, as are FG 2, FG 3, FG 4 and 2 more"},
    };
    for (const auto& [players, message] : cases) {
        SCOPED_TRACE(players);
        // Sets all six groups on each pass, so nothing is left over from the previous case.
        for (int fg = 1; fg <= 6; ++fg) doc.setByte(fg, fgrec::PlayerNumber, fg <= players ? 1 : 0);
        const std::vector<Problem> found = checkAcrossGroups(doc);
        // Each group that shares the player gets a problem of its own, and nothing else across the
        // groups may be wrong.
        ASSERT_EQ(found.size(), static_cast<std::size_t>(players));
        EXPECT_EQ(found[0].fg, 1);
        EXPECT_EQ(found[0].message, message);
    }
}

TEST(Check, MissionWithoutGroupsLacksOnlyAPlayer) {
    MissionDocument doc;
    doc.newMission();
    // Takes out the only group of a new mission. With no group to hold the problem, it is reported
    // on the mission, number 0.
    deleteFlightGroup(doc, 1);
    const std::vector<Problem> found = checkMission(doc);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, CheckKind::PlayerCount);
    EXPECT_EQ(found[0].fg, 0);
}

TEST(Check, TitlesAndCounts) {
    MissionDocument doc = cleanMission();
    // Index 1 is FG 2 itself.
    doc.setByte(2, fgrec::ArrivalMothership, 1);  // error: its own mothership
    doc.setFgName(3, "");                         // warning
    doc.setByte(1, fgrec::PlayerNumber, 0);       // error, for the mission
    const std::vector<Problem> found = checkMission(doc);
    // The player problem was caused last but comes first, as it belongs to group 0. The title of
    // FG 3 also shows that an unnamed group is given by its number alone.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(problemTitle(doc, found[0]), "Mission > General > Player");
    EXPECT_EQ(problemTitle(doc, found[1]), "FG 2 Beta > Arrival > Mothership");
    EXPECT_EQ(problemTitle(doc, found[2]), "FG 3 > General > Name");
    const ProblemCounts counts = countProblems(found);
    EXPECT_EQ(counts.errors, 2);
    EXPECT_EQ(counts.warnings, 1);
}

}  // namespace
}  // namespace vessik

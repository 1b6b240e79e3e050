// Mission flow: small missions whose times were worked out by hand, one
// rule each, and the flow kept up to date through random edits, inserts,
// deletes, moves and undos against a fresh computation.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "change.h"
#include "history.h"
#include "check.h"
#include "flow.h"
#include "groupops.h"
#include "layout.h"
#include "mission.h"
#include "missionfactory.h"
#include "vocab.h"

namespace vessik {
namespace {

// Marks a group that never arrives in the expectations. No real time is negative, so it can't
// clash with one.
constexpr int kNever = -1;

// The default is a trigger that holds from the start. The index counts groups from 0, as the
// record stores it, while the helpers below take group numbers from 1.
struct Trig {
    int condition = 0;  // 0 "*ALWAYS TRUE*"
    int cls = 0;
    int index = 0;
};
Trig always() { return {}; }
Trig neverTrue() { return {10, 0, 0}; }
Trig arrives(int fg) { return {1, vocab::kClassFlightGroup, fg - 1}; }
Trig destroyed(int fg) { return {2, vocab::kClassFlightGroup, fg - 1}; }
// Names a type of ship and not a group, so the flow has no arrival to time it by. The expectations
// give 0 seconds, not exact, and no group waited for.
Trig shipTypeDestroyed() { return {2, vocab::kClassShipType, 4}; }

// Kind 0 is "must", 1 "must not", 2 "bonus must" and 3 "bonus must not". The conditions are
// numbered as in the triggers.
struct Goal {
    int kind = 0, condition = 0;
};

// A group left at the defaults arrives at 0 by hyperspace. Its departure triggers are joined by
// Or, so the "*ALWAYS TRUE*" one decides.
struct GroupRules {
    Trig t1, t2;
    int link = 0;
    int minutes = 0, seconds = 0;
    int ship = 0;  // arrives through this group (1-based); 0 by hyperspace
    Trig d1 = neverTrue(), d2 = always();
    int dlink = 1;
    int dminutes = 0, dseconds = 0;
    std::vector<Goal> goals;
};

// For kNever only waits and reason are compared, and exact is ignored. For a group that arrives,
// reason is ignored.
struct Expect {
    int seconds = 0;  // kNever
    bool exact = true;
    std::vector<int> waits;
    std::string reason;  // for a group that never arrives
};

// base is where the trigger starts in the group's record, and each field adds its own offset. The
// index is cut to a byte, so it reaches group 256 at most.
void setTrig(MissionDocument& doc, int fg, std::size_t base, const Trig& t) {
    doc.setByte(fg, trigger::Condition + base, static_cast<std::uint8_t>(t.condition));
    doc.setByte(fg, trigger::TargetClass + base, static_cast<std::uint8_t>(t.cls));
    doc.setByte(fg, trigger::TargetIndex + base, static_cast<std::uint8_t>(t.index));
}

// Groups named A, B, C, ... as the rules say.
MissionDocument build(const std::vector<GroupRules>& rules) {
    MissionDocument doc;
    doc.newMission();
    while (doc.flightGroupCount() < static_cast<int>(rules.size())) doc.addFlightGroup();
    for (int fg = 1; fg <= static_cast<int>(rules.size()); ++fg) {
        const GroupRules& s = rules[static_cast<std::size_t>(fg - 1)];
        // The characters simply run on past Z, so FG 27 is named "[". The larger random missions
        // below get such names but compare no reasons.
        doc.setFgName(fg, std::string(1, static_cast<char>('A' + fg - 1)));
        setTrig(doc, fg, fgrec::ArrivalTrigger1, s.t1);
        setTrig(doc, fg, fgrec::ArrivalTrigger2, s.t2);
        doc.setByte(fg, fgrec::ArrivalAndOr, static_cast<std::uint8_t>(s.link));
        doc.setByte(fg, fgrec::ArrivalDelayMinutes, static_cast<std::uint8_t>(s.minutes));
        doc.setByte(fg, fgrec::ArrivalDelaySeconds, static_cast<std::uint8_t>(s.seconds));
        // The flag has to be written along with the index, because index 0 also means the first
        // group. Ship 0 therefore clears the flag, and ship 1 sets it with index 0.
        doc.setByte(fg, fgrec::ArrivalViaMothership, s.ship ? 1 : 0);
        doc.setByte(fg, fgrec::ArrivalMothership, static_cast<std::uint8_t>(s.ship ? s.ship - 1 : 0));
        setTrig(doc, fg, fgrec::DepartureTrigger1, s.d1);
        setTrig(doc, fg, fgrec::DepartureTrigger2, s.d2);
        doc.setByte(fg, fgrec::DepartureAndOr, static_cast<std::uint8_t>(s.dlink));
        doc.setByte(fg, fgrec::DepartureTimerMinutes, static_cast<std::uint8_t>(s.dminutes));
        doc.setByte(fg, fgrec::DepartureTimerSeconds, static_cast<std::uint8_t>(s.dseconds));
        // Goals fill the slots from the first on, and the slots after them stay as the new group
        // has them.
        for (std::size_t g = 0; g < s.goals.size(); ++g) {
            doc.setByte(fg, goal::GoalKind + fgrec::goalBase(g), static_cast<std::uint8_t>(s.goals[g].kind));
            doc.setByte(fg, goal::GoalCondition + fgrec::goalBase(g), static_cast<std::uint8_t>(s.goals[g].condition));
        }
    }
    return doc;
}

// The position in both lists is the group number less one, so the two must be equally long.
struct Case {
    const char* name;
    std::vector<GroupRules> groups;
    std::vector<Expect> expect;  // one per group
};

// Some sums: the chain gives 0, then 30, then 30 + 75 = 105, then 105 + 150 = 255. In the circle
// with a way in, A holds at 0 through "*ALWAYS TRUE*" and arrives at 10, B follows at 10 + 20 =
// 30, and A's other trigger, true only at 30, comes too late to matter. Link 200 gives 30 + 1 =
// 31, which shows it is And: by Or the group would arrive at 1.
TEST(Flow, EachRuleOnASmallMission) {
    // A time is exact when it is known, and otherwise the earliest possible. A group whose own
    // rule holds at 0 but whose mothership comes at 60 gets 60, not exact, while one ready at 120
    // keeps 120, exact. A trigger on a destroyed group can't hold before that group arrives, so it
    // gives the arrival as a lower bound. When an exact and an inexact trigger tie at 10 under Or,
    // the exact one wins.
    const std::vector<Case> cases = {
        {"a chain with delays, seconds above 59 kept as stored",
         {{}, {.t1 = arrives(1), .seconds = 30}, {.t1 = arrives(2), .minutes = 1, .seconds = 15},
          {.t1 = arrives(3), .minutes = 1, .seconds = 90}},
         {{0, true, {}}, {30, true, {1}}, {105, true, {2}}, {255, true, {3}}}},
        {"Or around a circle with a way in",
         {{.t1 = arrives(2), .t2 = always(), .link = 1, .seconds = 10}, {.t1 = arrives(1), .seconds = 20}},
         {{10, true, {2}}, {30, true, {1}}}},
        {"And with NEVER TRUE never holds; Or with it holds when the other does",
         {{.t1 = always(), .t2 = neverTrue()}, {.t1 = always(), .t2 = neverTrue(), .link = 1, .seconds = 5}},
         {{kNever, false, {}, "waits for \"*NEVER TRUE*\""}, {5, true, {}}}},
        {"a circle without a way in, and a group behind it",
         {{.t1 = arrives(2)}, {.t1 = arrives(1)}, {.t1 = arrives(2), .t2 = always(), .link = 1}},
         {{kNever, false, {2}, "waits for FG 2 B, which waits for FG 1"},
          {kNever, false, {1}, "waits for FG 1 A, which waits for FG 2"},
          {0, true, {2}}}},
        {"a group waiting on itself; Or with the same group twice",
         {{.t1 = arrives(1)}, {.t1 = arrives(1), .t2 = arrives(1), .link = 1}},
         {{kNever, false, {1}, "waits for itself"}, {kNever, false, {1}, "waits for FG 1 A, which waits for itself"}}},
        {"a target that names no group of the mission",
         {{.t1 = arrives(9)}, {.t1 = arrives(9), .t2 = always(), .link = 1}},
         {{kNever, false, {9}, "waits for FG 9, which is not in the mission"}, {0, true, {9}}}},
        {"a mothership: later, earlier, never, missing",
         {{.minutes = 1},
          {.ship = 1},
          {.minutes = 2, .ship = 1},
          {.t1 = neverTrue()},
          {.ship = 4},
          {.ship = 12}},
         {{60, true, {}},
          {60, false, {1}},
          {120, true, {1}},
          {kNever, false, {}, "waits for \"*NEVER TRUE*\""},
          {kNever, false, {4}, "arrives through FG 4 D, which waits for \"*NEVER TRUE*\""},
          {kNever, false, {12}, "arrives through FG 12, which is not in the mission"}}},
        {"other target classes and other conditions are lower bounds",
         {{.t1 = shipTypeDestroyed(), .seconds = 5},
          {.seconds = 30},
          {.t1 = destroyed(2)},
          {.t1 = destroyed(4)}},
         {{5, false, {}}, {30, true, {}}, {30, false, {2}}, {kNever, false, {4}, "waits for itself"}}},
        {"link bytes: 0 and 2 are And, 1 is Or",
         {{.seconds = 30},
          {.t1 = arrives(1), .t2 = neverTrue(), .link = 0},
          {.t1 = arrives(1), .t2 = neverTrue(), .link = 1},
          {.t1 = arrives(1), .t2 = neverTrue(), .link = 2},
          {.t1 = arrives(1), .t2 = always(), .link = 200, .seconds = 1}},
         {{30, true, {}},
          {kNever, false, {1}, "waits for \"*NEVER TRUE*\""},
          {30, true, {1}},
          {kNever, false, {1}, "waits for \"*NEVER TRUE*\""},
          {31, true, {1}}}},
        {"Or is exact when its earlier trigger is; And only when both are",
         {{.seconds = 10},
          {.seconds = 30},
          {.t1 = arrives(1), .t2 = destroyed(2), .link = 1},
          {.t1 = destroyed(1), .t2 = arrives(2), .link = 1},
          {.t1 = arrives(2), .t2 = destroyed(1)},
          {.t1 = arrives(1), .t2 = destroyed(1), .link = 1}},
         {{10, true, {}}, {30, true, {}}, {10, true, {1, 2}}, {10, false, {1, 2}}, {30, false, {1, 2}}, {10, true, {1}}}},
        {"a long way round beats a short way that never comes",
         {{}, {.t1 = arrives(1), .minutes = 3}, {.t1 = arrives(2), .t2 = arrives(5), .link = 1}, {.t1 = arrives(3)},
          {.t1 = arrives(4)}},
         {{0, true, {}}, {180, true, {1}}, {180, true, {2, 5}}, {180, true, {3}}, {180, true, {4}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MissionDocument doc = build(c.groups);
        MissionFlow flow;
        flow.reset(doc);
        // Stops here on a wrong size, since the loop indexes the expectations by the flow's own
        // count.
        ASSERT_EQ(flow.size(), static_cast<int>(c.expect.size()));
        for (int fg = 1; fg <= flow.size(); ++fg) {
            SCOPED_TRACE("FG " + std::to_string(fg));
            const Expect& e = c.expect[static_cast<std::size_t>(fg - 1)];
            const FlowTime t = flow.arrival(fg);
            if (e.seconds == kNever) {
                EXPECT_TRUE(t.never());
                EXPECT_EQ(flow.neverReason(doc, fg), e.reason);
            } else {
                EXPECT_EQ(t.seconds, e.seconds);
                EXPECT_EQ(t.exact, e.exact);
                // A group that arrives has no chain of reasons for staying away.
                EXPECT_TRUE(flow.neverChain(doc, fg).empty());
            }
            // Compared for arriving and never arriving groups alike. The list is ascending, names
            // a group once even when both triggers wait on it, and keeps numbers outside the
            // mission, such as 9 or 12.
            EXPECT_EQ(flow.waitsFor(fg), e.waits);
        }
    }
}

TEST(Flow, ALongChainIsCutShortWhenAsked) {
    // FG k waits for FG k + 1 (k = 1..11); FG 12 for "*NEVER TRUE*".
    std::vector<GroupRules> rules;
    for (int fg = 1; fg <= 11; ++fg) rules.push_back({.t1 = arrives(fg + 1)});
    rules.push_back({.t1 = neverTrue()});
    const MissionDocument doc = build(rules);
    MissionFlow flow;
    flow.reset(doc);
    // The chain holds the group asked about as well, FG 1 to FG 12.
    EXPECT_EQ(flow.neverChain(doc, 1).size(), 12u);
    EXPECT_EQ(flow.neverReason(doc, 9),
              "waits for FG 10 J, which waits for FG 11 K, which waits for FG 12 L, which waits for \"*NEVER TRUE*\"");
    // The last argument limits the steps that are spelled out. Three are named here, and "and so
    // on" stands for the rest.
    EXPECT_EQ(flow.neverReason(doc, 1, 3), "waits for FG 2 B, which waits for FG 3 C, which waits for FG 4 D, and so on");
    // The same limit cuts nothing here: FG 11, FG 12 and "*NEVER TRUE*" are just three steps.
    EXPECT_EQ(flow.neverReason(doc, 10, 3), "waits for FG 11 K, which waits for FG 12 L, which waits for \"*NEVER TRUE*\"");
}

TEST(Flow, ChainBackToTheStartAndWhatAGroupBringsIn) {
    // Arrivals by hand: FG 1 at 0, FG 2 at 30, FG 3 at 30 + 75 = 105. FG 4 takes the earlier of FG
    // 2 at 30 and FG 5 at 105. FG 5 is ready at 105, when its mothership FG 2 has long been there.
    const MissionDocument doc = build({{},
                                       {.t1 = arrives(1), .seconds = 30},
                                       {.t1 = arrives(2), .t2 = always(), .minutes = 1, .seconds = 15},
                                       {.t1 = arrives(2), .t2 = arrives(5), .link = 1},
                                       {.t1 = arrives(3), .ship = 2}});
    MissionFlow flow;
    flow.reset(doc);
    EXPECT_EQ(flow.arrivalChain(doc, 3), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(flow.arrivalChain(doc, 1), (std::vector<int>{1}));
    // Traced back through FG 3, whose arrival at 105 sets the time. The result runs from the start
    // to the group itself.
    EXPECT_EQ(flow.arrivalChain(doc, 5), (std::vector<int>{1, 2, 3, 5}));
    // The reverse of waitsFor: FG 3 and FG 4 by their triggers, and FG 5 because FG 2 is its
    // mothership.
    EXPECT_EQ(flow.bringsIn(2), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(flow.bringsIn(4), (std::vector<int>{}));
    EXPECT_EQ(flowClock(105), "1:45");
    EXPECT_EQ(flowClock(0), "0:00");
    // Minutes are not turned into hours: 3671 is 61 times 60 and 11 over.
    EXPECT_EQ(flowClock(3671), "61:11");
}

TEST(Flow, GoalsThatCanNeverBeMetAndDepartures) {
    // FG 1 never arrives; FG 2 arrives at 0:30; FG 3 at 1:40.
    const std::vector<Goal> all = {{0, 1}, {2, 2}, {1, 2}, {3, 1}, {0, 0}, {2, 10}, {0, 10}};
    // The first two groups have the same seven goals, so what differs between their results comes
    // from one arriving and the other not.
    const MissionDocument doc = build({
        {.t1 = neverTrue(), .goals = all},
        {.seconds = 30, .d1 = always(), .d2 = always(), .dlink = 0, .goals = all},
        {.minutes = 1, .seconds = 40, .d1 = arrives(2), .d2 = neverTrue(), .dlink = 0, .dseconds = 20},
        {.d1 = arrives(3), .d2 = neverTrue(), .dlink = 1, .dminutes = 1},
        {.d1 = destroyed(1), .d2 = always(), .dlink = 0},
    });
    MissionFlow flow;
    flow.reset(doc);
    // Goal numbers in the pairs count from 1, in the order of the list above.
    auto goals = [&](int fg) {
        std::vector<std::pair<int, bool>> out;
        for (const GoalNeverMet& g : flow.goalsNeverMet(fg)) out.emplace_back(g.goal, g.bonus);
        return out;
    };
    // Needs the group: must "arrive", bonus must "be destroyed"; "must not"
    // kinds are met; "*ALWAYS TRUE*" needs nothing; "*NEVER TRUE*" never.
    EXPECT_EQ(goals(1), (std::vector<std::pair<int, bool>>{{1, false}, {2, true}, {6, true}, {7, false}}));
    // FG 2 arrives, so goals 1 and 2 can still be met. Goals 6 and 7 ask for "*NEVER TRUE*", which
    // no arrival helps.
    EXPECT_EQ(goals(2), (std::vector<std::pair<int, bool>>{{6, true}, {7, false}}));
    EXPECT_TRUE(goals(3).empty());

    // A group that never arrives never departs, although the default departure rule would hold
    // from the start.
    EXPECT_TRUE(flow.departure(1).never());
    EXPECT_EQ(flow.departure(2), FlowTime::at(30, false));  // "*ALWAYS TRUE*" at 0: no earlier than it arrives
    EXPECT_TRUE(flow.departure(3).never());                   // And with "*NEVER TRUE*"
    EXPECT_EQ(flow.departure(4), FlowTime::at(160, true));    // Or: FG 3 at 1:40, and a minute
    EXPECT_TRUE(flow.departure(5).never());                   // And on a group that never arrives
    EXPECT_EQ(flow.departureWaitsFor(4), (std::vector<int>{3}));
}

TEST(Flow, TheCheckReportsNeverArrivingGroupsAndGoals) {
    // FG 1 and FG 2 wait for each other. FG 3 arrives, but its goal's own condition can't hold, so
    // both causes of a hopeless goal are covered.
    const MissionDocument doc = build({
        {.t1 = arrives(2), .goals = {{0, 2}, {2, 1}, {1, 2}}},
        {.t1 = always(), .t2 = arrives(1)},
        {.goals = {{0, 10}}},
    });
    std::vector<std::string> found;
    // Only the two kinds that come from the flow are kept, so other findings about these bare
    // missions don't matter. Each becomes one line of text, which makes a mismatch readable.
    for (const Problem& p : checkAcrossGroups(doc))
        if (p.kind == CheckKind::NeverArrives || p.kind == CheckKind::GoalNeverMet)
            found.push_back(std::string(severityName(p.severity)) + " " + checkKindName(p.kind) + " FG " +
                            std::to_string(p.fg) + " " + p.field + "@" + std::to_string(p.recordOffset) + " " + p.path +
                            ": " + p.message);
    const std::string t1 = std::to_string(fgrec::ArrivalTrigger1 + trigger::TargetIndex.offset);
    // FG 2's first trigger is "*ALWAYS TRUE*", so the report has to point at the second, the one
    // that keeps the group away.
    const std::string t2 = std::to_string(fgrec::ArrivalTrigger2 + trigger::TargetIndex.offset);
    const std::string g1 = std::to_string(fgrec::goalBase(0) + goal::GoalCondition.offset);
    const std::string g2 = std::to_string(fgrec::goalBase(1) + goal::GoalCondition.offset);
    // The order counts too: by group, with the arrival before the goals. An unreachable "must"
    // goal is an error and a bonus one a warning. FG 1's third goal, a "must not", is missing
    // because staying away meets it.
    EXPECT_EQ(found, (std::vector<std::string>{
                         "warning never-arrives FG 1 TargetIndex@" + t1 +
                             " Arrival > Trigger 1 > Target: never arrives: waits for FG 2, which waits for FG 1",
                         "error goal-never-met FG 1 GoalCondition@" + g1 +
                             " Goals > Goal 1 > Condition: the \"must\" goal can never be met: the flight group never arrives",
                         "warning goal-never-met FG 1 GoalCondition@" + g2 +
                             " Goals > Goal 2 > Condition: the \"bonus must\" goal can never be met: the flight group never "
                             "arrives",
                         "warning never-arrives FG 2 TargetIndex@" + t2 +
                             " Arrival > Trigger 2 > Target: never arrives: waits for FG 1, which waits for FG 2",
                         "error goal-never-met FG 3 GoalCondition@" + g1 +
                             " Goals > Goal 1 > Condition: the \"must\" goal can never be met: its condition is \"*NEVER "
                             "TRUE*\"",
                     }));
}

// Compares sortUnique with plain sorting for short and long lists against small and large ranges,
// so that lists both denser and sparser than the range occur.
TEST(Flow, SortUniqueCountsOffLongListsAsSortingWould) {
    std::uint32_t x = 99;
    for (const int n : {10, 100, 5000}) {
        for (const std::size_t size : {std::size_t{3}, std::size_t{70}, std::size_t{4000}}) {
            std::vector<int> v;
            for (std::size_t i = 0; i < size; ++i) {
                // A fixed start and unsigned arithmetic, which wraps by definition, give the same
                // numbers on every run. The low bits of such a generator repeat quickly, so the
                // next line shifts them away.
                x = x * 1103515245u + 12345u;
                // For n = 10 the remainder is 0 to 13 and the value -2 to 11, so values below 0
                // and from n upward have to survive as well.
                v.push_back(static_cast<int>((x >> 8) % static_cast<std::uint32_t>(n + 4)) - 2);  // some past either end
            }
            std::vector<int> want = v;
            std::sort(want.begin(), want.end());
            want.erase(std::unique(want.begin(), want.end()), want.end());
            sortUnique(v, n);
            EXPECT_EQ(v, want) << n << " " << size;
        }
    }
}

// ------------------------------------------------------------ kept up to date

struct Snapshot {
    // Entry i of each list belongs to group i + 1.
    std::vector<FlowTime> arrival, departure;
    std::vector<std::vector<int>> waits, brings;
    // Only how many goals can't be met, not which ones.
    std::vector<std::size_t> goals;
};

Snapshot snap(const MissionFlow& f) {
    Snapshot s;
    for (int fg = 1; fg <= f.size(); ++fg) {
        s.arrival.push_back(f.arrival(fg));
        s.departure.push_back(f.departure(fg));
        s.waits.push_back(f.waitsFor(fg));
        s.brings.push_back(f.bringsIn(fg));
        s.goals.push_back(f.goalsNeverMet(fg).size());
    }
    return s;
}

// Random edits of every byte the flow reads (and some it does not), groups
// duplicated, pasted, moved and deleted, and undos, applied to the document
// as the editor applies them; after each the kept flow equals a fresh one,
// and update() names every group whose arrival, departure or goals changed.
// With 300 groups the structure changes past a one-byte reference are
// followed without computing everything again.
// The arrivals of random missions whose groups wait in chains, trees and
// circles, by And and Or, through motherships, against the rules applied
// over and over from "never" until nothing moves (the latest times they
// allow, which is what a circle of waiting comes to).
TEST(Flow, ArrivalsAreWhatTheRulesComeToWhenAppliedUntilNothingMoves) {
    // Never is held as -1 and not exact throughout, so the comparison below can't see two
    // different kinds of never.
    struct Time {
        long long seconds = -1;  // -1: never
        bool exact = false;
        bool operator==(const Time&) const = default;
    };
    // Never comes after every time, and at equal seconds exact comes before inexact. Or takes the
    // earlier trigger by this order, which settles ties in favour of the exact one.
    auto earlier = [](Time a, Time b) {  // a before b
        if (a.seconds < 0) return false;
        if (b.seconds < 0) return true;
        return a.seconds != b.seconds ? a.seconds < b.seconds : a.exact && !b.exact;
    };
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::uint32_t x = seed * 2654435761u;
        auto rnd = [&](int n) {
            x = x * 1103515245u + 12345u;
            return static_cast<int>((x >> 8) % static_cast<std::uint32_t>(n));
        };
        // Between 12 and 41 groups.
        const int n = 12 + rnd(30);
        std::vector<GroupRules> rules(static_cast<std::size_t>(n));
        auto trig = [&] {
            // Half of the triggers wait for the arrival of a group in the mission, which makes
            // long chains and circles common.
            switch (rnd(8)) {
            case 0: return always();
            case 1: return neverTrue();
            case 2: return shipTypeDestroyed();
            case 3: return destroyed(1 + rnd(n + 2));  // now and then a group not in the mission
            default: return arrives(1 + rnd(n));
            }
        };
        for (GroupRules& g : rules) {
            g.t1 = trig();
            g.t2 = trig();
            g.link = rnd(2);
            // Delays of 0, 10 or 20 seconds. The zeros let groups arrive together, so ties between
            // triggers occur.
            g.seconds = rnd(3) * 10;
            // About one group in five has a mothership. It may draw itself, and then it never
            // arrives.
            g.ship = rnd(5) == 0 ? 1 + rnd(n) : 0;
        }
        const MissionDocument doc = build(rules);
        // The rules as the flow's header words them.
        std::vector<Time> t(static_cast<std::size_t>(n) + 1);
        // A number outside the mission reads as never, which covers triggers on groups that don't
        // exist. Slot 0 of t is unused.
        auto at = [&](int fg) { return fg >= 1 && fg <= n ? t[static_cast<std::size_t>(fg)] : Time{}; };
        auto trigger = [&](const Trig& r) {
            if (r.condition == 0) return Time{0, true};
            if (r.condition == 10) return Time{};
            if (r.cls != vocab::kClassFlightGroup) return Time{0, false};
            const Time a = at(r.index + 1);
            // Only the arrival condition keeps a time exact. With any other, the group's arrival
            // is merely the earliest moment it could hold.
            return a.seconds < 0 ? a : Time{a.seconds, a.exact && r.condition == vocab::kConditionArrive};
        };
        auto rule = [&](const GroupRules& g) {
            const Time a = trigger(g.t1), b = trigger(g.t2);
            // Or takes the earlier trigger together with its exactness. And takes the later time,
            // needs both triggers to hold at all, and is exact only when both are.
            Time w = g.link == 1 ? (earlier(b, a) ? b : a)
                                 : (a.seconds < 0 || b.seconds < 0 ? Time{}
                                                                   : Time{std::max(a.seconds, b.seconds), a.exact && b.exact});
            if (w.seconds < 0) return w;
            // The delay runs from when the triggers hold, so it is added before the mothership is
            // looked at and not on top of its arrival.
            w.seconds += g.minutes * 60 + g.seconds;
            if (!g.ship) return w;
            const Time m = at(g.ship);
            if (m.seconds < 0) return m;
            // Waiting for the mothership makes the time a lower bound. Ready at 20 with an exact
            // ship at 20 stays exact, but with the ship at 30 it becomes 30, not exact.
            return Time{std::max(w.seconds, m.seconds), w.exact && m.exact && m.seconds <= w.seconds};
        };
        bool moved = true;
        // All groups start as never, so a circle without a way in stays there: nothing gives its
        // first member a time. The limit on rounds makes a mission that doesn't settle fail at the
        // assertion below instead of looping forever.
        for (int round = 0; moved && round < 10 * n; ++round) {
            moved = false;
            for (int fg = 1; fg <= n; ++fg) {
                const Time now = rule(rules[static_cast<std::size_t>(fg - 1)]);
                if (!(now == t[static_cast<std::size_t>(fg)])) moved = true;
                // Stored at once, so later groups in the same round already use the new time. That
                // saves rounds and leaves the settled times as they are.
                t[static_cast<std::size_t>(fg)] = now;
            }
        }
        ASSERT_FALSE(moved);
        MissionFlow flow;
        flow.reset(doc);
        for (int fg = 1; fg <= n; ++fg) {
            const FlowTime a = flow.arrival(fg);
            const Time want = t[static_cast<std::size_t>(fg)];
            EXPECT_EQ(a.never() ? -1 : a.seconds, want.seconds) << "FG " << fg;
            // Exactness means nothing for a group that never arrives.
            if (!a.never()) {
                EXPECT_EQ(a.exact, want.exact) << "FG " << fg;
            }
        }
    }
}

TEST(Flow, KeptUpToDateEqualsAFreshComputation) {
    // 24 groups can all be named by a one-byte reference. With 300, the groups after 256 can't be,
    // so changes there move no group that others refer to.
    for (const int groups : {24, 300}) {
        SCOPED_TRACE(groups);
        MissionDocument doc = testkit::randomMission(groups, 7);
        ASSERT_EQ(doc.flightGroupCount(), groups);
        std::uint32_t x = 777;
        auto rnd = [&](int n) {
            x = x * 1103515245u + 12345u;
            return static_cast<int>((x >> 8) % static_cast<std::uint32_t>(std::max(1, n)));
        };
        // Make the random records mostly sensible, so that times and chains come out.
        for (int fg = 1; fg <= groups; ++fg) {
            for (std::size_t base : {fgrec::ArrivalTrigger1, fgrec::ArrivalTrigger2}) {
                const int pick = rnd(4);
                // Three of four triggers hold from the start, since Trig{} is "*ALWAYS TRUE*" as
                // well. The rest wait for one of the first 256 groups, as far as the index byte
                // reaches.
                setTrig(doc, fg, base, pick == 0 ? always() : pick == 1 ? arrives(1 + rnd(std::min(groups, 256))) : Trig{});
            }
            doc.setByte(fg, fgrec::ArrivalViaMothership, static_cast<std::uint8_t>(rnd(4) == 0));
        }
        // kept follows each step of a renumbering alone; whole is given the
        // change's renumbering at once, which turns a move round in place.
        MissionFlow kept, whole;
        kept.reset(doc);
        whole.reset(doc);
        // The changes that can still be undone, newest last. Undo has to take them in reverse,
        // because each one fits only the document it left behind.
        std::vector<ChangeRecord> history;
        int fullStructure = 0, followedStructure = 0;
        for (int step = 0; step < 500; ++step) {
            SCOPED_TRACE(step);
            const int n = doc.flightGroupCount();
            // Taken before the edit, to find out afterwards which groups really changed.
            const Snapshot before = snap(kept);
            ChangeRecord change;
            bool undo = false;
            {
                // The scope ends before the change is summarized or an undo is applied, so the
                // undo itself is not recorded as a new change.
                RecordingScope rec(doc, change);
                // Kinds 0 to 3 change the list of groups, 4 undoes and the other fifteen write a
                // field. A delete or move with three groups or fewer, or an undo with an empty
                // history, falls through to a field edit.
                const int kind = rnd(20);
                const int fg = 1 + rnd(n);
                // Structure changes within reach of a reference or past it.
                const int far = n > 260 ? 258 + rnd(n - 258) : fg;
                GroupEdit edit;
                if (kind == 0) {
                    (void)duplicateGroups(doc, {rnd(2) ? far : fg}, edit);
                } else if (kind == 1 && n > 3) {
                    (void)deleteGroups(doc, {rnd(2) ? far : fg});
                } else if (kind == 2 && n > 3) {
                    // With more than 260 groups the target lies from 258 to one before the last,
                    // past what a reference byte can name.
                    const int to = n > 260 ? 258 + rnd(n - 258) : 1 + rnd(n);
                    (void)moveGroups(doc, {rnd(2) ? far : fg}, to, edit);
                } else if (kind == 3) {
                    const GroupFragment frag = takeGroups(doc, {fg}, {}, true);  // a paste into its own document
                    (void)pasteGroups(doc, frag, rnd(2) ? n : rnd(n), PasteOptions{}, edit);
                } else if (kind == 4 && !history.empty()) {
                    // Only noted here. The undo itself runs once the recording scope has closed.
                    undo = true;
                } else {
                    const int k = rnd(14);
                    const std::size_t trig[] = {fgrec::ArrivalTrigger1, fgrec::ArrivalTrigger2, fgrec::DepartureTrigger1,
                                                fgrec::DepartureTrigger2};
                    const std::size_t base = trig[rnd(4)];
                    // Slightly more than there are groups: with 24 the index runs to 25, which
                    // names FG 26 outside the mission. With 300 it can reach 257, which the cast
                    // to a byte turns into 1.
                    const int reach = std::min(n, 256) + 2;
                    // The arrival condition is listed twice, so chains of waiting keep forming
                    // while the edits go on.
                    const int conditions[] = {0, 1, 1, 2, 10};
                    switch (k) {
                    case 0: doc.setByte(fg, trigger::Condition + base, static_cast<std::uint8_t>(conditions[rnd(5)])); break;
                    case 1: doc.setByte(fg, trigger::TargetClass + base, static_cast<std::uint8_t>(rnd(3) ? 1 : 2)); break;
                    case 2:
                    case 3: doc.setByte(fg, trigger::TargetIndex + base, static_cast<std::uint8_t>(rnd(reach))); break;
                    case 4: doc.setByte(fg, fgrec::ArrivalAndOr, static_cast<std::uint8_t>(rnd(3))); break;
                    case 5: doc.setByte(fg, fgrec::ArrivalDelaySeconds, static_cast<std::uint8_t>(rnd(120))); break;
                    case 6: doc.setByte(fg, fgrec::ArrivalDelayMinutes, static_cast<std::uint8_t>(rnd(4))); break;
                    case 7: doc.setByte(fg, fgrec::ArrivalViaMothership, static_cast<std::uint8_t>(rnd(3))); break;
                    case 8: doc.setByte(fg, fgrec::ArrivalMothership, static_cast<std::uint8_t>(rnd(reach))); break;
                    case 9: doc.setByte(fg, fgrec::DepartureTimerSeconds, static_cast<std::uint8_t>(rnd(90))); break;
                    case 10: doc.setByte(fg, fgrec::DepartureViaMothership, static_cast<std::uint8_t>(rnd(2))); break;
                    case 11:
                        doc.setByte(fg, goal::GoalCondition + fgrec::goalBase(static_cast<std::size_t>(rnd(8))),
                                    static_cast<std::uint8_t>(conditions[rnd(5)]));
                        break;
                    case 12: doc.setByte(fg, goal::GoalKind + fgrec::goalBase(0), static_cast<std::uint8_t>(rnd(4))); break;
                    default: doc.setFgName(fg, "N" + std::to_string(step)); break;  // feeds nothing of the flow
                    }
                }
            }
            ChangeSummary what;
            if (undo) {
                ASSERT_TRUE(undoChange(doc, history.back()));
                // False because the change was taken back, where a new edit passes true. It has to
                // be read before pop_back() destroys it.
                what = summarize(history.back(), false);
                history.pop_back();
            } else {
                what = summarize(change, true);
                // Moved away only after the summary was made from it. Empty changes are left out,
                // so an undo step always has something to take back.
                if (!change.empty()) history.push_back(std::move(change));
            }
            // Renumbering comes first, because update() is given group numbers as they stand in
            // the changed document.
            for (const ChangeSummary::Renumber& r : what.renumbered) kept.renumber(r.position, r.delta);
            const std::vector<int> named = kept.update(doc, what.flightGroups);
            whole.renumber(what.renumbered);
            // Both flows must also name the same groups, not just end with the same times.
            EXPECT_EQ(whole.update(doc, what.flightGroups), named);
            if (what.structure) {
                // A structure change that names all groups counts as computed afresh, one that
                // names fewer as followed.
                const bool all = static_cast<int>(named.size()) == doc.flightGroupCount();
                (all ? fullStructure : followedStructure)++;
            }
            MissionFlow fresh;
            fresh.reset(doc);
            const Snapshot now = snap(kept), want = snap(fresh);
            // Stops at the first difference. The kept flow carries its state from step to step, so
            // one mistake would spoil all later steps.
            ASSERT_EQ(now.arrival, want.arrival);
            ASSERT_EQ(now.departure, want.departure);
            ASSERT_EQ(now.waits, want.waits);
            ASSERT_EQ(now.brings, want.brings);
            ASSERT_EQ(now.goals, want.goals);
            const Snapshot wholeNow = snap(whole);
            ASSERT_EQ(wholeNow.arrival, want.arrival);
            ASSERT_EQ(wholeNow.departure, want.departure);
            ASSERT_EQ(wholeNow.waits, want.waits);
            ASSERT_EQ(wholeNow.brings, want.brings);
            ASSERT_EQ(wholeNow.goals, want.goals);
            // The reasons are compared as text as well, since they follow the chain of waiting and
            // could be wrong while every time is right.
            for (int fg = 1; fg <= doc.flightGroupCount(); ++fg) {
                ASSERT_EQ(kept.neverReason(doc, fg), fresh.neverReason(doc, fg)) << "FG " << fg;
                ASSERT_EQ(whole.neverReason(doc, fg), fresh.neverReason(doc, fg)) << "FG " << fg;
            }
            // Without a structure change, position i is the same group before and after. After
            // one, the two snapshots no longer line up.
            if (!what.structure) {
                for (std::size_t i = 0; i < before.arrival.size(); ++i) {
                    const bool moved = !(before.arrival[i] == now.arrival[i]) || !(before.departure[i] == now.departure[i]) ||
                                       before.goals[i] != now.goals[i];
                    if (moved) {
                        // The search relies on the named groups being in ascending order. Naming a
                        // group that didn't change is allowed, but leaving out one that did is
                        // not.
                        EXPECT_TRUE(std::binary_search(named.begin(), named.end(), static_cast<int>(i + 1))) << "FG " << i + 1;
                    }
                }
            }
        }
        // Both ways of following a structure change were taken.
        EXPECT_GT(fullStructure, 0);
        // Following is demanded only of the large mission, the one with groups past the reach of a
        // reference.
        if (groups > 260) {
            EXPECT_GT(followedStructure, 0);
        }
    }
}

}  // namespace
}  // namespace vessik

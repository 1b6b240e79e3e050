// Mission flow: the earliest time each flight group can arrive and leave,
// what it waits for, why a group can never arrive, and the goals that can
// therefore never be met.
//
// What a trigger means, read from its bytes: "*ALWAYS TRUE*" holds at the
// start, "*NEVER TRUE*" never. On a flight group, "arrive" holds when that
// group arrives (exactly when its time is exact); any other condition no
// earlier than its arrival, and never when it never arrives or is not in the
// mission. On any other target class the bytes cannot tell when: earliest 0,
// not exact. Two triggers joined by And (link byte other than 1) need both,
// by Or (1) either; the delay is added. A group arriving through a mothership
// comes no earlier than the mothership. The times are the least fixed point
// of these rules (a circle of groups waiting on each other never arrives),
// found by a Dijkstra-like pass in O(n log n) over groups and links.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "layout.h"
#include "renumbering.h"

namespace vessik {

class MissionDocument;
struct ChangeSummary;

// The bytes of one direction of a group's flow: its two triggers, their
// link, its time and its method (the Flow window words them from the same).
struct FlowDirection {
    std::size_t trigger1, trigger2;
    ByteField link, minutes, seconds, mothership, via;
};
inline constexpr FlowDirection kFlowArrival{
    fgrec::ArrivalTrigger1,     fgrec::ArrivalTrigger2,     fgrec::ArrivalAndOr,        fgrec::ArrivalDelayMinutes,
    fgrec::ArrivalDelaySeconds, fgrec::ArrivalMothership,   fgrec::ArrivalViaMothership};
inline constexpr FlowDirection kFlowDeparture{
    fgrec::DepartureTrigger1,     fgrec::DepartureTrigger2,    fgrec::DepartureAndOr,        fgrec::DepartureTimerMinutes,
    fgrec::DepartureTimerSeconds, fgrec::DepartureMothership,  fgrec::DepartureViaMothership};

// An earliest time: never, or seconds from the start, exact or a lower bound.
struct FlowTime {
    static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
    std::int64_t seconds = kNever;
    bool exact = false;

    bool never() const { return seconds == kNever; }
    static FlowTime at(std::int64_t s, bool exact) { return {s, exact}; }
    friend bool operator==(const FlowTime&, const FlowTime&) = default;
    // Earlier first; at the same second an exact time comes before a bound.
    friend bool operator<(const FlowTime& a, const FlowTime& b) {
        return a.seconds != b.seconds ? a.seconds < b.seconds : (a.exact && !b.exact);
    }
};

// "1:45": minutes (any number of them) and two-digit seconds.
std::string flowClock(std::int64_t seconds);

// Why a group never arrives (or leaves): the first cause found, followed
// from group to group until a group that holds the cause itself or one
// already named.
struct FlowCause {
    enum class Kind {
        NeverTrue,       // a trigger "*NEVER TRUE*"
        Missing,         // a trigger or mothership names a group the mission does not have
        WaitsFor,        // a trigger names a group that never arrives
        Mothership,      // the mothership never arrives
        NotArrived,      // departure: the group itself never arrives
        Onward,          // the chain goes on past the steps asked for
    };
    Kind kind = Kind::NeverTrue;
    int fg = 0;       // the group named (Missing, WaitsFor, Mothership)
    int trigger = 0;  // 1-2 for a trigger, 0 for the mothership
    friend bool operator==(const FlowCause&, const FlowCause&) = default;
};

// A "must" or "bonus must" goal that can never be met.
struct GoalNeverMet {
    int fg = 0;
    int goal = 0;       // 1..8
    bool bonus = false;  // "bonus must"
};

// The groups a record's arrival waits for: those its two arrival triggers
// (that look at a group) and its mothership in use name, ascending.
std::vector<int> arrivalWaitsFor(std::span<const std::uint8_t> rec);
// Whether a record's arrival waits for group fg.
bool arrivalNames(std::span<const std::uint8_t> rec, int fg);

// Sorts numbers 0..n and drops repeats; a list of many of them is counted
// off in one pass rather than sorted.
void sortUnique(std::vector<int>& fgs, int n);

class MissionFlow {
public:
    // Computes everything afresh.
    void reset(const MissionDocument& doc);
    // A group put in (delta 1) or taken out (-1) at position, before update;
    // the same calls, in the same order, as the change made them.
    void renumber(int position, int delta);
    // Every step of a change's renumbering, in order.
    void renumber(const Renumbering& renumbering);
    // The same as renumber(from, -1) then renumber(to, 1), in time
    // proportional to the places between them.
    void move(int from, int to);
    // After the bytes of changed groups (numbered as now) changed: brings
    // the flow up to date from those groups outward and returns the groups
    // whose arrival, departure or goals may now read differently, sorted.
    // Everything when the flow could not follow the renumbering.
    std::vector<int> update(const MissionDocument& doc, std::span<const int> changed);
    // A change as the editor announces it: renumbered when groups came or
    // went, updated when the change feeds the flow. Returns whether it was
    // updated; moved gets what update named (cleared otherwise).
    bool follow(const MissionDocument& doc, const ChangeSummary& what, std::vector<int>& moved);

    int size() const { return static_cast<int>(arrival_.size()) - 1; }
    FlowTime arrival(int fg) const { return valid(fg) ? arrival_[idx(fg)] : FlowTime{}; }
    FlowTime departure(int fg) const { return valid(fg) ? departure_[idx(fg)] : FlowTime{}; }
    // The groups its two arrival triggers (those that look at a group) and
    // its mothership in use name, ascending, without repeats; a number past
    // the mission's groups names none.
    const std::vector<int>& waitsFor(int fg) const;
    // The same for leaving.
    const std::vector<int>& departureWaitsFor(int fg) const;
    // The groups whose arrival triggers or arrival mothership name fg, ascending.
    std::vector<int> bringsIn(int fg) const;
    // The goals of fg that can never be met, in goal order.
    std::vector<GoalNeverMet> goalsNeverMet(int fg) const;
    // The same as bits: bit g - 1 for a goal g that can never be met; of
    // those, the "bonus must" goals.
    std::uint8_t goalsNeverMetBits(int fg) const { return valid(fg) ? goals_[idx(fg)].never : 0; }
    std::uint8_t bonusGoalsNeverMetBits(int fg) const { return valid(fg) ? goals_[idx(fg)].bonus : 0; }

    // The chain of causes for a group that never arrives (empty otherwise),
    // of at most steps causes and an Onward one when it goes on (0: all).
    std::vector<FlowCause> neverChain(const MissionDocument& doc, int fg, std::size_t steps = 0) const;
    // The chain read out: "waits for FG 9 Raider, which waits for FG 4 Gold,
    // which waits for FG 9". Names are the record's bytes.
    std::string neverReason(const MissionDocument& doc, int fg, std::size_t steps = 0) const;
    // A chain read out for group fg, with the groups' names or (for the
    // check, whose messages name no group by its name) without.
    static std::string neverReasonText(const MissionDocument& doc, int fg, const std::vector<FlowCause>& chain,
                                       bool withNames);
    // Without the names, as the check words it: reads no document.
    static std::string neverReasonText(int fg, const std::vector<FlowCause>& chain);
    // The group whose time decided fg's arrival, followed back to one that
    // waits for nobody: "FG 1 Lead (0:00) > FG 2 Second (0:30) > FG 3 Third (1:45)".
    std::vector<int> arrivalChain(const MissionDocument& doc, int fg) const;

private:
    bool valid(int fg) const { return fg >= 1 && fg < static_cast<int>(arrival_.size()); }
    static std::size_t idx(int fg) { return static_cast<std::size_t>(fg); }
    void readLinks(const MissionDocument& doc, int fg);
    void dropLinks(int fg);
    FlowTime evalArrival(const MissionDocument& doc, int fg) const;
    void computeDeparture(const MissionDocument& doc, int fg);
    void computeGoals(const MissionDocument& doc, int fg);
    // Lowers the arrivals of the groups in region (all reset to never) from
    // the settled ones outside it.
    void settle(const MissionDocument& doc, const std::vector<int>& region);

    // The bytes of a group's arrival (or departure) that its time reads,
    // kept together so that working out many groups does not walk their
    // records.
    struct ArrivalRule {
        std::uint8_t condition[2] = {0, 0};
        bool otherClass[2] = {false, false};
        bool orLink = false;
        int target[2] = {0, 0};  // the group a trigger names (0: none)
        std::int32_t delay = 0;
        int ship = 0;            // the mothership in use (0: by hyperspace)
    };
    FlowTime evalRule(int fg) const { return evalRule(rules_[idx(fg)]); }
    FlowTime evalRule(const ArrivalRule& r) const;
    static ArrivalRule readRule(std::span<const std::uint8_t> rec, const FlowDirection& d);

    std::vector<FlowTime> arrival_, departure_;          // index fg; 0 unused
    std::vector<ArrivalRule> rules_, depRules_;          // index fg: arrival, departure
    std::vector<std::vector<int>> waits_, depWaits_;     // index fg
    std::vector<std::vector<int>> dependents_;           // index fg: groups whose arrival names it
    std::vector<std::vector<int>> depDependents_;        // index fg: groups whose departure names it
    // Index fg: bit g - 1 of never for a goal g that can never be met, of
    // bonus when it is a "bonus must" (bytes, so renumbering moves no lists).
    struct GoalBits {
        std::uint8_t never = 0, bonus = 0;
        friend bool operator==(const GoalBits&, const GoalBits&) = default;
    };
    std::vector<GoalBits> goals_;
    std::vector<int> pending_;  // groups put in since the last update
    bool stale_ = true;
    // Scratch of settle(), kept to reuse its memory.
    std::vector<FlowTime> tentative_;
    std::vector<int> unsettledInputs_;
    std::vector<std::uint32_t> mark_;
    std::uint32_t stamp_ = 0;
    // Scratch of neverChain: the groups its walk has named.
    mutable std::vector<std::uint32_t> seen_;
    mutable std::uint32_t seenStamp_ = 0;
};

}  // namespace vessik

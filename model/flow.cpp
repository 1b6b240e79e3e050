#include "flow.h"

#include <algorithm>
#include <queue>

#include "change.h"
#include "fields.h"
#include "layout.h"
#include "mission.h"
#include "references.h"
#include "vocab.h"

namespace vessik {

namespace {

constexpr int kLinkOr = 1;
constexpr int kGoalMust = 0;
constexpr int kGoalBonusMust = 2;

constexpr FlowTime kNeverTime{};

// A trigger read: whether it looks at a group, and which (1-based).
struct TriggerRead {
    int condition = 0;
    int fg = 0;  // the group it names (0: none, it does not look at a group)
    bool otherClass = false;
};

TriggerRead readTrigger(std::span<const std::uint8_t> rec, std::size_t base) {
    TriggerRead t;
    t.condition = rec[base + trigger::Condition.offset];
    if (t.condition == vocab::kConditionAlwaysTrue || t.condition == vocab::kConditionNeverTrue) return t;
    if (rec[base + trigger::TargetClass.offset] == vocab::kClassFlightGroup)
        t.fg = rec[base + trigger::TargetIndex.offset] + 1;
    else
        t.otherClass = true;
    return t;
}

// When a trigger holds, given the arrivals known so far.
template <class ArrivalOf>
FlowTime triggerTime(const TriggerRead& t, int count, ArrivalOf&& arrivalOf) {
    if (t.condition == vocab::kConditionAlwaysTrue) return FlowTime::at(0, true);
    if (t.condition == vocab::kConditionNeverTrue) return kNeverTime;
    if (t.otherClass) return FlowTime::at(0, false);
    if (t.fg < 1 || t.fg > count) return kNeverTime;
    const FlowTime a = arrivalOf(t.fg);
    if (a.never()) return a;
    return FlowTime::at(a.seconds, a.exact && t.condition == vocab::kConditionArrive);
}

FlowTime joined(FlowTime a, FlowTime b, bool orLink) {
    if (orLink) return b < a ? b : a;  // the earlier; exact when the earliest is
    if (a.never() || b.never()) return kNeverTime;
    return FlowTime::at(std::max(a.seconds, b.seconds), a.exact && b.exact);
}

std::int64_t timeOf(std::span<const std::uint8_t> rec, const FlowDirection& d) {
    return std::int64_t{rec[d.minutes.offset]} * 60 + rec[d.seconds.offset];
}

// The groups a direction waits for, ascending, without repeats.
std::vector<int> namedBy(std::span<const std::uint8_t> rec, const FlowDirection& d) {
    std::vector<int> out;
    for (std::size_t base : {d.trigger1, d.trigger2})
        if (const int fg = readTrigger(rec, base).fg) out.push_back(fg);
    if (rec[d.via.offset] != 0) out.push_back(rec[d.mothership.offset] + 1);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void shiftFrom(std::vector<int>& fgs, int position, int delta) {
    for (int& fg : fgs)
        if (fg >= position) fg += delta;
}

// With the group's name when doc is given.
std::string title(const MissionDocument* doc, int fg) {
    std::string t = "FG " + std::to_string(fg);
    if (doc && doc->hasFlightGroup(fg)) {
        const std::string name = doc->text(fg, fgrec::Name);
        if (!name.empty()) t += " " + name;
    }
    return t;
}

const std::vector<int> kNone;

}  // namespace

void sortUnique(std::vector<int>& fgs, int n) {
    if (fgs.size() < 64 || static_cast<int>(fgs.size()) < n / 16) {
        std::sort(fgs.begin(), fgs.end());
        fgs.erase(std::unique(fgs.begin(), fgs.end()), fgs.end());
        return;
    }
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(std::max(n, 0)) + 1, 0);
    std::vector<int> outside;  // numbers past n, if any, sorted the ordinary way
    for (int fg : fgs) {
        if (fg >= 0 && fg <= n) seen[static_cast<std::size_t>(fg)] = 1;
        else outside.push_back(fg);
    }
    fgs.clear();
    for (int fg = 0; fg <= n; ++fg)
        if (seen[static_cast<std::size_t>(fg)]) fgs.push_back(fg);
    std::sort(outside.begin(), outside.end());
    outside.erase(std::unique(outside.begin(), outside.end()), outside.end());
    for (int fg : outside) {
        if (fg < 0) fgs.insert(std::lower_bound(fgs.begin(), fgs.end(), fg), fg);
        else fgs.push_back(fg);
    }
}

std::string flowClock(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    const std::int64_t s = seconds % 60;
    return std::to_string(seconds / 60) + (s < 10 ? ":0" : ":") + std::to_string(s);
}

std::vector<int> arrivalWaitsFor(std::span<const std::uint8_t> rec) {
    return rec.size() < block::kFlightGroup ? std::vector<int>{} : namedBy(rec, kFlowArrival);
}

bool arrivalNames(std::span<const std::uint8_t> rec, int fg) {
    if (rec.size() < block::kFlightGroup) return false;
    for (std::size_t base : {kFlowArrival.trigger1, kFlowArrival.trigger2})
        if (readTrigger(rec, base).fg == fg) return true;
    return rec[kFlowArrival.via.offset] != 0 && rec[kFlowArrival.mothership.offset] + 1 == fg;
}

// ------------------------------------------------------------------ compute

void MissionFlow::reset(const MissionDocument& doc) {
    const auto n = static_cast<std::size_t>(std::max(0, doc.flightGroupCount()));
    arrival_.assign(n + 1, kNeverTime);
    departure_.assign(n + 1, kNeverTime);
    rules_.assign(n + 1, {});
    depRules_.assign(n + 1, {});
    waits_.assign(n + 1, {});
    depWaits_.assign(n + 1, {});
    dependents_.assign(n + 1, {});
    depDependents_.assign(n + 1, {});
    goals_.assign(n + 1, {});
    pending_.clear();
    stale_ = false;
    std::vector<int> all(n);
    for (std::size_t i = 0; i < n; ++i) all[i] = static_cast<int>(i + 1);
    for (int fg : all) readLinks(doc, fg);
    settle(doc, all);
    for (int fg : all) {
        computeDeparture(doc, fg);
        computeGoals(doc, fg);
    }
}

void MissionFlow::readLinks(const MissionDocument& doc, int fg) {
    const std::span<const std::uint8_t> rec = doc.record(fg);
    const int n = size();
    waits_[idx(fg)] = namedBy(rec, kFlowArrival);
    rules_[idx(fg)] = readRule(rec, kFlowArrival);
    depRules_[idx(fg)] = readRule(rec, kFlowDeparture);
    depWaits_[idx(fg)] = namedBy(rec, kFlowDeparture);
    for (int h : waits_[idx(fg)])
        if (h <= n) dependents_[idx(h)].push_back(fg);
    for (int h : depWaits_[idx(fg)])
        if (h <= n) depDependents_[idx(h)].push_back(fg);
}

void MissionFlow::dropLinks(int fg) {
    const int n = size();
    for (int h : waits_[idx(fg)])
        if (h <= n) std::erase(dependents_[idx(h)], fg);
    for (int h : depWaits_[idx(fg)])
        if (h <= n) std::erase(depDependents_[idx(h)], fg);
    waits_[idx(fg)].clear();
    depWaits_[idx(fg)].clear();
}

MissionFlow::ArrivalRule MissionFlow::readRule(std::span<const std::uint8_t> rec, const FlowDirection& d) {
    ArrivalRule r;
    const std::size_t bases[] = {d.trigger1, d.trigger2};
    for (int t = 0; t < 2; ++t) {
        const TriggerRead read = readTrigger(rec, bases[t]);
        r.condition[t] = static_cast<std::uint8_t>(read.condition);
        r.otherClass[t] = read.otherClass;
        r.target[t] = read.fg;
    }
    r.orLink = rec[d.link.offset] == kLinkOr;
    r.delay = static_cast<std::int32_t>(timeOf(rec, d));
    r.ship = rec[d.via.offset] != 0 ? rec[d.mothership.offset] + 1 : 0;
    return r;
}

FlowTime MissionFlow::evalArrival(const MissionDocument&, int fg) const { return evalRule(fg); }

// Triggers joined, the time added, and the mothership in use waited for,
// read from the kept bytes.
FlowTime MissionFlow::evalRule(const ArrivalRule& r) const {
    const int count = size();
    auto arrivalOf = [this](int h) { return arrival_[idx(h)]; };
    FlowTime times[2];
    for (int t = 0; t < 2; ++t)
        times[t] = triggerTime(TriggerRead{r.condition[t], r.target[t], r.otherClass[t]}, count, arrivalOf);
    FlowTime time = joined(times[0], times[1], r.orLink);
    if (time.never()) return time;
    time.seconds += r.delay;
    if (r.ship == 0) return time;
    if (r.ship > count) return kNeverTime;
    const FlowTime m = arrival_[idx(r.ship)];
    if (m.never()) return m;
    return FlowTime::at(std::max(time.seconds, m.seconds), time.exact && m.exact && m.seconds <= time.seconds);
}

void MissionFlow::computeDeparture(const MissionDocument&, int fg) {
    const FlowTime a = arrival_[idx(fg)];
    FlowTime d = kNeverTime;
    if (!a.never()) {
        d = evalRule(depRules_[idx(fg)]);
        // Not before it is there.
        if (!d.never() && d.seconds < a.seconds) d = FlowTime::at(a.seconds, false);
        else if (!d.never()) d.exact = d.exact && a.exact;
    }
    departure_[idx(fg)] = d;
}

void MissionFlow::computeGoals(const MissionDocument& doc, int fg) {
    const std::span<const std::uint8_t> rec = doc.record(fg);
    GoalBits& out = goals_[idx(fg)];
    out = {};
    const bool never = arrival_[idx(fg)].never();
    for (int g = 1; g <= static_cast<int>(fgrec::kGoals); ++g) {
        const std::size_t base = fgrec::goalBase(static_cast<std::size_t>(g - 1));
        const int kind = rec[base + goal::GoalKind.offset];
        const int condition = rec[base + goal::GoalCondition.offset];
        if (kind != kGoalMust && kind != kGoalBonusMust) continue;
        if (condition == vocab::kConditionNeverTrue || (condition != vocab::kConditionAlwaysTrue && never)) {
            out.never |= static_cast<std::uint8_t>(1u << (g - 1));
            if (kind == kGoalBonusMust) out.bonus |= static_cast<std::uint8_t>(1u << (g - 1));
        }
    }
}

void MissionFlow::settle(const MissionDocument& doc, const std::vector<int>& region) {
    const std::size_t n = arrival_.size();
    if (mark_.size() != n) {
        mark_.assign(n, 0);
        stamp_ = 0;
    }
    if (tentative_.size() != n) tentative_.assign(n, kNeverTime);
    if (++stamp_ == 0) {  // wrapped: old marks could read as current
        std::fill(mark_.begin(), mark_.end(), 0);
        stamp_ = 1;
    }
    for (int fg : region) {
        arrival_[idx(fg)] = kNeverTime;
        mark_[idx(fg)] = stamp_;
    }
    // A group none of whose inputs is left to settle has its final time at
    // once. Groups mostly wait along chains and trees: those are settled in
    // one pass, in the order they come ready, with no ordering by time.
    if (unsettledInputs_.size() != n) unsettledInputs_.assign(n, 0);
    const int count = size();
    std::vector<int> ready;
    for (int fg : region) {
        // The groups it waits for (as waits_ holds them), read from the kept rule.
        const ArrivalRule& r = rules_[idx(fg)];
        const int named[] = {r.target[0], r.target[1] != r.target[0] ? r.target[1] : 0,
                             r.ship != r.target[0] && r.ship != r.target[1] ? r.ship : 0};
        int inputs = 0;
        for (int h : named)
            if (h >= 1 && h <= count && mark_[idx(h)] == stamp_) ++inputs;
        unsettledInputs_[idx(fg)] = inputs;
        if (inputs == 0) ready.push_back(fg);
    }
    for (std::size_t i = 0; i < ready.size(); ++i) {
        const int fg = ready[i];
        arrival_[idx(fg)] = evalArrival(doc, fg);
        mark_[idx(fg)] = 0;
        for (int d : dependents_[idx(fg)])
            if (mark_[idx(d)] == stamp_ && --unsettledInputs_[idx(d)] == 0) ready.push_back(d);
    }
    // What is left waits, through a circle, on itself (or on such a group):
    // ordered by time.
    using Entry = std::pair<FlowTime, int>;
    auto later = [](const Entry& a, const Entry& b) { return b.first < a.first || (!(a.first < b.first) && a.second > b.second); };
    std::vector<Entry> heap;
    for (int fg : region) {
        if (mark_[idx(fg)] != stamp_) continue;
        const FlowTime t = evalArrival(doc, fg);
        tentative_[idx(fg)] = t;
        if (!t.never()) heap.emplace_back(t, fg);
    }
    std::make_heap(heap.begin(), heap.end(), later);
    // Every rule gives a time no earlier than the times it reads (delays are
    // never negative), so a group popped first has its final time: the one
    // its settled inputs give, the unsettled ones counting as never.
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        const auto [t, fg] = heap.back();
        heap.pop_back();
        if (mark_[idx(fg)] != stamp_ || !(tentative_[idx(fg)] == t)) continue;
        mark_[idx(fg)] = 0;
        arrival_[idx(fg)] = t;
        for (int d : dependents_[idx(fg)]) {
            if (mark_[idx(d)] != stamp_) continue;
            const FlowTime nt = evalArrival(doc, d);
            if (nt < tentative_[idx(d)]) {
                tentative_[idx(d)] = nt;
                heap.emplace_back(nt, d);
                std::push_heap(heap.begin(), heap.end(), later);
            }
        }
    }
    for (int fg : region) mark_[idx(fg)] = 0;
}

// ------------------------------------------------------------ kept up to date

void MissionFlow::renumber(const Renumbering& renumbering) {
    // A group taken out and put in again at once (a move) turns only the
    // places between the two; each step alone shifts every later group.
    renumbering.replay([&](int from, int to) { move(from, to); },
                       [&](int position, int delta) { renumber(position, delta); });
}

void MissionFlow::move(int from, int to) {
    if (stale_) return;
    const int n = size();
    if (std::min(from, to) <= kMaxReferencedIndex + 1 || from > n || to > n) {
        renumber(from, -1);
        renumber(to, 1);
        return;
    }
    // As renumber(from, -1) then renumber(to, 1): the group leaves its
    // links, and its place, cleared as a new one, turns round to to.
    dropLinks(from);
    std::erase(pending_, from);
    const auto lo = static_cast<std::ptrdiff_t>(std::min(from, to));
    const auto hi = static_cast<std::ptrdiff_t>(std::max(from, to));
    auto turn = [&](auto& v, auto fresh) {
        moveElement(v, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
        v[static_cast<std::size_t>(to)] = std::move(fresh);
    };
    turn(arrival_, kNeverTime);
    turn(departure_, kNeverTime);
    turn(rules_, ArrivalRule{});
    turn(depRules_, ArrivalRule{});
    turn(waits_, std::vector<int>{});
    turn(depWaits_, std::vector<int>{});
    turn(dependents_, std::vector<int>{});
    turn(depDependents_, std::vector<int>{});
    turn(goals_, GoalBits{});
    const std::size_t reach = std::min(dependents_.size(), static_cast<std::size_t>(kMaxReferencedIndex) + 2);
    // Only the numbers between the two places move, one each way.
    const int step = from < to ? -1 : 1;
    auto follow = [&](std::vector<int>& fgs) {
        for (int& fg : fgs)
            if (fg >= lo && fg <= hi) fg += step;
    };
    for (std::size_t h = 1; h < reach; ++h) {
        follow(dependents_[h]);
        follow(depDependents_[h]);
    }
    follow(pending_);
    pending_.push_back(to);
}

void MissionFlow::renumber(int position, int delta) {
    if (stale_) return;
    const int n = size();
    // Within reach of a one-byte reference, what the slots name shifts with
    // the groups: computed afresh. Past it no slot names a moved group.
    if (position <= kMaxReferencedIndex + 1 || position < 1 || (delta > 0 && position > n + 1) ||
        (delta < 0 && position > n) || (delta != 1 && delta != -1)) {
        stale_ = true;
        return;
    }
    const auto at = static_cast<std::ptrdiff_t>(position);
    if (delta < 0) {
        dropLinks(position);
        std::erase(pending_, position);
        arrival_.erase(arrival_.begin() + at);
        departure_.erase(departure_.begin() + at);
        rules_.erase(rules_.begin() + at);
        depRules_.erase(depRules_.begin() + at);
        waits_.erase(waits_.begin() + at);
        depWaits_.erase(depWaits_.begin() + at);
        dependents_.erase(dependents_.begin() + at);
        depDependents_.erase(depDependents_.begin() + at);
        goals_.erase(goals_.begin() + at);
    } else {
        arrival_.insert(arrival_.begin() + at, kNeverTime);
        departure_.insert(departure_.begin() + at, kNeverTime);
        rules_.insert(rules_.begin() + at, ArrivalRule{});
        depRules_.insert(depRules_.begin() + at, ArrivalRule{});
        waits_.insert(waits_.begin() + at, std::vector<int>{});
        depWaits_.insert(depWaits_.begin() + at, std::vector<int>{});
        dependents_.insert(dependents_.begin() + at, std::vector<int>{});
        depDependents_.insert(depDependents_.begin() + at, std::vector<int>{});
        goals_.insert(goals_.begin() + at, GoalBits{});
    }
    // The groups that wait for others keep their numbers past position moved;
    // what they wait for lies within reach, below position, and only the
    // groups within reach have any waiting for them.
    const std::size_t reach = std::min(dependents_.size(), static_cast<std::size_t>(kMaxReferencedIndex) + 2);
    for (std::size_t h = 1; h < reach; ++h) {
        shiftFrom(dependents_[h], position + (delta < 0 ? 1 : 0), delta);
        shiftFrom(depDependents_[h], position + (delta < 0 ? 1 : 0), delta);
    }
    shiftFrom(pending_, position + (delta < 0 ? 1 : 0), delta);
    if (delta > 0) pending_.push_back(position);
}

std::vector<int> MissionFlow::update(const MissionDocument& doc, std::span<const int> changed) {
    const int n = doc.flightGroupCount();
    std::vector<int> out;
    if (stale_ || size() != n) {
        reset(doc);
        out.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = i + 1;
        return out;
    }
    std::vector<int> seeds(pending_.begin(), pending_.end());
    for (int fg : changed)
        if (fg >= 1 && fg <= n) seeds.push_back(fg);
    pending_.clear();
    std::sort(seeds.begin(), seeds.end());
    seeds.erase(std::unique(seeds.begin(), seeds.end()), seeds.end());
    if (seeds.empty()) return out;
    for (int fg : seeds) {
        dropLinks(fg);
        readLinks(doc, fg);
    }
    // Every group that waits, through any number of others, for a changed
    // one: only those can arrive at another time now.
    if (++stamp_ == 0) {
        std::fill(mark_.begin(), mark_.end(), 0);
        stamp_ = 1;
    }
    if (mark_.size() != arrival_.size()) mark_.assign(arrival_.size(), 0);
    std::vector<int> region;
    for (int fg : seeds) {
        mark_[idx(fg)] = stamp_;
        region.push_back(fg);
    }
    for (std::size_t i = 0; i < region.size(); ++i)
        for (int d : dependents_[idx(region[i])])
            if (mark_[idx(d)] != stamp_) {
                mark_[idx(d)] = stamp_;
                region.push_back(d);
            }
    // In number order, every pass over the region reads its groups' data in turn.
    sortUnique(region, n);
    std::vector<FlowTime> before(region.size());
    for (std::size_t i = 0; i < region.size(); ++i) before[i] = arrival_[idx(region[i])];
    settle(doc, region);

    // Departures read their own arrival and those of the groups they name.
    // Goals read the group's own bytes and whether it arrives at all.
    std::vector<int> again = seeds, goalsAgain = seeds;
    for (std::size_t i = 0; i < region.size(); ++i) {
        const int fg = region[i];
        const bool moved = !(before[i] == arrival_[idx(fg)]);
        // A group that stays away may now stay away for another reason.
        if (moved || arrival_[idx(fg)].never()) out.push_back(fg);
        if (!moved) continue;
        again.push_back(fg);
        for (int d : depDependents_[idx(fg)]) again.push_back(d);
        if (before[i].never() != arrival_[idx(fg)].never()) goalsAgain.push_back(fg);
    }
    sortUnique(again, n);
    for (int fg : again) {
        const FlowTime d = departure_[idx(fg)];
        computeDeparture(doc, fg);
        if (!(d == departure_[idx(fg)])) out.push_back(fg);
    }
    for (int fg : goalsAgain) {
        const GoalBits had = goals_[idx(fg)];
        computeGoals(doc, fg);
        if (!(had == goals_[idx(fg)])) out.push_back(fg);
    }
    out.insert(out.end(), seeds.begin(), seeds.end());
    sortUnique(out, n);
    return out;
}

bool MissionFlow::follow(const MissionDocument& doc, const ChangeSummary& what, std::vector<int>& moved) {
    moved.clear();
    if (what.structure) renumber(what.renumbered);
    if (!what.structure && !what.touches(fields::kFeedFlow)) return false;
    moved = update(doc, what.flightGroups);
    return true;
}

// ------------------------------------------------------------------ reading

const std::vector<int>& MissionFlow::waitsFor(int fg) const { return valid(fg) ? waits_[idx(fg)] : kNone; }
const std::vector<int>& MissionFlow::departureWaitsFor(int fg) const { return valid(fg) ? depWaits_[idx(fg)] : kNone; }
std::vector<GoalNeverMet> MissionFlow::goalsNeverMet(int fg) const {
    std::vector<GoalNeverMet> out;
    if (!valid(fg)) return out;
    const GoalBits bits = goals_[idx(fg)];
    for (int g = 1; g <= static_cast<int>(fgrec::kGoals); ++g)
        if (bits.never & (1u << (g - 1))) out.push_back({fg, g, (bits.bonus & (1u << (g - 1))) != 0});
    return out;
}

std::vector<int> MissionFlow::bringsIn(int fg) const {
    if (!valid(fg)) return {};
    std::vector<int> out = dependents_[idx(fg)];
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

namespace {

// The first reason a direction of fg can never happen, given the arrivals.
template <class ArrivalOf>
FlowCause firstCause(std::span<const std::uint8_t> rec, const FlowDirection& d, int count, ArrivalOf&& arrivalOf) {
    const std::size_t bases[] = {d.trigger1, d.trigger2};
    const bool orLink = rec[d.link.offset] == kLinkOr;
    FlowTime times[2];
    for (int t = 0; t < 2; ++t) times[t] = triggerTime(readTrigger(rec, bases[t]), count, arrivalOf);
    const bool triggersNever = orLink ? (times[0].never() && times[1].never()) : (times[0].never() || times[1].never());
    if (triggersNever) {
        // Or: both hold it back, the first is told; And: the first that does.
        const int t = times[0].never() ? 0 : 1;
        const TriggerRead r = readTrigger(rec, bases[t]);
        if (r.condition == vocab::kConditionNeverTrue) return {FlowCause::Kind::NeverTrue, 0, t + 1};
        if (r.fg > count) return {FlowCause::Kind::Missing, r.fg, t + 1};
        return {FlowCause::Kind::WaitsFor, r.fg, t + 1};
    }
    const int ship = rec[d.mothership.offset] + 1;
    if (ship > count) return {FlowCause::Kind::Missing, ship, 0};
    return {FlowCause::Kind::Mothership, ship, 0};
}

std::string reasonText(const MissionDocument* doc, int fg, const std::vector<FlowCause>& chain) {
    std::string out;
    int subject = fg;
    std::vector<int> named{fg};
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const FlowCause& c = chain[i];
        if (!out.empty()) out += ", which ";
        const char* verb = c.trigger == 0 ? "arrives through " : "waits for ";
        switch (c.kind) {
        case FlowCause::Kind::NeverTrue: out += "waits for \"" + vocab::triggerConditionLabels()[vocab::kConditionNeverTrue] + "\""; break;
        case FlowCause::Kind::Missing: out += verb + ("FG " + std::to_string(c.fg)) + ", which is not in the mission"; break;
        case FlowCause::Kind::NotArrived: out += "never arrives"; break;
        case FlowCause::Kind::Onward: out.resize(out.size() - std::string(", which ").size()); out += ", and so on"; break;
        case FlowCause::Kind::WaitsFor:
        case FlowCause::Kind::Mothership: {
            out += verb;
            if (c.fg == subject) {
                out += "itself";
            } else {
                // Only the last step can name a group named before (the walk ends there).
                const bool again =
                    i + 1 == chain.size() && std::find(named.begin(), named.end(), c.fg) != named.end();
                out += title(again ? nullptr : doc, c.fg);
                named.push_back(c.fg);
            }
            subject = c.fg;
            break;
        }
        }
    }
    return out;
}

}  // namespace

std::vector<FlowCause> MissionFlow::neverChain(const MissionDocument& doc, int fg, std::size_t steps) const {
    std::vector<FlowCause> chain;
    if (!valid(fg) || !arrival_[idx(fg)].never()) return chain;
    if (steps) chain.reserve(steps + 1);
    // The groups named so far, by stamp: a walk costs its length, not its square.
    if (seen_.size() != arrival_.size()) {
        seen_.assign(arrival_.size(), 0);
        seenStamp_ = 0;
    }
    if (++seenStamp_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        seenStamp_ = 1;
    }
    seen_[idx(fg)] = seenStamp_;
    int at = fg;
    auto arrivalOf = [this](int h) { return arrival_[idx(h)]; };
    for (;;) {
        if (steps && chain.size() == steps) {
            chain.push_back({FlowCause::Kind::Onward, at, 0});
            break;
        }
        const FlowCause c = firstCause(doc.record(at), kFlowArrival, size(), arrivalOf);
        chain.push_back(c);
        if (c.kind != FlowCause::Kind::WaitsFor && c.kind != FlowCause::Kind::Mothership) break;
        if (seen_[idx(c.fg)] == seenStamp_) break;
        seen_[idx(c.fg)] = seenStamp_;
        at = c.fg;
    }
    return chain;
}

std::string MissionFlow::neverReason(const MissionDocument& doc, int fg, std::size_t steps) const {
    return neverReasonText(doc, fg, neverChain(doc, fg, steps), true);
}

std::string MissionFlow::neverReasonText(const MissionDocument& doc, int fg, const std::vector<FlowCause>& chain,
                                         bool withNames) {
    return reasonText(withNames ? &doc : nullptr, fg, chain);
}

std::string MissionFlow::neverReasonText(int fg, const std::vector<FlowCause>& chain) {
    return reasonText(nullptr, fg, chain);
}

std::vector<int> MissionFlow::arrivalChain(const MissionDocument& doc, int fg) const {
    std::vector<int> chain;
    if (!valid(fg) || arrival_[idx(fg)].never()) return chain;
    const int n = size();
    int at = fg;
    while (at && std::find(chain.begin(), chain.end(), at) == chain.end()) {
        chain.push_back(at);
        const std::span<const std::uint8_t> rec = doc.record(at);
        const FlowTime mine = arrival_[idx(at)];
        // The input whose time, with the delay, gives this group's time:
        // the mothership when it holds the group back, else the trigger
        // that decided the link (on a tie, the first that names a group).
        int next = 0;
        if (rec[kFlowArrival.via.offset] != 0) {
            const int ship = rec[kFlowArrival.mothership.offset] + 1;
            if (ship <= n && arrival_[idx(ship)].seconds == mine.seconds && ship != at) next = ship;
        }
        if (!next) {
            const std::int64_t want = mine.seconds - timeOf(rec, kFlowArrival);
            for (std::size_t base : {kFlowArrival.trigger1, kFlowArrival.trigger2}) {
                const TriggerRead r = readTrigger(rec, base);
                const FlowTime t = triggerTime(r, n, [this](int h) { return arrival_[idx(h)]; });
                if (!t.never() && t.seconds == want && r.fg && !next) next = r.fg;
            }
        }
        at = next;
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

}  // namespace vessik

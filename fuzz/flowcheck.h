// The flow harness's check: the mission flow kept up to date through edits.
// The input (see flowinput.h) builds a small mission, then edits it: bytes
// the flow reads and bytes it does not, groups duplicated, deleted, moved,
// pasted, put in and taken out as bare records, undone and redone, each
// recorded and summed up as the edit session does. A MissionFlow follows
// the edits as the session follows them for the Flow window and the check
// (renumbered on a change of structure, updated when the change feeds the
// flow), and after each edit it
// must read exactly as one worked out afresh from the same document; update
// must name every group whose times or goals moved. A long mission puts
// groups past the reach of a one-byte reference, where a renumbering is
// followed instead of recomputed.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "change.h"
#include "fields.h"
#include "flow.h"
#include "flowinput.h"
#include "groupops.h"
#include "history.h"
#include "mission.h"

namespace vessik::fuzzcheck {
namespace flowdetail {

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t next() { return pos_ < size_ ? data_[pos_++] : (pos_++, std::uint8_t{0}); }
    bool done() const { return pos_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_, pos_ = 0;
};

struct FlowProblem {
    std::string what;
};

[[noreturn]] inline void fail(const std::string& what) { throw FlowProblem{what}; }

inline std::string fgText(int fg) { return "FG " + std::to_string(fg); }

// Every delay and timer is at most 255:255.
constexpr std::int64_t kMaxStep = 255 * 60 + 255;

// The flow as its public functions read it, kept against a fresh one.
struct Reading {
    std::vector<FlowTime> arrival, departure;
    std::vector<std::uint8_t> goals;  // never-met bits, then bonus bits in the high byte of a pair
};

inline Reading readTimes(const MissionFlow& f) {
    Reading r;
    for (int fg = 1; fg <= f.size(); ++fg) {
        r.arrival.push_back(f.arrival(fg));
        r.departure.push_back(f.departure(fg));
        std::uint8_t never = 0, bonus = 0;
        for (const GoalNeverMet& g : f.goalsNeverMet(fg)) {
            never |= static_cast<std::uint8_t>(1u << (g.goal - 1));
            if (g.bonus) bonus |= static_cast<std::uint8_t>(1u << (g.goal - 1));
        }
        r.goals.push_back(never);
        r.goals.push_back(bonus);
    }
    return r;
}

inline std::string timeText(FlowTime t) {
    return t.never() ? "never" : std::to_string(t.seconds) + (t.exact ? " exact" : " bound");
}

// kept against fresh, group by group, and the invariants of one flow.
inline void compare(const MissionDocument& doc, const MissionFlow& kept, const MissionFlow& fresh, int step) {
    const int n = doc.flightGroupCount();
    const auto at = " after edit " + std::to_string(step);
    if (kept.size() != n || fresh.size() != n)
        fail("size " + std::to_string(kept.size()) + " / fresh " + std::to_string(fresh.size()) + ", mission " +
             std::to_string(n) + at);
    for (int fg : {0, n + 1})
        if (!kept.arrival(fg).never() || !kept.departure(fg).never() || !kept.waitsFor(fg).empty() ||
            !kept.goalsNeverMet(fg).empty())
            fail("a group outside the mission reads as one: " + fgText(fg) + at);
    for (int fg = 1; fg <= n; ++fg) {
        // Worded only on a failure, not for every group after every edit.
        auto where = [&] { return " of " + fgText(fg) + at; };
        const FlowTime a = kept.arrival(fg), d = kept.departure(fg);
        if (!(a == fresh.arrival(fg)))
            fail("arrival " + timeText(a) + ", fresh " + timeText(fresh.arrival(fg)) + where());
        if (!(d == fresh.departure(fg)))
            fail("departure " + timeText(d) + ", fresh " + timeText(fresh.departure(fg)) + where());
        if (!a.never() && (a.seconds < 0 || a.seconds > n * kMaxStep)) fail("arrival out of bounds" + where());
        if (!d.never() && (a.never() || d.seconds < a.seconds || d.seconds > (n + 1) * kMaxStep))
            fail("departure " + timeText(d) + " against arrival " + timeText(a) + where());
        if (kept.waitsFor(fg) != fresh.waitsFor(fg)) fail("waits for" + where());
        if (kept.waitsFor(fg) != arrivalWaitsFor(doc.record(fg))) fail("waits for, against the record" + where());
        if (kept.departureWaitsFor(fg) != fresh.departureWaitsFor(fg)) fail("departure waits for" + where());
        if (kept.bringsIn(fg) != fresh.bringsIn(fg)) fail("brings in" + where());
        const std::vector<GoalNeverMet> goals = kept.goalsNeverMet(fg), want = fresh.goalsNeverMet(fg);
        if (goals.size() != want.size()) fail("goals never met" + where());
        for (std::size_t i = 0; i < goals.size(); ++i)
            if (goals[i].fg != fg || goals[i].goal != want[i].goal || goals[i].bonus != want[i].bonus ||
                goals[i].goal < 1 || goals[i].goal > 8 || (i > 0 && goals[i].goal <= goals[i - 1].goal))
                fail("goal " + std::to_string(goals[i].goal) + " never met" + where());
        const std::vector<FlowCause> chain = kept.neverChain(doc, fg);
        if (chain != fresh.neverChain(doc, fg)) fail("never chain" + where());
        if (chain.empty() != !a.never()) fail("a never chain for " + timeText(a) + where());
        if (!chain.empty()) {
            if (kept.neverChain(doc, fg, 1) != fresh.neverChain(doc, fg, 1)) fail("never chain of one step" + where());
            if (kept.neverReason(doc, fg) != fresh.neverReason(doc, fg))
                fail("never reason \"" + kept.neverReason(doc, fg) + "\", fresh \"" + fresh.neverReason(doc, fg) +
                     "\"" + where());
        }
        if (kept.arrivalChain(doc, fg) != fresh.arrivalChain(doc, fg)) fail("arrival chain" + where());
    }
}

// Groups of the head mostly; in a long mission, with the high bit, of the tail.
inline int pickGroup(std::uint8_t b, int n) {
    if (n > kFlowPaddedTo && (b & 0x80)) return kFlowPaddedTo + 1 + (b & 0x7f) % (n - kFlowPaddedTo);
    return 1 + b % std::min(n, 128);
}

// A position 1..n + extra, by the same rule.
inline int pickPosition(std::uint8_t b, int n, int extra) {
    if (n > kFlowPaddedTo && (b & 0x80)) return kFlowPaddedTo + 1 + (b & 0x7f) % (n + extra - kFlowPaddedTo);
    return 1 + b % std::min(n + extra, 128);
}

constexpr int kMaxGroups = 400;
constexpr int kMaxEdits = 48;

inline void run(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    Reader in(data, size);
    const std::uint8_t flags = in.next();
    const int head = flowHeadSize(flags);
    const bool longMission = flags & kFlowLong;
    const bool stepwise = flags & kFlowStepwise;
    const int tail = longMission ? flowTailSize(in.next()) : 0;

    MissionDocument doc;
    doc.newMission();
    const int total = longMission ? kFlowPaddedTo + tail : head;
    while (doc.flightGroupCount() < total)
        if (!doc.addFlightGroup()) fail("cannot add a group");
    auto fill = [&](int fg) {
        for (const FlowField& f : kFlowFieldTable) doc.setByte(fg, f.field, decodeFlowValue(f.value, in.next(), head));
    };
    for (int fg = 1; fg <= head; ++fg) fill(fg);
    for (int fg = kFlowPaddedTo + 1; fg <= total; ++fg) fill(fg);

    MissionFlow kept;
    kept.reset(doc);
    {
        MissionFlow fresh;
        fresh.reset(doc);
        compare(doc, kept, fresh, 0);
    }
    std::vector<ChangeRecord> undo, redo;
    for (int step = 1; step <= kMaxEdits && !in.done(); ++step) {
        const int n = doc.flightGroupCount();
        const Reading before = readTimes(kept);
        ChangeRecord change;
        int history = 0;  // -1 undo, 1 redo
        {
            RecordingScope recording(doc, change);
            GroupEdit edit;
            const std::uint8_t op = in.next() % kFlowOps;
            switch (op) {
            case kOpSetMany: {
                const int count = 1 + in.next() % 4;
                const FlowField& f = kFlowFieldTable[in.next() % kFlowFields];
                const std::uint8_t v = decodeFlowValue(f.value, in.next(), head);
                for (int i = 0; i < count; ++i) doc.setByte(pickGroup(in.next(), n), f.field, v);
                break;
            }
            case kOpSetAnyByte: {
                const int fg = pickGroup(in.next(), n);
                const std::size_t offset = (in.next() | std::size_t{in.next()} << 8) % block::kFlightGroup;
                doc.setByte(fg, ByteField{offset}, in.next());
                break;
            }
            case kOpRename: {
                const int fg = pickGroup(in.next(), n);
                doc.setFgName(fg, "N" + std::to_string(in.next()));
                break;
            }
            case kOpDuplicate: {
                if (n >= kMaxGroups) break;
                std::vector<int> groups{pickGroup(in.next(), n)};
                const std::uint8_t second = in.next();
                if (second & 1) groups.push_back(pickGroup(second >> 1 | (second & 0x80), n));
                std::sort(groups.begin(), groups.end());
                groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
                (void)duplicateGroups(doc, groups, edit);
                break;
            }
            case kOpDelete:
                if (n > 1) (void)deleteGroups(doc, {pickGroup(in.next(), n)});
                break;
            case kOpMove: {
                const int fg = pickGroup(in.next(), n);
                (void)moveGroups(doc, {fg}, pickPosition(in.next(), n, 0), edit);
                break;
            }
            case kOpPaste: {
                if (n >= kMaxGroups) break;
                const GroupFragment frag = takeGroups(doc, {pickGroup(in.next(), n)}, {}, true);
                (void)pasteGroups(doc, frag, pickPosition(in.next(), n, 1) - 1, PasteOptions{}, edit);
                break;
            }
            case kOpInsertRecord: {
                if (n >= kMaxGroups) break;
                const std::uint8_t which = in.next();
                std::vector<std::uint8_t> record = MissionDocument::newFlightGroupRecord();
                if (which != 0) {
                    const std::span<const std::uint8_t> copied = doc.record(pickGroup(which, n));
                    record.assign(copied.begin(), copied.end());
                }
                if (!doc.insertFlightGroup(pickPosition(in.next(), n, 1), record)) fail("cannot insert a record");
                break;
            }
            case kOpRemoveRecord:
                if (n > 1 && !doc.removeFlightGroup(pickPosition(in.next(), n, 0))) fail("cannot remove a record");
                break;
            case kOpUndo: history = undo.empty() ? 0 : -1; break;
            case kOpRedo: history = redo.empty() ? 0 : 1; break;
            case kOpShift:
                (void)shiftGroups(doc, {pickGroup(in.next(), n)}, (in.next() & 1) ? 1 : -1, edit);
                break;
            default: {  // kOpSetField
                const int fg = pickGroup(in.next(), n);
                const FlowField& f = kFlowFieldTable[in.next() % kFlowFields];
                doc.setByte(fg, f.field, decodeFlowValue(f.value, in.next(), head));
                break;
            }
            }
        }
        ChangeSummary what;
        if (history < 0) {
            if (!undoChange(doc, undo.back())) fail("undo does not fit");
            what = summarize(undo.back(), false);
            redo.push_back(std::move(undo.back()));
            undo.pop_back();
        } else if (history > 0) {
            if (!redoChange(doc, redo.back())) fail("redo does not fit");
            what = summarize(redo.back(), true);
            undo.push_back(std::move(redo.back()));
            redo.pop_back();
        } else if (change.empty()) {
            continue;
        } else {
            what = summarize(change, true);
            undo.push_back(std::move(change));
            redo.clear();
        }

        // As the session follows a change for the Flow window and the check,
        // or renumbered step by step.
        std::vector<int> named;
        bool updated = false;
        if (stepwise) {
            if (what.structure)
                for (const ChangeSummary::Renumber& r : what.renumbered) kept.renumber(r.position, r.delta);
            if (what.structure || what.touches(fields::kFeedFlow)) {
                named = kept.update(doc, what.flightGroups);
                updated = true;
            }
        } else {
            updated = kept.follow(doc, what, named);
        }
        MissionFlow fresh;
        fresh.reset(doc);
        compare(doc, kept, fresh, step);

        if (!std::is_sorted(named.begin(), named.end()) ||
            std::adjacent_find(named.begin(), named.end()) != named.end() ||
            (!named.empty() && (named.front() < 1 || named.back() > doc.flightGroupCount())))
            fail("update named groups out of order or outside the mission");
        if (updated && !what.structure) {
            // The window repaints only the groups update names.
            const Reading now = readTimes(kept);
            for (std::size_t i = 0; i < now.arrival.size(); ++i) {
                const bool moved = !(before.arrival[i] == now.arrival[i]) || !(before.departure[i] == now.departure[i]) ||
                                   before.goals[2 * i] != now.goals[2 * i] ||
                                   before.goals[2 * i + 1] != now.goals[2 * i + 1];
                if (moved && !std::binary_search(named.begin(), named.end(), static_cast<int>(i + 1)))
                    fail("update did not name " + fgText(static_cast<int>(i + 1)) + ", whose flow moved, at edit " +
                         std::to_string(step));
            }
        }
    }
    // Computing afresh over a flow that has been kept (its scratch reused)
    // comes to the same as over a new one.
    MissionFlow fresh;
    fresh.reset(doc);
    kept.reset(doc);
    compare(doc, kept, fresh, -1);
}

}  // namespace flowdetail

// What is wrong with the flow for an input (see flowinput.h), or "" when
// nothing is.
inline std::string checkFlow(std::span<const std::uint8_t> input) {
    try {
        flowdetail::run(input.data(), input.size());
    } catch (const flowdetail::FlowProblem& p) {
        return p.what;
    }
    return {};
}

}  // namespace vessik::fuzzcheck

#include "change.h"

#include <algorithm>
#include <span>

#include "layout.h"
#include "mission.h"

namespace vessik {

namespace {

bool sameBytes(const ByteEdit& a, const ByteEdit& b) {
    return a.block == b.block && a.fg == b.fg && a.offset == b.offset && a.before.size() == b.before.size();
}

void addFg(std::vector<int>& fgs, int fg) {
    if (fg > 0 && std::find(fgs.begin(), fgs.end(), fg) == fgs.end()) fgs.push_back(fg);
}

}  // namespace

bool ChangeRecord::isNoop() const {
    return std::all_of(steps.begin(), steps.end(), [](const ChangeStep& s) {
        const auto* e = std::get_if<ByteEdit>(&s);
        return e && e->before == e->after;
    });
}

bool ChangeRecord::canMerge(const ChangeRecord& next) const {
    if (steps.empty() || steps.size() != next.steps.size()) return false;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const auto* a = std::get_if<ByteEdit>(&steps[i]);
        const auto* b = std::get_if<ByteEdit>(&next.steps[i]);
        if (!a || !b || !sameBytes(*a, *b)) return false;
    }
    return true;
}

void ChangeRecord::merge(const ChangeRecord& next) {
    for (std::size_t i = 0; i < steps.size(); ++i)
        std::get<ByteEdit>(steps[i]).after = std::get<ByteEdit>(next.steps[i]).after;
}

std::size_t ChangeRecord::byteSize() const {
    std::size_t n = sizeof(*this) + steps.capacity() * sizeof(ChangeStep);
    for (const ChangeStep& s : steps) {
        if (const auto* e = std::get_if<ByteEdit>(&s))
            n += e->before.capacity() + e->after.capacity();
        else if (const auto* i = std::get_if<FgInsert>(&s))
            n += i->record.capacity();
        else
            n += std::get<FgRemove>(s).record.capacity();
    }
    return n;
}

void ChangeRecord::addByteEdit(Block block, int fg, std::size_t offset, const std::uint8_t* before,
                               const std::uint8_t* after, std::size_t length) {
    // A second write of the same bytes within one change (a field stored
    // twice by one action) keeps the first before and the last after.
    if (!steps.empty()) {
        if (auto* last = std::get_if<ByteEdit>(&steps.back());
            last && last->block == block && last->fg == fg && last->offset == offset && last->before.size() == length) {
            last->after.assign(after, after + length);
            return;
        }
    }
    steps.push_back(ByteEdit{block, fg, static_cast<std::uint32_t>(offset), std::vector<std::uint8_t>(before, before + length),
                             std::vector<std::uint8_t>(after, after + length)});
}

ChangeSummary ChangeRecord::summary(bool forward) const {
    ChangeSummary s;
    for (const ChangeStep& step : steps) {
        if (const auto* e = std::get_if<ByteEdit>(&step)) {
            if (e->block == Block::Header) s.header = true;
            if (e->block == Block::HeaderRest) s.headerRest = true;
            if (e->block == Block::FlightGroup) addFg(s.flightGroups, e->fg);
        } else {
            s.structure = true;
            s.header = true;  // the count
        }
    }
    // Undone, the steps run backwards and each does the opposite.
    auto renumber = [&s](const ChangeStep& step, bool ahead) {
        if (const auto* i = std::get_if<FgInsert>(&step)) s.renumbered.push_back({i->position, ahead ? 1 : -1});
        if (const auto* r = std::get_if<FgRemove>(&step)) s.renumbered.push_back({r->position, ahead ? -1 : 1});
    };
    if (forward)
        for (const ChangeStep& step : steps) renumber(step, true);
    else
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) renumber(*it, false);
    if (s.structure) {
        // Numbers shift with an insert or a removal: the list is rebuilt
        // anyway, so only the group to show is worked out.
        s.flightGroups.clear();
        // Done: the first group put in; undone: the first group put back.
        for (const ChangeStep& step : steps) {
            if (const auto* i = std::get_if<FgInsert>(&step); i && forward && !s.focusFg) s.focusFg = i->position;
            if (const auto* r = std::get_if<FgRemove>(&step); r && !forward && !s.focusFg) s.focusFg = r->position;
        }
    } else if (!s.flightGroups.empty()) {
        s.focusFg = s.flightGroups.front();
    }
    return s;
}

int ChangeSummary::follow(int fg) const {
    for (const Renumber& r : renumbered) {
        if (fg <= 0) return 0;
        if (r.delta > 0 && fg >= r.position) ++fg;
        else if (r.delta < 0 && fg == r.position) return 0;
        else if (r.delta < 0 && fg > r.position) --fg;
    }
    return fg;
}

namespace {

bool applyStep(MissionDocument& doc, const ChangeStep& step, bool forward) {
    if (const auto* e = std::get_if<ByteEdit>(&step)) {
        const std::vector<std::uint8_t>& bytes = forward ? e->after : e->before;
        return doc.writeBytes(e->block, e->fg, e->offset, bytes);
    }
    if (const auto* i = std::get_if<FgInsert>(&step))
        return forward ? doc.insertFlightGroup(i->position, i->record) : doc.removeFlightGroup(i->position);
    const auto& r = std::get<FgRemove>(step);
    return forward ? doc.removeFlightGroup(r.position) : doc.insertFlightGroup(r.position, r.record);
}

}  // namespace

bool redoChange(MissionDocument& doc, const ChangeRecord& change) {
    for (const ChangeStep& step : change.steps)
        if (!applyStep(doc, step, true)) return false;
    return true;
}

bool undoChange(MissionDocument& doc, const ChangeRecord& change) {
    for (auto it = change.steps.rbegin(); it != change.steps.rend(); ++it)
        if (!applyStep(doc, *it, false)) return false;
    return true;
}

std::string flightGroupFieldName(std::size_t offset) {
    using namespace fgrec;
    auto in = [offset](std::size_t first, std::size_t size) { return offset >= first && offset < first + size; };
    if (in(Name.offset, Name.width)) return "Name";
    if (in(Cargo.offset, Cargo.width)) return "Cargo";
    if (offset == CraftCount.offset || offset == CraftCountCopy.offset) return "Craft count";
    if (offset == CraftType.offset) return "Craft type";
    if (offset == Status.offset) return "Status";
    if (offset == Warhead.offset) return "Warhead";
    if (offset == Beam.offset) return "Beam";
    if (offset == Iff.offset) return "Allegiance";
    if (offset == Team.offset) return "Team";
    if (offset == AiRank.offset) return "A.I. rank";
    if (offset == PlayerNumber.offset) return "Player";
    if (offset == GlobalGroup.offset) return "Global group";
    if (offset == Role.offset || in(RoleAux1.offset, 3)) return "Role";
    const std::pair<std::size_t, const char*> triggers[] = {{ArrivalTrigger1, "Arrival trigger 1"},
                                                            {ArrivalTrigger2, "Arrival trigger 2"},
                                                            {DepartureTrigger1, "Departure trigger 1"},
                                                            {DepartureTrigger2, "Departure trigger 2"}};
    for (const auto& [base, name] : triggers) {
        if (!in(base, 4)) continue;
        const char* what[] = {"condition", "target class", "target", "amount"};
        return std::string(name) + " " + what[offset - base];
    }
    if (offset == ArrivalAndOr.offset) return "Arrival and/or";
    if (offset == DepartureAndOr.offset) return "Departure and/or";
    if (in(ArrivalDelayMinutes.offset, 2)) return "Arrival delay";
    if (in(DepartureTimerMinutes.offset, 2)) return "Departure time";
    if (offset == ArrivalMothership.offset) return "Arrival mothership";
    if (offset == DepartureMothership.offset) return "Departure mothership";
    if (offset == ArrivalViaMothership.offset) return "Arrival method";
    if (offset == DepartureViaMothership.offset) return "Departure method";
    if (offset >= orderBase(1) && offset < orderBase(kOrderSlots + 1)) {
        const std::size_t slot = (offset - orderBase(1)) / kOrderSize + 1;
        const std::size_t rel = offset - orderBase(slot);
        const std::string where =
            "Region " + std::to_string((slot - 1) / 4 + 1) + " order " + std::to_string((slot - 1) % 4 + 1) + " ";
        if (rel >= order::pointBase(1) && rel < order::pointBase(order::kPoints + 1)) {
            const std::size_t p = (rel - order::pointBase(1)) / 8 + 1;
            const std::size_t f = (rel - order::pointBase(p)) / 2;
            const char* what[] = {"X", "Y", "Z", "use"};
            return where + "point " + std::to_string(p) + " " + what[f];
        }
        if (rel == order::OrderType.offset) return where + "type";
        if (rel == order::Throttle.offset) return where + "throttle";
        if (rel == order::Parameter1.offset) return where + "parameter 1";
        if (rel == order::Parameter2.offset) return where + "parameter 2";
        for (int t = 1; t <= 4; ++t) {
            if (rel == order::targetClass(t).offset) return where + "target " + std::to_string(t) + " class";
            if (rel == order::targetIndex(t).offset) return where + "target " + std::to_string(t);
        }
        if (in(orderBase(slot) + order::Targets12Both.offset, 2) || in(orderBase(slot) + order::Targets34Both.offset, 2))
            return where + "targets both";
        return where + "value";
    }
    if (offset >= goalBase(0) && offset < goalBase(kGoals)) {
        const std::size_t g = (offset - goalBase(0)) / kGoalSize;
        return "Goal " + std::to_string(g + 1);
    }
    for (std::size_t n = 1; n <= kStartPoints; ++n) {
        if (in(startPointBase(n), 8)) {
            const char* what[] = {"X", "Y", "Z", "use"};
            return "Start point " + std::to_string(n) + " " + what[(offset - startPointBase(n)) / 2];
        }
        if (offset == startPointRegion(n).offset) return "Start point " + std::to_string(n) + " region";
    }
    return "Flight group value";
}

std::string describeChange(const ChangeRecord& change) {
    bool inserted = false, removed = false;
    for (const ChangeStep& s : change.steps) {
        inserted = inserted || std::holds_alternative<FgInsert>(s);
        removed = removed || std::holds_alternative<FgRemove>(s);
    }
    if (inserted) return "Add flight group";
    if (removed) return "Delete flight group";
    if (change.steps.empty()) return "Edit";
    const auto& e = std::get<ByteEdit>(change.steps.front());
    switch (e.block) {
    case Block::Header:
        for (std::size_t r = 0; r < hdr::kRegionCount; ++r) {
            const TextField f = hdr::regionName(r);
            if (e.offset >= f.offset && e.offset < f.offset + f.width) return "Region name";
        }
        return "Mission value";
    case Block::HeaderRest:
        return e.offset == hdrrest::PlayerStartLocation.offset ? "Start location" : "Mission value";
    case Block::FlightGroup:
        break;
    }
    return flightGroupFieldName(e.offset);
}

}  // namespace vessik

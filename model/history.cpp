/*
 * Works out from a recorded change what must be refreshed, replays the change on a mission in
 * either direction, and words a label for it. A change is an ordered list of steps, each a byte
 * edit holding its old and new bytes, or a flight group put in or taken out with its record and
 * identity. Both directions therefore run from the record alone, on a document that stands as the
 * opposite run left it. The summary and the replay follow the same rule: forward in recorded
 * order, undo in reverse with each step inverted.
 */
#include "history.h"

#include <algorithm>
#include <span>

#include "fields.h"
#include "layout.h"
#include "mission.h"

namespace vessik {

namespace {

// All bits set, used for the place mask as well as the feed mask.
constexpr std::uint32_t kEveryFeed = ~std::uint32_t{0};

// What the bytes of an edit feed and where they are shown: the union over
// the fields they touch.
void addFieldsOf(const ByteEdit& e, ChangeSummary& s) {
    const fields::Record& r = fields::recordOf(e.block);
    // The length comes from the old bytes. The size test must stand before the fieldAt lookup,
    // which it keeps in range. One unnamed byte ends the walk, since both masks are then full.
    for (std::size_t b = e.offset; b < e.offset + e.before.size(); ++b) {
        if (b >= r.size || r.fieldAt[b] < 0) {  // bytes no field names: assume the worst
            s.feeds = kEveryFeed;
            s.places = kEveryFeed;
            return;
        }
        const fields::Field& f = r.fields[static_cast<std::size_t>(r.fieldAt[b])];
        s.feeds |= f.feeds();
        s.places |= ChangeSummary::placeBit(f.place);
    }
}

}  // namespace

// The direction matters only for steps that put groups in or take them out; byte edits alone give
// the same summary done or undone.
ChangeSummary summarize(const ChangeRecord& change, bool forward) {
    const std::vector<ChangeStep>& steps = change.steps;
    ChangeSummary s;
    // Each group once, in the order first edited: a change may set a field
    // in every group of the mission.
    std::vector<bool> seen;
    auto addFg = [&](int fg) {
        if (fg <= 0) return;
        const auto i = static_cast<std::size_t>(fg);
        // Grows at least twofold, so rising group numbers do not resize each time: group 5 first
        // gives 6 entries, group 6 then gives 12.
        if (i >= seen.size()) seen.resize(std::max(i + 1, 2 * seen.size()));
        if (seen[i]) return;
        seen[i] = true;
        s.flightGroups.push_back(fg);
    };
    for (const ChangeStep& step : steps) {
        if (const auto* e = std::get_if<ByteEdit>(&step)) {
            if (e->block == Block::Header) s.header = true;
            if (e->block == Block::HeaderRest) s.headerRest = true;
            if (e->block == Block::FlightGroup) addFg(e->fg);
            if (e->block == Block::BriefingTag || e->block == Block::BriefingString) {
                // Shown by the briefing window alone; nothing else reads the tables.
                s.briefing = true;
                // For the briefing tables the step's fg field carries the entry number; the first
                // nonzero one is kept.
                if (!s.briefingEntry) s.briefingEntry = e->fg;
                s.places |= ChangeSummary::placeBit(Place::Mission);
            } else {
                addFieldsOf(*e, s);
            }
            // A negative offset means no focus yet, so the first byte edit in recorded order sets
            // it.
            if (s.focusOffset < 0) {
                s.focusBlock = e->block;
                s.focusOffset = static_cast<long>(e->offset);
            }
        } else {
            s.structure = true;
            s.header = true;  // the count
            s.feeds = kEveryFeed;
            s.places = kEveryFeed;
        }
    }
    // Undone, the steps run backwards and each does the opposite.
    auto renumber = [&s](const ChangeStep& step, bool ahead) {
        const auto* i = std::get_if<FgInsert>(&step);
        const auto* r = std::get_if<FgRemove>(&step);
        if (!i && !r) return;
        const int position = i ? i->position : r->position;
        // An insert done and a removal undone both put a group in; the other two cases take one
        // out.
        if ((i != nullptr) == ahead)
            s.renumbered.putIn(position);
        else
            s.renumbered.takenOut(position);
    };
    // Each position holds only for the mission as it stood at that step. With 5 removed and then
    // 2, undo must put 2 back before 5; the other way round the old group 5 would end at 6.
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
            // Undo puts the first recorded removal back after all the others, so none of them
            // shifts its number. A removal done sets no group to show.
            if (const auto* r = std::get_if<FgRemove>(&step); r && !forward && !s.focusFg) s.focusFg = r->position;
        }
    } else if (!s.flightGroups.empty()) {
        s.focusFg = s.flightGroups.front();
    }
    return s;
}

namespace {

// The stored identity goes in with the record, so a group put back is inserted under the identity
// it had.
bool applyStep(MissionDocument& doc, const ChangeStep& step, bool forward) {
    if (const auto* e = std::get_if<ByteEdit>(&step)) {
        const std::vector<std::uint8_t>& bytes = forward ? e->after : e->before;
        return doc.writeBytes(e->block, e->fg, e->offset, bytes);
    }
    if (const auto* i = std::get_if<FgInsert>(&step))
        return forward ? doc.insertFlightGroup(i->position, i->record, i->id) : doc.removeFlightGroup(i->position);
    const auto& r = std::get<FgRemove>(step);
    return forward ? doc.removeFlightGroup(r.position) : doc.insertFlightGroup(r.position, r.record, r.id);
}

}  // namespace

// Stops at the first step the document refuses; the steps before it stay applied.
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

namespace {

std::string groupTitle(int fg, std::string_view name) {
    std::string t = "FG " + std::to_string(fg);
    if (!name.empty()) t += " " + std::string(name);
    return t;
}

std::string nameOf(std::span<const std::uint8_t> record) {
    std::string name(reinterpret_cast<const char*>(record.data()) + fgrec::Name.offset,
                     std::min(record.size(), fgrec::Name.width));
    // A name that fills its whole field has no zero byte; find then gives npos and the whole field
    // is kept.
    return name.substr(0, name.find('\0'));
}

}  // namespace

// An insert anywhere decides the label, then a removal, then the first byte edit. A removed
// group's name is read from its stored record, as the document no longer holds it.
std::string describeChange(const ChangeRecord& change, const MissionDocument& doc) {
    const FgRemove* removed = nullptr;
    bool inserted = false;
    for (const ChangeStep& s : change.steps) {
        inserted = inserted || std::holds_alternative<FgInsert>(s);
        if (!removed) removed = std::get_if<FgRemove>(&s);
    }
    if (inserted) return "Add flight group";
    if (removed) return "Delete " + groupTitle(removed->position, nameOf(removed->record));
    if (change.steps.empty()) return "Edit";
    // Only byte edits are left here and there is at least one, so both get and front are valid.
    const auto& e = std::get<ByteEdit>(change.steps.front());
    const fields::Field* f = fields::fieldAt(e.block, e.offset);
    // One value set in several groups at once is named for all of them.
    if (e.block == Block::FlightGroup) {
        // Adjacent repeats are dropped while collecting, the rest by sorting: edits to groups 4,
        // 4, 7, 4 give 4, 7, 4, then 4, 7, which counts as two groups.
        std::vector<int> groups;
        for (const ChangeStep& s : change.steps)
            if (const auto* b = std::get_if<ByteEdit>(&s); b && b->block == Block::FlightGroup &&
                                                           (groups.empty() || groups.back() != b->fg))
                groups.push_back(b->fg);
        std::sort(groups.begin(), groups.end());
        groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
        if (groups.size() > 1) {
            const int n = static_cast<int>(groups.size());
            return f ? fields::inGroups(*f, n) : "Value of " + std::to_string(n) + " flight groups";
        }
    }
    switch (e.block) {
    case Block::Header:
    case Block::HeaderRest: return f ? f->label() : "Mission value";
    case Block::BriefingTag: return "Briefing tag " + std::to_string(e.fg);
    case Block::BriefingString: return "Briefing string " + std::to_string(e.fg);
    case Block::FlightGroup: break;
    }
    return groupTitle(e.fg, doc.text(e.fg, fgrec::Name)) + ": " + (f ? fields::shortPath(*f) : "Value");
}

}  // namespace vessik

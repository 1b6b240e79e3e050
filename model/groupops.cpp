#include "groupops.h"

#include <algorithm>
#include <cstring>

#include "layout.h"
#include "mission.h"

namespace vessik {

namespace {

bool validSelection(const MissionDocument& doc, const std::vector<int>& groups) {
    if (groups.empty() || !std::is_sorted(groups.begin(), groups.end())) return false;
    if (std::adjacent_find(groups.begin(), groups.end()) != groups.end()) return false;
    return doc.hasFlightGroup(groups.front()) && doc.hasFlightGroup(groups.back());
}

Result tooMany(int count, int more) {
    return Result::failure("A mission holds at most " + std::to_string(MissionDocument::kMaxFlightGroups) +
                           " flight groups; it has " + std::to_string(count) + " and " + std::to_string(more) +
                           " more do not fit.");
}

}  // namespace

GroupFragment takeGroups(const MissionDocument& doc, const std::vector<int>& groups, std::string source) {
    GroupFragment f;
    f.source = std::move(source);
    for (int g : groups) {
        const std::span<const std::uint8_t> rec = doc.record(g);
        if (rec.size() != block::kFlightGroup) continue;
        f.numbers.push_back(g);
        f.records.insert(f.records.end(), rec.begin(), rec.end());
    }
    return f;
}

Result pasteGroups(MissionDocument& doc, const GroupFragment& fragment, int after, bool sameMission, GroupEdit& out) {
    out = {};
    const int k = fragment.count();
    const int count = doc.flightGroupCount();
    if (k == 0 || fragment.records.size() != static_cast<std::size_t>(k) * block::kFlightGroup)
        return Result::failure("There are no flight groups to paste.");
    if (count + k > MissionDocument::kMaxFlightGroups) return tooMany(count, k);
    after = std::clamp(after, 0, count);
    const int first = after + 1;  // the first pasted group's number

    // Groups from the insertion on move up by k.
    RefMapping shift;
    for (int v = after; v < count; ++v) shift.map(v, v + k);
    out.unfit = doc.renumberReferences(shift);

    for (int j = 0; j < k; ++j) {
        std::vector<std::uint8_t> rec(fragment.records.begin() + static_cast<std::ptrdiff_t>(j) * block::kFlightGroup,
                                      fragment.records.begin() + static_cast<std::ptrdiff_t>(j + 1) * block::kFlightGroup);
        const int at = first + j;
        forEachReferenceSlot(std::span<const std::uint8_t>(rec), [&](std::uint32_t offset, bool inUse) {
            const int v = rec[offset];
            const auto inSet = std::find(fragment.numbers.begin(), fragment.numbers.end(), v + 1);
            int to = v;
            if (inSet != fragment.numbers.end()) {
                to = after + static_cast<int>(inSet - fragment.numbers.begin());
            } else if (sameMission) {
                if (v >= after && v < count) to = v + k;
            } else if (inUse) {
                out.outside.push_back({at, offset, v + 1});
            }
            if (to == v) return;
            if (to > kMaxReferencedIndex) {
                out.unfit.push_back({at, offset, inUse});
                return;
            }
            rec[offset] = static_cast<std::uint8_t>(to);
        });
        doc.insertFlightGroup(at, rec);
        out.placed.push_back(at);
    }
    return Result::success();
}

Result duplicateGroups(MissionDocument& doc, const std::vector<int>& groups, GroupEdit& out) {
    if (!validSelection(doc, groups)) return Result::failure("Select the flight groups to duplicate.");
    return pasteGroups(doc, takeGroups(doc, groups), groups.back(), true, out);
}

Result moveGroups(MissionDocument& doc, const std::vector<int>& groups, int to, GroupEdit& out) {
    out = {};
    if (!validSelection(doc, groups)) return Result::failure("Select the flight groups to move.");
    const int count = doc.flightGroupCount();
    const int k = static_cast<int>(groups.size());
    to = std::clamp(to, 1, count - k + 1);

    // The order afterwards: the others in their order, the moved block at to.
    std::vector<int> order;  // 1-based old numbers in their new order
    order.reserve(static_cast<std::size_t>(count));
    for (int g = 1; g <= count; ++g)
        if (!std::binary_search(groups.begin(), groups.end(), g)) order.push_back(g);
    order.insert(order.begin() + (to - 1), groups.begin(), groups.end());
    bool same = true;
    for (int i = 0; i < count && same; ++i) same = order[static_cast<std::size_t>(i)] == i + 1;
    if (same) {
        for (int i = 0; i < k; ++i) out.placed.push_back(to + i);
        return Result::success();  // nothing moves
    }

    RefMapping mapping;
    for (int i = 0; i < count; ++i) mapping.map(order[static_cast<std::size_t>(i)] - 1, i);
    out.unfit = doc.renumberReferences(mapping);

    std::vector<std::vector<std::uint8_t>> taken;
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        const std::span<const std::uint8_t> rec = doc.record(*it);
        taken.emplace_back(rec.begin(), rec.end());
        doc.removeFlightGroup(*it);
    }
    std::reverse(taken.begin(), taken.end());
    for (int i = 0; i < k; ++i) {
        doc.insertFlightGroup(to + i, taken[static_cast<std::size_t>(i)]);
        out.placed.push_back(to + i);
    }
    return Result::success();
}

std::vector<RefSlot> referencesFromOutside(const MissionDocument& doc, const std::vector<int>& groups) {
    std::vector<RefSlot> refs;
    for (int g : groups)
        for (const RefSlot& r : referencesTo(doc, g))
            if (!std::binary_search(groups.begin(), groups.end(), r.fromFg)) refs.push_back(r);
    return refs;
}

Result deleteGroups(MissionDocument& doc, const std::vector<int>& groups) {
    if (!validSelection(doc, groups)) return Result::failure("Select the flight groups to delete.");
    // From the last, so the numbers of those still to go stay valid.
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) doc.deleteFlightGroup(*it);
    return Result::success();
}

std::vector<std::string> describeOutside(const MissionDocument& doc, const std::vector<OutsideReference>& refs) {
    std::vector<std::string> lines;
    for (const OutsideReference& r : refs) {
        std::string name = doc.text(r.fg, fgrec::Name);
        lines.push_back("FG " + std::to_string(r.fg) + (name.empty() ? "" : " " + name) + ": " +
                        referencePlace({r.fg, r.offset, true}) + " names FG " + std::to_string(r.names));
    }
    return lines;
}

}  // namespace vessik

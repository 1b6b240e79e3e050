#include "groupops.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "layout.h"
#include "mission.h"
#include "vocab.h"

namespace vessik {

namespace {

// Only the ends are looked up: in a sorted list the numbers between them lie in range too. The
// empty list fails first, so front() and back() have an element to read.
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

int wordAt(std::span<const std::uint8_t> rec, std::size_t offset) {
    return static_cast<std::int16_t>(rec[offset] | (rec[offset + 1] << 8));
}

// The name in a record, up to its first zero byte.
std::string_view nameView(std::span<const std::uint8_t> rec) {
    if (rec.size() < fgrec::Name.offset + fgrec::Name.width) return {};
    const char* p = reinterpret_cast<const char*>(rec.data()) + fgrec::Name.offset;
    const auto* end = static_cast<const char*>(std::memchr(p, 0, fgrec::Name.width));
    return {p, end ? static_cast<std::size_t>(end - p) : fgrec::Name.width};
}

std::string nameIn(std::span<const std::uint8_t> rec) { return std::string(nameView(rec)); }

// A name without its last number: "Beta 12" -> "Beta ".
std::string_view stemOf(std::string_view name) {
    std::size_t n = name.size();
    while (n > 0 && name[n - 1] >= '0' && name[n - 1] <= '9') --n;
    return name.substr(0, n);
}

GroupFingerprint fingerprintIn(std::span<const std::uint8_t> rec) {
    GroupFingerprint f;
    if (rec.size() < block::kFlightGroup) return f;
    f.name = nameIn(rec);
    f.craft = rec[fgrec::CraftType.offset];
    f.iff = rec[fgrec::Iff.offset];
    const std::size_t sp = fgrec::startPointBase(1);
    f.x = wordAt(rec, sp + point::X.offset);
    f.y = wordAt(rec, sp + point::Y.offset);
    f.z = wordAt(rec, sp + point::Z.offset);
    return f;
}

std::string printKey(const GroupFingerprint& f) {
    return f.name + '\0' + std::to_string(f.craft) + ',' + std::to_string(f.iff) + ',' + std::to_string(f.x) + ',' +
           std::to_string(f.y) + ',' + std::to_string(f.z);
}

std::string title(int fg, const std::string& name) {
    return "FG " + std::to_string(fg) + (name.empty() ? "" : " " + name);
}

// What a slot's value names before an operation: the identities (and names,
// for the lists) of the first 256 groups, the only ones a byte can name.
struct Reach {
    int count = 0;
    std::vector<std::uint64_t> ids;
    std::vector<std::string> names;
};

Reach reachOf(const MissionDocument& doc) {
    Reach r;
    r.count = doc.flightGroupCount();
    const int n = std::min(r.count, kMaxReferencedIndex + 1);
    for (int fg = 1; fg <= n; ++fg) {
        r.ids.push_back(doc.groupId(fg));
        r.names.push_back(doc.text(fg, fgrec::Name));
    }
    return r;
}

void clearSlot(MissionDocument& doc, int fg, std::uint32_t offset, ClearedReference c, GroupEdit& out) {
    const std::span<const std::uint8_t> rec = doc.record(fg);
    c.holderId = doc.groupId(fg);
    c.holder = fg;
    c.offset = offset;
    if (isMothershipSlot(offset)) c.method = rec[offset + 1];
    clearReference(doc, fg, offset);
    out.cleared.push_back(std::move(c));
}

// After groups were put in, taken out or moved: every slot of a group that
// was there before (identity below firstNew) names, by its new place, the
// group it named, or is cleared. One walk over the mission, none when no
// group a byte can name has moved.
void follow(MissionDocument& doc, const Reach& before, std::uint64_t firstNew, GroupEdit& out) {
    const int count = doc.flightGroupCount();
    const int reach = static_cast<int>(before.ids.size());
    // Most operations past the 256th group leave every group a byte can
    // name where it was: then nothing is walked.
    bool moved = before.count < kMaxReferencedIndex + 1 && count > before.count;  // a number past the end became a group
    for (int i = 0; i < reach && !moved; ++i) moved = doc.groupId(i + 1) != before.ids[static_cast<std::size_t>(i)];
    if (!moved) return;
    std::vector<int> now(before.ids.size(), -1);
    {
        std::unordered_map<std::uint64_t, int> index;
        index.reserve(before.ids.size());
        for (int i = 0; i < reach; ++i) index.emplace(before.ids[static_cast<std::size_t>(i)], i);
        for (int fg = 1; fg <= count; ++fg)
            if (const auto it = index.find(doc.groupId(fg)); it != index.end())
                now[static_cast<std::size_t>(it->second)] = fg - 1;
    }
    for (int fg = 1; fg <= count; ++fg) {
        if (doc.groupId(fg) >= firstNew) continue;
        const std::span<const std::uint8_t> rec = doc.record(fg);
        forEachReferenceSlot(rec, [&](std::uint32_t offset, bool inUse) {
            const int v = rec[offset];
            if (v < reach) {
                const int to = now[static_cast<std::size_t>(v)];
                if (to == v) return;
                if (to >= 0 && to <= kMaxReferencedIndex) {
                    doc.setByte(fg, ByteField{offset}, static_cast<std::uint8_t>(to));
                } else if (inUse) {
                    ClearedReference c;
                    c.named = v + 1;
                    c.namedName = before.names[static_cast<std::size_t>(v)];
                    c.why = to < 0 ? ClearReason::Deleted : ClearReason::Unreachable;
                    clearSlot(doc, fg, offset, std::move(c), out);
                }
            } else if (v >= before.count && v < count && inUse) {
                ClearedReference c;
                c.named = v + 1;
                c.why = ClearReason::Dangling;
                clearSlot(doc, fg, offset, std::move(c), out);
            }
        });
    }
}

// The name with its last number raised until used() says no; the name when
// it ends in no number or the next free one does not fit.
std::string nextFree(const std::string& name, const std::function<bool(const std::string&)>& used) {
    std::string base = name;
    while (!base.empty() && base.back() >= '0' && base.back() <= '9') base.pop_back();
    if (base.size() == name.size() || name.size() - base.size() > 9) return name;
    long n = std::strtol(name.c_str() + base.size(), nullptr, 10);
    for (;;) {
        const std::string candidate = base + std::to_string(++n);
        if (candidate.size() > fgrec::Name.width) return name;
        if (!used(candidate)) return candidate;
    }
}

// Exchanges groups a and a + 1, each keeping its identity.
void swapDown(MissionDocument& doc, int a) {
    const std::uint64_t id = doc.groupId(a + 1);
    const std::span<const std::uint8_t> rec = doc.record(a + 1);
    const std::vector<std::uint8_t> copy(rec.begin(), rec.end());
    doc.removeFlightGroup(a + 1);
    doc.insertFlightGroup(a, copy, id);
}

}  // namespace

bool isMothershipSlot(std::uint32_t offset) {
    return offset == fgrec::ArrivalMothership.offset || offset == fgrec::DepartureMothership.offset;
}

void clearReference(MissionDocument& doc, int fg, std::uint32_t offset) {
    // A mothership byte is read only with the "via mothership" method: the
    // group arrives (or leaves) by hyperspace instead. A target's class comes
    // just before its index.
    if (isMothershipSlot(offset)) {
        doc.setByte(fg, ByteField{offset + 1}, 0);
        return;
    }
    doc.setByte(fg, ByteField{offset - 1}, 0);
    doc.setByte(fg, ByteField{offset}, 0);
}

GroupFingerprint fingerprintOf(const MissionDocument& doc, int fg) { return fingerprintIn(doc.record(fg)); }

GroupFragment takeGroups(const MissionDocument& doc, const std::vector<int>& groups, std::string source,
                         bool withToken) {
    GroupFragment f;
    f.source = std::move(source);
    if (withToken) f.token = doc.token();
    for (int g : groups) {
        const std::span<const std::uint8_t> rec = doc.record(g);
        if (rec.size() != block::kFlightGroup) continue;
        f.numbers.push_back(g);
        if (withToken) f.ids.push_back(doc.groupId(g));
        f.records.insert(f.records.end(), rec.begin(), rec.end());
    }
    for (int j = 0; j < f.count(); ++j) {
        const std::span<const std::uint8_t> rec(f.records.data() + static_cast<std::size_t>(j) * block::kFlightGroup,
                                                block::kFlightGroup);
        forEachReferenceSlot(rec, [&](std::uint32_t offset, bool) {
            const int n = rec[offset] + 1;
            if (!doc.hasFlightGroup(n) || std::binary_search(groups.begin(), groups.end(), n)) return;
            for (const GroupFragment::Named& named : f.named)
                if (named.number == n) return;
            f.named.push_back({n, doc.groupId(n), fingerprintOf(doc, n)});
        });
    }
    return f;
}

namespace {

// Where a pasted slot points: a group of the set, a group here (numbered
// before the paste), nothing (cleared), or its stored number.
struct Target {
    enum Kind { InSet, Here, None, Keep } kind = None;
    int at = 0;  // InSet: index in the set; Here: 1-based number before the paste
    ClearReason why = ClearReason::NotFound;
    int names = 0;
    std::string namesName;
};

class Resolver {
public:
    Resolver(const MissionDocument& doc, const GroupFragment& f) : doc_(doc) {
        same_ = !f.token.empty() && f.token == doc.token() && f.ids.size() == f.numbers.size();
        for (int j = 0; j < f.count(); ++j) inSet_.emplace(f.numbers[static_cast<std::size_t>(j)], j);
        for (const GroupFragment::Named& n : f.named) named_.emplace(n.number, &n);
    }
    bool sameDocument() const { return same_; }

    Target resolve(int v, OutsideReference* listed) {
        Target t;
        t.names = v + 1;
        if (const auto it = inSet_.find(v + 1); it != inSet_.end()) {
            t.kind = Target::InSet;
            t.at = it->second;
            return t;
        }
        const auto n = named_.find(v + 1);
        if (n != named_.end()) t.namesName = n->second->print.name;
        if (same_) {
            // Only a group that is gone can fail to be found by identity.
            const int here = n == named_.end() ? 0 : positionOf(n->second->id);
            t.kind = here ? Target::Here : Target::None;
            t.at = here;
            t.why = n == named_.end() ? ClearReason::Dangling : ClearReason::Deleted;
            return t;
        }
        int matches = 0, first = 0;
        if (n != named_.end()) {
            const auto& hits = prints()[printKey(n->second->print)];
            matches = static_cast<int>(hits.size());
            first = matches ? hits.front() : 0;
        }
        if (matches == 1) {
            t.kind = Target::Here;
            t.at = first;
        } else {
            t.kind = Target::None;
            t.why = matches > 1 ? ClearReason::Ambiguous : ClearReason::NotFound;
        }
        if (listed) {
            listed->names = v + 1;
            listed->namesName = t.namesName;
            listed->found = t.kind == Target::Here ? t.at : 0;
            listed->ambiguous = matches > 1;
            if (doc_.hasFlightGroup(v + 1)) {
                listed->hereName = doc_.text(v + 1, fgrec::Name);
                if (listed->hereName.empty()) listed->hereName = doc_.displayName(v + 1);
            }
        }
        return t;
    }

private:
    // Only the groups the fragment names are looked for: one pass over the
    // identities, with no index of the whole mission.
    int positionOf(std::uint64_t id) {
        if (!ids_) {
            ids_.emplace();
            for (const auto& [number, n] : named_) ids_->emplace(n->id, 0);
            for (int fg = 1, left = static_cast<int>(ids_->size()); fg <= doc_.flightGroupCount() && left > 0; ++fg)
                if (const auto it = ids_->find(doc_.groupId(fg)); it != ids_->end() && it->second == 0) {
                    it->second = fg;
                    --left;
                }
        }
        const auto it = ids_->find(id);
        return it == ids_->end() ? 0 : it->second;
    }
    // The groups here with the fingerprint of a group the fragment names;
    // a group's whole fingerprint is made only when its name is one of theirs.
    std::unordered_map<std::string, std::vector<int>>& prints() {
        if (!prints_) {
            prints_.emplace();
            std::unordered_set<std::string_view> names;
            for (const auto& [number, n] : named_) names.insert(n->print.name);
            for (int fg = 1; fg <= doc_.flightGroupCount(); ++fg) {
                const std::span<const std::uint8_t> rec = doc_.record(fg);
                if (!names.count(nameView(rec))) continue;
                (*prints_)[printKey(fingerprintIn(rec))].push_back(fg);
            }
        }
        return *prints_;
    }

    const MissionDocument& doc_;
    bool same_ = false;
    std::unordered_map<int, int> inSet_;
    std::unordered_map<int, const GroupFragment::Named*> named_;
    std::optional<std::unordered_map<std::uint64_t, int>> ids_;
    std::optional<std::unordered_map<std::string, std::vector<int>>> prints_;
};

std::span<const std::uint8_t> recordOf(const GroupFragment& f, int j) {
    return {f.records.data() + static_cast<std::size_t>(j) * block::kFlightGroup, block::kFlightGroup};
}

}  // namespace

std::vector<OutsideReference> resolveOutside(const MissionDocument& doc, const GroupFragment& fragment) {
    std::vector<OutsideReference> refs;
    if (fragment.records.size() != static_cast<std::size_t>(fragment.count()) * block::kFlightGroup) return refs;
    Resolver resolver(doc, fragment);
    if (resolver.sameDocument()) return refs;
    for (int j = 0; j < fragment.count(); ++j) {
        const auto rec = recordOf(fragment, j);
        forEachReferenceSlot(rec, [&](std::uint32_t offset, bool inUse) {
            if (!inUse) return;
            OutsideReference o;
            o.index = j;
            o.fromName = nameIn(rec);
            o.offset = offset;
            if (resolver.resolve(rec[offset], &o).kind != Target::InSet) refs.push_back(std::move(o));
        });
    }
    return refs;
}

Result pasteGroups(MissionDocument& doc, const GroupFragment& fragment, int after, const PasteOptions& options,
                   GroupEdit& out) {
    out = {};
    const int k = fragment.count();
    const int count = doc.flightGroupCount();
    if (k == 0 || fragment.records.size() != static_cast<std::size_t>(k) * block::kFlightGroup)
        return Result::failure("There are no flight groups to paste.");
    if (count + k > MissionDocument::kMaxFlightGroups) return tooMany(count, k);
    after = std::clamp(after, 0, count);
    const Reach before = reachOf(doc);
    const std::uint64_t firstNew = doc.nextGroupId();
    Resolver resolver(doc, fragment);
    // Where a group here (1-based, before) stands afterwards, 0-based.
    auto placeOf = [&](int fg) { return fg <= after ? fg - 1 : fg - 1 + k; };

    // A renamed copy is its name's stem and a number: only the names here
    // with the stem of a pasted name ending in a number can be in its way.
    std::unordered_set<std::string> taken;
    if (options.rename) {
        std::vector<std::string> stems;
        for (int j = 0; j < k; ++j) {
            const std::string_view name = nameView(recordOf(fragment, j));
            if (const std::string_view stem = stemOf(name); stem.size() < name.size()) stems.emplace_back(stem);
        }
        const std::unordered_set<std::string_view> wanted(stems.begin(), stems.end());
        // A group's display name ends in its name. Read in order they are a
        // small string each, where a record read is a page each: with a few
        // stems they say which records can hold a name in the way.
        constexpr std::size_t kFewStems = 8;
        const std::vector<std::string>& shown = doc.displayNames();
        const bool sift = wanted.size() <= kFewStems && shown.size() == static_cast<std::size_t>(count);
        for (int fg = 1; fg <= count && !wanted.empty(); ++fg) {
            if (sift) {
                const std::string_view display = stemOf(shown[static_cast<std::size_t>(fg - 1)]);
                if (display.size() == shown[static_cast<std::size_t>(fg - 1)].size() ||
                    std::none_of(wanted.begin(), wanted.end(), [&](std::string_view stem) { return display.ends_with(stem); }))
                    continue;
            }
            const std::string_view name = nameView(doc.record(fg));
            if (name.empty() || name.back() < '0' || name.back() > '9') continue;
            if (wanted.count(stemOf(name))) taken.emplace(name);
        }
    }
    struct Pending {
        int fg;
        std::uint32_t offset;
        ClearedReference c;
    };
    std::vector<Pending> toClear;
    // The paste of a cut is the end of a move: the slots the cut cleared, and
    // that are still clear, name the copies again.
    struct Restore {
        int holder;  // 1-based, before the paste
        GroupFragment::CutSlot slot;
    };
    std::vector<Restore> restores;
    if (resolver.sameDocument() && !fragment.cut.empty()) {
        std::unordered_map<std::uint64_t, int> holders;
        for (const GroupFragment::CutSlot& c : fragment.cut) holders.emplace(c.holder, 0);
        for (int fg = 1; fg <= count; ++fg)
            if (const auto it = holders.find(doc.groupId(fg)); it != holders.end()) it->second = fg;
        for (const GroupFragment::CutSlot& c : fragment.cut) {
            const int fg = holders[c.holder];
            if (fg == 0 || c.group < 0 || c.group >= k || after + c.group > kMaxReferencedIndex) continue;
            const std::span<const std::uint8_t> rec = doc.record(fg);
            if (c.offset < 1 || c.offset + 1 >= rec.size()) continue;
            const bool clear = isMothershipSlot(c.offset) ? rec[c.offset + 1] == 0 && c.method != 0
                                                          : rec[c.offset - 1] == 0 && rec[c.offset] == 0;
            if (clear) restores.push_back({fg, c});  // else changed since the cut
        }
    }
    // Every pasted slot is resolved against the mission as it is before the paste.
    std::vector<std::vector<std::uint8_t>> records;
    for (int j = 0; j < k; ++j) {
        const auto source = recordOf(fragment, j);
        std::vector<std::uint8_t>& rec = records.emplace_back(source.begin(), source.end());
        const int at = after + 1 + j;
        forEachReferenceSlot(std::span<const std::uint8_t>(rec), [&](std::uint32_t offset, bool inUse) {
            const int v = rec[offset];
            OutsideReference listed;
            listed.index = j;
            listed.fromName = nameIn(rec);
            listed.offset = offset;
            const Target t = resolver.resolve(v, resolver.sameDocument() || !inUse ? nullptr : &listed);
            int to = -1;
            if (t.kind == Target::InSet) to = after + t.at;
            else if (t.kind == Target::Here) to = placeOf(t.at);
            if (!resolver.sameDocument() && inUse && t.kind != Target::InSet) {
                listed.kept = t.kind == Target::None && options.keepUnfound;
                if (listed.found) listed.found = placeOf(listed.found) + 1;  // numbered as after the paste
                out.outside.push_back(listed);
                if (listed.kept) return;
            }
            if (to >= 0 && to <= kMaxReferencedIndex) {
                rec[offset] = static_cast<std::uint8_t>(to);
                return;
            }
            if (!inUse) return;  // an unused mothership byte is left as it is
            ClearedReference c;
            c.named = v + 1;
            c.namedName = t.kind == Target::InSet
                              ? nameIn(recordOf(fragment, t.at))
                              : t.kind == Target::Here ? doc.text(t.at, fgrec::Name) : t.namesName;
            c.why = to > kMaxReferencedIndex ? ClearReason::Unreachable : t.why;
            toClear.push_back({at, offset, std::move(c)});
        });
        if (options.rename) {
            const std::string name = nameIn(rec);
            const std::string chosen = nextFree(name, [&](const std::string& n) { return taken.count(n) > 0; });
            if (chosen != name) {
                std::memset(rec.data() + fgrec::Name.offset, 0, std::min(fgrec::Name.width, chosen.size() + 1));
                std::memcpy(rec.data() + fgrec::Name.offset, chosen.data(), chosen.size());
            }
            taken.insert(chosen);
        }
    }
    for (int j = 0; j < k; ++j) {
        const int at = after + 1 + j;
        doc.insertFlightGroup(at, records[static_cast<std::size_t>(j)]);
        out.placed.push_back(at);
    }
    follow(doc, before, firstNew, out);
    for (Pending& p : toClear) clearSlot(doc, p.fg, p.offset, std::move(p.c), out);

    for (const Restore& r : restores) {
        const int fg = placeOf(r.holder) + 1;
        const int to = after + r.slot.group;
        if (isMothershipSlot(r.slot.offset)) {
            doc.setByte(fg, ByteField{r.slot.offset}, static_cast<std::uint8_t>(to));
            doc.setByte(fg, ByteField{r.slot.offset + 1}, r.slot.method);
        } else {
            doc.setByte(fg, ByteField{r.slot.offset - 1}, static_cast<std::uint8_t>(vocab::kClassFlightGroup));
            doc.setByte(fg, ByteField{r.slot.offset}, static_cast<std::uint8_t>(to));
        }
        ++out.restored;
    }
    return Result::success();
}

Result duplicateGroups(MissionDocument& doc, const std::vector<int>& groups, GroupEdit& out, bool rename) {
    if (!validSelection(doc, groups)) return Result::failure("Select the flight groups to duplicate.");
    PasteOptions options;
    options.rename = rename;
    return pasteGroups(doc, takeGroups(doc, groups, {}, true), groups.back(), options, out);
}

Result moveGroups(MissionDocument& doc, const std::vector<int>& groups, int to, GroupEdit& out) {
    out = {};
    if (!validSelection(doc, groups)) return Result::failure("Select the flight groups to move.");
    const int count = doc.flightGroupCount();
    const int k = static_cast<int>(groups.size());
    if (to < 1 || to > count - k + 1)
        return Result::failure("The " + std::string(k == 1 ? "flight group" : std::to_string(k) + " flight groups") +
                               " cannot be moved to position " + std::to_string(to) + ": it must be 1 to " +
                               std::to_string(count - k + 1) + ".");
    bool same = true;
    for (int i = 0; i < k && same; ++i) same = groups[static_cast<std::size_t>(i)] == to + i;
    if (same) {
        for (int i = 0; i < k; ++i) out.placed.push_back(to + i);
        return Result::success();  // nothing moves
    }
    const Reach before = reachOf(doc);
    std::vector<std::pair<std::vector<std::uint8_t>, std::uint64_t>> taken;
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
        const std::span<const std::uint8_t> rec = doc.record(*it);
        taken.emplace_back(std::vector<std::uint8_t>(rec.begin(), rec.end()), doc.groupId(*it));
        doc.removeFlightGroup(*it);
    }
    std::reverse(taken.begin(), taken.end());
    for (int i = 0; i < k; ++i) {
        doc.insertFlightGroup(to + i, taken[static_cast<std::size_t>(i)].first, taken[static_cast<std::size_t>(i)].second);
        out.placed.push_back(to + i);
    }
    follow(doc, before, doc.nextGroupId(), out);
    return Result::success();
}

Result shiftGroups(MissionDocument& doc, const std::vector<int>& groups, int delta, GroupEdit& out) {
    out = {};
    if (!validSelection(doc, groups) || (delta != -1 && delta != 1)) return Result::failure("Select the flight groups to move.");
    const Reach before = reachOf(doc);
    const int count = doc.flightGroupCount();
    if (delta < 0) {
        int limit = 0;  // the last place taken by a group that stays or has moved
        for (int g : groups) {
            if (g - 1 > limit) {
                swapDown(doc, g - 1);
                out.placed.push_back(g - 1);
                limit = g - 1;
            } else {
                out.placed.push_back(g);
                limit = g;
            }
        }
    } else {
        int limit = count + 1;
        for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
            const int g = *it;
            if (g + 1 < limit) {
                swapDown(doc, g);
                out.placed.push_back(g + 1);
                limit = g + 1;
            } else {
                out.placed.push_back(g);
                limit = g;
            }
        }
        std::reverse(out.placed.begin(), out.placed.end());
    }
    follow(doc, before, doc.nextGroupId(), out);
    return Result::success();
}

std::vector<RefSlot> referencesFromOutside(const MissionDocument& doc, const std::vector<int>& groups) {
    std::vector<RefSlot> refs;
    for (int g : groups)
        for (const RefSlot& r : referencesTo(doc, g))
            if (!std::binary_search(groups.begin(), groups.end(), r.fromFg)) refs.push_back(r);
    return refs;
}

Result deleteGroups(MissionDocument& doc, const std::vector<int>& groups, GroupEdit& out) {
    out = {};
    if (!validSelection(doc, groups)) return Result::failure("Select the flight groups to delete.");
    const Reach before = reachOf(doc);
    // From the last, so the numbers of those still to go stay valid.
    for (auto it = groups.rbegin(); it != groups.rend(); ++it) doc.removeFlightGroup(*it);
    follow(doc, before, doc.nextGroupId(), out);
    for (const ClearedReference& c : out.cleared) {
        if (c.why != ClearReason::Deleted) continue;
        const auto it = std::lower_bound(groups.begin(), groups.end(), c.named);
        if (it == groups.end() || *it != c.named) continue;
        out.cut.push_back({c.holderId, c.offset, static_cast<int>(it - groups.begin()), c.method});
    }
    return Result::success();
}

std::vector<RefSlot> deleteFlightGroup(MissionDocument& doc, int d) {
    if (!doc.hasFlightGroup(d)) return {};
    std::vector<RefSlot> refs;
    const int count = doc.flightGroupCount();
    // A byte names groups 1 to 256 only: past them nothing can name d or a
    // later group, and nothing is walked.
    if (d - 1 <= kMaxReferencedIndex) {
        // Lower references to existing later groups so they keep naming the
        // same group, and collect those to d, in the same walk. Values past the
        // last group (often "none" markers) are left alone. A record's slots
        // are read, then written (a write may give it storage of its own).
        const RefMapping lower = RefMapping::forDelete(d, count);
        const auto gone = static_cast<std::uint8_t>(d - 1);
        std::vector<std::pair<std::uint32_t, std::uint8_t>> writes;
        for (int fg = 1; fg <= count; ++fg) {
            const std::span<const std::uint8_t> rec = doc.record(fg);
            writes.clear();
            forEachReferenceSlot(rec, [&](std::uint32_t offset, bool inUse) {
                const int v = rec[offset];
                if (v == gone) {
                    if (inUse && fg != d) refs.push_back({fg, offset, inUse});
                    return;
                }
                if (lower[v] != v) writes.emplace_back(offset, static_cast<std::uint8_t>(lower[v]));
            });
            for (const auto& [offset, value] : writes) doc.setByte(fg, ByteField{offset}, value);
        }
    }
    doc.removeFlightGroup(d);
    return refs;
}

namespace {

// Values the game reads to recognise a hyper buoy and the region it leads to.
constexpr std::uint8_t kCraftHyperBuoy = 85;        // "Hyper buoy" in the craft list
constexpr std::uint8_t kStatusUseAsHyperBuoy = 20;  // "Use when hyper buoy" in the status list
constexpr std::uint8_t kRoleAuxNone = 255;
constexpr std::uint8_t kRoleAuxLeadsToRegion = 16;  // + position of the destination region
constexpr std::size_t kBuoyStartPoint = 1;

void makeBuoy(MissionDocument& doc, int fg, int region, std::uint8_t roleAux3, std::string_view name) {
    doc.setByte(fg, fgrec::RoleAux1, 0);
    doc.setByte(fg, fgrec::RoleAux2, kRoleAuxNone);
    doc.setByte(fg, fgrec::RoleAux3, roleAux3);
    doc.setByte(fg, fgrec::CraftType, kCraftHyperBuoy);
    doc.setByte(fg, fgrec::Status, kStatusUseAsHyperBuoy);
    doc.setWord(fg, point::Enabled + fgrec::startPointBase(kBuoyStartPoint), 1);
    doc.setByte(fg, fgrec::startPointRegion(kBuoyStartPoint), static_cast<std::uint8_t>(region));
    doc.setFgName(fg, name);
}

}  // namespace

int addHyperBuoyPair(MissionDocument& doc, int fromRegion, int toRegion, std::string_view name) {
    const int regions = static_cast<int>(hdr::kRegionCount);
    if (fromRegion < 0 || fromRegion >= regions || toRegion < 0 || toRegion >= regions) return 0;
    if (doc.flightGroupCount() > MissionDocument::kMaxFlightGroups - 2) return 0;
    const int first = doc.addFlightGroup();
    makeBuoy(doc, first, fromRegion, static_cast<std::uint8_t>(kRoleAuxLeadsToRegion + toRegion), name);
    const int second = doc.addFlightGroup();
    makeBuoy(doc, second, toRegion, kRoleAuxNone, name);
    return first;
}

std::vector<std::string> describeCleared(const MissionDocument& doc, const std::vector<ClearedReference>& refs) {
    std::vector<std::string> lines;
    for (const ClearedReference& c : refs) {
        std::string why;
        switch (c.why) {
        case ClearReason::Deleted: why = "deleted"; break;
        case ClearReason::Unreachable: why = "now past the 256th group, which a reference cannot name"; break;
        case ClearReason::NotFound: why = "of the copied mission, not found here"; break;
        case ClearReason::Ambiguous: why = "of the copied mission, several groups here match it"; break;
        case ClearReason::Dangling: why = "not in the mission"; break;
        }
        // The holder's number now, as a later operation may have moved it.
        const int holder = doc.groupId(c.holder) == c.holderId ? c.holder : doc.findGroup(c.holderId);
        lines.push_back(title(holder, doc.text(holder, fgrec::Name)) + ": " + referencePlace({holder, c.offset, true}) +
                        " named " + title(c.named, c.namedName) + " (" + why + "): cleared");
    }
    return lines;
}

std::vector<std::string> describeOutside(const std::vector<OutsideReference>& refs) {
    std::vector<std::string> lines;
    for (const OutsideReference& r : refs) {
        const std::string named = r.namesName.empty() ? "FG " + std::to_string(r.names) : r.namesName;
        std::string line = (r.fromName.empty() ? "FG " + std::to_string(r.index + 1) : r.fromName) + ": " +
                           referencePlace({r.index + 1, r.offset, true}) + " names " + named + " (FG " +
                           std::to_string(r.names) + " of the copied mission)";
        if (r.found)
            line += ": found as FG " + std::to_string(r.found) + " here";
        else if (r.ambiguous)
            line += "; several groups here match it";
        else
            line += r.hereName.empty() && r.names > 0 ? "; there is no FG " + std::to_string(r.names) + " here"
                                                      : "; FG " + std::to_string(r.names) + " here is " + r.hereName;
        if (!r.found) line += r.kept ? ": number kept" : "";
        lines.push_back(line);
    }
    return lines;
}

std::string nextFreeName(const std::string& name, const std::vector<std::string>& taken) {
    const std::unordered_set<std::string> used(taken.begin(), taken.end());
    return nextFree(name, [&](const std::string& n) { return used.count(n) > 0; });
}

}  // namespace vessik

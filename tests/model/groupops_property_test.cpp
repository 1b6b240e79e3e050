// Random sequences of group operations, undo and redo, on two documents at
// once, against a model of its own: each group carries a tag in its cargo
// text, and the model says, by tags alone, which group every reference must
// name afterwards, or that it must name no group and be reported. The
// references are read from the bytes here, apart from the editor's code.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "change.h"
#include "history.h"
#include "groupops.h"
#include "layout.h"
#include "mission.h"
#include "textform.h"

using namespace vessik;

namespace {

// Stands in for a tag when a pasted reference finds no group. Real tags start at 1, so it never
// matches one.
constexpr int kNone = -1;
// Records hold a group's number less one, so byte 255 names group 256, and group 257 cannot be
// named at all.
constexpr int kReach = 256;  // a byte names groups 1..256

// A slot's place and how it is read: a mothership (method byte after it) or
// a target (class byte before it).
struct Slot {
    std::uint32_t offset;
    bool mothership;
};

// The order of this list matters to link(), which draws from its first eight entries: both
// motherships, the four triggers and the first two targets of order 1.
std::vector<Slot> allSlots() {
    std::vector<Slot> s = {{std::uint32_t(fgrec::ArrivalMothership.offset), true},
                           {std::uint32_t(fgrec::DepartureMothership.offset), true}};
    for (std::size_t t : {fgrec::ArrivalTrigger1, fgrec::ArrivalTrigger2, fgrec::DepartureTrigger1, fgrec::DepartureTrigger2})
        s.push_back({std::uint32_t(t + trigger::TargetIndex.offset), false});
    for (std::size_t o = 1; o <= fgrec::kOrderSlots; ++o)
        for (int t = 1; t <= 4; ++t) s.push_back({std::uint32_t(fgrec::orderBase(o) + order::targetIndex(t).offset), false});
    return s;
}
const std::vector<Slot>& slots() {
    static const std::vector<Slot> s = allSlots();
    return s;
}

// The slot names a group when its method is "via mothership" or its class is "Flight Group".
bool read(std::span<const std::uint8_t> rec, const Slot& s) {
    // The index byte alone proves nothing: a slot with index 3 but method 0 is no reference, while
    // index 0 with method 1 names group 1.
    return s.mothership ? rec[s.offset + 1] != 0 : rec[s.offset - 1] == 1;
}

struct Group {
    int tag = 0;
    // A slot that names no group has no entry here, so clearing a reference means erasing its
    // offset.
    std::map<std::uint32_t, int> refs;  // offset -> tag named (only slots that name a group)
};
using Model = std::vector<Group>;

// std::stoi throws on text that is not a number, so every group must have its tag in the cargo
// field before the document is decoded.
int tagOf(const MissionDocument& doc, int fg) { return std::stoi(doc.text(fg, fgrec::Cargo)); }

// The document as the model sees it, read from its bytes.
Model decode(const MissionDocument& doc) {
    Model m(static_cast<std::size_t>(doc.flightGroupCount()));
    std::vector<int> tags;
    // All tags are gathered first because a reference may point forward to a group later in the
    // file.
    for (int fg = 1; fg <= doc.flightGroupCount(); ++fg) tags.push_back(tagOf(doc, fg));
    for (int fg = 1; fg <= doc.flightGroupCount(); ++fg) {
        Group& g = m[static_cast<std::size_t>(fg - 1)];
        g.tag = tags[static_cast<std::size_t>(fg - 1)];
        const auto rec = doc.record(fg);
        // An index past the last group decodes to -2, which is neither a tag nor kNone, so a
        // dangling reference shows up as a mismatch. With three groups, byte 2 gives the third
        // group's tag and byte 3 gives -2.
        for (const Slot& s : slots())
            if (read(rec, s)) g.refs[s.offset] = rec[s.offset] < tags.size() ? tags[rec[s.offset]] : -2;
    }
    return m;
}

bool operator==(const Group& a, const Group& b) { return a.tag == b.tag && a.refs == b.refs; }

// Returns a position from 0, or -1 when the tag is gone; callers that need a group number add 1.
int indexOf(const Model& m, int tag) {
    for (std::size_t i = 0; i < m.size(); ++i)
        if (m[i].tag == tag) return static_cast<int>(i);
    return -1;
}

// Every reference whose group is gone or past the reach names no group;
// returns (holder tag, offset) of each, the cleared set an operation must report.
std::set<std::pair<int, std::uint32_t>> settle(Model& m, const std::set<int>& skip = {}) {
    // Positions are taken once, after the operation has rearranged the model; the loop below
    // erases references but never groups, so they stay right.
    std::map<int, int> at;
    for (std::size_t i = 0; i < m.size(); ++i) at[m[i].tag] = static_cast<int>(i);
    std::set<std::pair<int, std::uint32_t>> cleared;
    for (Group& g : m) {
        // A paste passes its fresh tags as the skip set, since settleCopies() deals with the
        // copies.
        if (skip.count(g.tag)) continue;
        for (auto it = g.refs.begin(); it != g.refs.end();) {
            const auto where = at.find(it->second);
            // A group still present can be lost to its references. If one insertion pushes group
            // 256 to place 257, its position becomes 256 and each reference to it must be cleared.
            if (where == at.end() || where->second >= kReach) {
                cleared.insert({g.tag, it->first});
                it = g.refs.erase(it);
            } else {
                ++it;
            }
        }
    }
    return cleared;
}

// The test's own fingerprint of a group, used to find its counterpart in the other document. All
// six values must agree for a match.
struct Print {
    std::string name;
    int craft, iff, x, y, z;
    bool operator==(const Print&) const = default;
};
Print printOf(const MissionDocument& doc, int fg) {
    const auto rec = doc.record(fg);
    const std::size_t sp = fgrec::startPointBase(1);
    // Joins two bytes, low byte first, and reads them as signed: FF FF gives -1, not 65535.
    auto word = [&](std::size_t o) { return int(std::int16_t(rec[o] | (rec[o + 1] << 8))); };
    return {doc.text(fg, fgrec::Name), rec[fgrec::CraftType.offset], rec[fgrec::Iff.offset], word(sp), word(sp + 2),
            word(sp + 4)};
}

// What the clipboard holds, and what the model knows of it.
struct Clip {
    // Kept as exported text rather than as a fragment, so each paste also goes through the text
    // form's import.
    std::string text;
    int source = 0;               // the document copied from
    std::vector<Group> groups;    // as copied; refs by tag
    // Keyed by tag. Each reference that leaves the copied set needs an entry, because pasteModel()
    // looks it up with at().
    std::map<int, Print> prints;  // the groups named outside the set, as they were
    bool cut = false;
    std::vector<std::tuple<int, std::uint32_t, int>> cutSlots;  // holder tag, offset, index in the set
};

// One entry of the undo or redo list. The models let the test's view jump back and forth without
// decoding, and the hashes check the document itself.
struct Step {
    Model before, after;
    std::size_t hashBefore, hashAfter;
    ChangeRecord change;
};

// Hashes the whole serialized file, so undo and redo are also held to the bytes the model does not
// look at.
std::size_t hashOf(const MissionDocument& doc) {
    const std::vector<std::uint8_t> b = doc.serialize();
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

class Sequence {
public:
    Sequence(int groups, std::uint32_t seed) : rng_(seed) {
        for (int d = 0; d < 2; ++d) {
            MissionDocument& doc = docs_[d];
            doc.newMission();
            // The second document has a tenth of the groups but at least five: 20 gives 5, 300
            // gives 30 and 2000 gives 200.
            const int n = d == 0 ? groups : std::max(5, groups / 10);
            while (doc.flightGroupCount() < n) doc.addFlightGroup();
            for (int fg = 1; fg <= n; ++fg) {
                // The tag counter is shared by both documents, so a tag copied from one can never
                // be mistaken for a group of the other.
                doc.setFgCargo(fg, std::to_string(nextTag_++));
                // Some names repeat, so a fingerprint may find several groups.
                doc.setFgName(fg, pick(0, 2) == 0 ? "N" + std::to_string(pick(0, 3)) : "U" + std::to_string(nextTag_));
                for (int r = pick(0, 3); r > 0; --r) link(doc, fg);
            }
            // Decoding waits until the loop is done, because it needs a tag in every group.
            models_[d] = decode(doc);
        }
    }

    void step(int i) {
        const int d = pick(0, 1);
        MissionDocument& doc = docs_[d];
        Model& model = models_[d];
        const int count = doc.flightGroupCount();
        const int what = pick(0, 11);
        // Ops on a selection need a group to select.
        if (count == 0 && what != 0 && what != 5 && what < 10) return;
        // Undo, redo and copy return here because they must not record a new step or empty the
        // redo list.
        if (what == 10) return undo(d);
        if (what == 11) return redo(d);
        if (what == 2 || what == 3) return copy(d);

        Step s;
        s.before = model;
        s.hashBefore = hashOf(doc);
        Model expect = model;
        std::set<std::pair<int, std::uint32_t>> cleared;
        GroupEdit edit;
        int restored = 0;
        std::string name;
        {
            // Everything inside this block is recorded, including the test's own retagging;
            // otherwise redo could not bring back the bytes behind hashAfter. The scope ends
            // before the step is moved into the undo list.
            const RecordingScope rec(doc, s.change);
            switch (what) {
            case 0: {  // add a group and name it a few groups
                name = "add";
                if (doc.addFlightGroup() == 0) return;
                // The tag goes in first, because both decode() below and the later checks read it.
                doc.setFgCargo(count + 1, std::to_string(nextTag_++));
                link(doc, count + 1);
                // The model takes the new group from the document, as link() chose its slot and
                // target at random.
                expect = decode(doc);
                break;
            }
            case 1: {  // delete one or several
                if (count < 3) return;
                const std::vector<int> sel = selection(count, count > 10 ? 4 : 1);
                name = "delete";
                ASSERT_TRUE(deleteGroups(doc, sel, edit));
                // Erases from the highest number down so that the remaining positions stay valid:
                // for groups 2 and 4, position 3 goes first, then position 1.
                for (auto it = sel.rbegin(); it != sel.rend(); ++it) expect.erase(expect.begin() + (*it - 1));
                cleared = settle(expect);
                break;
            }
            case 4: {  // cut
                if (count < 3) return;
                // With exactly three groups all of them may be cut, so a document can become
                // empty; paste, add, undo and redo still work on it.
                const std::vector<int> sel = selection(count, 3);
                name = "cut";
                // Must come before the deletion, since it reads the groups and the fingerprints of
                // those they name from the document.
                clip_ = clipOf(doc, d, sel);
                ASSERT_TRUE(deleteGroups(doc, sel, edit));
                for (auto it = sel.rbegin(); it != sel.rend(); ++it) expect.erase(expect.begin() + (*it - 1));
                cleared = settle(expect);
                std::set<int> setTags;
                for (const Group& g : clip_->groups) setTags.insert(g.tag);
                for (const auto& [tag, offset] : cleared) {
                    // The cleared slot no longer says whom it named, so the tag is looked up in
                    // the model from before the cut.
                    const int named = s.before[static_cast<std::size_t>(indexOf(s.before, tag))].refs.at(offset);
                    for (std::size_t j = 0; j < clip_->groups.size(); ++j)
                        if (clip_->groups[j].tag == named) clip_->cutSlots.emplace_back(tag, offset, static_cast<int>(j));
                }
                // Which slots the cut cleared is known only after the deletion, so the text is
                // read back, given that list and written again.
                GroupFragment f;
                ASSERT_TRUE(textform::importFragment(clip_->text, f));
                f.isCut = true;
                f.cut = edit.cut;
                clip_->text = textform::exportFragment(f);
                clip_->cut = true;
                break;
            }
            case 5: {  // paste
                if (!clip_) return;
                name = "paste";
                GroupFragment f;
                ASSERT_TRUE(textform::importFragment(clip_->text, f));
                // Zero pastes ahead of the first group; count pastes behind the last.
                const int after = pick(0, count);
                PasteOptions options;
                options.rename = pick(0, 1) == 1;
                // Must run before pasteGroups(), or the fingerprint search would count the new
                // copies among the matches.
                const std::vector<int> fresh = pasteModel(expect, doc, d, after, restored);
                ASSERT_TRUE(pasteGroups(doc, f, after, options, edit));
                // The copies arrive with their originals' cargo text, so two groups would share a
                // tag until this is done.
                retag(doc, after, fresh);
                std::set<int> freshTags(fresh.begin(), fresh.end());
                // First the groups already there, whose targets the paste may have pushed out of
                // reach, then the copies.
                cleared = settle(expect, freshTags);
                for (const auto& c : settleCopies(expect, freshTags)) cleared.insert(c);
                break;
            }
            case 6: {  // duplicate
                const std::vector<int> sel = selection(count, 3);
                name = "duplicate";
                std::vector<int> fresh;
                std::vector<Group> copies;
                std::map<int, int> copyOf;
                for (int fg : sel) {
                    copies.push_back(expect[static_cast<std::size_t>(fg - 1)]);
                    copyOf[copies.back().tag] = nextTag_;
                    copies.back().tag = nextTag_++;
                    fresh.push_back(copies.back().tag);
                }
                // References within the selection move to the copies; others keep their target. If
                // tags 7 and 9 become 20 and 21 and 7 named 9, then 20 names 21 while 7 still
                // names 9.
                for (Group& g : copies)
                    for (auto& [o, t] : g.refs)
                        if (copyOf.count(t)) t = copyOf[t];
                // The last selected number equals the position just behind that group, so the
                // copies go there as one block, even from a scattered selection.
                expect.insert(expect.begin() + sel.back(), copies.begin(), copies.end());
                ASSERT_TRUE(duplicateGroups(doc, sel, edit, pick(0, 1) == 1));
                retag(doc, sel.back(), fresh);
                cleared = settle(expect);
                break;
            }
            case 7:
            case 8: {  // move up or down one place, scattered
                const std::vector<int> sel = selection(count, 5);
                const int delta = what == 7 ? -1 : 1;
                name = delta < 0 ? "up" : "down";
                std::set<int> chosen;
                for (int fg : sel) chosen.insert(expect[static_cast<std::size_t>(fg - 1)].tag);
                const int n = static_cast<int>(expect.size());
                if (delta < 0) {
                    // Scanning from the top keeps a run together: in A B C with B and C chosen, B
                    // passes A, then C passes A, giving B C A. A chosen group at the top stays,
                    // and blocks chosen ones right below it.
                    for (int k = 1; k < n; ++k)
                        if (chosen.count(expect[k].tag) && !chosen.count(expect[k - 1].tag)) std::swap(expect[k - 1], expect[k]);
                } else {
                    // The mirror image, from the bottom up, for the same reason.
                    for (int k = n - 2; k >= 0; --k)
                        if (chosen.count(expect[k].tag) && !chosen.count(expect[k + 1].tag)) std::swap(expect[k], expect[k + 1]);
                }
                // Must succeed even when nothing can move, as when only the first group is sent
                // up.
                ASSERT_TRUE(shiftGroups(doc, sel, delta, edit));
                cleared = settle(expect);
                break;
            }
            case 9: {  // drag: move the selection so the first lands at `to`
                const std::vector<int> sel = selection(count, 4);
                // Counts places in the finished list: with 10 groups and 3 selected, the highest
                // is 8, which fills places 8 to 10.
                const int to = pick(1, count - static_cast<int>(sel.size()) + 1);
                name = "drag";
                Model moved, rest;
                for (int fg = 1; fg <= count; ++fg)
                    (std::binary_search(sel.begin(), sel.end(), fg) ? moved : rest).push_back(expect[static_cast<std::size_t>(fg - 1)]);
                rest.insert(rest.begin() + (to - 1), moved.begin(), moved.end());
                expect = rest;
                ASSERT_TRUE(moveGroups(doc, sel, to, edit));
                cleared = settle(expect);
                break;
            }
            default: return;
            }
        }
        SCOPED_TRACE("step " + std::to_string(i) + " " + name + " in document " + std::to_string(d));
        const Model now = decode(doc);
        ASSERT_EQ(now.size(), expect.size());
        for (std::size_t g = 0; g < now.size(); ++g) {
            ASSERT_TRUE(now[g] == expect[g]) << "FG " << g + 1 << " (tag " << expect[g].tag << ") names other groups than it should";
        }
        // Every reference that names no group now was reported, and nothing else.
        std::set<std::pair<int, std::uint32_t>> reported;
        // Holders are reported by their number after the operation, so they are turned into tags
        // through the changed document.
        for (const ClearedReference& c : edit.cleared) reported.insert({tagOf(doc, c.holder), c.offset});
        ASSERT_EQ(reported, cleared);
        // Only a paste raises the expected count, so every other operation must report 0.
        ASSERT_EQ(edit.restored, restored);
        s.after = now;
        s.hashAfter = hashOf(doc);
        undo_[d].push_back(std::move(s));
        // A redo record fits only the state it was undone to, and this step has just changed that
        // state.
        redo_[d].clear();
        model = now;
    }

private:
    // Both ends are included, and lo must not exceed hi. All randomness comes through here, so a
    // seed repeats its sequence with the same standard library.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    // Names a group from one of fg's slots: mostly near the end of the reach,
    // where insertions push groups out of it.
    void link(MissionDocument& doc, int fg) {
        const int n = std::min(doc.flightGroupCount(), kReach);
        // One link in three aims at the last eight groups in reach: 248 to 255 when 256 or more
        // exist, or all of them when there are five. The rest aim anywhere in reach.
        const int target = pick(0, 2) == 0 ? pick(std::max(0, n - 8), n - 1) : pick(0, n - 1);
        const Slot& s = slots()[static_cast<std::size_t>(pick(0, 7))];
        // The byte beside the index is set to 1 so that read() counts the slot as a reference.
        if (s.mothership) doc.setByte(fg, ByteField{s.offset + 1}, 1);
        else doc.setByte(fg, ByteField{s.offset - 1}, 1);
        doc.setByte(fg, ByteField{s.offset}, static_cast<std::uint8_t>(target));
    }

    std::vector<int> selection(int count, int most) {
        // The set drops repeated picks, so fewer groups than drawn may come back, and it sorts
        // them, which the back-to-front erasing, the use of sel.back() and the binary search rely
        // on.
        std::set<int> s;
        for (int k = pick(1, std::min(most, count)); k > 0; --k) s.insert(pick(1, count));
        return {s.begin(), s.end()};
    }

    Clip clipOf(const MissionDocument& doc, int d, const std::vector<int>& sel) {
        Clip c;
        c.source = d;
        c.text = textform::exportFragment(takeGroups(doc, sel, {}, true));
        const Model& m = models_[d];
        std::set<int> inSet;
        for (int fg : sel) {
            c.groups.push_back(m[static_cast<std::size_t>(fg - 1)]);
            inSet.insert(m[static_cast<std::size_t>(fg - 1)].tag);
        }
        // Only groups named from outside the set need a fingerprint; those inside are matched
        // through their copies.
        for (const Group& g : c.groups)
            for (const auto& [o, t] : g.refs)
                if (!inSet.count(t)) c.prints[t] = printOf(doc, indexOf(m, t) + 1);
        return c;
    }

    // Replaces the clipboard, cut or not, and leaves the document and its undo and redo lists
    // alone.
    void copy(int d) {
        const int count = docs_[d].flightGroupCount();
        clip_ = clipOf(docs_[d], d, selection(count, 4));
    }

    // The model of a paste: copies with fresh tags; a reference into the set
    // names the copy; one outside it the same group (same document), or the
    // one group here its fingerprint finds (another), else none. A cut's
    // cleared slots that are still clear name the copies again.
    std::vector<int> pasteModel(Model& m, const MissionDocument& doc, int d, int after, int& restored) {
        std::map<int, int> copyOf;
        std::vector<Group> copies = clip_->groups;
        std::vector<int> fresh;
        for (Group& g : copies) {
            copyOf[g.tag] = nextTag_;
            g.tag = nextTag_++;
            fresh.push_back(g.tag);
        }
        // In the same document an outside reference keeps its tag, even if that group has since
        // been deleted; settleCopies() then clears it.
        const bool same = clip_->source == d;
        for (Group& g : copies)
            for (auto it = g.refs.begin(); it != g.refs.end();) {
                int& t = it->second;
                if (copyOf.count(t)) t = copyOf[t];
                else if (!same) {
                    // Only a single match counts. If two groups here share name, craft, side and
                    // start point, the reference becomes kNone rather than picking one.
                    int found = kNone, hits = 0;
                    for (int fg = 1; fg <= doc.flightGroupCount(); ++fg)
                        if (printOf(doc, fg) == clip_->prints.at(t)) found = m[static_cast<std::size_t>(fg - 1)].tag, ++hits;
                    t = hits == 1 ? found : kNone;
                }
                ++it;
            }
        // Done after the search above, which needs model positions and document numbers to agree.
        m.insert(m.begin() + after, copies.begin(), copies.end());
        if (same && clip_->cut)
            for (const auto& [holder, offset, j] : clip_->cutSlots) {
                const int at = indexOf(m, holder);
                // A slot is restored only if its holder still exists, the slot is still clear and
                // the copy is in reach. Pasting after group 254, copy 1 lands on position 255 and
                // can be named; copy 2 on 256 cannot.
                if (at < 0 || m[static_cast<std::size_t>(at)].refs.count(offset) || after + j >= kReach) continue;
                m[static_cast<std::size_t>(at)].refs[offset] = fresh[static_cast<std::size_t>(j)];
                ++restored;
            }
        return fresh;
    }

    // The copies' references that the model left naming nothing, or beyond the reach.
    std::set<std::pair<int, std::uint32_t>> settleCopies(Model& m, const std::set<int>& fresh) {
        std::set<std::pair<int, std::uint32_t>> cleared;
        std::map<int, int> at;
        for (std::size_t i = 0; i < m.size(); ++i) at[m[i].tag] = static_cast<int>(i);
        for (Group& g : m) {
            if (!fresh.count(g.tag)) continue;
            for (auto it = g.refs.begin(); it != g.refs.end();) {
                const auto where = at.find(it->second);
                if (it->second == kNone || where == at.end() || where->second >= kReach) {
                    cleared.insert({g.tag, it->first});
                    it = g.refs.erase(it);
                } else {
                    ++it;
                }
            }
        }
        return cleared;
    }

    // The tags must be in the order the copies were inserted, as the first goes to group after +
    // 1.
    void retag(MissionDocument& doc, int after, const std::vector<int>& fresh) {
        for (std::size_t j = 0; j < fresh.size(); ++j) doc.setFgCargo(after + 1 + static_cast<int>(j), std::to_string(fresh[j]));
    }

    // The clipboard is not undone. Pasting a cut that was undone finds the old slots in use again
    // and so restores nothing.
    void undo(int d) {
        if (undo_[d].empty()) return;
        Step s = std::move(undo_[d].back());
        undo_[d].pop_back();
        ASSERT_TRUE(undoChange(docs_[d], s.change));
        ASSERT_EQ(hashOf(docs_[d]), s.hashBefore) << "undo";
        // Copied before the step is moved to the other list, as its models are needed there for
        // redo.
        models_[d] = s.before;
        redo_[d].push_back(std::move(s));
    }

    void redo(int d) {
        if (redo_[d].empty()) return;
        Step s = std::move(redo_[d].back());
        redo_[d].pop_back();
        ASSERT_TRUE(redoChange(docs_[d], s.change));
        ASSERT_EQ(hashOf(docs_[d]), s.hashAfter) << "redo";
        models_[d] = s.after;
        undo_[d].push_back(std::move(s));
    }

    std::mt19937 rng_;
    MissionDocument docs_[2];
    Model models_[2];
    // Each document has its own lists, so undoing in one never touches the other.
    std::vector<Step> undo_[2], redo_[2];
    std::optional<Clip> clip_;
    // Never turned back by undo, so a group brought back by redo cannot meet a newer one with its
    // tag.
    int nextTag_ = 1;
};

struct Size {
    int groups, sequences, steps;
};

class GroupOpsProperty : public ::testing::TestWithParam<Size> {};

}  // namespace

TEST_P(GroupOpsProperty, EveryReferenceNamesItsGroupOrNoneAndEveryNoneIsReported) {
    const Size size = GetParam();
    for (int seq = 0; seq < size.sequences; ++seq) {
        SCOPED_TRACE("sequence " + std::to_string(seq));
        // The seed comes from size and sequence number, so no two runs share one: 20 groups use
        // 20000 to 20199, 300 groups start at 300000.
        Sequence run(size.groups, static_cast<std::uint32_t>(1000 * size.groups + seq));
        for (int i = 0; i < size.steps; ++i) {
            run.step(i);
            // An ASSERT returns only from the function it is in, so without this check the next
            // step would run on a model that no longer fits.
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

// The sizes sit on both sides of the reach. From 20 groups, 40 steps of at most 4 new groups end
// at 180 or fewer, while 300 and 2000 start beyond 256.
INSTANTIATE_TEST_SUITE_P(Missions, GroupOpsProperty,
                         ::testing::Values(Size{20, 200, 40}, Size{300, 60, 40}, Size{2000, 12, 30}),
                         [](const ::testing::TestParamInfo<Size>& i) { return std::to_string(i.param.groups) + "Groups"; });

// How flight group numbers move when a change puts groups in or takes them
// out. It holds one step per group put in or taken out, in the order they
// happened; every use costs those steps, never the size of the mission.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace vessik {

class Renumbering {
public:
    // A group put in at position (delta +1: the later ones move up) or taken
    // out of it (-1: they move down), numbered as at that moment.
    struct Step {
        int position = 0;
        int delta = 0;
    };

    void putIn(int position) { steps_.push_back({position, 1}); }
    void takenOut(int position) { steps_.push_back({position, -1}); }

    bool empty() const { return steps_.empty(); }
    std::size_t size() const { return steps_.size(); }
    const Step& front() const { return steps_.front(); }
    std::vector<Step>::const_iterator begin() const { return steps_.begin(); }
    std::vector<Step>::const_iterator end() const { return steps_.end(); }

    // The number flight group fg (numbered before) has after; 0 when it was
    // taken out (a moved group too: it is taken out and put in again), or
    // when fg was 0.
    int follow(int fg) const;
    // The same in place for the numbers a listener holds; those taken out
    // are dropped, the order of the others kept.
    void follow(std::vector<int>& fgs) const;
    // Where the groups put in are afterwards (those not taken out again), sorted.
    std::vector<int> placed() const;
    // The lowest position a step touched (0 for none): groups before it keep
    // their numbers.
    int firstMoved() const;

    // Replays the steps onto a listener's own per-group state, in the order
    // they happened: putIn(position) and takenOut(position), each numbered as
    // the listener's state is at that call. Either returns false when the
    // listener cannot follow (the position does not fit what it holds),
    // which ends the replay: apply then returns false and the listener
    // builds its state afresh.
    template <class PutIn, class TakenOut>
    bool apply(PutIn&& putIn, TakenOut&& takenOut) const {
        for (const Step& s : steps_)
            if (!(s.delta > 0 ? putIn(s.position) : takenOut(s.position))) return false;
        return true;
    }

    // The same, with a group taken out and put in again at once (a move)
    // given as one call, moved(from, to), so that a listener shifts only the
    // places between the two.
    template <class Moved, class PutIn, class TakenOut>
    bool applyWithMoves(Moved&& moved, PutIn&& putIn, TakenOut&& takenOut) const {
        for (auto s = steps_.begin(); s != steps_.end(); ++s) {
            const auto next = s + 1;
            bool ok = false;
            if (s->delta < 0 && next != steps_.end() && next->delta > 0) {
                ok = moved(s->position, next->position);
                s = next;
            } else {
                ok = s->delta > 0 ? putIn(s->position) : takenOut(s->position);
            }
            if (!ok) return false;
        }
        return true;
    }
    // The same for a listener that always follows: moved(from, to), and
    // shifted(position, delta) for each other step.
    template <class Moved, class Shifted>
    void replay(Moved&& moved, Shifted&& shifted) const {
        applyWithMoves([&](int from, int to) { return moved(from, to), true; },
                       [&](int position) { return shifted(position, 1), true; },
                       [&](int position) { return shifted(position, -1), true; });
    }

private:
    std::vector<Step> steps_;
};

// Puts v[from] at to, the elements between shifted one place towards from.
// By moves, not std::rotate, whose swaps cost three moves an element for
// types that are not plain bytes.
template <class V>
void moveElement(V& v, std::size_t from, std::size_t to) {
    if (from == to) return;
    auto kept = std::move(v[from]);
    const auto at = [&](std::size_t i) { return v.begin() + static_cast<std::ptrdiff_t>(i); };
    if (from < to) std::move(at(from + 1), at(to + 1), at(from));
    else std::move_backward(at(to), at(from), at(from + 1));
    v[to] = std::move(kept);
}

}  // namespace vessik

// How flight group numbers move when a change puts groups in or takes them
// out. It holds one step per group put in or taken out, in the order they
// happened; every use costs those steps, never the size of the mission.
#pragma once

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

private:
    std::vector<Step> steps_;
};

}  // namespace vessik

/*
 * Carries group numbers through the recorded steps, strictly in order, because each step's
 * position counts the groups as they stood at that moment.
 */
#include "renumbering.h"

#include <algorithm>

namespace vessik {

int Renumbering::follow(int fg) const {
    for (const Step& s : steps_) {
        if (fg <= 0) return 0;
        // A group at the position itself moves up too. Moving group 3 to 7 takes group 8 to 7,
        // then back to 8, while group 7 ends at 6.
        if (s.delta > 0 && fg >= s.position) ++fg;
        else if (s.delta < 0 && fg == s.position) return 0;
        else if (s.delta < 0 && fg > s.position) --fg;
    }
    return fg;
}

void Renumbering::follow(std::vector<int>& fgs) const {
    std::vector<int> kept;
    kept.reserve(fgs.size());
    for (int fg : fgs)
        if (const int now = follow(fg)) kept.push_back(now);
    fgs = std::move(kept);
}

std::vector<int> Renumbering::placed() const {
    // Followed through the steps: a group taken out again (a move) is put in
    // where it lands.
    std::vector<int> placed;
    for (const Step& s : steps_) {
        if (s.delta > 0) {
            for (int& fg : placed)
                if (fg >= s.position) ++fg;
            placed.push_back(s.position);
        } else {
            // Erased before the shift; otherwise the group just above would move down onto this
            // position and be erased too.
            std::erase(placed, s.position);
            for (int& fg : placed)
                if (fg > s.position) --fg;
        }
    }
    std::sort(placed.begin(), placed.end());
    return placed;
}

int Renumbering::firstMoved() const {
    // Positions start at 1, so 0 can mean none yet.
    int first = 0;
    for (const Step& s : steps_)
        if (first == 0 || s.position < first) first = s.position;
    return first;
}

}  // namespace vessik

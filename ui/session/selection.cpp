/*
 * Holds the current choices and emits a signal when one changes, storing the new values first so
 * that listeners read them. The group list stays sorted and free of duplicates, and contains the
 * shown group whenever there is one. setFg() and setGroups() keep that rule together through
 * added_, which marks a shown group the list did not choose.
 */
#include "selection.h"

#include <algorithm>

#include "layout.h"

namespace vessik::ui {

namespace {
constexpr int kRegions = static_cast<int>(hdr::kRegionCount);
constexpr int kOrdersPerRegion = static_cast<int>(fgrec::kOrderSlots / hdr::kRegionCount);
constexpr int kGoalCount = static_cast<int>(fgrec::kGoals);
}  // namespace

int Selection::orderSlot() const { return (region_ - 1) * kOrdersPerRegion + order_; }

// With group 3 shown, setGroups({5, 7}) gives {3, 5, 7} and added_ = 3. setFg(5) then drops 3 and
// keeps {5, 7}, while setFg(9) would leave just {9}.
void Selection::setFg(int fg) {
    fg = std::max(0, fg);
    if (fg == fg_) return;
    const std::vector<int> before = groups_;
    // The group that was on the pages belonged to the selection only as
    // that: the list chose others before it chose the group to show.
    if (added_ && added_ != fg) groups_.erase(std::remove(groups_.begin(), groups_.end(), added_), groups_.end());
    added_ = 0;
    fg_ = fg;
    // A group chosen alone is the whole selection until the list says more.
    if (!std::binary_search(groups_.begin(), groups_.end(), fg_) || fg_ == 0)
        groups_ = fg_ > 0 ? std::vector<int>{fg_} : std::vector<int>{};
    emit fgChanged(fg_);
    if (groups_ != before) emit groupsChanged();
}

void Selection::setGroups(std::vector<int> groups) {
    groups.erase(std::remove_if(groups.begin(), groups.end(), [](int g) { return g < 1; }), groups.end());
    // Must be decided before fg_ is pushed below, after which it would always be found.
    added_ = fg_ > 0 && std::find(groups.begin(), groups.end(), fg_) == groups.end() ? fg_ : 0;
    if (fg_ > 0) groups.push_back(fg_);
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    if (groups == groups_) return;
    groups_ = std::move(groups);
    emit groupsChanged();
}

void Selection::setOrder(int region, int order) {
    region = std::clamp(region, 1, kRegions);
    order = std::clamp(order, 1, kOrdersPerRegion);
    if (region == region_ && order == order_) return;
    region_ = region;
    order_ = order;
    emit orderChanged(region_, order_);
}

void Selection::setOrderSlot(int slot) {
    slot = std::clamp(slot, 1, kRegions * kOrdersPerRegion);
    // Inverse of orderSlot(): with four orders per region, slot 6 is region 2, order 2, and (2 -
    // 1) * 4 + 2 gives 6 again.
    setOrder((slot - 1) / kOrdersPerRegion + 1, (slot - 1) % kOrdersPerRegion + 1);
}

void Selection::setGoal(int goal) {
    goal = std::clamp(goal, 1, kGoalCount);
    if (goal == goal_) return;
    goal_ = goal;
    emit goalChanged(goal_);
}

void Selection::setSector(int row) {
    // A row out of range clears the choice instead of moving to the nearest region.
    row = row < 0 || row >= kRegions ? -1 : row;
    if (row == sector_) return;
    sector_ = row;
    emit sectorChanged(sector_);
}

}  // namespace vessik::ui

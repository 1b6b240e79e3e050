/*
 * Holds the current choice and announces changes to it. Each setter brings its value into range,
 * returns if nothing changed, and stores before it emits, so a slot that reads the getters sees
 * the new value.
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

void Selection::setFg(int fg) {
    fg = std::max(0, fg);
    if (fg == fg_) return;
    fg_ = fg;
    emit fgChanged(fg_);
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
    // With four orders per region, slot 6 gives region 5 / 4 + 1 = 2 and order 5 % 4 + 1 = 2.
    setOrder((slot - 1) / kOrdersPerRegion + 1, (slot - 1) % kOrdersPerRegion + 1);
}

void Selection::setGoal(int goal) {
    goal = std::clamp(goal, 1, kGoalCount);
    if (goal == goal_) return;
    goal_ = goal;
    emit goalChanged(goal_);
}

void Selection::setSector(int row) {
    // A row out of range means none here, not the nearest row.
    row = row < 0 || row >= kRegions ? -1 : row;
    if (row == sector_) return;
    sector_ = row;
    emit sectorChanged(sector_);
}

}  // namespace vessik::ui

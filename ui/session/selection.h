// What the user has chosen to look at: the flight group on the pages, the
// order (region and order selectors), the goal and the region in the region
// list. One object, held by the main window; the list, the pages, the map,
// the dialogs and the navigation set it and follow its signals, so no window
// asks another which group or order it shows.
#pragma once

#include <QObject>
#include <vector>

namespace vessik::ui {

class Selection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    int fg() const { return fg_; }          // 0: none
    int region() const { return region_; }  // 1..4
    int order() const { return order_; }    // 1..4, within the region
    int orderSlot() const;  // 1..16
    int goal() const { return goal_; }      // 1..8
    int sector() const { return sector_; }  // row of the region list, -1 for none
    // Every flight group selected in the list, ascending; the group on the
    // pages is one of them. Empty when none is shown.
    const std::vector<int>& groups() const { return groups_; }
    // How many of them the list itself selected: the group on the pages
    // counts only when the list selected it too.
    int listedCount() const { return static_cast<int>(groups_.size()) - (added_ != 0 ? 1 : 0); }
    bool isMulti() const { return groups_.size() > 1; }

    // Each says so only when the value changes; values out of range are
    // clamped (fg: below 0 is none).
    void setFg(int fg);
    void setOrder(int region, int order);
    void setOrderSlot(int slot);
    void setGoal(int goal);
    void setSector(int row);
    // The selected groups (any order, duplicates and numbers below 1 dropped).
    // The group on the pages always belongs to them: when it is not among
    // them it is added. Says groupsChanged only when the set changes.
    void setGroups(std::vector<int> groups);

signals:
    void fgChanged(int fg);
    void orderChanged(int region, int order);
    void goalChanged(int goal);
    void sectorChanged(int row);
    void groupsChanged();

private:
    int fg_ = 0;
    int region_ = 1;
    int order_ = 1;
    int goal_ = 1;
    int sector_ = -1;
    std::vector<int> groups_;
    int added_ = 0;  // the group on the pages, added by setGroups to groups it was not among
};

}  // namespace vessik::ui

// The "Orders" page: sixteen orders per flight group, four in each region,
// chosen by a region selector and an order selector.
#pragma once

#include <array>

#include "fgpage.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace vessik::ui {

class OrdersPage : public FgPage {
    Q_OBJECT
public:
    explicit OrdersPage(MissionSession& host);

    // 1..16: the selection's region and order, which the two selectors show.
    int currentOrderSlot() const;
    // Shows the chosen order of the flight group on the tabs.
    void ShowOrder();
    // Chooses region and order (1-based) and shows that order.
    void showOrderAt(int region, int order);
    void showNone() override;
    void showGroup() override;
    bool showField(const fields::Field& f) override;

signals:
    void editCoordinatesClicked();

private:
    // Fills the region selector from the mission's names. A refill drops the
    // chosen region: region 1 is chosen (the order within it kept).
    void fillRegions();
    void showSelectors();
    // The selection's order becomes region, order (1-based), and is shown.
    void chooseOrder(int region, int order);
    void targetClassClick(int target, int row);

    QComboBox *ComboFGOrdersector, *ComboFGOrderlist;
    std::array<QComboBox*, 4> ComboFGOrderTC{}, ComboFGOrderTI{};
    QPushButton* cmdFGEditTC;
};

}  // namespace vessik::ui

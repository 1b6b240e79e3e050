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
    explicit OrdersPage(TabHost& host);

    void selectFirstOrder();   // once, when the window is created
    void selectFirstRegion();
    // Refills the region selector; nothing is selected afterwards.
    void setRegionNames(const QStringList& names);
    // 1..16 from the two selectors; region 1 while no region is selected.
    int currentOrderSlot() const;
    // Shows the chosen order of the flight group on the tabs.
    void ShowOrder();
    // Chooses region and order (1-based) in the two selectors and shows that order.
    void showOrderAt(int region, int order);
    void showNone() override;

signals:
    void editCoordinatesClicked();

private:
    std::size_t orderBase() const;
    void targetClassClick(int target, int row);

    QComboBox *ComboFGOrdersector, *ComboFGOrderlist, *ComboFGOrderType, *ComboFGOrderThrottle;
    QLineEdit *EditFGOrderDelay, *EditFGorderAttempts;
    std::array<QComboBox*, 4> ComboFGOrderTC{}, ComboFGOrderTI{};
    QCheckBox *CheckOrderE1, *CheckOrderE2;
    std::array<QLineEdit*, 4> EditOrderU{};
    QPushButton* cmdFGEditTC;
};

}  // namespace vessik::ui

// The "FG Goals" page: the eight goals of a flight group, one at a time.
#pragma once

#include "fgpage.h"

class QComboBox;
class QLineEdit;

namespace vessik::ui {

class GoalsPage : public FgPage {
    Q_OBJECT
public:
    explicit GoalsPage(TabHost& host);

    void selectFirstGoal();  // once, when the window is created
    // Shows the goal chosen in the goal selector of the flight group on the tabs.
    void ShowGoal();
    // Chooses goal (1-based) in the goal selector and shows it.
    void showGoalAt(int goal);
    void showNone() override;

private:
    std::size_t goalBase() const;

    QComboBox *ComboFGGoalN, *ComboFGGP, *ComboFGGT, *ComboFGGA, *ComboFGGTeam;
    QLineEdit* EditGPV;
};

}  // namespace vessik::ui

// The "FG Goals" page: the eight goals of a flight group, one at a time.
#pragma once

#include "fgpage.h"

class QComboBox;
class QLineEdit;

namespace vessik::ui {

class GoalsPage : public FgPage {
    Q_OBJECT
public:
    explicit GoalsPage(MissionSession& host);

    // Shows the selection's goal of the flight group on the tabs.
    void ShowGoal();
    // Chooses goal (1-based) and shows it.
    void showGoalAt(int goal);
    void showNone() override;
    void showGroup() override;
    bool showField(const fields::Field& f) override;

private:
    // The selection's goal becomes goal (1-based), and is shown.
    void chooseGoal(int goal);

    QComboBox *ComboFGGoalN, *ComboFGGP, *ComboFGGT, *ComboFGGA, *ComboFGGTeam;
    QLineEdit* EditGPV;
};

}  // namespace vessik::ui

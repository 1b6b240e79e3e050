// The "General" and "Selections" pages: what a flight group is, and its role.
#pragma once

#include <array>

#include "fgpage.h"

class QComboBox;
class QLineEdit;

namespace vessik::ui {

class GeneralPage : public FgPage {
    Q_OBJECT
public:
    explicit GeneralPage(MissionSession& host);

    // Loading a flight group, in the loader's steps.
    void showIdentity();  // craft type, name, count, cargo
    void showTeam();
    void showProperties();  // rank, allegiance, status, arms, player, global group
    void showNone() override;
    void showGroup() override;
};

class SelectionsPage : public FgPage {
    Q_OBJECT
public:
    explicit SelectionsPage(MissionSession& host);

    void fillRoleNumbers();  // once, when the window is created
    void showRole();
    void showNone() override;
    void showGroup() override;

private:
    std::array<QComboBox*, 3> ComboRoleU{};
};

}  // namespace vessik::ui

// The "Co-ordinates" page: the four start points of a flight group, each with
// its position, a "Use" box and its region.
#pragma once

#include <cstdint>
#include <optional>

#include <array>

#include "fgpage.h"

class QCheckBox;
class QComboBox;
class QTableWidget;

namespace vessik::ui {

class CoordinatesPage : public FgPage {
    Q_OBJECT
public:
    explicit CoordinatesPage(MissionSession& host);

    void labelGrid();  // once, when the window is created
    // Refills the four region lists; nothing is selected afterwards.
    void showRegions();
    void showGrid();
    void showUse();  // a box whose state changes runs its handler
    void showNone() override;
    void showGroup() override;
    // Puts the grid's current cell on start point n's X.
    void selectStartPoint(int n);
    // Closes a cell being typed in without storing it.
    void dropCellEditor();

private:
    // Fills the start points' region lists from the mission's names (an
    // opened mission, a region renamed).
    void fillRegions();
    void SGWpsSetEditText(int column, int row, const QString& text);
    void cellOpened(int column, int row);
    void cellReverted(int column, int row);

    struct EditStart {
        int fg, column, row;
        std::int16_t value;
    };
    std::optional<EditStart> editStart_;

    QTableWidget* SGWps;
    std::array<QCheckBox*, 4> ChkFGWPUse{};
    std::array<QComboBox*, 4> ComboFGWpSec{};
};

}  // namespace vessik::ui

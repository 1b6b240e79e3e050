#pragma once

#include <QDialog>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "change.h"
#include "layout.h"
#include "session/editsession.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace vessik::fields {
struct Field;
}

namespace vessik::ui {

class MissionSession;

// Edits the eight co-ordinate points of the order selected on the Orders tab.
// Every edit is stored at once; the dialog always writes to the order it shows
// and reloads whenever the main window's order selection changes. It keeps to
// its flight group when groups before it are added or removed.
class TfrmfgorderCO : public QDialog {
    Q_OBJECT
public:
    explicit TfrmfgorderCO(MissionSession& link, QWidget* parent = nullptr);

    // The order the dialog shows: flight group (0 = none) and order slot 1..16.
    int shownFg() const { return shownFg_; }
    int shownOrderSlot() const { return ShownOrderSlot; }
    // Puts the grid's current cell on point p's X.
    void selectPoint(int p);
    // Puts the keyboard on the control of field f of the order shown (an
    // order point's X, Y, Z or Use); null: the grid.
    void showField(const fields::Field* f);
    // Closes a cell being typed in without storing it.
    void dropCellEditor();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Follows the selection: a visible dialog reloads whenever the flight
    // group or the order chosen changes, so it always edits what it shows.
    void orderSelectionChanged();
    void documentChanged(const vessik::ChangeSummary& what, const QObject* origin);
    // Shows the order selected in the main window, closing an open cell editor.
    void load();
    void showOrder(int fg, int slot);  // fg 0: none
    // Shows the stored values of the order shown again, leaving an open cell editor as it is.
    void showValues();
    int selectedFg() const;    // the main window's, 0 for none
    int selectedSlot() const;  // 1..16
    // Runs on every change of a cell's text by the user (each keystroke).
    void SGOrderCOSetEditText(int ACol, int ARow, const QString& Value);
    void useClicked(int p, bool checked);
    void storeWord(WordField field, std::int16_t value, EditSession::Typing typing);
    void cellEditStarted(int column, int row);
    void cellReverted(int column, int row);
    void showCell(int column, int row);  // the stored value, as the grid shows values

    // The value a cell's word held when its editor opened.
    struct EditStart {
        int fg;
        int slot;
        std::size_t offset;
        std::int16_t value;
    };
    std::optional<EditStart> editStart_;

    MissionSession& link_;
    int shownFg_ = 0;
    int ShownOrderSlot = 1;
    QTableWidget* SGOrderCO;
    std::array<QCheckBox*, 8> useBoxes_{};
    QLabel* lblnofg;
    QPushButton* Button1;
};

}  // namespace vessik::ui

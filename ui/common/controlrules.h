// How the editor's controls report changes. Every tab relies on these rules,
// so they live here and nowhere else:
//  - a row picked or text typed by the user runs the control's handler; a row
//    selected or a text set from code runs nothing;
//  - a check box whose state changes runs its click handler, whether the user
//    clicked it or code changed it;
//  - a radio button that becomes selected runs its handler, from a click or
//    from code; its partner, deselected by it, runs nothing, and selecting an
//    already selected button runs nothing.
#pragma once

#include <QStringList>
#include <functional>

class QAbstractItemModel;
class QAbstractItemView;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTableWidget;
class QWidget;

namespace vessik::ui {
class FlightGroupList;
}

namespace vessik::ui::rules {

// --- drop-down lists --------------------------------------------------------
// handler(row) runs when the user picks a row (mouse, keyboard or wheel), even
// the row already shown.
void onPick(QComboBox* box, std::function<void(int)> handler);
// Shows row; a row at or beyond the end (or below 0) shows no selection.
void showRow(QComboBox* box, int row);
// Replaces the rows; nothing is selected afterwards.
void setRows(QComboBox* box, const QStringList& rows);
// The rows of a model shared with other lists (none selected afterwards).
void setRows(QComboBox* box, QAbstractItemModel* shared);

// --- list boxes ---------------------------------------------------------------
// handler(row) runs when the user selects a row: a click (on the row already
// selected too) or a move of the selection with the keyboard.
void onSelect(QListWidget* list, std::function<void(int)> handler);
void showRow(QListWidget* list, int row);  // -1: none
void setRows(QListWidget* list, const QStringList& rows);  // nothing selected afterwards
void onSelect(FlightGroupList* list, std::function<void(int)> handler);
void showRow(FlightGroupList* list, int row);  // -1: none

// --- edit boxes -------------------------------------------------------------
// handler(text) runs on every change of the text made by the user (typing,
// deleting, pasting), never for a text set from code.
void onEdit(QLineEdit* edit, std::function<void(const QString&)> handler);
void showText(QLineEdit* edit, const QString& text);
// A box whose text may differ from what is stored (a number the field cannot
// hold, a text not finished): marked (red frame, a tooltip naming the stored
// value) while it differs, and given the stored text back when the user
// leaves it. stored() gives the stored text; a null text leaves the box alone.
void markStored(QLineEdit* edit, const QString& stored);
void keepStored(QLineEdit* edit, std::function<QString()> stored);

// --- check boxes ------------------------------------------------------------
// handler(checked) runs whenever the state changes, by a click or from code;
// a change from code stores as the display's rewrite (see EditSession).
void onClick(QCheckBox* box, std::function<void(bool)> handler);
void setChecked(QCheckBox* box, bool checked);

// --- radio buttons ------------------------------------------------------------
// Makes a and b a pair: selecting one deselects the other and nothing else.
void pair(QRadioButton* a, QRadioButton* b);
// handler() runs when the button goes from not selected to selected.
void onSelected(QRadioButton* button, std::function<void()> handler);
void select(QRadioButton* button);  // runs the handler when it was not selected
// Leaves both buttons of a pair unselected, running no handler.
void clearPair(QRadioButton* a, QRadioButton* b);

// --- grids ----------------------------------------------------------------------
// One rule for every grid: a cell opens by a double-click, F2 or the first
// key typed; edited(column, row, text) runs on every change of
// the text in a cell's editor, and once more with the final text when the
// editor closes after the user changed it; opened(column, row) when an editor
// opens; reverted(column, row) when Escape closes it, putting back the text
// it had at opening (the handler puts back the value). Cells written from
// code report nothing. An open editor stays open, with its text, while a
// message box is shown.
struct CellHandlers {
    std::function<void(int, int, const QString&)> edited;
    std::function<void(int, int)> opened;
    std::function<void(int, int)> reverted;
    // closed(column, row) when an editor has closed in any way: the cell then
    // shows the stored value again, in the grid's own format.
    std::function<void(int, int)> closed;
    // prepare(editor) when an editor is made: its length, its validator.
    std::function<void(QLineEdit*)> prepare = {};
};
// A list's rows are cells of column 0, edited by the same rule.
void onCellEdit(QAbstractItemView* grid, CellHandlers handlers);
// Closes an open cell editor without reporting anything.
void dropCellEditor(QAbstractItemView* grid);
// Whether the editor of (column, row) is open.
bool isCellOpen(const QAbstractItemView* grid, int column, int row);
// Whether widget is an editor open in a grid or list cell.
bool isCellEditor(const QWidget* widget);
// Shows text in a cell; a cell whose editor is open keeps the editor and
// its text (the closed handler shows the stored value afterwards).
void showCell(QTableWidget* grid, int column, int row, const QString& text);

}  // namespace vessik::ui::rules

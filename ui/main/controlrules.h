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

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTableWidget;

namespace vessik::ui::rules {

// --- drop-down lists --------------------------------------------------------
// handler(row) runs when the user picks a row (mouse, keyboard or wheel), even
// the row already shown.
void onPick(QComboBox* box, std::function<void(int)> handler);
// Shows row; a row at or beyond the end (or below 0) shows no selection.
void showRow(QComboBox* box, int row);
// Replaces the rows; nothing is selected afterwards.
void setRows(QComboBox* box, const QStringList& rows);

// --- list boxes ---------------------------------------------------------------
// handler(row) runs when the user selects a row: a click (on the row already
// selected too) or a move of the selection with the keyboard.
void onSelect(QListWidget* list, std::function<void(int)> handler);
void showRow(QListWidget* list, int row);  // -1: none
void setRows(QListWidget* list, const QStringList& rows);  // nothing selected afterwards

// --- edit boxes -------------------------------------------------------------
// handler(text) runs on every change of the text made by the user (typing,
// deleting, pasting), never for a text set from code.
void onEdit(QLineEdit* edit, std::function<void(const QString&)> handler);
void showText(QLineEdit* edit, const QString& text);

// --- check boxes ------------------------------------------------------------
// handler(checked) runs whenever the state changes, by a click or from code.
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
// handler(column, row, text) runs on every change of the text in a cell's
// editor, and once more with the final text when the editor closes after the
// user changed it. Cells written from code report nothing.
void onCellEdit(QTableWidget* grid, std::function<void(int, int, const QString&)> handler);
void showCell(QTableWidget* grid, int column, int row, const QString& text);

}  // namespace vessik::ui::rules

// Small factories for the controls of the main window, so every page builds
// its lists, boxes and labels the same way.
#pragma once

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableWidget>
#include <QString>
#include <QStringList>

class QFont;
class QLabel;
class QWidget;

namespace vessik::ui {

// How a drop-down list keeps its rows: an item per row (the cheapest to make,
// for short lists), or one shared string list (the cheapest to refill, for
// long lists and those refilled with the flight groups: a refill hands over
// the list, and the same rows again cost nothing).
enum class RowStore { Items, SharedList };

// A drop-down list as wide as minimumContentsLength characters whatever its
// rows, exactly as the AdjustToMinimumContentsLengthWithIcon policy sizes
// one, without setting that policy: doing so makes Qt build the list's popup
// at once, and the editor has some fifty lists whose popups are rarely opened.
class ContentsLengthBox : public QComboBox {
    Q_OBJECT
public:
    explicit ContentsLengthBox(QWidget* parent = nullptr) : QComboBox(parent) {}
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// The drop-down list of the pages.
class ChoiceBox : public ContentsLengthBox {
    Q_OBJECT
public:
    explicit ChoiceBox(RowStore store = RowStore::Items, QWidget* parent = nullptr);

protected:
    // The wheel changes the choice only while the list has the keyboard
    // focus; otherwise it scrolls what lies under it, so scrolling a page
    // never changes a value by accident.
    void wheelEvent(QWheelEvent* event) override;
    // Letters typed into the closed list find a row ("Strike"): the rows
    // picked on the way are one step of the history, and a space typed
    // while searching is part of the search rather than opening the list.
    void keyPressEvent(QKeyEvent* event) override;
    // In a list of flight groups ("16: Imp Star Destroyer ISD 4") a search
    // finds a group by its number or by any part of its craft and name, in
    // the closed list and in its open popup alike.
    void showPopup() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool searching() const;
    // A search key typed into a list of flight groups: the row it finds
    // from the row given, or -1; the search so far is kept for the next key.
    int rosterSearch(const QString& text, int current);
    QElapsedTimer lastSearchKey_;
    QString search_;
    bool popupWatched_ = false;
};

// The filter box above a list: Esc clears it.
class FilterBox : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The grids of co-ordinates. Tab moves from cell to cell and, after the
// last cell (Shift+Tab: before the first), on to the next control of the
// window, as it does everywhere else. Row 0 and column 0 are titles.
class CellGrid : public QTableWidget {
    Q_OBJECT
public:
    CellGrid(int rows, int columns, QWidget* parent = nullptr);

protected:
    bool focusNextPrevChild(bool next) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    bool atEdge(bool next) const;
};

}  // namespace vessik::ui

namespace vessik::ui {

// Gives each picture button under root that a screen reader could only call
// "button" the words of its tooltip (without the key in brackets), and the
// small arrows their direction; a text box's clear button says what it
// clears, and each drop-down list's popup list is named after the list.
void nameForScreenReaders(QWidget* root);
// Names the popup list of box after box once Qt makes it (it is made when
// first needed, so naming it at once would make every popup at start-up).
void namePopupList(QComboBox* box);
// The grid's row and column titles as its header data, which a screen reader
// says for each cell; the headers stay hidden (row 0 and column 0 show them).
void titleCells(QTableWidget* grid, const QStringList& rows, const QStringList& columns);

}  // namespace vessik::ui

namespace vessik::ui::make {

template <class W>
W* named(W* w, const QString& name) {
    w->setObjectName(name);
    return w;
}

QLabel* label(const QString& text, const QString& name = QString());
// A drop-down list with a fixed choice, showing no row until one is shown.
// minimumChars sizes it, so long lists stay cheap to rebuild.
QComboBox* list(const QString& name, const QStringList& rows, int minimumChars = 12,
                RowStore store = RowStore::Items);
QLineEdit* edit(const QString& name, int maxLength = 0, int chars = 6);
// The small up/down arrows that sit beside some boxes; attached to nothing.
QWidget* upDown(const QString& name);
QFont larger(QFont font);

}  // namespace vessik::ui::make

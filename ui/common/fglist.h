// The flight group list: a list of the mission's groups that adds and
// deletes with Insert and Delete, jumps by the groups' names as the user types, hides the rows a
// filter does not match, and shows each group's number in a gutter left of
// its row.
#pragma once

#include <QElapsedTimer>
#include <QAbstractListModel>
#include <QTableView>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

namespace vessik {
struct ChangeSummary;
}

namespace vessik::ui {

class EditSession;

// Paints a row's group number (its row + 1) in a gutter at the row's left,
// and the row as the list shows it right of that. The row texts stay what
// they are; the number is only painted. The gutter is as wide as the
// largest number needs, so it is the same for every row.
class GroupNumberDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Room for numbers of this many digits; returns whether the width changed.
    bool setDigits(int digits);
    int gutterWidth(const QFontMetrics& fm) const;
    // Where a row of rect paints its number, and where its text goes.
    QRect numberRect(const QRect& row, const QFontMetrics& fm) const;
    QRect textRect(const QRect& row, const QFontMetrics& fm) const;
    static QString numberText(const QModelIndex& index);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int digits_ = 2;
};

// The rows of the flight group list, read from the mission as they are
// shown. A group's row r (flight group r + 1) is the view's row r, or, while
// a filter hides groups, the place of r among the groups listed. Over a
// document it follows the edit session's changes itself: rows put in and
// taken out where groups came and went, texts of the rows a change touched,
// so a change costs its rows, not a refill of the list.
class FlightGroupModel : public QAbstractListModel {
    Q_OBJECT
public:
    FlightGroupModel(std::function<int()> count, std::function<QString(int row)> textOf, QObject* parent = nullptr);
    // The flight groups of the edit session's document, following its changes.
    explicit FlightGroupModel(EditSession& edits, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    // The rows of a drag: which list's model they come from, and the groups.
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

    static constexpr int kGroupRole = Qt::UserRole + 1;  // the row's flight group number

    int groupCount() const { return rows_; }
    // The group row of a view row and back (-1: none, or not listed).
    int groupRow(int viewRow) const;
    int viewRow(int groupRow) const;
    QModelIndex indexOfGroupRow(int groupRow) const;
    QString groupText(int groupRow) const;  // listed or not

    void reset();
    // Lists only these group rows (in order), or every row when not filtered.
    void setShown(std::vector<int> shown, bool filtered);
    void setShown(int groupRow, bool shown);
    // Group rows put in (listed until the filter is applied again) and taken out.
    void insertAt(int row);
    void removeAt(int row);
    // Group rows from..to (inclusive) show other texts.
    void rowsChanged(int from, int to);

    // Whether the last change of structure was followed row by row (else the
    // rows were made again, and no selection of the old rows holds).
    bool followedRowByRow() const { return followedRows_; }
    // While the rows follow a change: the current row and the selection a
    // view moves along with them are no choice of the user's.
    bool following() const { return following_; }

private:
    void follow(const ChangeSummary& what);
    bool followRows(const ChangeSummary& what);

    bool followedRows_ = false;
    bool following_ = false;
    std::function<int()> count_;
    std::function<QString(int)> textOf_;
    int rows_ = 0;  // groups, as the views were told, so it changes between begin and end
    bool filtered_ = false;
    std::vector<int> shown_;  // the group rows listed while filtered, in order
};

// A one-column table with rows of one fixed height: the view computes where
// a row is from its number, so it never lays out rows it does not show.
class FlightGroupList : public QTableView {
    Q_OBJECT
public:
    explicit FlightGroupList(QWidget* parent = nullptr);
    ~FlightGroupList() override;

    // Where the rows come from: how many groups there are and a row's text.
    void setRowsFrom(std::function<int()> count, std::function<QString(int row)> textOf);
    // The rows of the edit session's document, following its changes.
    void setRowsFrom(EditSession& edits);
    FlightGroupModel* rows() const { return rows_; }

    int count() const;
    int currentRow() const;
    void setCurrentRow(int row);
    QString rowText(int row) const;
    QRect rowRect(int row) const;
    void scrollToRow(int row);
    // The selected rows that are shown, in order; a row the filter hides is
    // never part of what the user selected.
    std::vector<int> selectedRows() const;
    void setRowSelected(int row, bool selected);
    // Adds these rows (in order) to the selection.
    void selectRows(const std::vector<int>& rows);
    // Whether the filter hides a group's row; shows or hides it.
    bool isRowHidden(int row) const { return row >= 0 && row < count() && rows_->viewRow(row) < 0; }
    void setRowHidden(int row, bool hide);
    // Selects every row the filter shows, and only those.
    void selectAll() override;

    // What typing and the filter look at, by row: the group's name, and the
    // text the filter matches (number, craft and name).
    void setNameOf(std::function<QString(int row)> nameOf) { nameOf_ = std::move(nameOf); }
    void setFilterTextOf(std::function<QString(int row)> textOf) { filterTextOf_ = std::move(textOf); }

    // Hides the rows that do not hold every word of filter; keepRow stays
    // shown, so the group on the pages never vanishes from under the user.
    void applyFilter(const QString& filter, int keepRow);
    // The same filter again, for rows whose texts changed (-1: every row).
    void refilter(int row, int keepRow);

    void keyboardSearch(const QString& search) override;

    GroupNumberDelegate* numbers() const { return numbers_; }
    // The groups (1-based) the filter shows because a word is their number
    // while their text does not hold it; empty without a filter.
    const QList<int>& matchedByNumber() const { return byNumber_; }

    // The row a drop at pos (viewport co-ordinates) goes before: the row
    // under it when in its upper half, else the next one; past the last
    // row, the end (count()).
    int dropRow(const QPoint& pos) const;

signals:
    // The current row changed (-1 for none), as a list box says it.
    void currentRowChanged(int row);
    void itemSelectionChanged();
    void addRequested();
    void deleteRequested();
    void matchedByNumberChanged(const QList<int>& groups);
    // Rows of this list were dragged and dropped before row `before` (count()
    // for the end). groups: their 1-based numbers, in order.
    void moveRequested(const std::vector<int>& groups, int before);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool matches(int row) const;
    // The groups a drag from this very list carries; false for any other drag.
    bool ownDrag(const QMimeData* data, std::vector<int>* groups = nullptr) const;
    void findNumberMatches();
    void fitGutter();
    void fitRowHeight();
    // Lists these group rows, keeping the current row and the selection.
    void showOnly(std::vector<int> rows, bool filtered);
    void adopt(FlightGroupModel* rows);

    std::function<QString(int)> nameOf_;
    std::function<QString(int)> filterTextOf_;
    QStringList words_;
    bool anyHidden_ = false;
    QString typed_;
    QElapsedTimer typedAt_;
    QList<int> byNumber_;
    GroupNumberDelegate* numbers_;
    FlightGroupModel* rows_ = nullptr;
};

}  // namespace vessik::ui

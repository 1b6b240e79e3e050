// The flight group list: a list box that adds and deletes with Insert and
// Delete, jumps by the groups' names as the user types, hides the rows a
// filter does not match, and shows each group's number in a gutter left of
// its row.
#pragma once

#include <QElapsedTimer>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

namespace vessik::ui {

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
    static QString numberText(const QModelIndex& index) { return QString::number(index.row() + 1); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int digits_ = 2;
};

class FlightGroupList : public QListWidget {
    Q_OBJECT
public:
    explicit FlightGroupList(QWidget* parent = nullptr);
    ~FlightGroupList() override;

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
    void addRequested();
    void deleteRequested();
    void matchedByNumberChanged(const QList<int>& groups);
    // Rows of this list were dragged and dropped before row `before` (count()
    // for the end). groups: their 1-based numbers, in order.
    void moveRequested(const std::vector<int>& groups, int before);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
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

    std::function<QString(int)> nameOf_;
    std::function<QString(int)> filterTextOf_;
    QStringList words_;
    bool anyHidden_ = false;
    QString typed_;
    QElapsedTimer typedAt_;
    QList<int> byNumber_;
    GroupNumberDelegate* numbers_;
};

}  // namespace vessik::ui

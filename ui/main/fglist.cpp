#include "fglist.h"

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QSignalBlocker>
#include <algorithm>

namespace vessik::ui {

namespace {

constexpr int kGutterPad = 4;  // pixels each side of a number

// What a drag of rows of a flight group list carries besides the list's own
// data: which list it came from, and the rows.
const QString kRowsMime = QStringLiteral("application/x-vessik-flight-group-rows");

QByteArray listIdentity(const void* list) {
    return QByteArray::number(QCoreApplication::applicationPid()) + ':' +
           QByteArray::number(reinterpret_cast<quintptr>(list), 16);
}

}  // namespace

bool GroupNumberDelegate::setDigits(int digits) {
    digits = std::max(digits, 2);
    if (digits == digits_) return false;
    digits_ = digits;
    return true;
}

int GroupNumberDelegate::gutterWidth(const QFontMetrics& fm) const {
    return fm.horizontalAdvance(QLatin1Char('0')) * digits_ + 2 * kGutterPad;
}

QRect GroupNumberDelegate::numberRect(const QRect& row, const QFontMetrics& fm) const {
    QRect r = row;
    r.setWidth(gutterWidth(fm));
    return r;
}

QRect GroupNumberDelegate::textRect(const QRect& row, const QFontMetrics& fm) const {
    return row.adjusted(gutterWidth(fm), 0, 0, 0);
}

void GroupNumberDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QRect gutter = numberRect(option.rect, option.fontMetrics);
    painter->save();
    // Set apart from the rows, like a heading column; the selection
    // highlight stays on the row itself.
    painter->fillRect(gutter, option.palette.brush(QPalette::AlternateBase));
    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::Disabled, QPalette::Text));
    painter->drawText(gutter.adjusted(0, 0, -kGutterPad, 0), Qt::AlignRight | Qt::AlignVCenter, numberText(index));
    painter->restore();
    QStyleOptionViewItem rest(option);
    rest.rect = textRect(option.rect, option.fontMetrics);
    QStyledItemDelegate::paint(painter, rest, index);
}

QSize GroupNumberDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QSize text = QStyledItemDelegate::sizeHint(option, index);
    return {text.width() + gutterWidth(option.fontMetrics), text.height()};
}

FlightGroupList::FlightGroupList(QWidget* parent) : QListWidget(parent), numbers_(new GroupNumberDelegate(this)) {
    setItemDelegate(numbers_);
    // Dragging moves the selected groups within this list; the move itself
    // is the window's, through the edit layer, not the view's.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    // The gutter widens when the count gains a digit; only then are the
    // rows laid out again.
    connect(model(), &QAbstractItemModel::rowsInserted, this, &FlightGroupList::fitGutter);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, &FlightGroupList::fitGutter);
    connect(model(), &QAbstractItemModel::modelReset, this, &FlightGroupList::fitGutter);
}

FlightGroupList::~FlightGroupList() {
    // The model, a child, empties itself as it goes, after this part of the
    // list is gone.
    disconnect(model(), nullptr, this, nullptr);
}

void FlightGroupList::fitGutter() {
    if (numbers_->setDigits(static_cast<int>(QString::number(count()).size()))) scheduleDelayedItemsLayout();
}

void FlightGroupList::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Insert) {
            emit addRequested();
            return;
        }
        if (event->key() == Qt::Key_Delete) {
            emit deleteRequested();
            return;
        }
    }
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    // The current row is the group on the pages (several may be selected
    // besides it). A key that moves the current row onto a row the view had
    // left unselected must not leave the highlight behind.
    if (currentRow() >= 0 && currentRow() != before && !currentItem()->isSelected()) {
        const QSignalBlocker quiet(this);
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
    }
}

void FlightGroupList::focusInEvent(QFocusEvent* event) {
    // An item view makes its first row current when it gets the focus with
    // none; here that would select a flight group the user never chose (and
    // the list has the focus from the start). The focus selects nothing.
    const bool none = !currentIndex().isValid();
    {
        const QSignalBlocker quiet(this);
        QListWidget::focusInEvent(event);
        if (none && currentIndex().isValid()) setCurrentRow(-1);
    }
}

void FlightGroupList::keyboardSearch(const QString& search) {
    if (search.isEmpty() || !nameOf_ || count() == 0) {
        QListWidget::keyboardSearch(search);
        return;
    }
    // Keys typed in quick succession make one word, as in any list.
    const bool goOn = typedAt_.isValid() && typedAt_.elapsed() <= QApplication::keyboardInputInterval();
    typed_ = goOn ? typed_ + search : search;
    typedAt_.start();
    // The same letter again moves on to the next name starting with it.
    const bool repeat = typed_.size() > 1 && typed_.count(typed_.front()) == typed_.size();
    const QString wanted = repeat ? typed_.left(1) : typed_;
    const int current = currentRow();
    const int first = current < 0 ? 0 : (typed_.size() == 1 || repeat ? current + 1 : current);
    for (int step = 0; step < count(); ++step) {
        const int row = (first + step) % count();
        if (isRowHidden(row)) continue;
        if (nameOf_(row).startsWith(wanted, Qt::CaseInsensitive)) {
            if (row != current) setCurrentRow(row);
            scrollToItem(item(row));
            return;
        }
    }
}

bool FlightGroupList::matches(int row) const {
    if (words_.isEmpty() || !filterTextOf_) return true;
    const QString text = filterTextOf_(row);
    const QString number = QString::number(row + 1);
    for (const QString& word : words_)
        if (word != number && !text.contains(word, Qt::CaseInsensitive)) return false;
    return true;
}

void FlightGroupList::applyFilter(const QString& filter, int keepRow) {
    words_ = filter.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    refilter(-1, keepRow);
}

void FlightGroupList::refilter(int row, int keepRow) {
    // With no filter and nothing hidden there is nothing to do: a long list
    // pays nothing for the filter it does not use.
    if (words_.isEmpty() && !anyHidden_) {
        findNumberMatches();
        return;
    }
    const int from = row < 0 ? 0 : row, to = row < 0 ? count() : std::min(row + 1, count());
    for (int r = from; r < to; ++r) setRowHidden(r, r != keepRow && !matches(r));
    anyHidden_ = !words_.isEmpty();
    findNumberMatches();
}

void FlightGroupList::findNumberMatches() {
    // A word can be the number of one group only, so this looks at one row
    // per word, not at the list.
    QList<int> found;
    for (const QString& word : words_) {
        bool isNumber = false;
        const int fg = word.toInt(&isNumber);
        if (!isNumber || fg < 1 || fg > count() || word != QString::number(fg) || found.contains(fg)) continue;
        if (matches(fg - 1) && filterTextOf_ && !filterTextOf_(fg - 1).contains(word, Qt::CaseInsensitive))
            found.append(fg);
    }
    std::sort(found.begin(), found.end());
    if (found == byNumber_) return;
    byNumber_ = found;
    emit matchedByNumberChanged(byNumber_);
}

QMimeData* FlightGroupList::mimeData(const QList<QListWidgetItem*>& items) const {
    QMimeData* data = QListWidget::mimeData(items);
    if (!data) return data;
    QList<int> groups;
    for (const QListWidgetItem* item : items) groups.append(row(item) + 1);
    std::sort(groups.begin(), groups.end());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << listIdentity(this) << groups;
    data->setData(kRowsMime, bytes);
    return data;
}

bool FlightGroupList::ownDrag(const QMimeData* data, std::vector<int>* groups) const {
    if (!data || !data->hasFormat(kRowsMime)) return false;
    QDataStream in(data->data(kRowsMime));
    QByteArray identity;
    QList<int> rows;
    in >> identity >> rows;
    // Another list, another window or another program: refused.
    if (in.status() != QDataStream::Ok || identity != listIdentity(this) || rows.isEmpty()) return false;
    for (int fg : rows)
        if (fg < 1 || fg > count()) return false;
    if (groups) groups->assign(rows.begin(), rows.end());
    return true;
}

void FlightGroupList::startDrag(Qt::DropActions) {
    // The view's own drag would take the rows out of the list itself after
    // a move; here the list is rebuilt from the mission once it has moved.
    const QList<QListWidgetItem*> items = selectedItems();
    if (items.isEmpty()) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mimeData(items));
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

void FlightGroupList::dragEnterEvent(QDragEnterEvent* event) {
    if (!ownDrag(event->mimeData())) {
        // Passed on: the window opens a mission file dropped here.
        event->ignore();
        return;
    }
    QListWidget::dragEnterEvent(event);  // the drop indicator and scrolling
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void FlightGroupList::dragMoveEvent(QDragMoveEvent* event) {
    if (!ownDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    QListWidget::dragMoveEvent(event);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

int FlightGroupList::dropRow(const QPoint& pos) const {
    const QModelIndex at = indexAt(pos);
    if (!at.isValid()) return pos.y() < 0 ? 0 : count();
    return pos.y() < visualRect(at).center().y() ? at.row() : at.row() + 1;
}

void FlightGroupList::dropEvent(QDropEvent* event) {
    std::vector<int> groups;
    const bool own = ownDrag(event->mimeData(), &groups);
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    if (!own) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    emit moveRequested(groups, dropRow(event->position().toPoint()));
}

}  // namespace vessik::ui

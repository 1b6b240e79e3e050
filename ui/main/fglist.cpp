#include "fglist.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <algorithm>

namespace vessik::ui {

namespace {

constexpr int kGutterPad = 4;  // pixels each side of a number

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
    // The gutter widens when the count gains a digit; only then are the
    // rows laid out again.
    connect(model(), &QAbstractItemModel::rowsInserted, this, &FlightGroupList::fitGutter);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, &FlightGroupList::fitGutter);
    connect(model(), &QAbstractItemModel::modelReset, this, &FlightGroupList::fitGutter);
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

}  // namespace vessik::ui

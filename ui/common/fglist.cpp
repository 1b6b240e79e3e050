#include "fglist.h"

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QHeaderView>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <algorithm>
#include <numeric>

#include "change.h"
#include "session/editsession.h"
#include "fields.h"
#include "mission.h"
#include "session/qtext.h"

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

QString GroupNumberDelegate::numberText(const QModelIndex& index) {
    const QVariant fg = index.data(FlightGroupModel::kGroupRole);
    return QString::number(fg.isValid() ? fg.toInt() : index.row() + 1);
}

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

FlightGroupModel::FlightGroupModel(std::function<int()> count, std::function<QString(int)> textOf, QObject* parent)
    : QAbstractListModel(parent), count_(std::move(count)), textOf_(std::move(textOf)), rows_(count_ ? count_() : 0) {}

int FlightGroupModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : filtered_ ? static_cast<int>(shown_.size()) : rows_;
}

int FlightGroupModel::groupRow(int viewRow) const {
    if (viewRow < 0) return -1;
    if (!filtered_) return viewRow < rows_ ? viewRow : -1;
    return viewRow < static_cast<int>(shown_.size()) ? shown_[static_cast<std::size_t>(viewRow)] : -1;
}

int FlightGroupModel::viewRow(int groupRow) const {
    if (groupRow < 0 || groupRow >= rows_) return -1;
    if (!filtered_) return groupRow;
    const auto at = std::lower_bound(shown_.begin(), shown_.end(), groupRow);
    return at != shown_.end() && *at == groupRow ? static_cast<int>(at - shown_.begin()) : -1;
}

QString FlightGroupModel::groupText(int groupRow) const {
    if (groupRow < 0 || groupRow >= rows_ || !count_ || groupRow >= count_()) return {};
    return textOf_(groupRow);
}

QModelIndex FlightGroupModel::indexOfGroupRow(int groupRow) const {
    const int v = viewRow(groupRow);
    return v < 0 ? QModelIndex() : index(v);
}

QVariant FlightGroupModel::data(const QModelIndex& index, int role) const {
    const int row = index.isValid() ? groupRow(index.row()) : -1;
    // Between the steps of a change the rows may run past the mission's.
    if (row < 0 || !count_ || row >= count_()) return {};
    if (role == kGroupRole) return row + 1;
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    return textOf_(row);
}

FlightGroupModel::FlightGroupModel(EditSession& edits, QObject* parent)
    : FlightGroupModel([doc = &edits.document()] { return doc->flightGroupCount(); },
                       [doc = &edits.document()](int row) { return fromBytes(doc->listText(row + 1)); }, parent) {
    connect(&edits, &EditSession::changed, this, [this](const ChangeSummary& what, const QObject*) {
        const QScopedValueRollback busy(following_, true);
        follow(what);
    });
    connect(&edits, &EditSession::documentReset, this, [this] {
        const QScopedValueRollback busy(following_, true);
        reset();
    });
}

void FlightGroupModel::follow(const ChangeSummary& what) {
    if (what.structure) {
        followedRows_ = followRows(what);
        if (followedRows_) return;
        // The rows read the mission as they are shown: the same number of
        // rows is only painted again.
        if (rows_ == count_())
            rowsChanged(0, rows_ - 1);
        else
            reset();
        return;
    }
    // Only a change the row shows (craft, count, name) paints it again.
    if (!what.touches(fields::kFeedListRow)) return;
    for (int fg : what.flightGroups)
        if (fg >= 1 && fg <= rows_ && fg <= count_()) rowsChanged(fg - 1, fg - 1);
}

bool FlightGroupModel::followRows(const ChangeSummary& what) {
    // Rows put in and taken out where the groups were, so a change of a few
    // groups costs a few rows, not the whole list.
    if (what.renumbered.empty()) return false;
    for (const ChangeSummary::Renumber& r : what.renumbered) {
        if (r.delta > 0) {
            if (r.position < 1 || r.position > rows_ + 1) return false;
            insertAt(r.position - 1);
        } else {
            if (r.position < 1 || r.position > rows_) return false;
            removeAt(r.position - 1);
        }
    }
    if (rows_ != count_()) return false;
    // The rows read their texts as they are painted; the groups edited
    // alongside are said changed for whatever else reads them.
    for (int fg : what.flightGroups) rowsChanged(fg - 1, fg - 1);
    return true;
}

Qt::ItemFlags FlightGroupModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QStringList FlightGroupModel::mimeTypes() const { return {kRowsMime}; }

QMimeData* FlightGroupModel::mimeData(const QModelIndexList& indexes) const {
    QList<int> groups;
    for (const QModelIndex& index : indexes)
        if (const int row = index.isValid() ? groupRow(index.row()) : -1; row >= 0) groups.append(row + 1);
    std::sort(groups.begin(), groups.end());
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << listIdentity(this) << groups;
    auto* data = new QMimeData;
    data->setData(kRowsMime, bytes);
    return data;
}

void FlightGroupModel::reset() {
    beginResetModel();
    rows_ = count_ ? count_() : 0;
    shown_.clear();
    filtered_ = false;
    endResetModel();
}

void FlightGroupModel::setShown(std::vector<int> shown, bool filtered) {
    beginResetModel();
    shown_ = std::move(shown);
    filtered_ = filtered;
    if (!filtered_) shown_.clear();
    endResetModel();
}

void FlightGroupModel::setShown(int groupRow, bool shown) {
    if (groupRow < 0 || groupRow >= rows_ || (viewRow(groupRow) >= 0) == shown) return;
    if (!filtered_) {
        // The first row hidden: every other row is listed.
        std::vector<int> all;
        all.reserve(static_cast<std::size_t>(rows_));
        for (int r = 0; r < rows_; ++r)
            if (r != groupRow) all.push_back(r);
        setShown(std::move(all), true);
        return;
    }
    const auto at = std::lower_bound(shown_.begin(), shown_.end(), groupRow);
    const int v = static_cast<int>(at - shown_.begin());
    if (shown) {
        beginInsertRows({}, v, v);
        shown_.insert(at, groupRow);
        endInsertRows();
    } else {
        beginRemoveRows({}, v, v);
        shown_.erase(at);
        endRemoveRows();
    }
}

void FlightGroupModel::insertAt(int row) {
    if (!filtered_) {
        beginInsertRows({}, row, row);
        ++rows_;
        endInsertRows();
        return;
    }
    // Listed until the filter is applied again.
    const auto at = std::lower_bound(shown_.begin(), shown_.end(), row);
    const int v = static_cast<int>(at - shown_.begin());
    beginInsertRows({}, v, v);
    for (auto it = at; it != shown_.end(); ++it) ++*it;
    shown_.insert(shown_.begin() + v, row);
    ++rows_;
    endInsertRows();
}

void FlightGroupModel::removeAt(int row) {
    if (!filtered_) {
        beginRemoveRows({}, row, row);
        --rows_;
        endRemoveRows();
        return;
    }
    const auto at = std::lower_bound(shown_.begin(), shown_.end(), row);
    const int v = static_cast<int>(at - shown_.begin());
    const bool listed = at != shown_.end() && *at == row;
    if (listed) beginRemoveRows({}, v, v);
    for (auto it = listed ? at + 1 : at; it != shown_.end(); ++it) --*it;
    if (listed) shown_.erase(shown_.begin() + v);
    --rows_;
    if (listed) endRemoveRows();
}

void FlightGroupModel::rowsChanged(int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, rows_ - 1);
    if (from > to) return;
    int first = from, last = to;
    if (filtered_) {
        first = static_cast<int>(std::lower_bound(shown_.begin(), shown_.end(), from) - shown_.begin());
        last = static_cast<int>(std::upper_bound(shown_.begin(), shown_.end(), to) - shown_.begin()) - 1;
    }
    if (first <= last) emit dataChanged(index(first), index(last), {Qt::DisplayRole});
}

FlightGroupList::FlightGroupList(QWidget* parent) : QTableView(parent), numbers_(new GroupNumberDelegate(this)) {
    setItemDelegate(numbers_);
    setShowGrid(false);
    setWordWrap(false);
    setTabKeyNavigation(false);  // Tab goes on to the next box, as from a list
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    // Every row is as high as the first: a row's place is its number times
    // the height, and nothing measures the rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    fitRowHeight();
    // Dragging moves the selected groups within this list; the move itself
    // is the window's, through the edit layer, not the view's.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setRowsFrom({}, {});
}

FlightGroupList::~FlightGroupList() {
    // The model, a child, empties itself as it goes, after this part of the
    // list is gone.
    if (rows_) disconnect(rows_, nullptr, this, nullptr);
}

void FlightGroupList::setRowsFrom(std::function<int()> count, std::function<QString(int)> textOf) {
    adopt(new FlightGroupModel(std::move(count), std::move(textOf), this));
}

void FlightGroupList::setRowsFrom(EditSession& edits) { adopt(new FlightGroupModel(edits, this)); }

void FlightGroupList::adopt(FlightGroupModel* rows) {
    FlightGroupModel* old = rows_;
    rows_ = rows;
    setModel(rows_);
    if (old) {
        disconnect(old, nullptr, this, nullptr);
        old->deleteLater();
    }
    // The gutter widens when the count gains a digit; only then are the
    // rows painted again.
    connect(rows_, &QAbstractItemModel::rowsInserted, this, &FlightGroupList::fitGutter);
    connect(rows_, &QAbstractItemModel::rowsRemoved, this, &FlightGroupList::fitGutter);
    connect(rows_, &QAbstractItemModel::modelReset, this, &FlightGroupList::fitGutter);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& now) {
        if (!rows_->following()) emit currentRowChanged(now.isValid() ? rows_->groupRow(now.row()) : -1);
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!rows_->following()) emit itemSelectionChanged();
    });
    fitGutter();
}

void FlightGroupList::fitRowHeight() {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.text = QStringLiteral("Xg");
    option.features |= QStyleOptionViewItem::HasDisplay;
    const int height = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
    verticalHeader()->setDefaultSectionSize(std::max(height, fontMetrics().height()));
}

void FlightGroupList::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fitRowHeight();
}

int FlightGroupList::count() const { return rows_->groupCount(); }

int FlightGroupList::currentRow() const {
    const QModelIndex at = currentIndex();
    return at.isValid() ? rows_->groupRow(at.row()) : -1;
}

void FlightGroupList::setCurrentRow(int row) {
    const QModelIndex at = rows_->indexOfGroupRow(row);
    if (!at.isValid()) {
        selectionModel()->clearCurrentIndex();
        return;
    }
    // As a list box does: the current row is also the one selected.
    selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QString FlightGroupList::rowText(int row) const { return rows_->groupText(row); }

QRect FlightGroupList::rowRect(int row) const { return visualRect(rows_->indexOfGroupRow(row)); }

void FlightGroupList::scrollToRow(int row) {
    if (const QModelIndex at = rows_->indexOfGroupRow(row); at.isValid()) scrollTo(at);
}

std::vector<int> FlightGroupList::selectedRows() const {
    // Only listed rows can be selected: a row the filter hides never is.
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            if (const int g = rows_->groupRow(r); g >= 0) rows.push_back(g);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void FlightGroupList::setRowSelected(int row, bool selected) {
    const QModelIndex at = rows_->indexOfGroupRow(row);
    if (!at.isValid()) return;
    selectionModel()->select(at, (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                     QItemSelectionModel::Rows);
}

void FlightGroupList::selectRows(const std::vector<int>& rows) {
    // One range per run of listed rows: selecting row by row costs the square.
    std::vector<int> listed;
    listed.reserve(rows.size());
    for (int row : rows)
        if (const int v = rows_->viewRow(row); v >= 0) listed.push_back(v);
    QItemSelection runs;
    for (std::size_t i = 0; i < listed.size();) {
        std::size_t j = i;
        while (j + 1 < listed.size() && listed[j + 1] == listed[j] + 1) ++j;
        runs.select(rows_->index(listed[i]), rows_->index(listed[j]));
        i = j + 1;
    }
    selectionModel()->select(runs, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void FlightGroupList::setRowHidden(int row, bool hide) { rows_->setShown(row, !hide); }

void FlightGroupList::showOnly(std::vector<int> rows, bool filtered) {
    const int current = currentRow();
    const std::vector<int> selected = selectedRows();
    const QSignalBlocker quiet(this);
    rows_->setShown(std::move(rows), filtered);
    // The view forgot both with its rows.
    if (const QModelIndex at = rows_->indexOfGroupRow(current); at.isValid())
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    selectRows(selected);
}

void FlightGroupList::selectAll() {
    if (selectionMode() != ExtendedSelection && selectionMode() != MultiSelection) return;
    // The rows the filter matches, and only those: the group on the pages is
    // kept in sight while it does not match, but is not among "all" of them.
    std::vector<int> listed;
    if (words_.isEmpty() && !anyHidden_) {
        listed.resize(static_cast<std::size_t>(count()));
        std::iota(listed.begin(), listed.end(), 0);
    } else {
        for (int v = 0; v < rows_->rowCount(); ++v)
            if (const int r = rows_->groupRow(v); matches(r)) listed.push_back(r);
    }
    const int current = currentRow();
    selectionModel()->clearSelection();
    selectRows(listed);
    if (listed.empty() || current < 0 || std::binary_search(listed.begin(), listed.end(), current)) return;
    // The current group is not selected: the first selected one takes its
    // place on the pages, and the one it leaves is hidden as the filter says.
    selectionModel()->setCurrentIndex(rows_->indexOfGroupRow(listed.front()), QItemSelectionModel::NoUpdate);
    setRowHidden(current, !matches(current));
}

void FlightGroupList::fitGutter() {
    if (numbers_->setDigits(static_cast<int>(QString::number(count()).size()))) viewport()->update();
}

QModelIndex FlightGroupList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // Home and End go to the first and last row, as in a list, not along the row.
    if (action == MoveHome || action == MoveEnd) modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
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
    QTableView::keyPressEvent(event);
    // The current row is the group on the pages (several may be selected
    // besides it). A key that moves the current row onto a row the view had
    // left unselected must not leave the highlight behind.
    if (currentRow() >= 0 && currentRow() != before && !selectionModel()->isRowSelected(currentIndex().row())) {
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
        QTableView::focusInEvent(event);
        if (none && currentIndex().isValid()) setCurrentRow(-1);
    }
}

void FlightGroupList::keyboardSearch(const QString& search) {
    if (search.isEmpty() || !nameOf_ || count() == 0) {
        QTableView::keyboardSearch(search);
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
            scrollToRow(row);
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
    if (row >= 0) {
        if (row < count()) setRowHidden(row, row != keepRow && !matches(row));
    } else if (words_.isEmpty()) {
        showOnly({}, false);
    } else {
        // The rows to list, all at once: one change of the view, whatever the count.
        std::vector<int> shown;
        for (int r = 0; r < count(); ++r)
            if (r == keepRow || matches(r)) shown.push_back(r);
        bool same = static_cast<int>(shown.size()) == rows_->rowCount();
        for (std::size_t v = 0; same && v < shown.size(); ++v) same = rows_->groupRow(static_cast<int>(v)) == shown[v];
        if (!same) showOnly(std::move(shown), true);
    }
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

bool FlightGroupList::ownDrag(const QMimeData* data, std::vector<int>* groups) const {
    if (!data || !data->hasFormat(kRowsMime)) return false;
    QDataStream in(data->data(kRowsMime));
    QByteArray identity;
    QList<int> rows;
    in >> identity >> rows;
    // Another list, another window or another program: refused.
    if (in.status() != QDataStream::Ok || identity != listIdentity(rows_) || rows.isEmpty()) return false;
    for (int fg : rows)
        if (fg < 1 || fg > count()) return false;
    if (groups) groups->assign(rows.begin(), rows.end());
    return true;
}

void FlightGroupList::startDrag(Qt::DropActions) {
    // The view's own drag would take the rows out of the list itself after
    // a move; here the list is rebuilt from the mission once it has moved.
    QModelIndexList rows;
    for (int row : selectedRows()) rows.append(rows_->indexOfGroupRow(row));
    if (rows.isEmpty()) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(rows_->mimeData(rows));
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

void FlightGroupList::dragEnterEvent(QDragEnterEvent* event) {
    if (!ownDrag(event->mimeData())) {
        // Passed on: the window opens a mission file dropped here.
        event->ignore();
        return;
    }
    QTableView::dragEnterEvent(event);  // the drop indicator and scrolling
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void FlightGroupList::dragMoveEvent(QDragMoveEvent* event) {
    if (!ownDrag(event->mimeData())) {
        event->ignore();
        return;
    }
    QTableView::dragMoveEvent(event);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

int FlightGroupList::dropRow(const QPoint& pos) const {
    const QModelIndex at = indexAt(pos);
    if (!at.isValid()) return pos.y() < 0 ? 0 : count();
    const int row = rows_->groupRow(at.row());
    return pos.y() < visualRect(at).center().y() ? row : row + 1;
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

#include "issueswindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "layout.h"
#include "common/widgets.h"
#include "session/editsession.h"
#include "session/qtext.h"
#include "session/sessionflow.h"
#include "mission.h"
#include "references.h"
#include "renumbering.h"
#include "vocab.h"
#include "fields.h"

namespace vessik::ui {

namespace {

// A group's own problems, found without their texts.
std::vector<Finding> ownFindings(const MissionDocument& doc, int fg) {
    std::vector<Finding> out;
    findFlightGroup(doc, fg, out);
    return out;
}

}  // namespace

// ------------------------------------------------------------------ model

IssuesModel::IssuesModel(EditSession& edits, QObject* parent)
    : QAbstractTableModel(parent), edits_(edits), debounce_(new QTimer(this)), slice_(new QTimer(this)) {
    // The recheck runs once the change's own handling (and the key that made
    // it) is done; changes that come in one go are checked together.
    debounce_->setSingleShot(true);
    debounce_->setInterval(0);
    connect(debounce_, &QTimer::timeout, this, &IssuesModel::recheckPending);
    slice_->setSingleShot(true);
    slice_->setInterval(0);
    connect(slice_, &QTimer::timeout, this, [this] { checkSlice(); });
    connect(&edits_, &EditSession::changed, this, [this](const ChangeSummary& what, const QObject*) { changed(what); });
    connect(&edits_, &EditSession::documentReset, this, [this] {
        if (!shownCleared_.empty()) {
            beginRemoveRows({}, checkRows(), rowCount() - 1);
            shownCleared_.clear();
            endRemoveRows();
        }
        cleared_.clear();
        // A check of the mission before is of no use now.
        full_.reset();
        slice_->stop();
        pendingAll_ = true;
        debounce_->start();
    });
    recheckAll();
}

int IssuesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : checkRows() + static_cast<int>(shownCleared_.size());
}

void IssuesModel::addCleared(const std::vector<ClearedReference>& refs, const QString& by) {
    if (refs.empty()) return;
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(refs.size()) - 1);
    const std::string message = "names no group, cleared by " + by.toLatin1().toStdString();
    for (const ClearedReference& r : refs) {
        Finding p = fieldFinding(Severity::Warning, CheckKind::ClearedReference, r.holder, r.offset,
                                 message + " (it named FG " + std::to_string(r.named) +
                                     (r.namedName.empty() ? "" : " " + r.namedName) + ")");
        shownCleared_.push_back(cleared_.size());
        cleared_.push_back({r.holderId, std::move(p)});
    }
    endInsertRows();
    updateCounts();
}

int IssuesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

const Finding& IssuesModel::kept(int row, int& fg) const {
    if (row >= checkRows()) {
        // The group that holds the slot, wherever it is now.
        const Cleared& c = cleared_[shownCleared_[static_cast<std::size_t>(row - checkRows())]];
        fg = edits_.document().findGroup(c.holderId);
        return c.problem;
    }
    // The last block that starts at or before row holds it.
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), row);
    fg = static_cast<int>(it - starts_.begin()) - 1;
    const auto i = static_cast<std::size_t>(row - starts_[static_cast<std::size_t>(fg)]);
    const auto& own = own_[static_cast<std::size_t>(fg)];
    return i < own.size() ? own[i] : across_[static_cast<std::size_t>(fg)][i - own.size()];
}

Problem IssuesModel::problem(int row) const {
    int fg = 0;
    Problem p = describe(kept(row, fg));
    p.fg = fg;
    return p;
}

QVariant IssuesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // A block's rows keep the number their group had when they were
    // checked; the block's place gives the number it has now. The texts
    // are written here, for the rows shown (or filtered), not when checked.
    int fg = 0;
    const Finding& p = kept(index.row(), fg);
    const bool error = p.severity == Severity::Error;
    const MissionDocument& doc = edits_.document();
    auto where = [&] {
        QString head = QStringLiteral("Mission");
        if (fg > 0) {
            head = QStringLiteral("FG %1").arg(fg);
            if (doc.hasFlightGroup(fg)) {
                const QString name = fromBytes(doc.text(fg, fgrec::Name));
                if (!name.isEmpty()) head += QLatin1Char(' ') + name;
            }
        }
        const std::string path = findingPath(p);
        return path.empty() ? head : head + QStringLiteral(" > ") + QString::fromLatin1(path.c_str());
    };
    auto message = [&] { return QString::fromLatin1(findingMessage(p).c_str()); };
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColumnSeverity: return error ? QStringLiteral("Error") : QStringLiteral("Warning");
        case ColumnWhere: return where();
        case ColumnMessage: return message();
        }
        break;
    case Qt::DecorationRole:
        if (index.column() == ColumnSeverity)
            return QApplication::style()->standardIcon(error ? QStyle::SP_MessageBoxCritical
                                                             : QStyle::SP_MessageBoxWarning);
        break;
    case Qt::ToolTipRole:
        return where() + QStringLiteral(": ") + message();
    case SeverityRole:
        return static_cast<int>(p.severity);
    }
    return {};
}

QVariant IssuesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case ColumnSeverity: return QStringLiteral("Severity");
    case ColumnWhere: return QStringLiteral("Where");
    case ColumnMessage: return QStringLiteral("Problem");
    }
    return {};
}

void IssuesModel::pruneCleared() {
    // Listed while the slot still names no group: an undo, or the user's own
    // choice, may name one again (and a redo clear it again).
    const MissionDocument& doc = edits_.document();
    std::unordered_map<std::uint64_t, int> holders;
    for (const Cleared& c : cleared_) holders.emplace(c.holderId, 0);
    for (int fg = 1; fg <= doc.flightGroupCount(); ++fg)
        if (const auto it = holders.find(doc.groupId(fg)); it != holders.end()) it->second = fg;
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < cleared_.size(); ++i) {
        const Cleared& c = cleared_[i];
        const int fg = holders[c.holderId];
        const auto rec = doc.record(fg);
        const std::size_t at = c.problem.recordOffset;
        const bool stillClear = fg > 0 && at >= 1 && at + 1 < rec.size() &&
                                (isMothershipSlot(static_cast<std::uint32_t>(at)) ? rec[at + 1] == 0
                                                                                  : rec[at - 1] != vocab::kClassFlightGroup);
        if (stillClear) shown.push_back(i);
    }
    if (shown == shownCleared_) return;
    if (!shownCleared_.empty()) {
        beginRemoveRows({}, checkRows(), rowCount() - 1);
        shownCleared_.clear();
        endRemoveRows();
    }
    if (!shown.empty()) {
        beginInsertRows({}, checkRows(), checkRows() + static_cast<int>(shown.size()) - 1);
        shownCleared_ = std::move(shown);
        endInsertRows();
    }
    updateCounts();
}

void IssuesModel::changed(const ChangeSummary& what) {
    const MissionDocument& doc = edits_.document();
    if (!cleared_.empty() && (what.structure || what.touches(fields::kFeedReference))) pruneCleared();
    if (full_) {
        // A whole check under way: groups put in or taken out, or a region
        // renamed, start it again; an edited group already checked is
        // checked again in the next slice.
        if (what.structure || doc.flightGroupCount() + 1 != static_cast<int>(full_->own.size()) ||
            (what.touches(fields::kFeedRegionName) && doc.regionNames() != regionNames_)) {
            startFullCheck();
        } else {
            for (int fg : what.flightGroups)
                if (fg >= 1 && fg < full_->next) full_->again.push_back(fg);
        }
        return;
    }
    if (what.structure && !pendingAll_) renumber(what);
    if (doc.flightGroupCount() + 1 != static_cast<int>(own_.size())) pendingAll_ = true;
    // A renamed region changes what every group's points are checked against.
    if (what.touches(fields::kFeedRegionName) && doc.regionNames() != regionNames_) pendingAll_ = true;
    if (!pendingAll_) pending_.insert(pending_.end(), what.flightGroups.begin(), what.flightGroups.end());
    // The session's flow is current already; the groups it moved have their
    // flow's problems made again with the next recheck.
    if (const std::vector<int>& moved = edits_.flow().lastMoved(); !pendingAll_ && !moved.empty()) {
        flowMoved_.insert(flowMoved_.end(), moved.begin(), moved.end());
        pendingAcross_ = true;
    }
    // Only the fields that feed them can change what the checks across groups find.
    if (what.touches(fields::kFeedAcrossGroups)) pendingAcross_ = true;
    debounce_->start();
}

void IssuesModel::renumber(const ChangeSummary& what) {
    // A reference names a group by one byte: whether it names a group at all
    // changes with the count only while the count is within reach of it.
    // Small missions are simply checked again.
    const int before = static_cast<int>(own_.size()) - 1;
    const int after = edits_.document().flightGroupCount();
    if (what.renumbered.empty() || std::min(before, after) <= kMaxReferencedIndex + 1) {
        pendingAll_ = true;
        return;
    }
    acrossCheck_.renumber(what.renumbered);
    std::size_t firstMoved = own_.size();
    // A group taken out and put in again at once (a move) keeps its rows,
    // turned round to its new place with the blocks between, until its
    // recheck: no rows come or go, and nothing past the two places moves.
    auto move = [&](int from, int to) {
        const auto lo = static_cast<std::size_t>(std::min(from, to));
        const auto hi = static_cast<std::size_t>(std::max(from, to));
        if (lo < 1 || hi >= own_.size()) return false;
        moveElement(own_, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
        moveElement(across_, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
        for (std::size_t k = lo; k <= hi; ++k)
            starts_[k + 1] = starts_[k] + static_cast<int>(own_[k].size() + across_[k].size());
        auto follow = [&](std::vector<int>& fgs) {
            std::erase(fgs, from);
            for (int& fg : fgs) {
                if (fg > from) --fg;
                if (fg >= to) ++fg;
            }
        };
        follow(pending_);
        follow(flowMoved_);
        pending_.push_back(to);
        firstMoved = std::min(firstMoved, lo);
        return true;
    };
    auto putIn = [&](int position) {
        const auto pos = static_cast<std::size_t>(position);
        if (pos < 1 || pos > own_.size()) return false;
        // An empty block, filled by the recheck of the new group.
        own_.insert(own_.begin() + static_cast<std::ptrdiff_t>(pos), std::vector<Finding>{});
        across_.insert(across_.begin() + static_cast<std::ptrdiff_t>(pos), std::vector<Finding>{});
        starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(pos) + 1, starts_[pos]);
        for (int& fg : pending_)
            if (fg >= position) ++fg;
        for (int& fg : flowMoved_)
            if (fg >= position) ++fg;
        pending_.push_back(position);
        firstMoved = std::min(firstMoved, pos);
        return true;
    };
    auto takeOut = [&](int position) {
        const auto pos = static_cast<std::size_t>(position);
        if (pos < 1 || pos >= own_.size()) return false;
        const int first = blockStart(position);
        const int size = blockSize(position);
        if (size > 0) beginRemoveRows({}, first, first + size - 1);
        addCounts(own_[pos], -1);
        addCounts(across_[pos], -1);
        own_.erase(own_.begin() + static_cast<std::ptrdiff_t>(pos));
        across_.erase(across_.begin() + static_cast<std::ptrdiff_t>(pos));
        starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(pos) + 1);
        for (std::size_t k = pos + 1; k < starts_.size(); ++k) starts_[k] -= size;
        if (size > 0) endRemoveRows();
        std::erase(pending_, position);
        for (int& fg : pending_)
            if (fg > position) --fg;
        std::erase(flowMoved_, position);
        for (int& fg : flowMoved_)
            if (fg > position) --fg;
        firstMoved = std::min(firstMoved, pos);
        return true;
    };
    const bool followed = what.renumbered.applyWithMoves(move, putIn, takeOut);
    if (!followed) {
        // The whole check puts the across check right too.
        pendingAll_ = true;
        return;
    }
    // The groups after the first change carry new numbers, which their rows
    // show (taken from the block, not rewritten in every problem).
    const int firstRow = firstMoved < own_.size() ? blockStart(static_cast<int>(firstMoved)) : checkRows();
    if (firstRow < rowCount()) emit dataChanged(index(firstRow, 0), index(rowCount() - 1, ColumnCount - 1));
    // Which groups fly as player 1 or are motherships, by number, may have changed.
    pendingAcross_ = true;
}

void IssuesModel::flush() {
    if (debounce_->isActive()) {
        debounce_->stop();
        recheckPending();
    }
    if (full_) {
        slice_->stop();
        checkSlice(true);
    }
}

void IssuesModel::recheckAll() {
    const MissionDocument& doc = edits_.document();
    const auto n = static_cast<std::size_t>(std::max(0, doc.flightGroupCount()));
    if (n > static_cast<std::size_t>(kSliceGroups)) {
        // In slices; the rows listed until now may be another mission's,
        // so none are listed until the check is done.
        beginResetModel();
        own_.assign(1, {});
        across_.assign(1, {});
        starts_.assign(2, 0);
        endResetModel();
        counts_ = {};
        pending_.clear();
        flowMoved_.clear();
        pendingAcross_ = false;
        startFullCheck();
        emit checkingChanged(true);
        return;
    }
    std::vector<std::vector<Finding>> own(n + 1);
    for (int fg = 1; fg <= static_cast<int>(n); ++fg) findFlightGroup(doc, fg, own[static_cast<std::size_t>(fg)]);
    install(std::move(own));
}

void IssuesModel::install(std::vector<std::vector<Finding>> own) {
    const MissionDocument& doc = edits_.document();
    const std::size_t n = own.size() - 1;
    beginResetModel();
    own_ = std::move(own);
    across_.assign(n + 1, {});
    acrossCheck_.reset(doc, edits_.flow().current());
    flowMoved_.clear();
    for (std::size_t fg = 0; fg <= n; ++fg) across_[fg] = acrossCheck_.findingsOf(static_cast<int>(fg));
    starts_.assign(n + 2, 0);
    for (std::size_t fg = 0; fg <= n; ++fg)
        starts_[fg + 1] = starts_[fg] + static_cast<int>(own_[fg].size() + across_[fg].size());
    regionNames_ = doc.regionNames();
    endResetModel();
    counts_ = {};
    for (std::size_t fg = 0; fg <= n; ++fg) {
        addCounts(own_[fg], 1);
        addCounts(across_[fg], 1);
    }
    updateCounts();
}

void IssuesModel::startFullCheck() {
    const MissionDocument& doc = edits_.document();
    full_ = FullCheck{std::vector<std::vector<Finding>>(static_cast<std::size_t>(doc.flightGroupCount()) + 1), 1, {}};
    regionNames_ = doc.regionNames();
    slice_->start();
}

void IssuesModel::checkSlice(bool unbounded) {
    if (!full_) return;
    const MissionDocument& doc = edits_.document();
    const int n = static_cast<int>(full_->own.size()) - 1;
    for (int fg : full_->again)
        if (fg >= 1 && fg <= n) full_->own[static_cast<std::size_t>(fg)] = ownFindings(doc, fg);
    full_->again.clear();
    const int last = unbounded ? n : std::min(n, full_->next + kSliceGroups - 1);
    const bool groupsChecked = last >= full_->next;
    for (int fg = full_->next; fg <= last; ++fg) findFlightGroup(doc, fg, full_->own[static_cast<std::size_t>(fg)]);
    full_->next = last + 1;
    if (full_->next <= n) {
        slice_->start();
    } else if (!unbounded && !full_->flowDone) {
        // When groups arrive takes a pass of its own, the next one.
        if (!groupsChecked) {
            edits_.flow().current();
            full_->flowDone = true;
        }
        slice_->start();
    } else {
        finishFullCheck();
    }
}

void IssuesModel::finishFullCheck() {
    FullCheck done = std::move(*full_);
    full_.reset();
    install(std::move(done.own));
    emit checkingChanged(false);
}

void IssuesModel::addCounts(const std::vector<Finding>& problems, int sign) {
    const ProblemCounts c = countProblems(problems);
    counts_.errors += sign * c.errors;
    counts_.warnings += sign * c.warnings;
}

int IssuesModel::blockStart(int fg) const { return starts_[static_cast<std::size_t>(fg)]; }

int IssuesModel::blockSize(int fg) const {
    return starts_[static_cast<std::size_t>(fg) + 1] - starts_[static_cast<std::size_t>(fg)];
}

void IssuesModel::replaceBlock(int fg, std::vector<Finding> own, std::vector<Finding> across) {
    const auto i = static_cast<std::size_t>(fg);
    const int first = blockStart(fg);
    const int oldSize = blockSize(fg);
    const int newSize = static_cast<int>(own.size() + across.size());
    // The totals follow the block: a key costs the group's problems, not the mission's.
    addCounts(own_[i], -1);
    addCounts(across_[i], -1);
    addCounts(own, 1);
    addCounts(across, 1);
    if (newSize == oldSize) {
        own_[i] = std::move(own);
        across_[i] = std::move(across);
        if (newSize > 0) emit dataChanged(index(first, 0), index(first + newSize - 1, ColumnCount - 1));
        return;
    }
    if (oldSize > 0) {
        beginRemoveRows({}, first, first + oldSize - 1);
        own_[i].clear();
        across_[i].clear();
        for (std::size_t k = i + 1; k < starts_.size(); ++k) starts_[k] -= oldSize;
        endRemoveRows();
    }
    if (newSize > 0) {
        beginInsertRows({}, first, first + newSize - 1);
        own_[i] = std::move(own);
        across_[i] = std::move(across);
        for (std::size_t k = i + 1; k < starts_.size(); ++k) starts_[k] += newSize;
        endInsertRows();
    }
}

void IssuesModel::recheckPending() {
    // A whole check under way takes every change into account itself.
    if (full_) return;
    const MissionDocument& doc = edits_.document();
    if (pendingAll_ || doc.flightGroupCount() + 1 != static_cast<int>(own_.size())) {
        pendingAll_ = false;
        pending_.clear();
        flowMoved_.clear();
        recheckAll();
        return;
    }
    std::sort(pending_.begin(), pending_.end());
    pending_.erase(std::unique(pending_.begin(), pending_.end()), pending_.end());
    const int n = doc.flightGroupCount();
    const bool acrossToo = pendingAcross_;
    pendingAcross_ = false;

    if (!acrossToo) {
        // Only the edited groups' own checks: the rest of the list stays.
        for (const int fg : pending_) {
            if (fg < 1 || fg > n) continue;
            const auto i = static_cast<std::size_t>(fg);
            // The group's name is part of every row of its block: shown again
            // even when its problems stay the same.
            replaceBlock(fg, ownFindings(doc, fg), across_[i]);
        }
        pending_.clear();
        updateCounts();
        return;
    }

    // The groups edited and those whose problems across groups the edit changed.
    const std::vector<int> affected = acrossCheck_.update(doc, pending_, flowMoved_);
    flowMoved_.clear();
    std::vector<int> blocks;
    std::set_union(pending_.begin(), pending_.end(), affected.begin(), affected.end(), std::back_inserter(blocks));
    for (const int fg : blocks) {
        if (fg < 0 || fg > n) continue;
        const auto i = static_cast<std::size_t>(fg);
        const bool edited = std::binary_search(pending_.begin(), pending_.end(), fg);
        const std::vector<Finding>& across = acrossCheck_.findingsOf(fg);
        if (edited && fg > 0)
            replaceBlock(fg, ownFindings(doc, fg), across);
        else if (across != across_[i])
            replaceBlock(fg, std::vector<Finding>(own_[i]), across);
    }
    pending_.clear();
    updateCounts();
}

void IssuesModel::updateCounts() { emit countsChanged(counts()); }

// ------------------------------------------------------------------ filter

void IssuesFilter::setShowWarnings(bool on) {
    if (on == showWarnings_) return;
    showWarnings_ = on;
    invalidateFilter();
}

bool IssuesFilter::filtering() const {
    return !showWarnings_ || !filterRegularExpression().pattern().isEmpty();
}

bool IssuesFilter::filterAcceptsRow(int row, const QModelIndex& parent) const {
    if (!showWarnings_) {
        const QModelIndex i = sourceModel()->index(row, 0, parent);
        if (i.data(IssuesModel::SeverityRole).toInt() == static_cast<int>(Severity::Warning)) return false;
    }
    return QSortFilterProxyModel::filterAcceptsRow(row, parent);
}

// ------------------------------------------------------------------ window

IssuesWindow::IssuesWindow(EditSession& edits, QWidget* parent)
    : QDockWidget(QStringLiteral("Issues"), parent),
      model_(new IssuesModel(edits, this)),
      filter_(new IssuesFilter(this)) {
    setObjectName(QStringLiteral("IssuesWindow"));
}

void IssuesWindow::setVisible(bool visible) {
    // However it is shown (its View item, the window's kept layout), it is
    // shown with its list.
    if (visible) buildBody();
    QDockWidget::setVisible(visible);
}

bool IssuesWindow::buildBody() {
    if (view_) return false;
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(2, 2, 2, 2);
    auto* bar = new QHBoxLayout;
    filterBox_ = new QLineEdit;
    filterBox_->setObjectName(QStringLiteral("IssuesFilter"));
    filterBox_->setPlaceholderText(QStringLiteral("Filter"));
    filterBox_->setAccessibleName(QStringLiteral("Filter issues"));
    filterBox_->setClearButtonEnabled(true);
    showWarnings_ = new QCheckBox(QStringLiteral("Show warnings"));
    showWarnings_->setObjectName(QStringLiteral("ShowWarnings"));
    showWarnings_->setChecked(true);
    bar->addWidget(filterBox_, 1);
    bar->addWidget(showWarnings_);
    v->addLayout(bar);

    filter_->setFilterKeyColumn(-1);
    filter_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // A flat table, not a tree: a tree lays out every row again when one is
    // put in or taken out, which at a hundred thousand problems is a freeze.
    view_ = new QTableView;
    view_->setObjectName(QStringLiteral("IssuesView"));
    view_->setAccessibleName(QStringLiteral("Issues"));
    view_->setModel(model_);
    view_->setShowGrid(false);
    view_->setWordWrap(false);
    view_->setTabKeyNavigation(false);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(
        std::max(view_->fontMetrics().height(),
                 view_->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view_)) + 4);
    view_->horizontalHeader()->setHighlightSections(false);
    view_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view_->horizontalHeader()->setStretchLastSection(true);
    sizeColumns();
    v->addWidget(view_, 1);
    setWidget(body);

    connect(filterBox_, &QLineEdit::textChanged, this, [this](const QString& text) {
        filter_->setFilterFixedString(text);
        useFilter();
    });
    connect(showWarnings_, &QCheckBox::toggled, this, [this](bool on) {
        filter_->setShowWarnings(on);
        useFilter();
    });
    // Double-click or Return: the problem is copied, since going there may
    // change the list under it.
    connect(view_, &QTableView::activated, this, [this](const QModelIndex& i) {
        const QModelIndex source = i.model() == filter_ ? filter_->mapToSource(i) : i;
        if (source.isValid()) emit problemActivated(model_->problem(source.row()));
    });
    nameForScreenReaders(body);
    return true;
}

void IssuesWindow::sizeColumns() {
    // Fixed widths: sizing a column to its contents reads hundreds of rows
    // again after every change.
    const QFontMetrics fm = view_->fontMetrics();
    const int icon = view_->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view_);
    view_->setColumnWidth(IssuesModel::ColumnSeverity, fm.horizontalAdvance(QStringLiteral("Warning")) + icon + 24);
    view_->setColumnWidth(IssuesModel::ColumnWhere, fm.horizontalAdvance(QLatin1Char('M')) * 24);
}

void IssuesWindow::useFilter() {
    const bool filtering = filter_->filtering();
    QAbstractItemModel* wanted = filtering ? static_cast<QAbstractItemModel*>(filter_) : model_;
    if (view_->model() == wanted) return;
    // The current problem stays current when it is still listed.
    const QModelIndex current = view_->currentIndex();
    const int sourceRow = !current.isValid() ? -1
                          : current.model() == filter_ ? filter_->mapToSource(current).row()
                                                       : current.row();
    // Unused, the filter follows no change of the list at all.
    if (filtering) filter_->setSourceModel(model_);
    view_->setModel(wanted);
    if (!filtering) filter_->setSourceModel(nullptr);
    sizeColumns();
    if (sourceRow < 0) return;
    const QModelIndex source = model_->index(sourceRow, current.column());
    const QModelIndex now = wanted == filter_ ? filter_->mapFromSource(source) : source;
    if (now.isValid()) view_->setCurrentIndex(now);
}

void IssuesWindow::showList() {
    show();  // makes the list
    raise();
    view_->setFocus(Qt::OtherFocusReason);
}

}  // namespace vessik::ui

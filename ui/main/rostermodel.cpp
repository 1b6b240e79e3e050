/*
 * Turns the edit layer's change reports into row inserts, removals and repaints, so attached views
 * stay in step with the mission. The constructor takes the first count from the document and
 * connects to the session's two signals; after that only changed() and reset() move rows_, inside
 * begin/end pairs. A report that does not fit the rows ends in a reset.
 */
#include "rostermodel.h"

#include "editsession.h"
#include "mission.h"
#include "qtext.h"

namespace vessik::ui {

RosterModel::RosterModel(EditSession& edits, QObject* parent)
    : QAbstractListModel(parent), doc_(edits.document()), rows_(doc_.flightGroupCount()) {
    connect(&edits, &EditSession::changed, this, [this](const ChangeSummary& what, const QObject*) { changed(what); });
    connect(&edits, &EditSession::documentReset, this, &RosterModel::reset);
}

int RosterModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

QVariant RosterModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const int fg = index.row() + 1;
    if (!doc_.hasFlightGroup(fg)) return {};
    // The number first, so groups of the same name can be told apart.
    return QString::number(fg) + QStringLiteral(": ") + fromBytes(doc_.displayName(fg));
}

void RosterModel::reset() {
    beginResetModel();
    rows_ = doc_.flightGroupCount();
    endResetModel();
}

void RosterModel::changed(const ChangeSummary& what) {
    // Starts past the last row, so a report without renumbering skips the range repaint and leaves
    // every named group to the last loop.
    int firstMoved = rows_;
    for (const ChangeSummary::Renumber& r : what.renumbered) {
        const int row = r.position - 1;
        // An insert may be one past the end: with 5 rows, position 6 is row 5 and appends, while a
        // removal there resets.
        if (r.delta > 0 && row >= 0 && row <= rows_) {
            beginInsertRows({}, row, row);
            ++rows_;
            endInsertRows();
        } else if (r.delta < 0 && row >= 0 && row < rows_) {
            beginRemoveRows({}, row, row);
            --rows_;
            endRemoveRows();
        } else {
            reset();
            return;
        }
        firstMoved = std::min(firstMoved, row);
    }
    if (rows_ != doc_.flightGroupCount()) {
        reset();
        return;
    }
    // Rows after a group put in or taken out show new numbers.
    if (firstMoved < rows_) emit dataChanged(index(firstMoved), index(rows_ - 1), {Qt::DisplayRole});
    for (int fg : what.flightGroups)
        if (fg >= 1 && fg <= rows_ && fg - 1 < firstMoved) emit dataChanged(index(fg - 1), index(fg - 1), {Qt::DisplayRole});
}

}  // namespace vessik::ui

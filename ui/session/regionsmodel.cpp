/*
 * Presents the mission's region names as a Qt list model that views of one edit session can share.
 * Texts are read from the document on demand, while shown_ holds the names last announced. A
 * region name edit or a document reset compares the two and signals the rows that differ.
 */
#include "regionsmodel.h"

#include "editsession.h"
#include "fields.h"
#include "mission.h"
#include "qtext.h"

namespace vessik::ui {

RegionsModel::RegionsModel(EditSession& edits, QObject* parent)
    : QAbstractListModel(parent), doc_(edits.document()), shown_(doc_.regionNames()) {
    connect(&edits, &EditSession::changed, this, [this](const ChangeSummary& what, const QObject*) { changed(what); });
    connect(&edits, &EditSession::documentReset, this, &RegionsModel::compare);
}

// A new model becomes a direct child of the session, so the next call finds it and the session
// deletes it.
RegionsModel& RegionsModel::of(EditSession& edits) {
    if (auto* model = edits.findChild<RegionsModel*>(QString(), Qt::FindDirectChildrenOnly)) return *model;
    return *new RegionsModel(edits, &edits);
}

int RegionsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant RegionsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)) return {};
    return name(index.row());
}

QString RegionsModel::name(int row) const { return fromBytes(doc_.regionName(row)); }

QStringList RegionsModel::names() const {
    QStringList out;
    for (int r = 0; r < rowCount(); ++r) out.append(name(r));
    return out;
}

void RegionsModel::changed(const ChangeSummary& what) {
    if (what.touches(fields::kFeedRegionName)) compare();
}

void RegionsModel::compare() {
    std::vector<std::string> now = doc_.regionNames();
    // Rows are neither added nor removed here, so the count stays as constructed.
    for (std::size_t r = 0; r < now.size() && r < shown_.size(); ++r)
        if (now[r] != shown_[r]) {
            // Stored before the signal, so a slot that leads back here does not announce this row
            // again.
            shown_[r] = now[r];
            const QModelIndex at = index(static_cast<int>(r));
            emit dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole});
        }
}

}  // namespace vessik::ui

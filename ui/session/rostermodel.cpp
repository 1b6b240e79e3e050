/*
 * Presents flight groups as numbered rows, with a row count that moves in step with the signals
 * the views receive rather than directly with the document. By the time changed() runs, the
 * document already holds the result of the edit; changed() replays the insertions and removals one
 * row at a time, then announces altered texts. A replay that does not fit ends in reset(), which
 * rereads the count. find() searches the display names that data() shows.
 */
#include "rostermodel.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "editsession.h"
#include "fields.h"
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
    // While changed() replays an edit, rows_ may still count a group the document no longer has; a
    // view asking then gets an empty value.
    if (!doc_.hasFlightGroup(fg)) return {};
    // The number first, so groups of the same name can be told apart.
    return QString::number(fg) + QStringLiteral(": ") + fromBytes(doc_.displayName(fg));
}

namespace {

// Latin-1 letters in lower case: the texts of the file are Latin-1.
const std::array<unsigned char, 256>& foldTable() {
    // Built once, on the first call. Adding 32 turns 0xC4 into 0xE4; 0xD7 is the multiplication
    // sign, not a letter, so it stays.
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int c = 0; c < 256; ++c) {
            const bool upper = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
            t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(upper ? c + 32 : c);
        }
        return t;
    }();
    return table;
}

bool sameFolded(unsigned char a, unsigned char b) {
    const auto& fold = foldTable();
    return fold[a] == fold[b];
}

}  // namespace

int RosterModel::find(const QString& typed, int from) const {
    if (typed.isEmpty() || rows_ == 0) return -1;
    bool number = false;
    const int fg = typed.toInt(&number);
    // A number never falls through to the text search: with 20 rows, "12" gives row 11 and "21"
    // gives -1.
    if (number) return fg >= 1 && fg <= rows_ ? fg - 1 : -1;
    const QByteArray bytes = typed.toLatin1();
    const std::string_view word(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // The return on zero rows above keeps the upper bound from falling below the lower one, which
    // clamp requires.
    from = std::clamp(from, 0, rows_ - 1);
    int holding = -1;
    for (int i = 0; i < rows_; ++i) {
        // With 5 rows and from = 3 the order is 3, 4, 0, 1, 2.
        const int row = (from + i) % rows_;
        const std::string& name = doc_.displayName(row + 1);
        const auto at = std::search(name.begin(), name.end(), word.begin(), word.end(), [](char a, char b) {
            return sameFolded(static_cast<unsigned char>(a), static_cast<unsigned char>(b));
        });
        if (at == name.begin()) return row;
        if (at != name.end() && holding < 0) holding = row;
    }
    return holding;
}

void RosterModel::reset() {
    beginResetModel();
    rows_ = doc_.flightGroupCount();
    endResetModel();
}

void RosterModel::changed(const ChangeSummary& what) {
    // Rows put in and taken out where the groups were.
    const bool followed = what.renumbered.apply(
        [this](int position) {
            // A row equal to rows_ is valid here, unlike in a removal: it appends.
            const int row = position - 1;
            if (row < 0 || row > rows_) return false;
            beginInsertRows({}, row, row);
            ++rows_;
            endInsertRows();
            return true;
        },
        [this](int position) {
            const int row = position - 1;
            if (row < 0 || row >= rows_) return false;
            beginRemoveRows({}, row, row);
            --rows_;
            endRemoveRows();
            return true;
        });
    // Each step closes its begin/end pair before returning, so a reset may follow a partly applied
    // replay.
    if (!followed || rows_ != doc_.flightGroupCount()) {
        reset();
        return;
    }
    // Rows after a group put in or taken out show new numbers.
    const int firstMoved = what.renumbered.empty() ? rows_ : what.renumbered.firstMoved() - 1;
    if (firstMoved < rows_) emit dataChanged(index(firstMoved), index(rows_ - 1), {Qt::DisplayRole});
    // A row shows the number and the display name, nothing else of the group.
    if (!what.touches(fields::kFeedDisplayName)) return;
    // Rows from firstMoved on were announced above; without renumbering firstMoved equals rows_,
    // so no row is left out.
    for (int fg : what.flightGroups)
        if (fg >= 1 && fg <= rows_ && fg - 1 < firstMoved) emit dataChanged(index(fg - 1), index(fg - 1), {Qt::DisplayRole});
}

}  // namespace vessik::ui

// The models the lists read the mission through, kept in step by the edit
// session's announcements alone: what each change tells their views.
#include <QSignalSpy>
#include <QUndoStack>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "fakelink.h"
#include "groupops.h"
#include "layout.h"
#include "session/rostermodel.h"

namespace vessik::testkit {
namespace {

// A roster row: the group's number, then its display name.
QString rosterRow(const MissionDocument& doc, int fg) {
    return QString::number(fg) + QStringLiteral(": ") + QString::fromLatin1(doc.displayName(fg));
}

// The roster (the rows of every list that names a flight group) puts rows in
// and takes them out where groups come and go, says the rows after them
// changed (they show new numbers), and repaints a group's row only for a
// change of what the row shows: its number and display name.
TEST(RosterModel, TellsItsViewsOnlyWhatAChangeDidToTheRows) {
    FakeLink link;
    for (int i = 0; i < 4; ++i) link.doc.addFlightGroup();  // 5 groups
    link.session.reset();
    ui::RosterModel roster(link.session);
    QSignalSpy inserted(&roster, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&roster, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&roster, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&roster, &QAbstractItemModel::modelReset);
    using Rows = std::vector<std::pair<int, int>>;  // first and last row of each signal
    auto rows = [](QSignalSpy& spy) {
        Rows out;
        for (const QList<QVariant>& s : spy) {
            if (s.at(0).canConvert<QModelIndex>() && s.at(1).canConvert<QModelIndex>() &&
                s.at(0).value<QModelIndex>().isValid())
                out.emplace_back(s.at(0).value<QModelIndex>().row(), s.at(1).value<QModelIndex>().row());
            else
                out.emplace_back(s.at(1).toInt(), s.at(2).toInt());  // rowsInserted/Removed: parent, first, last
        }
        spy.clear();
        return out;
    };

    const struct {
        const char* what;
        std::function<void()> change;
        Rows inserted, removed, changed;
    } cases[] = {
        {"allegiance: not shown",
         [&] { link.session.edit(nullptr, [](MissionDocument& d) { d.setByte(2, fgrec::Iff, 3); }); }, {}, {}, {}},
        {"a name", [&] { link.session.edit(nullptr, [](MissionDocument& d) { d.setFgName(2, "Kest"); }); }, {}, {},
         {{1, 1}}},
        {"a craft type",
         [&] { link.session.edit(nullptr, [](MissionDocument& d) { d.setByte(4, fgrec::CraftType, 5); }); }, {}, {},
         {{3, 3}}},
        {"groups 2 and 4 deleted",
         [&] { link.session.edit(nullptr, [](MissionDocument& d) { ASSERT_TRUE(deleteGroups(d, {2, 4})); }); }, {}, {{3, 3}, {1, 1}},
         {{1, 2}}},
        {"the delete undone", [&] { link.session.undoStack()->undo(); }, {{1, 1}, {3, 3}}, {}, {{1, 4}}},
        {"a group added at the end",
         [&] { link.session.edit(nullptr, [](MissionDocument& d) { d.addFlightGroup(); }); }, {{5, 5}}, {}, {{5, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(rows(inserted), c.inserted);
        EXPECT_EQ(rows(removed), c.removed);
        EXPECT_EQ(rows(changed), c.changed);
        EXPECT_EQ(reset.count(), 0);
        ASSERT_EQ(roster.rowCount(), link.doc.flightGroupCount());
        for (int fg = 1; fg <= link.doc.flightGroupCount(); ++fg)
            EXPECT_EQ(roster.data(roster.index(fg - 1)).toString(), rosterRow(link.doc, fg)) << fg;
    }
}

}  // namespace
}  // namespace vessik::testkit

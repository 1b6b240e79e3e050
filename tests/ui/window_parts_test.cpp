// The main window's parts on their own terms: the flight group editor follows
// the selection whoever sets it and loads the pages once per command; the
// list's rows follow the edit session by themselves; the mission session
// reads the region names from the mission and says errors as it promises.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QUndoStack>
#include <memory>
#include <vector>

#include "groupops.h"
#include "layout.h"
#include "common/fglist.h"
#include "main/groupcommands.h"
#include "session/qtext.h"
#include "session/settings.h"
#include "maindriver.h"
#include "pages/flightgroupeditor.h"
#include "session/missionsession.h"

namespace vessik::testkit {
namespace {

class WindowPartsTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        openMission(plainMission(6), "six.tie");
        QApplication::processEvents();
    }
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        fgList()->setFocus();
        QTest::keyClick(fgList(), static_cast<Qt::Key>(k), m);
        QApplication::processEvents();
    }
    QString nameShown() { return edit("EditFGName")->text(); }
    // The page stacks show the page (1) or the "select a flight group" notice (0).
    std::vector<int> stacksShown() {
        std::vector<int> shown;
        auto* tabs = ctl<QTabWidget>("TCFG");
        for (int i = 0; i < tabs->count(); ++i) shown.push_back(qobject_cast<QStackedWidget*>(tabs->widget(i))->currentIndex());
        return shown;
    }
};

TEST_F(WindowPartsTest, PagesAndListFollowTheSelectionWhoeverSetsIt) {
    selectFg(2);
    ui::Selection& selection = window->selection();
    // Another window (the map, the Issues list) chooses a group by the selection alone.
    selection.setFg(5);
    EXPECT_EQ(fgList()->currentRow(), 4);
    EXPECT_EQ(nameShown(), "Group 5");
    EXPECT_EQ(stacksShown(), std::vector<int>(7, 1));
    EXPECT_TRUE(edit("EditFGName")->isEnabled());

    selection.setFg(0);
    EXPECT_EQ(nameShown(), "");
    EXPECT_EQ(stacksShown(), std::vector<int>(7, 0));
    EXPECT_FALSE(edit("EditFGName")->isEnabled());

    // A number that names no group is no group.
    selection.setFg(40);
    EXPECT_EQ(selection.fg(), 0);
    EXPECT_EQ(stacksShown(), std::vector<int>(7, 0));

    // The list's own click still shows the group, and the selection is that group alone.
    selectFg(3);
    EXPECT_EQ(selection.fg(), 3);
    EXPECT_EQ(selection.groups(), std::vector<int>{3});
    EXPECT_EQ(nameShown(), "Group 3");
}

TEST_F(WindowPartsTest, EachGroupCommandLoadsThePagesOnceWithTheGroupItShows) {
    struct Case {
        const char* what;
        int key;
        Qt::KeyboardModifiers modifiers;
        int shown;  // the group on the pages afterwards
    };
    const Case cases[] = {
        {"paste", Qt::Key_V, Qt::ControlModifier, 3},
        {"duplicate", Qt::Key_D, Qt::ControlModifier, 3},
        {"move down", Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier, 3},
        {"add after", Qt::Key_Insert, Qt::NoModifier, 3},
        {"delete", Qt::Key_Delete, Qt::NoModifier, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        selectFg(2);
        key(Qt::Key_C, Qt::ControlModifier);
        const int steps = window->edits().undoStack()->index();
        QSignalSpy loads(&window->editor(), &ui::FlightGroupEditor::loaded);
        key(c.key, c.modifiers);
        ASSERT_EQ(window->edits().undoStack()->index(), steps + 1);
        EXPECT_EQ(loads.count(), 1);
        ASSERT_FALSE(loads.isEmpty());
        EXPECT_EQ(loads.constLast().at(0).toInt(), c.shown);
        EXPECT_EQ(window->currentFg(), c.shown);
        EXPECT_EQ(nameShown(), QString::fromLatin1(doc.text(c.shown, fgrec::Name)));
        EXPECT_EQ(fgList()->currentRow(), c.shown - 1);
        window->edits().undoStack()->undo();
        QApplication::processEvents();
        ASSERT_EQ(doc.flightGroupCount(), 6);
    }
}

TEST_F(WindowPartsTest, GroupCommandsActOnTheGroupsChosenOnTheMap) {
    // Groups chosen on the map are the list's selection and the selection's groups.
    MissionDocument want;
    ASSERT_TRUE(MissionDocument::parse(doc.serialize(), want));
    GroupEdit made;
    ASSERT_TRUE(duplicateGroups(want, {2, 5}, made, ui::settings::renameCopies()));
    selectFg(1);
    window->editor().toggleGroup(2);
    window->editor().toggleGroup(5);
    window->editor().toggleGroup(1);  // the group on the pages leaves the selection
    ASSERT_EQ(window->selection().groups(), (std::vector<int>{2, 5}));
    EXPECT_EQ(window->statusField("StatusSelection")->text(), "2 selected");
    window->commands().duplicateGroups();
    EXPECT_TRUE(doc.serialize() == want.serialize());
    EXPECT_EQ(window->selection().groups(), made.placed);
    EXPECT_EQ(fgList()->selectedRows().size(), 2u);
}

// The list's rows over a document, with no window keeping them in step.
TEST(FlightGroupRowsTest, FollowTheEditSessionRowByRow) {
    MissionDocument doc;
    doc.newMission();
    ui::EditSession edits(doc);
    for (int i = 1; i < 5; ++i) edits.edit(nullptr, [](MissionDocument& d) { d.addFlightGroup(); });
    edits.reset();
    ui::FlightGroupList list;
    list.setRowsFrom(edits);
    ui::FlightGroupModel* rows = list.rows();
    ASSERT_EQ(rows->rowCount(), 5);

    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
    QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);

    // A group put in after group 2: one row, where it went.
    edits.edit(nullptr, [](MissionDocument& d) {
        GroupEdit e;
        ASSERT_TRUE(duplicateGroups(d, {2}, e));
    });
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 2);
    EXPECT_EQ(rows->rowCount(), 6);

    // A rename paints that row alone.
    changed.clear();
    edits.edit(nullptr, [](MissionDocument& d) { d.setFgName(4, "Renamed"); });
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 3);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 3);
    EXPECT_TRUE(rows->index(3).data().toString().contains("Renamed"));

    // Groups 1 and 5 taken out: two rows, no refill.
    edits.edit(nullptr, [](MissionDocument& d) {
        GroupEdit e;
        ASSERT_TRUE(deleteGroups(d, {1, 5}, e));
    });
    EXPECT_EQ(removed.count(), 2);
    EXPECT_EQ(rows->rowCount(), 4);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_TRUE(rows->index(2).data().toString().contains("Renamed"));

    // Undone, the rows come back where they were.
    edits.undoStack()->undo();
    EXPECT_EQ(rows->rowCount(), 6);
    EXPECT_EQ(reset.count(), 0);
    for (int r = 0; r < 6; ++r) EXPECT_EQ(rows->index(r).data().toString(), ui::fromBytes(doc.listText(r + 1))) << r;

    // Another mission: made again.
    doc.newMission();
    edits.reset();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(rows->rowCount(), 1);
}

// The error boxes the session opens, counted instead of shown.
class CountingPrompts : public ui::Prompts {
public:
    explicit CountingPrompts(int* boxes) : boxes_(boxes) {}
    void showError(QWidget*, const QString&, const QString&) override { ++*boxes_; }
    QString openMissionFile(QWidget*, const QString&) override { return {}; }
    QString saveMissionFile(QWidget*, const QString&) override { return {}; }
    bool confirmReplace(QWidget*, const QString&) override { return false; }
    ui::UnsavedAnswer askUnsaved(QWidget*, const QString&) override { return ui::UnsavedAnswer::Cancel; }
    bool confirmDelete(QWidget*, const QString&, const QStringList&) override { return false; }

private:
    int* boxes_;
};

TEST(MissionSessionTest, ErrorsAreSaidOncePerVisitAndTheirBoxOpensAfterTheHandler) {
    MissionDocument doc;
    doc.newMission();
    int boxes = 0;
    ui::MissionSession session(doc, std::make_unique<CountingPrompts>(&boxes));
    QSignalSpy said(&session, &ui::MissionSession::errorReported);
    QLineEdit box;
    box.show();
    box.setFocus();
    QApplication::setActiveWindow(&box);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &box; }));

    session.showError("bad number");
    session.showError("bad number");  // typed on in the same box
    session.showCommandError("cannot save");
    session.showCommandError("cannot save");  // the user asked again
    EXPECT_EQ(said.count(), 3);
    EXPECT_EQ(boxes, 0) << "a box opened inside the handler that reported it";
    QApplication::processEvents();
    EXPECT_EQ(boxes, 3);

    // The region names come from the mission, as an edit leaves them.
    session.edits().edit(nullptr, [](MissionDocument& d) { d.setRegionName(2, "Nebula"); });
    EXPECT_EQ(session.sectorNames().at(2), "Nebula");
    EXPECT_EQ(session.sectorNames().size(), 4);
}

}  // namespace
}  // namespace vessik::testkit

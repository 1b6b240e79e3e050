// What the flight group list selects: with a filter only the rows shown, and
// after each operation (and its undo and redo) the groups it made or the
// group that took the place of the ones it took out.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QLabel>
#include <QMenu>
#include <QUndoStack>

#include "groupops.h"
#include "common/fglist.h"
#include "maindriver.h"
#include "session/qtext.h"

namespace vessik::testkit {
namespace {

// Eight groups: the Alphas at 2, 4, 6 and 8, "ISD 2" at 3, and group 5 names
// group 8 as its mothership, so a renumbering shows in the bytes.
MissionDocument alphasAndOthers() {
    MissionDocument m;
    m.newMission();
    for (int i = 1; i < 8; ++i) m.addFlightGroup();
    const char* names[] = {"Red 1", "Alpha 1", "ISD 2", "Alpha 2", "Gold 1", "Alpha 3", "Blue 1", "Alpha 4"};
    for (int g = 1; g <= 8; ++g) m.setFgName(g, names[g - 1]);
    m.setByte(5, fgrec::ArrivalViaMothership, 1);
    m.setByte(5, fgrec::ArrivalMothership, 7);  // names FG 8
    return m;
}

class ListSelectionTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        openMission(alphasAndOthers().serialize(), "eight.tie");
        QApplication::processEvents();
        opened = doc.serialize();
    }
    QString selectionStatus() { return window->statusField(QStringLiteral("StatusSelection"))->text(); }
    // Keys go to whatever has the focus, as a user's do.
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, static_cast<Qt::Key>(k), m);
        QApplication::processEvents();
    }
    void shiftClick(int fg) {
        QTest::mouseClick(fgList()->viewport(), Qt::LeftButton, Qt::ShiftModifier, fgList()->rowRect(fg - 1).center());
        QApplication::processEvents();
    }
    std::vector<int> selected() {
        std::vector<int> groups;
        for (int row : fgList()->selectedRows()) groups.push_back(row + 1);
        return groups;
    }
    std::vector<int> shown() {
        std::vector<int> groups;
        for (int r = 0; r < fgList()->count(); ++r)
            if (!fgList()->isRowHidden(r)) groups.push_back(r + 1);
        return groups;
    }
    std::vector<std::uint8_t> expected(const std::function<void(MissionDocument&)>& op) {
        MissionDocument m;
        EXPECT_TRUE(MissionDocument::parse(opened, m));
        op(m);
        return m.serialize();
    }
    std::vector<std::uint8_t> opened;
};

TEST_F(ListSelectionTest, WithAFilterCtrlAAndDeleteTakeOnlyTheRowsShown) {
    selectFg(3);  // ISD 2 on the pages
    QTest::keyClick(window.get(), Qt::Key_R, Qt::AltModifier);
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(edit("FilterFG")));
    typeKeys(edit("FilterFG"), QStringLiteral("alpha"));
    EXPECT_EQ(shown(), (std::vector<int>{2, 3, 4, 6, 8}));  // the group on the pages stays in sight
    fgList()->setFocus();
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selected(), (std::vector<int>{2, 4, 6, 8}));
    EXPECT_EQ(selectionStatus(), "4 selected");
    EXPECT_EQ(window->currentFg(), 2);  // the pages show a selected group
    EXPECT_EQ(shown(), (std::vector<int>{2, 4, 6, 8}));

    key(Qt::Key_Delete);
    EXPECT_EQ(doc.flightGroupCount(), 4);
    EXPECT_TRUE(doc.serialize() == expected([](MissionDocument& m) { ASSERT_TRUE(deleteGroups(m, {2, 4, 6, 8})); }));
    // The group that took the first deleted one's place, and only it.
    EXPECT_EQ(window->currentFg(), 2);
    EXPECT_EQ(ui::fromBytes(doc.text(2, fgrec::Name)), "ISD 2");
    EXPECT_EQ(selected(), (std::vector<int>{2}));
    EXPECT_EQ(selectionStatus(), "");
}

TEST_F(ListSelectionTest, ARangeOverHiddenRowsActsOnTheShownOnesAndAnotherMissionDropsTheFilter) {
    typeKeys(edit("FilterFG"), QStringLiteral("alpha"));
    selectFg(2);
    shiftClick(8);
    EXPECT_EQ(selected(), (std::vector<int>{2, 4, 6, 8}));
    EXPECT_EQ(selectionStatus(), "4 selected");
    key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(doc.serialize() == expected([](MissionDocument& m) {
        GroupEdit e;
        ASSERT_TRUE(duplicateGroups(m, {2, 4, 6, 8}, e, true));  // copies numbered, as the preference says by default
    }));
    // A filter that hides selected rows takes them out of the count.
    fgList()->setFocus();
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selectionStatus(), "8 selected");
    QTest::keyClick(edit("FilterFG"), Qt::Key_Backspace);  // "alph" still matches them all
    EXPECT_EQ(selectionStatus(), "8 selected");
    retype(edit("FilterFG"), QStringLiteral("alpha 1"));
    EXPECT_EQ(selectionStatus(), "2 selected");

    script->unsavedAnswers.push_back(ui::UnsavedAnswer::Discard);
    openMission(alphasAndOthers().serialize(), "again.tie");
    QApplication::processEvents();
    EXPECT_EQ(edit("FilterFG")->text(), "");
    EXPECT_EQ(shown().size(), 8u);
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(selectionStatus(), "");
}

TEST_F(ListSelectionTest, WithAFilterNumbersAndDropsNameTheGroupsNotTheRowsShown) {
    typeKeys(edit("FilterFG"), QStringLiteral("alpha"));
    ASSERT_EQ(shown(), (std::vector<int>{2, 4, 6, 8}));
    EXPECT_EQ(ui::GroupNumberDelegate::numberText(fgList()->rows()->indexOfGroupRow(7)), "8");
    // "Alpha 4" dragged onto the upper half of "Alpha 2", as the list's own
    // drag would send it (a drag runs a loop of its own, so its events are sent here).
    selectFg(8);
    std::unique_ptr<QMimeData> data(
        fgList()->model()->mimeData(fgList()->selectionModel()->selectedIndexes()));
    const QRect target = fgList()->rowRect(3);
    const QPoint at(target.center().x(), target.top() + 2);
    QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(fgList()->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(fgList()->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(fgList()->viewport(), &drop);
    QApplication::processEvents();
    EXPECT_TRUE(doc.serialize() == expected([](MissionDocument& m) {
        GroupEdit e;
        ASSERT_TRUE(moveGroups(m, {8}, 4, e));
    }));
    EXPECT_EQ(window->currentFg(), 4);
    EXPECT_EQ(ui::fromBytes(doc.text(4, fgrec::Name)), "Alpha 4");
}

TEST_F(ListSelectionTest, UndoAndRedoOfADuplicateSelectWhatTheyLeave) {
    selectFg(2);
    shiftClick(3);
    fgList()->setFocus();
    key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(selected(), (std::vector<int>{4, 5}));
    EXPECT_EQ(selectionStatus(), "2 selected");

    key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(doc.serialize() == opened);
    EXPECT_NE(selectionStatus(), "2 selected");
    EXPECT_NE(window->currentFg(), 0) << "no group shown";
    EXPECT_EQ(selected(), std::vector<int>{window->currentFg()});

    fgList()->setFocus();
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(doc.flightGroupCount(), 10);
    EXPECT_EQ(selected(), (std::vector<int>{4, 5}));  // the copies only
    EXPECT_EQ(window->currentFg(), 4);
    EXPECT_EQ(selectionStatus(), "2 selected");
}

TEST_F(ListSelectionTest, InsertAddsAfterTheCurrentGroupKeepingReferences) {
    selectFg(2);
    fgList()->setFocus();
    key(Qt::Key_Insert);
    EXPECT_TRUE(doc.serialize() == expected([](MissionDocument& m) {
        const int added = m.addFlightGroup();
        GroupEdit e;
        ASSERT_TRUE(moveGroups(m, {added}, 3, e));
    }));
    EXPECT_EQ(doc.byte(6, fgrec::ArrivalMothership), 8);  // still names "Alpha 4", now FG 9
    EXPECT_EQ(window->currentFg(), 3);
    EXPECT_EQ(selected(), std::vector<int>{3});
    // One step.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(doc.serialize() == opened);
}

TEST_F(ListSelectionTest, TheListsMenuAddsAndDeletes) {
    selectFg(4);
    fgList()->setFocus();
    // The menu is a real popup with a loop of its own: picked by keys from a timer.
    const auto pick = [&](int downs) {
        QTimer::singleShot(50, [downs] {
            QWidget* menu = QApplication::activePopupWidget();
            ASSERT_NE(qobject_cast<QMenu*>(menu), nullptr);
            for (int i = 0; i < downs; ++i) QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        const QPoint at = fgList()->rowRect(window->currentFg() - 1).center();
        QContextMenuEvent press(QContextMenuEvent::Mouse, at, fgList()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(fgList()->viewport(), &press);
        QApplication::processEvents();
    };
    pick(1);  // "Add"
    EXPECT_EQ(doc.flightGroupCount(), 9);
    EXPECT_EQ(window->currentFg(), 5);
    EXPECT_EQ(ui::fromBytes(doc.text(5, fgrec::Name)), "Unnamed");
    pick(2);  // "Delete"
    QTRY_COMPARE(doc.flightGroupCount(), 8);
    EXPECT_TRUE(doc.serialize() == opened);
}

}  // namespace
}  // namespace vessik::testkit

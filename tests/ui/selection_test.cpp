// What the user chose to look at (group, order, goal, region) is one object:
// the list, the selectors, the order co-ordinates dialog and the region list
// set it and follow it, whoever changed it. A change made outside the pages
// is shown by the pages that show its fields, and leaves the others alone.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QUndoStack>

#include "coordinate.h"
#include "dialogs/frmorderco.h"
#include "layout.h"
#include "session/qtext.h"
#include "maindriver.h"

namespace vessik::testkit {
namespace {

class SelectionTest : public MainWindowTest {
protected:
    ui::Selection& selection() { return window->selection(); }
    ui::TfrmfgorderCO* orderDialog() { return window->findChild<ui::TfrmfgorderCO*>(); }
    // Marks every order's type and every goal's points of group fg with values of their own.
    void mark(int fg) {
        for (std::size_t slot = 1; slot <= fgrec::kOrderSlots; ++slot)
            ASSERT_TRUE(doc.setByte(fg, order::OrderType + fgrec::orderBase(slot), static_cast<std::uint8_t>(slot + fg)));
        for (std::size_t g = 0; g < fgrec::kGoals; ++g)
            ASSERT_TRUE(doc.setByte(fg, goal::GoalPoints + fgrec::goalBase(g), static_cast<std::uint8_t>(10 * g + fg)));
    }
};

TEST_F(SelectionTest, TheSelectorsTheDialogAndTheListFollowOneSelection) {
    openRandomMission(3);
    for (int fg = 1; fg <= 3; ++fg) mark(fg);
    selectFg(2);
    EXPECT_EQ(selection().fg(), 2);
    click(ctl<QPushButton>("cmdFGEditTC"));
    ui::TfrmfgorderCO* dialog = orderDialog();
    ASSERT_TRUE(dialog && dialog->isVisible());

    // Chosen in the selectors: the selection and the dialog follow.
    pickRow(combo("ComboFGOrdersector"), 2);
    pickRow(combo("ComboFGOrderlist"), 1);
    EXPECT_EQ(selection().orderSlot(), 10);
    EXPECT_EQ(dialog->shownOrderSlot(), 10);
    EXPECT_EQ(combo("ComboFGOrderType")->currentIndex(), 12);

    // Chosen from code (the map, the Issues list): the selectors, the page
    // and the dialog follow.
    selection().setOrder(2, 4);
    EXPECT_EQ(combo("ComboFGOrdersector")->currentIndex(), 1);
    EXPECT_EQ(combo("ComboFGOrderlist")->currentIndex(), 3);
    EXPECT_EQ(combo("ComboFGOrderType")->currentIndex(), 10);
    EXPECT_EQ(dialog->shownOrderSlot(), 8);

    selection().setGoal(5);
    EXPECT_EQ(combo("ComboFGGoalN")->currentIndex(), 4);
    EXPECT_EQ(edit("EditGPV")->text(), "42");
    pickRow(combo("ComboFGGoalN"), 2);
    EXPECT_EQ(selection().goal(), 3);
    EXPECT_EQ(edit("EditGPV")->text(), "22");

    // Another group keeps the order and goal chosen; the dialog shows its order.
    selectFg(3);
    EXPECT_EQ(selection().fg(), 3);
    EXPECT_EQ(combo("ComboFGOrderType")->currentIndex(), 11);
    EXPECT_EQ(edit("EditGPV")->text(), "23");
    EXPECT_EQ(dialog->shownFg(), 3);
    EXPECT_EQ(dialog->shownOrderSlot(), 8);

    // Chosen from code: the list and the pages follow.
    selection().setFg(1);
    EXPECT_EQ(fgList()->currentRow(), 0);
    EXPECT_EQ(combo("ComboFGOrderType")->currentIndex(), 9);
    EXPECT_EQ(dialog->shownFg(), 1);

    // The region list and the selection's region.
    auto* regions = ctl<QListWidget>("ListSectors");
    clickRow(regions, 2);
    EXPECT_EQ(selection().sector(), 2);
    selection().setSector(0);
    ASSERT_EQ(regions->selectedItems().size(), 1);
    EXPECT_EQ(regions->row(regions->selectedItems().constFirst()), 0);
}

// The order co-ordinates dialog follows a group chosen in the list; what its
// boxes store while showing that group (a "Use" word of 7, shown unchecked,
// becomes 0) is the display's own rewrite, not a step of the history.
TEST_F(SelectionTest, FollowingTheChosenGroupRecordsNoStep) {
    openRandomMission(2);
    const WordField use = point::Enabled + fgrec::orderBase(1) + order::pointBase(1);
    ASSERT_TRUE(doc.setWord(1, use, 1));
    ASSERT_TRUE(doc.setWord(2, use, 7));
    selectFg(1);
    click(ctl<QPushButton>("cmdFGEditTC"));
    ASSERT_TRUE(orderDialog()->isVisible());
    ASSERT_EQ(orderDialog()->shownOrderSlot(), 1);
    const int steps = window->edits().undoStack()->count();
    selectFg(2);
    EXPECT_EQ(orderDialog()->shownFg(), 2);
    EXPECT_EQ(wordOf(2, use), 0);
    EXPECT_EQ(window->edits().undoStack()->count(), steps);
}

TEST_F(SelectionTest, AChangeMadeElsewhereIsShownOnlyWhereItShows) {
    openRandomMission(2);
    selectFg(1);
    // The user is typing a number on the Goals page: "-" is not a number yet.
    QLineEdit* points = edit("EditGPV");
    retype(points, "-");
    ASSERT_EQ(points->text(), "-");

    // Another window moves start point 1 of the group: the Co-ordinates page
    // shows it, and the box being typed in keeps its text.
    QObject elsewhere;
    const WordField x = point::X + fgrec::startPointBase(1);
    ASSERT_TRUE(window->edits().edit(&elsewhere, [&](MissionDocument& d) { d.setWord(1, x, 480); }));
    auto* grid = ctl<QTableWidget>("SGWps");
    EXPECT_EQ(grid->item(1, 1)->text(), QString::fromStdString(coordinateToText(480, ui::localeDecimalSeparator())));
    EXPECT_EQ(points->text(), "-");

    // A change of the other group shows nothing new here.
    ASSERT_TRUE(window->edits().edit(&elsewhere, [&](MissionDocument& d) { d.setWord(2, x, 960); }));
    EXPECT_EQ(grid->item(1, 1)->text(), QString::fromStdString(coordinateToText(480, ui::localeDecimalSeparator())));
    EXPECT_EQ(points->text(), "-");

    // A change of the goal shown is shown in its box.
    const ByteField goalPoints = goal::GoalPoints + fgrec::goalBase(0);
    ASSERT_TRUE(window->edits().edit(&elsewhere, [&](MissionDocument& d) { d.setByte(1, goalPoints, 42); }));
    EXPECT_EQ(points->text(), "42");
}

}  // namespace
}  // namespace vessik::testkit

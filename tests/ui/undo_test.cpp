// Undo and redo in the window: one edit on each page and dialog taken back
// and done again with the keyboard, the bytes and every shown control
// following; typing is one step; the saved state clears the mark.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QUndoStack>
#include <QUndoView>
#include <functional>

#include "coordinate.h"
#include "session/editsession.h"
#include "session/qtext.h"
#include "maindriver.h"

namespace vessik::testkit {
namespace {

class UndoTest : public MainWindowTest {
public:
    // The table of cases below reaches the window through these.
    using MainWindowTest::combo;
    using MainWindowTest::ctl;
    using MainWindowTest::edit;
    using MainWindowTest::window;

protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        openMission(plainMission(3));
        selectFg(2);
    }
    QUndoStack* stack() { return window->edits().undoStack(); }
    // The shortcuts act where the keyboard is; the flight group list is no text box.
    void toTheList() {
        QApplication::setActiveWindow(window.get());
        fgList()->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), fgList());
    }
    void undoKey() {
        toTheList();
        QTest::keyClick(fgList(), Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
    }
    void redoKey(bool withY = false) {
        toTheList();
        if (withY)
            QTest::keyClick(fgList(), Qt::Key_Y, Qt::ControlModifier);
        else
            QTest::keyClick(fgList(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QApplication::processEvents();
    }
};

// One edit per page and dialog: after undo the bytes are those before and
// the control shows the old value; after redo the new bytes and value.
TEST_F(UndoTest, EveryPageAndDialogEditIsUndoneAndRedoneWithTheKeyboard) {
    struct Case {
        const char* name;
        int tab;
        std::function<void(UndoTest&)> edit;
        std::function<QString(UndoTest&)> shown;  // what the control shows
    };
    const Case cases[] = {
        {"General: allegiance", 0, [](UndoTest& t) { pickRow(t.combo("ComboFGIFF"), 3); },
         [](UndoTest& t) { return QString::number(t.combo("ComboFGIFF")->currentIndex()); }},
        {"General: count", 0, [](UndoTest& t) { retype(t.edit("EditFGCount"), "12"); },
         [](UndoTest& t) { return t.edit("EditFGCount")->text(); }},
        {"Selections: role", 1, [](UndoTest& t) { pickRow(t.combo("ComboFGSelRole"), 4); },
         [](UndoTest& t) { return QString::number(t.combo("ComboFGSelRole")->currentIndex()); }},
        {"Goals: points", 2, [](UndoTest& t) { retype(t.edit("EditGPV"), "77"); },
         [](UndoTest& t) { return t.edit("EditGPV")->text(); }},
        {"Orders: type", 3, [](UndoTest& t) { pickRow(t.combo("ComboFGOrderType"), 9); },
         [](UndoTest& t) { return QString::number(t.combo("ComboFGOrderType")->currentIndex()); }},
        {"Orders: both targets", 3, [](UndoTest& t) { click(t.ctl<QCheckBox>("CheckOrderE2")); },
         [](UndoTest& t) { return QString::number(t.ctl<QCheckBox>("CheckOrderE2")->isChecked()); }},
        {"Arrival: method", 4, [](UndoTest& t) { click(t.ctl<QRadioButton>("RadioArrMship1")); },
         [](UndoTest& t) { return QString::number(t.ctl<QRadioButton>("RadioArrMship1")->isChecked()); }},
        {"Departure: minutes", 5, [](UndoTest& t) { retype(t.edit("EditFGDepM"), "4"); },
         [](UndoTest& t) { return t.edit("EditFGDepM")->text(); }},
        {"Co-ordinates: start point cell", 6,
         [](UndoTest& t) { typeIntoCell(t.ctl<QTableWidget>("SGWps"), 1, 2, "-2.5"); },
         [](UndoTest& t) { return t.ctl<QTableWidget>("SGWps")->item(2, 1)->text(); }},
        {"Co-ordinates: use box", 6, [](UndoTest& t) { click(t.ctl<QCheckBox>("ChkFGWPUse3")); },
         [](UndoTest& t) { return QString::number(t.ctl<QCheckBox>("ChkFGWPUse3")->isChecked()); }},
        {"Region name", 0,
         [](UndoTest& t) {
             clickRow(t.ctl<QListWidget>("ListSectors"), 1);
             click(t.ctl<QPushButton>("cmdEditSectors"));
             auto* dialog = t.window->findChild<QDialog*>("Tfrmsecprop");
             retype(dialog->findChild<QLineEdit*>("EditSectorName"), "Hoth");
             click(dialog->findChild<QPushButton*>("Button1"));
         },
         [](UndoTest& t) { return t.ctl<QListWidget>("ListSectors")->item(1)->text(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectFg(2);
        ctl<QTabWidget>("TCFG")->setCurrentIndex(c.tab);
        const std::vector<std::uint8_t> before = doc.serialize();
        const QString shownBefore = c.shown(*this);
        const int steps = stack()->count();
        c.edit(*this);
        QApplication::processEvents();
        const std::vector<std::uint8_t> after = doc.serialize();
        const QString shownAfter = c.shown(*this);
        ASSERT_NE(before, after);
        ASSERT_NE(shownBefore, shownAfter);
        EXPECT_EQ(stack()->count(), steps + 1) << "one edit, one step";

        undoKey();
        EXPECT_TRUE(doc.serialize() == before);
        EXPECT_EQ(c.shown(*this), shownBefore);
        EXPECT_EQ(window->currentFg(), 2) << "the pages show the group the step touched";
        redoKey(c.tab % 2 == 1);
        EXPECT_TRUE(doc.serialize() == after);
        EXPECT_EQ(c.shown(*this), shownAfter);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window.get() && qobject_cast<QDialog*>(w)) w->hide();
    }
}

// An undo selects the flight group it touched and shows it.
TEST_F(UndoTest, UndoSelectsTheFlightGroupItTouched) {
    retype(edit("EditFGName"), "Changed");
    selectFg(3);
    undoKey();
    EXPECT_EQ(window->currentFg(), 2);
    EXPECT_EQ(fgList()->currentRow(), 1);
    EXPECT_EQ(edit("EditFGName")->text(), "Group 2");
    EXPECT_EQ(fgList()->rowText(1), "(1) X-wing Group 2");

    // A delete undone puts the group back where it was, selected.
    selectFg(1);
    click(ctl<QToolButton>("SpeedButton7"));
    ASSERT_EQ(doc.flightGroupCount(), 2);
    undoKey();
    ASSERT_EQ(doc.flightGroupCount(), 3);
    EXPECT_EQ(window->currentFg(), 1);
    EXPECT_EQ(edit("EditFGName")->text(), "Group 1");
    EXPECT_EQ(ctl<QLabel>("lblTFGs")->text(), "3");
}

TEST_F(UndoTest, TypingAWordIsOneStepNamedAfterTheField) {
    const int steps = stack()->count();
    retype(edit("EditFGName"), "Alpha");
    EXPECT_EQ(stack()->count(), steps + 1);
    auto* undo = window->findChild<QAction*>("Undo");
    ASSERT_NE(undo, nullptr);
    fgList()->setFocus();  // leaving the box ends the word
    EXPECT_EQ(undo->text(), "Undo FG 2 Alpha: Name");
    undoKey();
    EXPECT_EQ(doc.text(2, fgrec::Name), "Group 2");
    EXPECT_EQ(window->findChild<QAction*>("Redo")->text(), "Redo FG 2 Alpha: Name");

    // Typing a word and deleting it again leaves no step.
    const int now = stack()->count() - (stack()->canRedo() ? 1 : 0);
    auto* name = edit("EditFGName");
    name->setFocus();
    name->end(false);
    typeKeys(name, "xy");
    QTest::keyClick(name, Qt::Key_Backspace);
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(stack()->count(), now);
}

TEST_F(UndoTest, UndoingToTheSavedStateClearsTheMark) {
    EXPECT_FALSE(window->isWindowModified());
    pickRow(combo("ComboFGIFF"), 2);
    EXPECT_TRUE(window->isWindowModified());
    undoKey();
    EXPECT_FALSE(window->isWindowModified());
    redoKey();
    EXPECT_TRUE(window->isWindowModified());

    script->saveAnswers.push_back(QString::fromStdString(dir.file("saved.tie")));
    ASSERT_TRUE(window->SaveMissionAsCommand());
    EXPECT_FALSE(window->isWindowModified());
    undoKey();
    EXPECT_TRUE(window->isWindowModified()) << "the step before the save differs from the file";
    redoKey();
    EXPECT_FALSE(window->isWindowModified());
}

TEST_F(UndoTest, NewAndOpenClearTheHistory) {
    pickRow(combo("ComboFGIFF"), 2);
    ASSERT_TRUE(stack()->canUndo());
    script->unsavedAnswers.push_back(ui::UnsavedAnswer::Discard);
    window->NewMissionCommand();
    EXPECT_FALSE(stack()->canUndo());
    EXPECT_FALSE(window->isWindowModified());

    selectFg(1);
    pickRow(combo("ComboFGIFF"), 2);
    ASSERT_TRUE(stack()->canUndo());
    script->unsavedAnswers.push_back(ui::UnsavedAnswer::Discard);
    openMission(plainMission(2), "other.tie");
    EXPECT_FALSE(stack()->canUndo());
    EXPECT_FALSE(window->findChild<QAction*>("Undo")->isEnabled());
}

TEST_F(UndoTest, TheHistoryWindowListsTheStepsAndJumps) {
    pickRow(combo("ComboFGIFF"), 2);
    retype(edit("EditFGName"), "Two");
    fgList()->setFocus();
    window->findChild<QAction*>("History")->trigger();
    auto* view = window->findChild<QUndoView*>("HistoryView");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isVisible());
    // The clean start, then a row per step, the last the name.
    ASSERT_EQ(view->model()->rowCount(), stack()->count() + 1);
    EXPECT_EQ(view->model()->index(stack()->count(), 0).data().toString(), "FG 2 Two: Name");
    // Clicking the first row goes back to the mission as opened.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
    QApplication::processEvents();
    EXPECT_EQ(doc.text(2, fgrec::Name), "Group 2");
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(combo("ComboFGIFF")->currentIndex(), 0);
}

// An undo or a redo shows where it went: the group, its tab, the order or
// goal, and the focus on the field's control; the step names the group.
TEST_F(UndoTest, UndoShowsTheFieldItRestored) {
    struct Case {
        const char* what;
        int tab;
        std::function<void()> choose;  // the order or goal, before the edit
        const char* control;           // the field edited, and where the focus lands
        int row;
        std::function<void()> check;   // the selectors after the undo
    };
    const Case cases[] = {
        {"General", 0, [] {}, "ComboFGIFF", 3, [] {}},
        {"Orders", 3,
         [this] {
             pickRow(combo("ComboFGOrdersector"), 1);
             pickRow(combo("ComboFGOrderlist"), 2);
         },
         "ComboFGOrderThrottle", 5,
         [this] {
             EXPECT_EQ(combo("ComboFGOrdersector")->currentIndex(), 1);
             EXPECT_EQ(combo("ComboFGOrderlist")->currentIndex(), 2);
         }},
        {"Goals", 2, [this] { pickRow(combo("ComboFGGoalN"), 4); }, "ComboFGGT", 2,
         [this] { EXPECT_EQ(combo("ComboFGGoalN")->currentIndex(), 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        selectFg(2);
        ctl<QTabWidget>("TCFG")->setCurrentIndex(c.tab);
        c.choose();
        pickRow(combo(c.control), c.row);
        EXPECT_TRUE(stack()->undoText().startsWith(QStringLiteral("FG 2 Group 2: ")))
            << stack()->undoText().toStdString();
        // Somewhere else entirely: another group, another tab, another order.
        selectFg(3);
        ctl<QTabWidget>("TCFG")->setCurrentIndex(6);
        if (c.tab == 3) pickRow(combo("ComboFGOrdersector"), 0);
        if (c.tab == 2) pickRow(combo("ComboFGGoalN"), 0);
        undoKey();
        EXPECT_EQ(window->currentFg(), 2);
        EXPECT_EQ(ctl<QTabWidget>("TCFG")->currentIndex(), c.tab);
        c.check();
        EXPECT_EQ(QApplication::focusWidget(), combo(c.control));
        EXPECT_NE(combo(c.control)->currentIndex(), c.row);  // the old value is back
        redoKey();
        EXPECT_EQ(combo(c.control)->currentIndex(), c.row);
    }
}

// Undo and redo pressed where the previous step left the focus: an undo puts
// the cursor into the box it restored, which has no typing of its own to take
// back, so the next Ctrl+Z, Ctrl+Shift+Z or Ctrl+Y goes on through the history.
TEST_F(UndoTest, UndoAndRedoKeysGoOnFromTheBoxAnUndoFocused) {
    const auto shown = [this] {
        return QStringList{edit("EditFGName")->text(), edit("EditFGArrDM1")->text(), edit("EditFGArrDS1")->text(),
                           QString::number(combo("ComboFGArrCon1")->currentIndex()),
                           edit("EditFGOrderDelay")->text(), edit("EditGPV")->text()};
    };
    std::vector<std::vector<std::uint8_t>> bytes{doc.serialize()};
    std::vector<QStringList> shows{shown()};
    const auto snap = [&] {
        QApplication::processEvents();
        bytes.push_back(doc.serialize());
        shows.push_back(shown());
        ASSERT_NE(bytes.back(), bytes[bytes.size() - 2]);
    };
    const auto tab = [this](int i) { ctl<QTabWidget>("TCFG")->setCurrentIndex(i); };
    tab(0);
    retype(edit("EditFGName"), "Renamed");
    snap();
    tab(4);
    retype(edit("EditFGArrDM1"), "3");
    snap();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    retype(edit("EditFGArrDS1"), "7");
    snap();
    pickRow(combo("ComboFGArrCon1"), 2);
    snap();
    tab(3);
    retype(edit("EditFGOrderDelay"), "5");
    snap();
    tab(2);
    retype(edit("EditGPV"), "77");
    snap();
    const int last = static_cast<int>(bytes.size()) - 1;
    ASSERT_EQ(stack()->count(), last);

    const auto press = [](Qt::Key key, Qt::KeyboardModifiers mods) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key, mods);
        QApplication::processEvents();
    };
    for (int at = last - 1; at >= 0; --at) {
        SCOPED_TRACE("undo to " + std::to_string(at));
        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(doc.serialize() == bytes[static_cast<std::size_t>(at)]);
        EXPECT_EQ(shown(), shows[static_cast<std::size_t>(at)]);
    }
    for (int at = 1; at <= last; ++at) {
        SCOPED_TRACE("redo to " + std::to_string(at));
        // Both redo keys, taking turns.
        if (at % 2)
            press(Qt::Key_Y, Qt::ControlModifier);
        else
            press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(doc.serialize() == bytes[static_cast<std::size_t>(at)]);
        EXPECT_EQ(shown(), shows[static_cast<std::size_t>(at)]);
    }
}

// Keys just typed into the box with the focus are the history's last step:
// Ctrl+Z there takes back the whole run and keeps it for a redo, wherever the
// focus is by then.
TEST_F(UndoTest, UndoInABoxTakesBackItsTypingAsAStepToRedo) {
    retype(edit("EditFGCount"), "12");
    retype(edit("EditFGName"), "Typed");
    QLineEdit* name = edit("EditFGName");
    ASSERT_EQ(QApplication::focusWidget(), name);
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(name->text(), "Group 2");
    EXPECT_EQ(doc.text(2, fgrec::Name), "Group 2");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(edit("EditFGCount")->text(), "1") << "the step before the typing";
    redoKey();
    redoKey(true);
    EXPECT_EQ(edit("EditFGCount")->text(), "12");
    EXPECT_EQ(name->text(), "Typed");
    EXPECT_EQ(doc.text(2, fgrec::Name), "Typed");
}

}  // namespace
}  // namespace vessik::testkit

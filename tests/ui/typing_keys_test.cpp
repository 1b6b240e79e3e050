// Typing and keys in the main window and its dialogs, with real key and
// mouse events: typing into the co-ordinate grids, the keys that change the
// tab page, finding a row of a drop-down list by typing, the Alt letters of
// the questions, Esc in the filter box, and the order co-ordinates dialog
// keeping to its flight group while groups before it are deleted.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QUndoStack>
#include <functional>

#include "layout.h"
#include "session/prompts.h"
#include "maindriver.h"

namespace vessik::testkit {
namespace {

WordField orderPoint(int slot, int p, int axis) {
    return point::axis(axis) +
           (fgrec::orderBase(static_cast<std::size_t>(slot)) + order::pointBase(static_cast<std::size_t>(p)));
}

WordField startPoint(int n, int axis) { return point::axis(axis) + fgrec::startPointBase(static_cast<std::size_t>(n)); }

using Records = std::vector<std::vector<std::uint8_t>>;

enum class Opening { DoubleClick, F2, FirstKey };

const char* nameOf(Opening how) {
    return how == Opening::DoubleClick ? "double-click" : how == Opening::F2 ? "F2" : "first key";
}

// Opens the cell as a user does, types text key by key (over the old text:
// Ctrl+A first, unless the first key opened the editor) and closes it with
// the key close (Qt::Key_unknown: leaves it open). The editor must stay open
// through every key.
void typeCell(QTableWidget* grid, int column, int row, Opening how, const QString& text, Qt::Key close) {
    QApplication::setActiveWindow(grid->window());
    const QPoint at = grid->visualItemRect(grid->item(row, column)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QString rest = text;
    if (how == Opening::DoubleClick) {
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    } else if (how == Opening::F2) {
        QTest::keyClick(grid, Qt::Key_F2);
    } else {
        QTest::keyClicks(grid, text.left(1));
        rest = text.mid(1);
    }
    QApplication::processEvents();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "no cell editor opened";
    if (how != Opening::FirstKey) QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    for (QChar c : rest) {
        ASSERT_EQ(QApplication::focusWidget(), editor) << "the cell editor closed before " << QString(c).toStdString();
        QTest::keyClicks(editor, QString(c));
        QApplication::processEvents();
    }
    ASSERT_EQ(QApplication::focusWidget(), editor) << "the cell editor closed";
    EXPECT_EQ(editor->text(), text);
    if (close == Qt::Key_unknown) return;
    QTest::keyClick(editor, close);
    QApplication::processEvents();  // the view commits the editor's text queued
}

class KeysTest : public MainWindowTest {
protected:
    QUndoStack* stack() { return window->edits().undoStack(); }
    QTabWidget* tabs() { return ctl<QTabWidget>("TCFG"); }
    void clickTab(int index) {
        QTabBar* bar = tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        ASSERT_EQ(tabs()->currentIndex(), index);
    }
    QDialog* openOrderCoordinates() {
        clickTab(3);
        click(ctl<QPushButton>("cmdFGEditTC"));
        auto* dialog = window->findChild<QDialog*>("TfrmfgorderCO");
        EXPECT_TRUE(dialog && dialog->isVisible());
        return dialog;
    }
    Records records() const {
        Records r;
        for (int g = 1; g <= doc.flightGroupCount(); ++g) r.emplace_back(doc.record(g).begin(), doc.record(g).end());
        return r;
    }
    // Every record is as in before, but fg's word at offset holds value.
    void expectOnlyWord(Records expected, int fg, std::size_t offset, std::int16_t value) {
        auto& rec = expected[static_cast<std::size_t>(fg - 1)];
        rec[offset] = static_cast<std::uint8_t>(value & 0xff);
        rec[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xff);
        ASSERT_EQ(doc.flightGroupCount(), static_cast<int>(expected.size()));
        for (int g = 1; g <= doc.flightGroupCount(); ++g) {
            const auto now = doc.record(g);
            const auto& want = expected[static_cast<std::size_t>(g - 1)];
            EXPECT_TRUE(std::equal(now.begin(), now.end(), want.begin(), want.end())) << "flight group " << g;
        }
    }

    // Each way of opening a cell, with each kind of text, closed with Return
    // or Tab: what was typed is stored in the flight group on show, as one
    // step of the history, and nothing else changes.
    void typeEveryWay(QTableWidget* grid, int fg, const std::function<WordField(int column, int row)>& field) {
        struct Case {
            Opening how;
            const char* typed;
            Qt::Key close;
            std::int16_t stored;  // 160 to the unit
            const char* shown;
        };
        const Case cases[] = {
            {Opening::DoubleClick, "12.5", Qt::Key_Return, 2000, "12.50"},
            {Opening::DoubleClick, "-2.5", Qt::Key_Return, -400, "-2.50"},
            {Opening::DoubleClick, "34", Qt::Key_Tab, 5440, "34.00"},
            {Opening::F2, "12.5", Qt::Key_Return, 2000, "12.50"},
            {Opening::F2, "-2.5", Qt::Key_Tab, -400, "-2.50"},
            {Opening::F2, "34", Qt::Key_Return, 5440, "34.00"},
            {Opening::FirstKey, "12.5", Qt::Key_Return, 2000, "12.50"},
            {Opening::FirstKey, "-2.5", Qt::Key_Return, -400, "-2.50"},
            {Opening::FirstKey, "34", Qt::Key_Tab, 5440, "34.00"},
        };
        int i = 0;
        for (const Case& c : cases) {
            // Every case its own cell, along the rows.
            const int column = 1 + i % 3, row = 1 + (i / 3) % (grid->rowCount() - 1);
            ++i;
            SCOPED_TRACE(std::string(nameOf(c.how)) + " \"" + c.typed + "\" in cell " + std::to_string(column) + "," +
                         std::to_string(row));
            const Records before = records();
            const int steps = stack()->count();
            typeCell(grid, column, row, c.how, QString::fromLatin1(c.typed), c.close);
            EXPECT_EQ(doc.word(fg, field(column, row)), c.stored);
            expectOnlyWord(before, fg, field(column, row).offset, c.stored);
            EXPECT_EQ(stack()->count(), steps + 1) << "one history step";
            EXPECT_EQ(grid->item(row, column)->text(), QString::fromLatin1(c.shown));
            // Tab opened the next cell; Escape leaves it as it was.
            if (auto* next = qobject_cast<QLineEdit*>(QApplication::focusWidget()); next && c.close == Qt::Key_Tab) {
                QTest::keyClick(next, Qt::Key_Escape);
                QApplication::processEvents();
            }
            EXPECT_EQ(stack()->count(), steps + 1);
        }
        EXPECT_TRUE(script->errors.isEmpty()) << script->errors.join('\n').toStdString();
    }
};

// The Orders page shows its order again after each stored key; the dialog's
// cell editor stays open through that.
TEST_F(KeysTest, TypingIntoTheOrderPointGridStoresWhatWasTypedAsOneStep) {
    openMission(plainMission(3));
    selectFg(2);
    QDialog* dialog = openOrderCoordinates();
    ASSERT_NE(dialog, nullptr);
    auto* grid = dialog->findChild<QTableWidget*>("SGOrderCO");
    ASSERT_NE(grid, nullptr);
    typeEveryWay(grid, 2, [](int column, int row) { return orderPoint(1, row, column); });
}

TEST_F(KeysTest, TypingIntoTheStartPointGridStoresWhatWasTypedAsOneStep) {
    openMission(plainMission(3));
    selectFg(2);
    clickTab(6);
    typeEveryWay(ctl<QTableWidget>("SGWps"), 2, [](int column, int row) { return startPoint(row, column); });
}

// A value typed for flight group 5 in the dialog stays in flight group 5
// when a group before it is deleted, and whatever is done in the dialog
// afterwards lands in the group it shows, never in the one that took the
// number 5.
TEST_F(KeysTest, TheOrderPointDialogKeepsToItsGroupThroughADeleteAndAnUndo) {
    openMission(plainMission(7));
    selectFg(5);
    QDialog* dialog = openOrderCoordinates();
    ASSERT_NE(dialog, nullptr);
    auto* grid = dialog->findChild<QTableWidget*>("SGOrderCO");
    const WordField x1 = orderPoint(1, 1, 1), y2 = orderPoint(1, 2, 2);

    // An editor left open holding "12.345", then a click into the main window.
    typeCell(grid, 1, 1, Opening::FirstKey, "12.345", Qt::Key_unknown);
    EXPECT_EQ(doc.word(5, x1), 1975);
    Records expected = records();
    selectFg(2);
    QTest::keyClick(fgList(), Qt::Key_Delete);
    QApplication::processEvents();  // the delete runs once the key is handled
    ASSERT_EQ(doc.flightGroupCount(), 6);
    expected.erase(expected.begin() + 1);
    expectOnlyWord(expected, 4, x1.offset, 1975);

    // The focus going to and fro commits nothing anywhere; back in the
    // dialog, which shows no group (or its own, renumbered), Escape in a
    // cell it opens puts back only what that cell held.
    QApplication::setActiveWindow(window.get());
    QApplication::setActiveWindow(dialog);
    QApplication::processEvents();
    expectOnlyWord(expected, 4, x1.offset, 1975);
    if (grid->isEnabled()) typeCell(grid, 2, 2, Opening::F2, "7", Qt::Key_Escape);
    expectOnlyWord(expected, 4, x1.offset, 1975);

    // Undo of the delete puts group 2 back; the group shown is 5 again.
    stack()->undo();
    ASSERT_EQ(doc.flightGroupCount(), 7);
    selectFg(5);
    QApplication::setActiveWindow(dialog);
    typeCell(grid, 2, 2, Opening::DoubleClick, "3", Qt::Key_Return);
    EXPECT_EQ(doc.word(5, y2), 480);
    EXPECT_EQ(doc.word(5, x1), 1975);
    for (int g : {4, 6, 7}) EXPECT_EQ(doc.word(g, y2), 0) << "flight group " << g;
    for (int g : {4, 6, 7}) EXPECT_EQ(doc.word(g, x1), 0) << "flight group " << g;
}

// After a double-click in a grid (whose release the test driver, like some
// desktops, never reports), Home in the flight group list still shows the
// group it moved to, so Delete removes the group the pages show.
TEST_F(KeysTest, AKeyMoveInTheListAfterADoubleClickShowsTheGroupDeleteRemoves) {
    openMission(plainMission(6));
    selectFg(5);
    QDialog* dialog = openOrderCoordinates();
    ASSERT_NE(dialog, nullptr);
    typeCell(dialog->findChild<QTableWidget*>("SGOrderCO"), 1, 1, Opening::DoubleClick, "2", Qt::Key_Return);
    QApplication::setActiveWindow(window.get());
    fgList()->setFocus();
    QTest::keyClick(fgList(), Qt::Key_Home);
    EXPECT_EQ(fgList()->currentRow(), 0);
    EXPECT_EQ(window->currentFg(), 1) << "the list moved, the pages did not";
    const std::string fifth = doc.text(5, fgrec::Name);
    QTest::keyClick(fgList(), Qt::Key_Delete);
    QApplication::processEvents();
    ASSERT_EQ(doc.flightGroupCount(), 5);
    EXPECT_EQ(doc.text(4, fgrec::Name), fifth) << "another group than the one shown was deleted";
    EXPECT_EQ(doc.text(1, fgrec::Name), "Group 2");
}

// --- keys that change the tab page -------------------------------------------

TEST_F(KeysTest, CtrlTabAndCtrlPageKeysChangeThePageFromEveryControl) {
    openMission(plainMission(2));
    selectFg(1);
    const std::uint8_t warhead = byteOf(1, fgrec::Warhead);
    struct Case {
        const char* control;
        int page;  // the page the control is on (-1: outside the tabs)
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int step;
    };
    const Case cases[] = {
        {"ComboFGWarHead", 0, Qt::Key_PageDown, Qt::ControlModifier, 1},
        {"ComboFGWarHead", 0, Qt::Key_PageUp, Qt::ControlModifier, -1},
        {"ComboFGWarHead", 0, Qt::Key_Tab, Qt::ControlModifier, 1},
        {"ComboFGWarHead", 0, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1},
        {"ComboShipType", 0, Qt::Key_Tab, Qt::ControlModifier, 1},
        {"ListFG", -1, Qt::Key_Tab, Qt::ControlModifier, 1},
        {"ListFG", -1, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, -1},
        {"ListFG", -1, Qt::Key_PageDown, Qt::ControlModifier, 1},
        {"FilterFG", -1, Qt::Key_Tab, Qt::ControlModifier, 1},
        {"ComboFGOrderType", 3, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, -1},
        {"SGWps", 6, Qt::Key_Tab, Qt::ControlModifier, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " " + QKeySequence(c.key | c.modifiers).toString().toStdString());
        const int from = c.page >= 0 ? c.page : 2;
        clickTab(from);
        QWidget* control = ctl<QWidget>(c.control);
        control->setFocus();
        ASSERT_TRUE(control->hasFocus());
        const int fgRow = fgList()->currentRow();
        QTest::keyClick(control, c.key, c.modifiers);
        EXPECT_EQ(tabs()->currentIndex(), (from + c.step + 7) % 7);
        EXPECT_EQ(fgList()->currentRow(), fgRow) << "the flight group list moved";
    }
    EXPECT_EQ(byteOf(1, fgrec::Warhead), warhead) << "a key changed the warhead";
    EXPECT_EQ(stack()->count(), 0) << "a key made a change";
}

// --- finding a row by typing ------------------------------------------------------

// Types text into a closed drop-down list as one search: the list's search
// interval is made long enough that no pause of a busy machine splits it,
// and a new search starts with the first key.
void searchFor(QComboBox* box, const QString& text) {
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(1);
    QTest::qWait(20);
    for (int i = 0; i < text.size(); ++i) {
        QTest::keyClicks(box, text.mid(i, 1));
        if (i == 0) QApplication::setKeyboardInputInterval(60000);
        QApplication::processEvents();
    }
    QApplication::setKeyboardInputInterval(interval);
}

TEST_F(KeysTest, TypingToFindACraftIsOneStepAndASpaceIsPartOfTheSearch) {
    openMission(plainMission(2));
    selectFg(1);
    QComboBox* craft = combo("ComboShipType");
    craft->setFocus();
    const std::uint8_t first = byteOf(1, fgrec::CraftType);
    ASSERT_NE(first, 46);

    searchFor(craft, "Strike");
    EXPECT_EQ(craft->currentText(), "Strike Cruiser");
    EXPECT_EQ(byteOf(1, fgrec::CraftType), 46);
    EXPECT_EQ(stack()->count(), 1) << "the rows passed on the way (Shuttle, Stormtrooper Transport) made steps";

    searchFor(craft, "TIE D");
    EXPECT_FALSE(craft->view()->isVisible()) << "the space opened the list";
    EXPECT_EQ(craft->currentText(), "TIE Defender");
    EXPECT_EQ(byteOf(1, fgrec::CraftType), 9);
    EXPECT_EQ(stack()->count(), 2) << "a new search is a step of its own";

    stack()->undo();
    EXPECT_EQ(byteOf(1, fgrec::CraftType), 46);
    stack()->undo();
    EXPECT_EQ(byteOf(1, fgrec::CraftType), first);

    // A space with no search under way opens the list, as before.
    QApplication::setKeyboardInputInterval(1);
    QTest::qWait(20);
    QTest::keyClick(craft, Qt::Key_Space);
    EXPECT_TRUE(craft->view()->isVisible());
    craft->hidePopup();
    QApplication::setKeyboardInputInterval(400);
}

// A list of flight groups ("16: X-wing Alpha 4") finds a group by any part
// of its craft and name or by its number, closed and in its popup, as one
// step per search.
TEST_F(KeysTest, TypingInAListOfGroupsFindsTheGroupByNameOrNumber) {
    MissionDocument d;
    d.newMission();
    for (int i = 1; i < 20; ++i) d.addFlightGroup();
    for (int i = 1; i <= 20; ++i) d.setFgName(i, "Group " + std::to_string(i));
    d.setFgName(7, "Frigate Red");
    d.setFgName(12, "Beta");
    d.setFgName(16, "Alpha 4");
    openMission(d.serialize());
    selectFg(1);
    ctl<QTabWidget>("TCFG")->setCurrentIndex(4);
    click(ctl<QRadioButton>("RadioArrMship1"));
    QComboBox* mothership = combo("ComboArrMship1");
    ASSERT_TRUE(mothership->isEnabled());
    mothership->setFocus();
    const struct {
        const char* typed;
        int fg;
    } cases[] = {{"frig", 7}, {"BETA", 12}, {"16", 16}, {"3", 3}, {"red", 7}, {"group 9", 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const int steps = stack()->count();
        searchFor(mothership, QString::fromLatin1(c.typed));
        EXPECT_EQ(mothership->currentIndex(), c.fg - 1);
        EXPECT_EQ(byteOf(1, fgrec::ArrivalMothership), c.fg - 1);
        EXPECT_LE(stack()->count(), steps + 1) << "one search, one step";
    }
    // A letter typed again goes on to the next group holding it.
    searchFor(mothership, "g");
    const int first = mothership->currentIndex();
    searchFor(mothership, "g");
    EXPECT_NE(mothership->currentIndex(), first);
    EXPECT_TRUE(mothership->currentText().contains("Group"));

    // In the open list the row moves as typed; Return picks it.
    mothership->showPopup();
    QAbstractItemView* popup = mothership->view();
    ASSERT_TRUE(popup->isVisible());
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(60000);
    QTest::qWait(20);
    QTest::keyClicks(popup, "alpha");
    QApplication::setKeyboardInputInterval(interval);
    EXPECT_EQ(popup->currentIndex().row(), 15);
    QTest::keyClick(popup, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(byteOf(1, fgrec::ArrivalMothership), 15);
    EXPECT_EQ(mothership->currentText(), "16: X-wing Alpha 4");
}

// --- the filter box -------------------------------------------------------------------

TEST_F(KeysTest, EscapeInTheFilterBoxClearsIt) {
    openMission(plainMission(12));
    QLineEdit* filter = edit("FilterFG");
    filter->setFocus();
    typeKeys(filter, "11");
    int shown = 0;
    for (int row = 0; row < fgList()->count(); ++row) shown += fgList()->isRowHidden(row) ? 0 : 1;
    EXPECT_EQ(shown, 1);
    QTest::keyClick(filter, Qt::Key_Escape);
    EXPECT_TRUE(filter->text().isEmpty());
    for (int row = 0; row < fgList()->count(); ++row) EXPECT_FALSE(fgList()->isRowHidden(row)) << row;
    EXPECT_TRUE(filter->hasFocus());
}

// --- the questions' Alt letters ----------------------------------------------------------

// Each question is the real box, answered by its Alt letter from a timer.
TEST(QuestionKeys, EveryQuestionAnswersToItsAltLetters) {
    ui::DialogPrompts prompts;
    QObject closer;
    Qt::Key letter = Qt::Key_unknown;
    QStringList texts;
    whenBoxOpens(
        [&](QMessageBox* box) {
            texts << box->text();
            QApplication::setActiveWindow(box);
            QTest::keyClick(box, letter, Qt::AltModifier);
        },
        &closer);
    const auto unsaved = [&] { return QString::number(int(prompts.askUnsaved(nullptr, "m.tie"))); };
    const auto recovery = [&] { return QString::number(int(prompts.askRecovery(nullptr, "m.tie", "now"))); };
    static_assert(int(ui::UnsavedAnswer::Save) == 0 && int(ui::UnsavedAnswer::Discard) == 1 &&
                  int(ui::UnsavedAnswer::Cancel) == 2);
    static_assert(int(ui::RecoveryAnswer::Open) == 0 && int(ui::RecoveryAnswer::Discard) == 1 &&
                  int(ui::RecoveryAnswer::Later) == 2);
    struct Case {
        const char* name;
        Qt::Key letter;
        std::function<QString()> ask;  // the answer, as text
        const char* answer;
    };
    const Case cases[] = {
        {"unsaved, Alt+S saves", Qt::Key_S, unsaved, "0"},
        {"unsaved, Alt+D does not save", Qt::Key_D, unsaved, "1"},
        {"unsaved, Alt+C cancels", Qt::Key_C, unsaved, "2"},
        {"replace, Alt+Y", Qt::Key_Y, [&] { return QString::number(prompts.confirmReplace(nullptr, "m.tie")); }, "1"},
        {"replace, Alt+N", Qt::Key_N, [&] { return QString::number(prompts.confirmReplace(nullptr, "m.tie")); }, "0"},
        {"delete, Alt+Y", Qt::Key_Y, [&] { return QString::number(prompts.confirmDelete(nullptr, "FG 2", {"FG 1"})); }, "1"},
        {"delete, Alt+N", Qt::Key_N, [&] { return QString::number(prompts.confirmDelete(nullptr, "FG 2", {"FG 1"})); }, "0"},
        {"read-only, Alt+R replaces", Qt::Key_R,
         [&] { return QString::number(prompts.confirmReplaceReadOnly(nullptr, "m.tie")); }, "1"},
        {"changed on disk, Alt+C keeps the file", Qt::Key_C,
         [&] { return QString::number(prompts.confirmReplaceChanged(nullptr, "m.tie")); }, "0"},
        {"reload, Alt+R", Qt::Key_R, [&] { return QString::number(prompts.askReload(nullptr, "m.tie", true)); }, "1"},
        {"reload, Alt+K", Qt::Key_K, [&] { return QString::number(prompts.askReload(nullptr, "m.tie", false)); }, "0"},
        {"recovery, Alt+O opens", Qt::Key_O, recovery, "0"},
        {"recovery, Alt+D discards", Qt::Key_D, recovery, "1"},
        {"recovery, Alt+L is later", Qt::Key_L, recovery, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        letter = c.letter;
        const qsizetype before = texts.size();
        EXPECT_EQ(c.ask(), QString::fromLatin1(c.answer));
        EXPECT_EQ(texts.size(), before + 1) << "the box opened and was answered";
    }
}

}  // namespace
}  // namespace vessik::testkit

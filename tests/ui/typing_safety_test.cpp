// Typing never crashes the editor, and what a box shows is what is stored.
// The error boxes here are the real ones, answered by a key as a person
// answers them: a crash once hid behind scripted answers.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QUndoStack>
#include <QWheelEvent>

#include "coordinate.h"
#include "common/controlrules.h"
#include "dialogs/frminfo.h"
#include "session/editsession.h"
#include "session/qtext.h"
#include "maindriver.h"

namespace vessik::testkit {
namespace {

// Two flight groups, the first of 25 craft.
std::vector<std::uint8_t> countedMission() {
    MissionDocument d;
    if (!MissionDocument::parse(plainMission(2), d)) return {};
    d.setByte(1, fgrec::CraftCount, 25);
    d.setByte(1, fgrec::CraftCountCopy, 25);
    return d.serialize();
}

// The window with the platform's own boxes.
class RealBoxes : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<ui::MainWindow>(doc);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(writeBytes(path, countedMission()));
        ASSERT_TRUE(window->openMissionFile(QString::fromStdString(path)));
        clickRow(list(), 0);
        ASSERT_EQ(window->currentFg(), 1);
        // Every box that opens is answered with a key, as a user would;
        // the tests read what the boxes said.
        whenBoxOpens(
            [this](QMessageBox* box) {
                texts << box->text();
                titles << box->windowTitle();
                QTest::keyClick(box, answerKey);
            },
            &closer);
    }
    void TearDown() override {
        // Leave nothing to ask about on the way out.
        window->edits().markSaved();
        window.reset();
    }
    template <class T>
    T* ctl(const char* name) {
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    ui::FlightGroupList* list() { return window->findChild<ui::FlightGroupList*>("ListFG"); }
    QTableWidget* startGrid() { return ctl<QTableWidget>("SGWps"); }

    // Opens the cell's editor and types text after its current text; the
    // box an invalid key brings up is closed with Return.
    QPointer<QLineEdit> typeIntoOpenCell(QTableWidget* grid, int column, int row, const QString& text) {
        QApplication::setActiveWindow(grid->window());
        const QPoint at = grid->visualItemRect(grid->item(row, column)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        EXPECT_NE(editor, nullptr);
        if (!editor) return editor;
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QApplication::processEvents();
        typeKeys(editor, text);
        return editor;
    }

    MissionDocument doc;
    TempDir dir;
    std::string path = dir.file("m.tie");
    std::unique_ptr<ui::MainWindow> window;
    QObject closer;
    QStringList texts, titles;
    Qt::Key answerKey = Qt::Key_Return;
};

// A letter in a co-ordinate cell brings up the error box once the key's
// handling is over; closing it leaves the editor open with the typed text,
// and nothing is stored. (The editor used to be destroyed inside the box's
// event loop while its key handler was on the stack, and the program died.)
TEST_F(RealBoxes, AnInvalidCellTextShowsABoxAndTheEditorLivesOn) {
    ctl<QTabWidget>("TCFG")->setCurrentIndex(6);
    const std::vector<std::uint8_t> before = doc.serialize();
    for (const char* typed : {"a", "1a", "99999999"}) {
        SCOPED_TRACE(typed);
        const qsizetype boxes = texts.size();
        QPointer<QLineEdit> editor = typeIntoOpenCell(startGrid(), 1, 2, QString::fromLatin1(typed));
        QTRY_VERIFY_WITH_TIMEOUT(texts.size() > boxes, 3000);
        ASSERT_TRUE(editor) << "the cell editor was destroyed";
        QApplication::processEvents();
        EXPECT_EQ(editor->text(), QString::fromLatin1(typed));
        // The digits before the letter were stored as typed; Escape puts
        // the old value back, and no step is left.
        QTest::keyClick(editor, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_TRUE(doc.serialize() == before);
    }
}

TEST_F(RealBoxes, AnInvalidOrderPointShowsABoxAndTheEditorLivesOn) {
    ctl<QTabWidget>("TCFG")->setCurrentIndex(3);
    QTest::mouseClick(ctl<QPushButton>("cmdFGEditTC"), Qt::LeftButton);
    auto* dialog = window->findChild<QDialog*>("TfrmfgorderCO");
    ASSERT_TRUE(dialog->isVisible());
    auto* grid = dialog->findChild<QTableWidget*>("SGOrderCO");
    const std::vector<std::uint8_t> before = doc.serialize();
    answerKey = Qt::Key_Enter;
    QPointer<QLineEdit> editor = typeIntoOpenCell(grid, 1, 4, "x");
    QTRY_COMPARE_WITH_TIMEOUT(texts.size(), 1, 3000);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), "x");
    EXPECT_TRUE(doc.serialize() == before);
    // Typing on makes it a number again, which is stored.
    QTest::keyClick(editor, Qt::Key_Backspace);
    typeKeys(editor, "2");
    EXPECT_EQ(doc.word(1, point::X + (fgrec::orderBase(1) + order::pointBase(4))), 320);
}

TEST_F(RealBoxes, AnInvalidNumberShowsOneBoxAndKeepsTheText) {
    ctl<QTabWidget>("TCFG")->setCurrentIndex(3);
    auto* box = ctl<QLineEdit>("EditFGOrderDelay");
    answerKey = Qt::Key_Escape;
    retype(box, "7z");
    QTRY_COMPARE_WITH_TIMEOUT(texts.size(), 1, 3000);
    EXPECT_EQ(texts.first(), "'7z' is not a valid integer value.");
    EXPECT_EQ(titles.first(), "Talvoren mission design kit");
    // The box keeps what was typed; the store kept the last number.
    EXPECT_EQ(box->text(), "7z");
    EXPECT_EQ(doc.byte(1, order::Parameter1 + fgrec::orderBase(1)), 7);
}

// Intermediate texts say nothing: no box opens for "", "-", "$", "." or "-.".
TEST_F(RealBoxes, TextsOnTheWayToANumberAreNoError) {
    auto* delay = ctl<QLineEdit>("EditFGOrderDelay");
    auto* count = ctl<QLineEdit>("EditFGCount");
    for (QLineEdit* box : {delay, count}) {
        for (const char* text : {"-", "$", "+"}) {
            retype(box, QString::fromLatin1(text));
            QApplication::processEvents();
        }
        retype(box, "");
        QApplication::processEvents();
    }
    ctl<QTabWidget>("TCFG")->setCurrentIndex(6);
    for (const char* text : {".", "-", "-.", "1."}) {
        QPointer<QLineEdit> editor = typeIntoOpenCell(startGrid(), 2, 1, QString::fromLatin1(text));
        QApplication::processEvents();
        if (editor) QTest::keyClick(editor, Qt::Key_Escape);
    }
    QTest::qWait(50);
    EXPECT_TRUE(texts.isEmpty()) << texts.join(" | ").toStdString();
}

// 256 is more than a flight group holds: the warning window appears, nothing
// is stored, the box says so, and leaving it shows what is stored.
TEST_F(RealBoxes, ACountBeyondTheLimitIsMarkedAndPutBackWhenLeft) {
    auto* count = ctl<QLineEdit>("EditFGCount");
    EXPECT_EQ(count->text(), "25");
    retype(count, "256");
    auto* info = window->findChild<ui::Tfrminfo*>("Tfrminfo");
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(doc.byte(1, fgrec::CraftCount), 25);
    // Leaving the box (here the message window took the keyboard, as it
    // does on this platform) shows the stored value again.
    QApplication::setActiveWindow(window.get());
    ctl<QLineEdit>("EditFGName")->setFocus();
    EXPECT_EQ(count->text(), "25");
    EXPECT_TRUE(count->toolTip().isEmpty());

    // While a box's text is not what is stored, it is marked and says so.
    ctl<QTabWidget>("TCFG")->setCurrentIndex(2);
    auto* points = ctl<QLineEdit>("EditGPV");
    const QString stored = QString::number(doc.byte(1, goal::GoalPoints + fgrec::goalBase(0)));
    retype(points, "-");
    EXPECT_EQ(points->text(), "-");
    EXPECT_TRUE(points->toolTip().contains(stored)) << points->toolTip().toStdString();
    EXPECT_FALSE(points->styleSheet().isEmpty());
    QApplication::setActiveWindow(window.get());
    ctl<QLineEdit>("EditFGName")->setFocus();
    EXPECT_EQ(points->text(), stored);
    EXPECT_TRUE(points->toolTip().isEmpty());
    EXPECT_TRUE(points->styleSheet().isEmpty());
}

// Escape in a start point cell puts back the old value with the old text.
TEST_F(RealBoxes, EscapeInACellPutsBackTheValue) {
    ctl<QTabWidget>("TCFG")->setCurrentIndex(6);
    const std::vector<std::uint8_t> before = doc.serialize();
    const int steps = window->edits().undoStack()->count();
    QPointer<QLineEdit> editor = typeIntoOpenCell(startGrid(), 1, 1, "5");
    ASSERT_TRUE(editor);
    EXPECT_EQ(doc.word(1, point::X + fgrec::startPointBase(1)), 800) << "each key is stored as typed";
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(startGrid()->item(1, 1)->text(), ui::fromBytes(coordinateToText(0, ui::localeDecimalSeparator())));
    EXPECT_TRUE(doc.serialize() == before);
    EXPECT_FALSE(window->isWindowModified());
    EXPECT_EQ(window->edits().undoStack()->count(), steps) << "a step that changed nothing is dropped";
}

// The region dialog opened with no region selected follows the selection
// made afterwards in the window, and OK stores no name nobody typed.
TEST_F(RealBoxes, RegionDialogFollowsTheSelection) {
    QTest::mouseClick(ctl<QPushButton>("cmdEditSectors"), Qt::LeftButton);
    auto* dialog = window->findChild<QDialog*>("Tfrmsecprop");
    ASSERT_TRUE(dialog->isVisible());
    auto* name = dialog->findChild<QLineEdit*>("EditSectorName");
    EXPECT_TRUE(name->text().isEmpty());
    QApplication::setActiveWindow(window.get());
    clickRow(ctl<QListWidget>("ListSectors"), 2);
    EXPECT_EQ(name->text(), "Region 3");
    QTest::mouseClick(dialog->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    EXPECT_EQ(doc.regionName(2), "Region 3");
    EXPECT_FALSE(window->isWindowModified());
}

// The wheel over a list without the focus scrolls the page; it does not pick.
TEST_F(RealBoxes, TheWheelChangesOnlyAFocusedList) {
    auto* iff = ctl<QComboBox>("ComboFGIFF");
    const int row = iff->currentIndex();
    ctl<QLineEdit>("EditFGName")->setFocus();
    auto wheel = [&] {
        const QPoint at = iff->rect().center();
        QWheelEvent e(at, iff->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(iff, &e);
        QApplication::processEvents();
    };
    wheel();
    EXPECT_EQ(iff->currentIndex(), row);
    EXPECT_EQ(doc.byte(1, fgrec::Iff), row);
    iff->setFocus();
    wheel();
    EXPECT_EQ(iff->currentIndex(), row + 1);
    EXPECT_EQ(doc.byte(1, fgrec::Iff), row + 1);
}

// Tab walks the cells and then leaves the grid; Shift+Tab leaves before the first.
TEST_F(RealBoxes, TabLeavesTheGrids) {
    ctl<QTabWidget>("TCFG")->setCurrentIndex(6);
    auto* grid = startGrid();
    QApplication::setActiveWindow(window.get());
    grid->setFocus();
    grid->setCurrentCell(4, 2);
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(grid->currentColumn(), 3);
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), grid) << "Tab after the last cell leaves the grid";

    grid->setFocus();
    grid->setCurrentCell(1, 1);
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), grid) << "Shift+Tab before the first cell leaves the grid";

    // From an open editor in the last cell, too.
    QPointer<QLineEdit> editor = typeIntoOpenCell(grid, 3, 4, "1");
    ASSERT_TRUE(editor);
    QTest::keyClick(editor, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_NE(QApplication::focusWidget(), grid);
    EXPECT_FALSE(ui::rules::isCellEditor(QApplication::focusWidget()));
}

// After New the mission is untitled: Save asks for a name instead of
// replacing the file opened before.
TEST_F(MainWindowTest, NewMissionForgetsTheFileName) {
    const std::string first = dir.file("first.tie");
    ASSERT_TRUE(writeBytes(first, plainMission(3)));
    script->openAnswers.push_back(QString::fromStdString(first));
    QTest::mouseClick(ctl<QToolButton>("SpeedButton2"), Qt::LeftButton);
    ASSERT_EQ(doc.fileName(), first);
    window->NewMissionCommand();
    EXPECT_TRUE(doc.fileName().empty());
    EXPECT_TRUE(window->windowTitle().startsWith("untitled"));
    const std::string second = dir.file("second.tie");
    script->saveAnswers.push_back(QString::fromStdString(second));
    ASSERT_TRUE(window->SaveMissionCommand());
    EXPECT_TRUE(script->saveAnswers.empty()) << "Save asked for a name";
    EXPECT_EQ(readBytes(first), plainMission(3)) << "the file opened before is untouched";
    EXPECT_EQ(doc.fileName(), second);
}

}  // namespace
}  // namespace vessik::testkit

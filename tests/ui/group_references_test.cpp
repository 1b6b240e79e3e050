// Every reference keeps naming the same flight group through what a designer
// does in the list: cut and paste, delete, and a paste into a second window
// on another mission of the same file name. The saved files are read here
// by names, apart from the editor's own code.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QClipboard>
#include <QMessageBox>
#include <QStatusBar>
#include <QTableView>
#include <QUndoStack>
#include <filesystem>

#include "docks/issueswindow.h"
#include "layout.h"
#include "maindriver.h"
#include "vocab.h"

namespace vessik::testkit {
namespace {

class GroupReferencesTest : public MainWindowTest {
protected:
    void key(QWidget* to, int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        to->setFocus();
        QTest::keyClick(to, static_cast<Qt::Key>(k), m);
        QApplication::processEvents();
    }
    void save(QWidget* to) { key(to, Qt::Key_S, Qt::ControlModifier); }
    ui::IssuesWindow* issuesWindow() { return ctl<ui::IssuesWindow>("IssuesWindow"); }
    // The Issues rows an operation left: "Where: Problem".
    QStringList clearedRows() {
        QApplication::processEvents();
        QStringList rows;
        QAbstractItemModel* m = issuesWindow()->view()->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QString problem = m->index(r, 2).data().toString();
            if (problem.startsWith(QStringLiteral("names no group")))
                rows << m->index(r, 1).data().toString() + QStringLiteral(": ") + problem;
        }
        return rows;
    }
};

TEST_F(GroupReferencesTest, CutAndPasteMovesAGroupWithEveryReferenceToIt) {
    const std::string path = openMission(packages(4).serialize(), "ops.tie");
    const auto before = referencesByName(readBytes(path));
    ASSERT_EQ(before.count("Red 1: 138 -> Beta 1"), 1u);

    selectFg(3);
    key(fgList(), Qt::Key_X, Qt::ControlModifier);
    // Asked as a delete asks: Red 1 waits for Beta 1.
    EXPECT_EQ(script->deleteQuestions, 1);
    EXPECT_EQ(script->deleteReferences, QStringList{"FG 2 Red 1 > Arrival > Trigger 1 > Target"});
    EXPECT_EQ(window->statusBar()->currentMessage(), "Cut FG 3 Beta 1");
    EXPECT_EQ(window->edits().undoStack()->undoText(), "Cut FG 3 Beta 1");
    // Red 1 waits for nothing now, rather than for whoever took FG 3's place.
    EXPECT_EQ(doc.text(3, fgrec::Name), "Frig 1");
    EXPECT_EQ(doc.byte(2, trigger::TargetClass + fgrec::ArrivalTrigger1), 0);
    EXPECT_EQ(clearedRows(), QStringList{"FG 2 Red 1 > Arrival > Trigger 1 > Target: names no group, cleared by Cut "
                                         "FG 3 Beta 1 (it named FG 3 Beta 1)"});

    selectFg(doc.flightGroupCount());
    key(fgList(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(doc.flightGroupCount(), 20);
    EXPECT_EQ(doc.text(20, fgrec::Name), "Beta 1");  // a move keeps its name
    EXPECT_EQ(window->edits().undoStack()->undoText(), "Paste Beta 1");
    save(fgList());
    // The same references by name as before: the move changed none.
    EXPECT_EQ(referencesByName(readBytes(path)), before);
    EXPECT_TRUE(script->informations.isEmpty());

    // Undo of the paste and of the cut gives the file as opened, and the
    // Issues list has nothing left to say.
    window->edits().undoStack()->undo();
    EXPECT_EQ(clearedRows().size(), 1);
    window->edits().undoStack()->undo();
    EXPECT_TRUE(clearedRows().isEmpty());
    EXPECT_EQ(doc.text(3, fgrec::Name), "Beta 1");
    EXPECT_EQ(doc.byte(2, trigger::TargetClass + fgrec::ArrivalTrigger1), vocab::kClassFlightGroup);
    EXPECT_EQ(doc.byte(2, trigger::TargetIndex + fgrec::ArrivalTrigger1), 2);
    save(fgList());
    EXPECT_EQ(referencesByName(readBytes(path)), before);
}

TEST_F(GroupReferencesTest, DeleteClearsWhatNamedTheGroupAndIssuesKeepsTheListForTheSession) {
    const std::string path = openMission(packages(2).serialize(), "ops.tie");
    // Two frigates at once: nothing is left naming its own group or a neighbour.
    selectFg(4);
    const QRect nine = fgList()->rowRect(8);
    QTest::mouseClick(fgList()->viewport(), Qt::LeftButton, Qt::ControlModifier, nine.center());
    key(fgList(), Qt::Key_Delete);
    EXPECT_EQ(script->deleteReferences,
              (QStringList{"FG 3 Beta 1 > Orders > Region 1, Order 1 > Target 1 names FG 4 Frig 1",
                           "FG 8 Beta 2 > Orders > Region 1, Order 1 > Target 1 names FG 9 Frig 2"}));
    EXPECT_EQ(window->edits().undoStack()->undoText(), "Delete FG 4 Frig 1, FG 9 Frig 2");
    save(fgList());
    const auto after = referencesByName(readBytes(path));
    for (const std::string& r : after) EXPECT_EQ(r.find("Frig"), std::string::npos) << r;
    for (const std::string& r : after) EXPECT_NE(r.substr(0, r.find(':')), r.substr(r.find("-> ") + 3)) << r;
    EXPECT_EQ(after.size(), 2u * 4u);  // each package keeps its other four references
    // Undone with the keys, from wherever the focus went: the file names what it named before.
    const auto opened = referencesByName(packages(2).serialize());
    key(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    save(fgList());
    EXPECT_EQ(referencesByName(readBytes(path)), opened);
    key(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
    save(fgList());
    EXPECT_EQ(referencesByName(readBytes(path)), after);

    const QStringList rows = clearedRows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], "FG 3 Beta 1 > Orders > Region 1, Order 1 > Target 1: names no group, cleared by Delete FG 4 "
                       "Frig 1, FG 9 Frig 2 (it named FG 4 Frig 1)");
    // The rows stay through later changes, following their group, and take
    // the user to the slot.
    selectFg(1);
    key(fgList(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);  // Mom 1 below Red 1
    EXPECT_TRUE(clearedRows()[0].startsWith("FG 3 Beta 1 > Orders"));
    QTableView* view = issuesWindow()->view();
    issuesWindow()->showList();
    int row = -1;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        if (view->model()->index(r, 2).data().toString().startsWith(QStringLiteral("names no group"))) row = r;
    ASSERT_GE(row, 0);
    const QRect rect = view->visualRect(view->model()->index(row, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    QApplication::processEvents();
    EXPECT_EQ(window->currentFg(), 7);  // Beta 2
    // Another mission opened: the list is of this session only.
    script->unsavedAnswers.push_back(ui::UnsavedAnswer::Discard);
    openMission(packages(1).serialize(), "other.tie");
    QApplication::processEvents();
    EXPECT_TRUE(clearedRows().isEmpty());
}

// Two windows on "ops.tie" in two folders are two missions: a reference out
// of the copied set is found in the other by what tells its group apart, or
// listed with both names and cleared; never shifted by its number.
TEST_F(GroupReferencesTest, TwoWindowsOnOpsTieInTwoFoldersAreTwoMissions) {
    std::filesystem::create_directories(dir.file("a"));
    std::filesystem::create_directories(dir.file("b"));
    openMission(packages(2).serialize(), "a/ops.tie");
    // The other mission: no "Mom 1", and "Frig 1" elsewhere than FG 4, which is "ISD 2".
    MissionDocument b = packages(2);
    GroupEdit e;
    ASSERT_TRUE(deleteGroups(b, {1}, e));
    ASSERT_TRUE(moveGroups(b, {3}, 6, e));  // Frig 1 from FG 3 to FG 6
    b.setFgName(4, "ISD 2");                // was Mom 2
    const std::string other = dir.file("b/ops.tie");
    ASSERT_TRUE(b.write(other));

    selectFg(3);  // Beta 1: arrives from Mom 1, attacks Frig 1
    key(fgList(), Qt::Key_C, Qt::ControlModifier);

    MissionDocument otherDoc;
    auto otherScript = std::make_shared<Script>();
    ui::MainWindow second(otherDoc, std::make_unique<ScriptedPrompts>(otherScript));
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    otherScript->openAnswers.push_back(QString::fromStdString(other));
    QTest::mouseClick(second.findChild<QToolButton*>(QStringLiteral("SpeedButton2")), Qt::LeftButton);
    auto* list = second.findChild<ui::FlightGroupList*>(QStringLiteral("ListFG"));
    ASSERT_EQ(otherDoc.text(4, fgrec::Name), "ISD 2");
    const int frig = otherDoc.text(6, fgrec::Name) == "Frig 1" ? 6 : 0;
    ASSERT_EQ(frig, 6);
    clickRow(list, list->count() - 1);
    key(list, Qt::Key_V, Qt::ControlModifier);

    ASSERT_EQ(otherScript->outsideQuestions.size(), 1);
    EXPECT_EQ(otherScript->outsideQuestions[0],
              "Beta 1: Arrival > Mothership names Mom 1 (FG 1 of the copied mission); FG 1 here is Red 1\n"
              "Beta 1: Orders > Region 1, Order 1 > Target 1 names Frig 1 (FG 4 of the copied mission): found as FG 6 "
              "here");
    const int pasted = otherDoc.flightGroupCount();
    EXPECT_EQ(otherDoc.text(pasted, fgrec::Name), "Beta 3");  // a copy: the next number free there
    save(list);
    const auto refs = referencesByName(readBytes(other));
    EXPECT_EQ(refs.count("Beta 3: " + std::to_string(fgrec::orderBase(1) + 13) + " -> Frig 1"), 1u);
    EXPECT_EQ(otherDoc.byte(pasted, fgrec::ArrivalViaMothership), 0);  // Mom 1 is not there: cleared
    EXPECT_TRUE(otherScript->informations.isEmpty());  // the question listed it
}

// Move up with a scattered selection moves each group one place and keeps
// the gaps, as list editors do; the step names the groups.
TEST_F(GroupReferencesTest, MoveUpWithAScatteredSelectionKeepsTheGaps) {
    const std::string path = openMission(packages(4).serialize(), "ops.tie");
    const auto before = referencesByName(readBytes(path));
    auto select = [&](const std::vector<int>& groups) {
        selectFg(groups.front());
        for (std::size_t i = 1; i < groups.size(); ++i) {
            const QRect r = fgList()->rowRect(groups[i] - 1);
            QTest::mouseClick(fgList()->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
        }
    };
    auto selected = [&] {
        std::vector<int> rows;
        for (int row : fgList()->selectedRows()) rows.push_back(row + 1);
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    select({5, 10});
    key(fgList(), Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(window->edits().undoStack()->undoText(), "Move FG 5 Gold 1, FG 10 Gold 2 up");
    window->edits().undoStack()->undo();

    select({5, 10, 15, 20});
    key(fgList(), Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::vector<int>{4, 9, 14, 19}));
    for (int fg : {4, 9, 14, 19}) EXPECT_EQ(doc.text(fg, fgrec::Name).substr(0, 4), "Gold") << fg;
    for (int fg : {5, 10, 15, 20}) EXPECT_EQ(doc.text(fg, fgrec::Name).substr(0, 4), "Frig") << fg;
    // Again: the first block reaches FG 1's neighbour, the gaps stay.
    key(fgList(), Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(selected(), (std::vector<int>{3, 8, 13, 18}));
    save(fgList());
    EXPECT_EQ(referencesByName(readBytes(path)), before);
    // Both moves undone with the keys: the groups are back in their places.
    key(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    key(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    for (int fg : {5, 10, 15, 20}) EXPECT_EQ(doc.text(fg, fgrec::Name).substr(0, 4), "Gold") << fg;
    save(fgList());
    EXPECT_EQ(referencesByName(readBytes(path)), before);
}

// Copies of "Beta 1" are "Beta 5" (2 to 4 are taken) unless the preference is off.
TEST_F(GroupReferencesTest, DuplicatesAreNumberedAsThePreferenceSays) {
    openMission(packages(4).serialize(), "ops.tie");
    selectFg(3);
    key(fgList(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(doc.text(4, fgrec::Name), "Beta 5");
    EXPECT_EQ(window->edits().undoStack()->undoText(), "Duplicate FG 3 Beta 1");

    window->showPreferences();
    auto* prefs = window->findChild<QDialog*>("PreferencesWindow");
    ASSERT_NE(prefs, nullptr);
    auto* box = prefs->findChild<QCheckBox*>("chkRenameCopies");
    ASSERT_TRUE(box->isChecked());  // on by default
    click(box);
    prefs->close();
    selectFg(3);
    key(fgList(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(doc.text(4, fgrec::Name), "Beta 1");
    click(box);  // as it was, for the tests after this one
}

// Past 256 groups a duplicate near the top pushes named groups out of a
// byte's reach: each such reference is listed by both names, after the
// command, and stays in the Issues window.
TEST_F(GroupReferencesTest, ReferencesPushedPastTheReachAreListed) {
    MissionDocument m = packages(51);  // FG 251 to 255 are package 51
    while (m.flightGroupCount() < 2000) m.addFlightGroup();
    openMission(m.serialize(), "big.tie");
    selectFg(1);
    const QRect fifth = fgList()->rowRect(4);
    QTest::mouseClick(fgList()->viewport(), Qt::LeftButton, Qt::ShiftModifier, fifth.center());
    key(fgList(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(doc.flightGroupCount(), 2005);
    QTRY_COMPARE(script->informations.size(), 1);
    const QString said = script->informations[0];
    for (const char* line : {"FG 257 Red 51: Arrival > Trigger 1 > Target named FG 253 Beta 51 (now past the 256th group, "
                             "which a reference cannot name): cleared",
                             "FG 258 Beta 51: Orders > Region 1, Order 1 > Target 1 named FG 254 Frig 51 (now past the "
                             "256th group, which a reference cannot name): cleared",
                             "FG 260 Gold 51: Arrival > Trigger 1 > Target named FG 252 Red 51 (now past the 256th group, "
                             "which a reference cannot name): cleared"})
        EXPECT_TRUE(said.contains(QString::fromLatin1(line))) << said.toStdString() << "\nlacks " << line;
    EXPECT_EQ(said.count(QStringLiteral(": cleared")), 3);
    EXPECT_EQ(clearedRows().size(), 3);
    // Red 51's mothership, FG 251, is FG 256 now: still in reach, still named.
    EXPECT_EQ(doc.byte(257, fgrec::ArrivalMothership), 255);
    EXPECT_EQ(doc.byte(257, fgrec::ArrivalViaMothership), 1);
}

}  // namespace
}  // namespace vessik::testkit

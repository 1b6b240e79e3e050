// The Issues window: it lists what the mission check finds, follows every
// change and undo, and a double-click lands on the control of the field.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QTableView>
#include <functional>
#include <set>

#include "check.h"
#include "fields.h"
#include "dialogs/frmorderco.h"
#include "docks/issueswindow.h"
#include "layout.h"
#include "session/qtext.h"
#include "operations.h"
#include "maindriver.h"
#include "vocab.h"

namespace vessik::testkit {
namespace {

constexpr std::size_t kR2O3 = fgrec::orderBase(fgrec::orderSlot(1, 2));  // region 2, order 3

// Two groups, FG 1 flown by player 1: clean until a case spoils it.
MissionDocument twoGroups() {
    MissionDocument m;
    m.newMission();
    m.addFlightGroup();
    m.setFgName(1, "Alpha");
    m.setFgName(2, "Beta");
    m.setByte(2, fgrec::CraftType, 42);
    return m;
}

class IssuesTest : public MainWindowTest {
protected:
    void open(MissionDocument& m) {
        const std::string path = dir.file("issues.tie");
        ASSERT_TRUE(m.write(path).ok());
        script->openAnswers.push_back(QString::fromStdString(path));
        QTest::mouseClick(ctl<QToolButton>("SpeedButton2"), Qt::LeftButton);
        QApplication::processEvents();
    }
    ui::IssuesWindow* issues() { return ctl<ui::IssuesWindow>("IssuesWindow"); }
    QTableView* view() { return ctl<QTableView>("IssuesView"); }
    QString statusProblems() { return window->statusField(QStringLiteral("StatusProblems"))->text(); }
    void showIssues() {
        // The View item is checked while the window is shown; choosing it then would hide it.
        if (!ctl<QAction>("Issues")->isChecked()) ctl<QAction>("Issues")->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(issues()->isVisible());
    }

    // The rows of the check as the list shows them, in its order (without
    // the references operations cleared, which the check cannot see).
    std::vector<std::string> listed() {
        QApplication::processEvents();
        std::vector<std::string> rows;
        QAbstractItemModel* m = view()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (!m->index(r, 2).data().toString().startsWith(QStringLiteral("names no group, cleared by ")))
            rows.push_back(m->index(r, 1).data().toString().toStdString() + ": " +
                           m->index(r, 2).data().toString().toStdString());
        return rows;
    }
    std::vector<std::string> checked() {
        std::vector<std::string> rows;
        for (const Problem& p : checkMission(doc)) rows.push_back(ui::fromBytes(problemTitle(doc, p)).toStdString() + ": " + p.message);
        return rows;
    }
    // The view's row of flight group fg's problem in this field (and item), -1 when none.
    int rowOf(const char* field, int item = 0, int fg = 2) {
        QApplication::processEvents();
        auto& model = issues()->issues();
        QAbstractItemModel* shown = view()->model();
        // The list shows the model itself unless a filter is set.
        const auto* filter = qobject_cast<QSortFilterProxyModel*>(shown);
        for (int r = 0; r < shown->rowCount(); ++r) {
            const int source = filter ? filter->mapToSource(shown->index(r, 0)).row() : r;
            const Problem p = model.problem(source);
            if (p.fg == fg && std::string_view(p.field) == field && (item == 0 || p.item == item)) return r;
        }
        return -1;
    }
    void doubleClickRow(int row) {
        const QRect rect = view()->visualRect(view()->model()->index(row, 1));
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, {}, rect.center());
        QApplication::processEvents();
    }
    int clearedRows() {
        int n = 0;
        QAbstractItemModel* m = view()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            n += m->index(r, 2).data().toString().startsWith(QStringLiteral("names no group, cleared by "));
        return n;
    }
    void expectCountsShown() {
        ProblemCounts c = countProblems(checkMission(doc));
        c.warnings += clearedRows();
        const QString text = statusProblems();
        EXPECT_TRUE(text.startsWith(QStringLiteral("%1 error").arg(c.errors))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral(", %1 warning").arg(c.warnings))) << text.toStdString();
    }
    QString focused() {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QStringLiteral("<none>");
    }
};

TEST_F(IssuesTest, ListsWhatTheCheckFindsThroughChangesAndUndo) {
    openRandomMission(40, 11);
    showIssues();
    ASSERT_FALSE(checked().empty());
    EXPECT_EQ(listed(), checked());
    expectCountsShown();

    // A name typed, values picked in one group and across groups, a group
    // deleted and one added, all undone: the list is what the check says of
    // the mission each time.
    selectFg(5);
    retype(edit("EditFGName"), QStringLiteral("Kappa"));
    EXPECT_EQ(listed(), checked());
    const auto before = checked();
    pickRow(combo("ComboFGIFF"), 0);
    pickRow(combo("ComboFGStatus"), 0);
    window->showPage(0);
    pickRow(combo("ComboFGPlayer"), 1);
    ASSERT_EQ(byteOf(5, fgrec::PlayerNumber), 1);
    EXPECT_NE(checked(), before);
    EXPECT_EQ(listed(), checked());
    QTest::mouseClick(ctl<QToolButton>("SpeedButton7"), Qt::LeftButton);
    EXPECT_EQ(listed(), checked());
    QTest::mouseClick(ctl<QToolButton>("SpeedButton6"), Qt::LeftButton);
    EXPECT_EQ(listed(), checked());
    for (int i = 0; i < 6; ++i) {
        ctl<QAction>("Undo")->trigger();
        EXPECT_EQ(listed(), checked()) << "after undo " << i + 1;
    }
    expectCountsShown();
}

// Past the reach of a one-byte reference, groups put in and taken out move
// the other groups' rows instead of checking the mission again: the list, its
// counts and the flight group list must still say what a fresh check says.
TEST_F(IssuesTest, RowsFollowGroupsPutInAndTakenOutOfALargeMission) {
    openRandomMission(300, 5);
    showIssues();
    auto rowsMatch = [&](const char* when) {
        EXPECT_EQ(listed(), checked()) << when;
        expectCountsShown();
        ASSERT_EQ(fgList()->count(), doc.flightGroupCount()) << when;
        for (int fg = 1; fg <= doc.flightGroupCount(); ++fg)
            ASSERT_EQ(fgList()->rowText(fg - 1), ui::fromBytes(doc.listText(fg))) << when << ", FG " << fg;
    };
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        fgList()->setFocus();
        QTest::keyClick(fgList(), k, m);
        QApplication::processEvents();
    };
    rowsMatch("opened");
    const struct {
        const char* what;
        int fg;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } steps[] = {
        {"delete", 3, Qt::Key_Delete, Qt::NoModifier},
        {"add", 10, Qt::Key_Insert, Qt::NoModifier},
        {"duplicate", 7, Qt::Key_D, Qt::ControlModifier},
        {"move down", 2, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier},
        {"move up", 290, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier},
        {"delete near the end", 299, Qt::Key_Delete, Qt::NoModifier},
    };
    script->deleteAnswer = true;
    for (const auto& step : steps) {
        selectFg(step.fg);
        key(step.key, step.mods);
        rowsMatch(step.what);
    }
    for (int i = 0; i < 6; ++i) {
        ctl<QAction>("Undo")->trigger();
        rowsMatch("undo");
    }
    for (int i = 0; i < 6; ++i) {
        ctl<QAction>("Redo")->trigger();
        rowsMatch("redo");
    }

    // With a filter set, the list follows the same changes through it (the
    // filter stands between the list and the view only while one is set).
    retype(ctl<QLineEdit>("IssuesFilter"), QStringLiteral("FG 29"));
    auto filtered = [&] {
        std::vector<std::string> rows;
        for (const std::string& row : checked())
            if (QString::fromStdString(row).contains(QStringLiteral("FG 29"), Qt::CaseInsensitive)) rows.push_back(row);
        return rows;
    };
    ASSERT_FALSE(filtered().empty());
    EXPECT_EQ(listed(), filtered());
    for (const int fg : {291, 3}) {  // past a one-byte reference, then within it
        selectFg(fg);
        key(Qt::Key_Delete);
        EXPECT_EQ(listed(), filtered()) << "FG " << fg << " deleted";
    }
    retype(ctl<QLineEdit>("IssuesFilter"), QString());
    rowsMatch("filter cleared");
}

TEST_F(IssuesTest, CleanMissionSaysNoProblems) {
    MissionDocument m = twoGroups();
    open(m);
    showIssues();
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(statusProblems(), QStringLiteral("No problems"));
}

struct LandCase {
    const char* name;
    std::function<void(MissionDocument&)> spoil;
    const char* field;
    int item;
    int tab;
    const char* control;
    // The selector that must show the problem's region, order or goal, and its row.
    const char* selector = nullptr;
    int selectorRow = 0;
    const char* selector2 = nullptr;
    int selector2Row = 0;
    int fg = 2;  // the problem's flight group; 0: the mission's, shown on the group on the tabs (FG 1)
};

TEST_F(IssuesTest, DoubleClickLandsOnTheControl) {
    const LandCase cases[] = {
        {"iff", [](MissionDocument& m) { m.setByte(2, fgrec::Iff, 200); }, "Iff", 0, 0, "ComboFGIFF"},
        {"name", [](MissionDocument& m) { m.setFgName(2, ""); }, "Name", 0, 0, "EditFGName"},
        {"second player", [](MissionDocument& m) { m.setByte(2, fgrec::PlayerNumber, 1); }, "PlayerNumber", 0, 0,
         "ComboFGPlayer"},
        {"no player", [](MissionDocument& m) { m.setByte(1, fgrec::PlayerNumber, 0); }, "PlayerNumber", 0, 0,
         "ComboFGPlayer", nullptr, 0, nullptr, 0, 0},
        {"role", [](MissionDocument& m) { m.setByte(2, fgrec::Role, 250); }, "Role", 0, 1, "ComboFGSelRole"},
        {"goal 5 kind", [](MissionDocument& m) { m.setByte(2, goal::GoalKind + fgrec::goalBase(4), 250); },
         "GoalKind", 5, 2, "ComboFGGT", "ComboFGGoalN", 4},
        {"order throttle",
         [](MissionDocument& m) {
             m.setByte(2, order::OrderType + kR2O3, 7);
             m.setByte(2, order::Throttle + kR2O3, 250);
         },
         "Throttle", 0, 3, "ComboFGOrderThrottle", "ComboFGOrdersector", 1, "ComboFGOrderlist", 2},
        {"order target 3 reference",
         [](MissionDocument& m) {
             m.setByte(2, order::OrderType + kR2O3, 7);
             m.setByte(2, order::Target3Class + kR2O3, vocab::kClassFlightGroup);
             m.setByte(2, order::Target3Index + kR2O3, 9);
         },
         "Target3Index", 3, 3, "ComboFGOrderTI3", "ComboFGOrdersector", 1, "ComboFGOrderlist", 2},
        {"arrival trigger 2 reference",
         [](MissionDocument& m) {
             m.setByte(2, trigger::Condition + fgrec::ArrivalTrigger2, 1);
             m.setByte(2, trigger::TargetClass + fgrec::ArrivalTrigger2, vocab::kClassFlightGroup);
             m.setByte(2, trigger::TargetIndex + fgrec::ArrivalTrigger2, 9);
         },
         "TargetIndex", 2, 4, "ComboGFArrI2"},
        {"departure mothership is itself",
         [](MissionDocument& m) {
             m.setByte(2, fgrec::DepartureViaMothership, 1);
             m.setByte(2, fgrec::DepartureMothership, 1);
         },
         "DepartureMothership", 0, 5, "ComboFGDepMShip"},
        {"start point 3 region",
         [](MissionDocument& m) {
             m.setWord(2, point::Enabled + fgrec::startPointBase(3), 1);
             m.setByte(2, fgrec::startPointRegion(3), 7);
         },
         "Region", 3, 6, "ComboFGWpSec3"},
    };
    for (const LandCase& c : cases) {
        SCOPED_TRACE(c.name);
        MissionDocument m = twoGroups();
        c.spoil(m);
        open(m);
        showIssues();
        selectFg(1);
        window->showPage(0);
        const int row = rowOf(c.field, c.item, c.fg);
        ASSERT_GE(row, 0);
        doubleClickRow(row);
        EXPECT_EQ(fgList()->currentRow(), c.fg > 0 ? c.fg - 1 : 0);
        EXPECT_EQ(ctl<QTabWidget>("TCFG")->currentIndex(), c.tab);
        EXPECT_EQ(focused(), QString::fromLatin1(c.control));
        if (c.selector) {
            EXPECT_EQ(combo(c.selector)->currentIndex(), c.selectorRow);
        }
        if (c.selector2) {
            EXPECT_EQ(combo(c.selector2)->currentIndex(), c.selector2Row);
        }
    }
}

TEST_F(IssuesTest, OrderPointOpensTheCoordinatesDialog) {
    MissionDocument m = twoGroups();
    m.setRegionName(1, "");
    m.setByte(2, order::OrderType + kR2O3, 7);
    m.setWord(2, point::Enabled + (kR2O3 + order::pointBase(4)), 1);
    open(m);
    showIssues();
    const int row = rowOf("Enabled", 4);
    ASSERT_GE(row, 0);
    doubleClickRow(row);
    auto* dialog = ctl<ui::TfrmfgorderCO>("TfrmfgorderCO");
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->shownFg(), 2);
    EXPECT_EQ(dialog->shownOrderSlot(), static_cast<int>(fgrec::orderSlot(1, 2)));
    EXPECT_EQ(focused(), QStringLiteral("CheckBox4"));
}

TEST_F(IssuesTest, FixingTheValueClearsTheProblemAndUndoBringsItBack) {
    MissionDocument m = twoGroups();
    m.setByte(2, fgrec::Iff, 200);
    m.setFgName(2, "");
    open(m);
    showIssues();
    EXPECT_EQ(statusProblems(), QStringLiteral("1 error, 1 warning"));

    doubleClickRow(rowOf("Iff"));
    ASSERT_EQ(focused(), QStringLiteral("ComboFGIFF"));
    pickRow(combo("ComboFGIFF"), 1);
    EXPECT_EQ(rowOf("Iff"), -1);
    EXPECT_EQ(statusProblems(), QStringLiteral("0 errors, 1 warning"));

    doubleClickRow(rowOf("Name"));
    ASSERT_EQ(focused(), QStringLiteral("EditFGName"));
    typeKeys(edit("EditFGName"), QStringLiteral("Beta"));
    EXPECT_EQ(rowOf("Name"), -1);
    EXPECT_EQ(statusProblems(), QStringLiteral("No problems"));
    EXPECT_EQ(listed(), checked());

    // Undo with the keyboard on the list: the name, then the IFF, come back.
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_GE(rowOf("Name"), 0);
    EXPECT_EQ(rowOf("Iff"), -1);
    QTest::keyClick(view(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_GE(rowOf("Iff"), 0);
    EXPECT_EQ(byteOf(2, fgrec::Iff), 200);
    EXPECT_EQ(listed(), checked());
}

// A mission larger than a slice is checked in slices after it opens, one per
// pass of the event loop: meanwhile no row of the mission before is listed
// and the status bar says so; edits made meanwhile are in the rows at the
// end, before and after the slice they fall in; a save finishes it at once.
TEST_F(IssuesTest, ALargeMissionIsCheckedInSlicesAfterItOpens) {
    MissionDocument small = twoGroups();
    small.setByte(2, fgrec::Iff, 200);
    open(small);
    showIssues();
    ASSERT_EQ(listed().size(), 1u);

    const int n = 2 * ui::IssuesModel::kSliceGroups + 100;
    MissionDocument big = twoGroups();
    while (big.flightGroupCount() < n) big.addFlightGroup();
    big.setByte(n, fgrec::Status, 250);
    const std::string path = dir.file("big.tie");
    ASSERT_TRUE(big.write(path).ok());
    ui::IssuesModel& model = issues()->issues();
    for (int round = 0; round < 2; ++round) {
        script->openAnswers.push_back(QString::fromStdString(path));
        if (round == 1) script->unsavedAnswers.push_back(ui::UnsavedAnswer::Discard);
        QTest::mouseClick(ctl<QToolButton>("SpeedButton2"), Qt::LeftButton);
        ASSERT_EQ(doc.flightGroupCount(), n);
        QApplication::processEvents();  // the check starts with its first slice
        ASSERT_TRUE(model.checking());
        if (round == 1) {
            // A save waits for nothing: the check is finished at once.
            model.flush();
            EXPECT_FALSE(model.checking());
            EXPECT_EQ(listed(), checked());
            break;
        }
        QObject elsewhere;
        int passes = 0;
        bool edited = false, waitsForItself = false;
        while (model.checking()) {
            EXPECT_EQ(model.rowCount(), 0);
            EXPECT_EQ(statusProblems(), QStringLiteral("Checking the mission..."));
            if (passes == 1) {
                // Group 1 was checked in the first slice, the last group is not yet.
                ASSERT_TRUE(window->edits().edit(&elsewhere, [&](MissionDocument& d) {
                    d.setByte(1, fgrec::Iff, 200);
                    d.setByte(n, fgrec::Status, 0);
                }));
                edited = true;
            }
            if (passes >= 2) {
                // When the groups arrive is worked out in a pass of its own
                // after them; FG 2 waits for itself, then for FG 1, in turn,
                // up to the last pass, and the list says what holds at the end.
                ASSERT_TRUE(window->edits().edit(&elsewhere, [&](MissionDocument& d) {
                    d.setByte(2, trigger::Condition + fgrec::ArrivalTrigger1, 1);
                    d.setByte(2, trigger::TargetClass + fgrec::ArrivalTrigger1, vocab::kClassFlightGroup);
                    d.setByte(2, trigger::TargetIndex + fgrec::ArrivalTrigger1, passes % 2 ? 1 : 0);
                }));
                waitsForItself = true;
            }
            QApplication::processEvents();
            ASSERT_LT(++passes, 100);
        }
        EXPECT_TRUE(edited);
        EXPECT_TRUE(waitsForItself);
        EXPECT_EQ(listed(), checked());
        EXPECT_GE(rowOf("Iff", 0, 1), 0);
        EXPECT_EQ(rowOf("Status", 0, n), -1);
        EXPECT_NE(statusProblems(), QStringLiteral("Checking the mission..."));
    }
}

TEST_F(IssuesTest, FilterBoxAndWarningsToggle) {
    MissionDocument m = twoGroups();
    m.setByte(2, fgrec::Iff, 200);
    m.setByte(2, fgrec::Status, 250);
    m.setFgName(2, "");
    ops::setCraftCount(m, 1, 0);
    open(m);
    showIssues();
    ASSERT_EQ(listed().size(), 4u);

    retype(ctl<QLineEdit>("IssuesFilter"), QStringLiteral("iff"));
    ASSERT_EQ(listed().size(), 1u);
    EXPECT_NE(listed()[0].find("IFF"), std::string::npos);
    retype(ctl<QLineEdit>("IssuesFilter"), QString());

    click(ctl<QCheckBox>("ShowWarnings"));
    for (const std::string& row : listed()) EXPECT_EQ(row.find("empty"), std::string::npos) << row;
    EXPECT_EQ(listed().size(), 2u);  // the two errors
    click(ctl<QCheckBox>("ShowWarnings"));
    EXPECT_EQ(listed().size(), 4u);
}

TEST_F(IssuesTest, SavingWithErrorsSaysSoAndWritesTheFile) {
    MissionDocument m = twoGroups();
    m.setByte(2, fgrec::Iff, 200);
    open(m);
    selectFg(2);
    retype(edit("EditFGName"), QStringLiteral("Gamma"));
    QTest::mouseClick(ctl<QToolButton>("SpeedButton1"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(script->errors.isEmpty());
    EXPECT_EQ(statusProblems(), QStringLiteral("Saved with 1 error"));
    MissionDocument saved;
    ASSERT_TRUE(saved.read(doc.fileName()).ok());
    EXPECT_EQ(saved.text(2, fgrec::Name), "Gamma");
    EXPECT_EQ(saved.byte(2, fgrec::Iff), 200);
}

// The field table names the control of every field it shows, and the Issues
// list and an undo take the user there by that name: each must exist in the
// window or the dialog that shows the field.
TEST_F(IssuesTest, EveryControlTheFieldTableNamesExists) {
    std::set<std::string> controls;
    for (const auto* record : {&fields::flightGroupRecord(), &fields::headerRecord(), &fields::headerRestRecord()})
        for (const fields::Field& f : record->fields)
            if (!f.control().empty()) controls.insert(f.control());
    ASSERT_GT(controls.size(), 60u);
    for (const std::string& name : controls) {
        const QString n = QString::fromStdString(name);
        bool found = window->findChild<QWidget*>(n) != nullptr;
        for (QWidget* top : QApplication::topLevelWidgets()) found = found || top->findChild<QWidget*>(n);
        EXPECT_TRUE(found) << name;
    }
}

}  // namespace
}  // namespace vessik::testkit

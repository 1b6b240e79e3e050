// The one flow the Flow window and the check read, kept by the edit session:
// after every edit, group operation, undo and redo made with the keyboard
// and the mouse it reads as a flow worked out afresh, and the Issues list as
// a fresh check; and the sentences' rows stand as high as the style lays
// them out.
#include <QAbstractButton>
#include <QAction>
#include <QListWidget>
#include <QTabWidget>
#include <QUndoStack>

#include "check.h"
#include "docks/flowwindow.h"
#include "docks/issueswindow.h"
#include "flow.h"
#include "layout.h"
#include "maindriver.h"
#include "vocab.h"

namespace vessik::testkit {
namespace {

constexpr int kGroups = 300;

// FG i (past the first) waits for FG (i - 2) % 256 + 1, 10 s later: the first
// 257 one after the other, the rest each on one of them, so that groups come
// and go both within a one-byte reference's reach and past it. FG 100 also
// needs "*NEVER TRUE*" (And), which holds back everything after it; FG 280
// waits for itself; "must" goals on groups before and after FG 100.
MissionDocument chain() {
    MissionDocument m;
    m.newMission();
    while (m.flightGroupCount() < kGroups) m.addFlightGroup();
    for (int fg = 1; fg <= kGroups; ++fg) {
        m.setFgName(fg, "G" + std::to_string(fg));
        m.setByte(fg, fgrec::PlayerNumber, fg == 1);
        const std::size_t t1 = fgrec::ArrivalTrigger1, t2 = fgrec::ArrivalTrigger2;
        const int on = fg == 280 ? 280 : (fg - 2 + 256) % 256 + 1;
        m.setByte(fg, trigger::Condition + t1, fg == 1 ? vocab::kConditionAlwaysTrue : vocab::kConditionArrive);
        m.setByte(fg, trigger::TargetClass + t1, vocab::kClassFlightGroup);
        m.setByte(fg, trigger::TargetIndex + t1, static_cast<std::uint8_t>(on - 1));
        m.setByte(fg, trigger::Condition + t2, fg == 100 ? vocab::kConditionNeverTrue : vocab::kConditionAlwaysTrue);
        m.setByte(fg, fgrec::ArrivalAndOr, 0);
        m.setByte(fg, fgrec::ArrivalDelaySeconds, 10);
    }
    for (int fg : {5, 150, 290}) m.setByte(fg, goal::GoalCondition + fgrec::goalBase(0), 2);
    return m;
}

std::string goalsText(const std::vector<GoalNeverMet>& goals) {
    std::string s;
    for (const GoalNeverMet& g : goals) s += std::to_string(g.goal) + (g.bonus ? "b " : " ");
    return s;
}

class SharedFlowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        openMission(chain().serialize(), "chain.tie");
        QApplication::processEvents();
    }
    ui::FlowWindow* flow() { return window->findChild<ui::FlowWindow*>(QStringLiteral("FlowWindow")); }
    void key(QWidget* to, int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // A drop-down list's popup takes the window's activity with it.
        QApplication::setActiveWindow(to->window());
        to->setFocus();
        QTest::keyClick(to, static_cast<Qt::Key>(k), m);
        QApplication::processEvents();
    }
    void onArrivalTab(int fg) {
        selectFg(fg);
        ctl<QTabWidget>("TCFG")->setCurrentIndex(4);
    }
    // The flow the window reads against one worked out afresh, and the
    // check's rows (less those an operation cleared) against a fresh check.
    void expectCurrent(const std::string& step) {
        SCOPED_TRACE(step);
        QApplication::processEvents();
        
        ASSERT_NE(flow(), nullptr);
        const MissionFlow& kept = flow()->flow();
        MissionFlow fresh;
        fresh.reset(doc);
        ASSERT_EQ(kept.size(), doc.flightGroupCount());
        int wrong = 0;
        for (int fg = 1; fg <= doc.flightGroupCount() && wrong < 3; ++fg) {
            const bool same = kept.arrival(fg) == fresh.arrival(fg) && kept.departure(fg) == fresh.departure(fg) &&
                              kept.waitsFor(fg) == fresh.waitsFor(fg) && kept.bringsIn(fg) == fresh.bringsIn(fg) &&
                              goalsText(kept.goalsNeverMet(fg)) == goalsText(fresh.goalsNeverMet(fg));
            if (!same) {
                ++wrong;
                ADD_FAILURE() << "FG " << fg << " arrives at " << kept.arrival(fg).seconds << ", afresh "
                              << fresh.arrival(fg).seconds << "; goals " << goalsText(kept.goalsNeverMet(fg))
                              << "/ " << goalsText(fresh.goalsNeverMet(fg));
            }
        }
        ui::IssuesModel& issues = ctl<ui::IssuesWindow>("IssuesWindow")->issues();
        issues.flush();
        std::vector<std::string> listed, checked;
        for (int r = 0; r < issues.rowCount(); ++r) {
            const Problem p = issues.problem(r);
            if (p.kind != CheckKind::ClearedReference) listed.push_back(problemTitle(doc, p) + ": " + p.message);
        }
        for (const Problem& p : checkMission(doc)) checked.push_back(problemTitle(doc, p) + ": " + p.message);
        EXPECT_EQ(listed, checked);
    }
};

TEST_F(SharedFlowTest, ReadsAsWorkedOutAfreshThroughEditsGroupOperationsAndUndo) {
    // Edited while nobody shows the flow: the check alone reads it.
    ASSERT_EQ(doc.flightGroupCount(), kGroups);
    onArrivalTab(120);
    retype(edit("EditFGArrDS1"), "30");
    ASSERT_EQ(byteOf(120, fgrec::ArrivalDelaySeconds), 30);
    ctl<QAction>("Flow")->trigger();
    expectCurrent("shown after an edit");
    const MissionFlow& shown = flow()->flow();
    EXPECT_EQ(shown.arrival(99), FlowTime::at(990, true));
    EXPECT_TRUE(shown.arrival(150).never());
    // A delay early in the chain moves every group after it.
    onArrivalTab(2);
    retype(edit("EditFGArrDS1"), "45");
    expectCurrent("delay of FG 2");
    EXPECT_EQ(shown.arrival(99), FlowTime::at(1025, true));
    // Or: FG 100 no longer waits for "*NEVER TRUE*", and all after it come.
    onArrivalTab(100);
    click(ctl<QAbstractButton>("RadioFGArrO1"));
    expectCurrent("FG 100 by Or");
    EXPECT_FALSE(shown.arrival(150).never());
    key(fgList(), Qt::Key_Z, Qt::ControlModifier);
    expectCurrent("undo of the Or");
    EXPECT_TRUE(shown.arrival(150).never());
    key(fgList(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    expectCurrent("redo of the Or");
    onArrivalTab(7);
    pickRow(combo("ComboFGArrCon1"), vocab::kConditionNeverTrue);
    expectCurrent("FG 7 never");
    // Groups taken out, put in and moved within a reference's reach (what
    // the slots name shifts) and past it (the numbers are followed).
    selectFg(3);
    key(fgList(), Qt::Key_Delete);
    expectCurrent("FG 3 deleted");
    EXPECT_EQ(doc.flightGroupCount(), kGroups - 1);
    selectFg(289);
    key(fgList(), Qt::Key_Delete);
    expectCurrent("FG 289 deleted");
    selectFg(270);
    key(fgList(), Qt::Key_D, Qt::ControlModifier);
    expectCurrent("FG 270 duplicated");
    EXPECT_EQ(doc.flightGroupCount(), kGroups - 1);
    selectFg(260);
    key(fgList(), Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
    expectCurrent("FG 260 moved up");
    selectFg(50);
    key(fgList(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    expectCurrent("FG 50 moved down");
    EXPECT_EQ(doc.text(51, fgrec::Name), "G51");  // FG 50 was G51 after the delete
    for (int i = 0; i < 6; ++i) {
        key(fgList(), Qt::Key_Z, Qt::ControlModifier);
        expectCurrent("undo " + std::to_string(i + 1));
    }
    key(fgList(), Qt::Key_Y, Qt::ControlModifier);
    expectCurrent("redo after the undos");
    // Another mission opened while the window shows: worked out for it.
    script->unsavedAnswers.push_back(ui::UnsavedAnswer::Discard);
    openMission(chain().serialize(), "again.tie");
    QApplication::processEvents();
    expectCurrent("opened again");
}

// Sentences of every length from a few words to several lines, some with
// characters past ASCII, at widths where each of them wraps or does not.
TEST(FlowSentences, RowsStandAsHighAsTheStyleLaysThemOut) {
    QStringList texts;
    const QString words = QStringLiteral(
        "Brings in FG 32767 Escort Wing (arrives at 12:45 at the earliest) and waits for FG 9 Raider, which waits "
        "for FG 4 Gold, which never arrives; through FG 2 Mothership");
    for (int n = 4; n <= words.size(); n += 3) texts << words.left(n);
    texts << QStringLiteral("Waits for FG 3 Zo\u00eb (arrives at 0:30 (exact))")
          << QStringLiteral("Brings in FG 8 \u0416\u0443\u043a (never arrives)") << QString();
    for (const int width : {160, 260, 420, 900}) {
        SCOPED_TRACE(width);
        QListWidget plain, measured;
        measured.setItemDelegate(new ui::FlowSentenceDelegate(&measured));
        for (QListWidget* list : {&plain, &measured}) {
            list->setWordWrap(true);
            list->addItems(texts);
            list->resize(width, 300);
            list->show();
        }
        QApplication::processEvents();
        for (int r = 0; r < texts.size(); ++r)
            ASSERT_EQ(measured.visualItemRect(measured.item(r)), plain.visualItemRect(plain.item(r)))
                << texts[r].toStdString();
    }
}

}  // namespace
}  // namespace vessik::testkit

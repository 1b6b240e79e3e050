// The Flow window: the current group's arrival and departure as sentences,
// its chain back to the start and what it waits for, Return going to a group
// or a trigger's control, and the timeline's marks following edits and undo.
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QGraphicsPathItem>
#include <QHelpEvent>
#include <QImage>
#include <QToolTip>
#include <QTableView>

#include "docks/flowwindow.h"
#include "docks/issueswindow.h"
#include "map/mapscene.h"
#include "map/mapview.h"
#include "map/mapwindow.h"
#include "layout.h"
#include "maindriver.h"

namespace vessik::testkit {
namespace {

// FG 1 Lead at the start; FG 2 Second 0:30 after FG 1; FG 3 Third 1:15
// after FG 2; FG 4 Gold waits for itself and has a "must" goal that needs it.
MissionDocument packages() {
    MissionDocument m;
    m.newMission();
    for (int i = 0; i < 3; ++i) m.addFlightGroup();
    const char* names[] = {"Lead", "Second", "Third", "Gold"};
    for (int fg = 1; fg <= 4; ++fg) {
        m.setFgName(fg, names[fg - 1]);
        m.setByte(fg, fgrec::PlayerNumber, fg == 1);
    }
    auto waits = [&](int fg, int on) {
        m.setByte(fg, trigger::Condition + fgrec::ArrivalTrigger1, 1);
        m.setByte(fg, trigger::TargetClass + fgrec::ArrivalTrigger1, vocab::kClassFlightGroup);
        m.setByte(fg, trigger::TargetIndex + fgrec::ArrivalTrigger1, static_cast<std::uint8_t>(on - 1));
    };
    waits(2, 1);
    m.setByte(2, fgrec::ArrivalDelaySeconds, 30);
    waits(3, 2);
    m.setByte(3, fgrec::ArrivalDelayMinutes, 1);
    m.setByte(3, fgrec::ArrivalDelaySeconds, 15);
    waits(4, 4);
    m.setByte(4, fgrec::Iff, 2);
    m.setByte(4, goal::GoalCondition + fgrec::goalBase(0), 2);
    return m;
}

class FlowTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        openMission(packages().serialize(), "packages.tie");
        QApplication::processEvents();
    }
    ui::FlowWindow* flow() { return window->findChild<ui::FlowWindow*>(QStringLiteral("FlowWindow")); }
    ui::FlowTimeline* timeline() { return ctl<ui::FlowTimeline>("FlowTimeline"); }
    QListWidget* details() { return ctl<QListWidget>("FlowDetails"); }
    QAction* viewItem() { return ctl<QAction>("Flow"); }
    void showFlow() {
        if (!viewItem()->isChecked()) viewItem()->trigger();
        QApplication::processEvents();
        ASSERT_NE(flow(), nullptr);
        ASSERT_TRUE(flow()->isVisible());
    }
    QStringList lines() {
        QApplication::processEvents();
        QStringList rows;
        for (int r = 0; r < details()->count(); ++r) rows.append(details()->item(r)->text());
        return rows;
    }
    // The mark as the window draws it, its centre in the timeline's view.
    QPointF mark(int fg) {
        QApplication::processEvents();
        return timeline()->markRect(fg).center();
    }
    // The colour the timeline shows at a point of its view, as painted.
    QColor painted(QPointF at) {
        QApplication::processEvents();
        const QImage shot = timeline()->viewport()->grab().toImage();
        return shot.pixelColor(at.toPoint());
    }
    QString focused() {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QStringLiteral("<none>");
    }
    // Moves the list's cursor to the row with the keyboard and presses Return.
    void returnOn(int row) {
        details()->setFocus();
        QTest::keyClick(details(), Qt::Key_Home);
        for (int i = 0; i < row; ++i) QTest::keyClick(details(), Qt::Key_Down);
        ASSERT_EQ(details()->currentRow(), row);
        QTest::keyClick(details(), Qt::Key_Return);
        QApplication::processEvents();
    }
};

TEST_F(FlowTest, SentencesChainAndReturnGoingToAGroupOrATrigger) {
    EXPECT_EQ(flow(), nullptr);  // made when first shown
    showFlow();
    EXPECT_TRUE(viewItem()->isChecked());
    selectFg(3);
    EXPECT_EQ(ctl<QLabel>("FlowHeading")->text(), "FG 3 Third:");
    EXPECT_EQ(lines(), (QStringList{
                           "Arrives at 1:45 (exact): when FG 2 Second has arrived, and 1:15 later; through hyperspace",
                           "Arrival trigger 1: when FG 2 Second has arrived",
                           "FG 1 Lead (0:00) > FG 2 Second (0:30) > FG 3 Third (1:45)",
                           "Waits for FG 2 Second (arrives at 0:30 (exact))",
                           "Leaves at 1:45 at the earliest: at the start; to hyperspace",
                       }));
    // Return on what it waits for goes to that group, whose page then shows.
    returnOn(3);
    EXPECT_EQ(fgList()->currentRow(), 1);
    EXPECT_EQ(ctl<QLabel>("FlowHeading")->text(), "FG 2 Second:");
    EXPECT_TRUE(lines().contains("Brings in FG 3 Third (arrives at 1:45 (exact))")) << lines().join('\n').toStdString();
    // A double-click on what it brings in goes there too.
    const QStringList second = lines();
    const int brings = static_cast<int>(second.indexOf("Brings in FG 3 Third (arrives at 1:45 (exact))"));
    const QPoint at = details()->visualItemRect(details()->item(brings)).center();
    QTest::mouseClick(details()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(details()->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_EQ(fgList()->currentRow(), 2);
    selectFg(2);
    // Return on the arrival sentence goes to the first trigger's control.
    returnOn(0);
    EXPECT_EQ(ctl<QTabWidget>("TCFG")->currentIndex(), 4);
    EXPECT_EQ(focused(), "ComboFGArrCon1");

    selectFg(4);
    EXPECT_EQ(lines(), (QStringList{
                           "Never arrives: waits for itself",
                           "Arrival trigger 1: when FG 4 Gold has arrived",
                           "Waits for FG 4 Gold (never arrives)",
                           "Never leaves: it never arrives",
                           "Brings in FG 4 Gold (never arrives)",
                           "Goal 1 (\"must\") can never be met",
                       }));
    returnOn(5);
    EXPECT_EQ(ctl<QTabWidget>("TCFG")->currentIndex(), 2);
    EXPECT_EQ(focused(), "ComboFGGA");

    // Its close button unchecks the View item.
    flow()->close();
    EXPECT_FALSE(viewItem()->isChecked());
}

TEST_F(FlowTest, ADelayTypedOnTheArrivalTabMovesTheMarkAndUndoMovesItBack) {
    showFlow();
    selectFg(3);
    const QPointF before = mark(3), second = mark(2);
    ASSERT_FALSE(before.isNull());
    const double perSecond = 1.0 / timeline()->secondsPerPixel();
    ctl<QTabWidget>("TCFG")->setCurrentIndex(4);
    retype(edit("EditFGArrDS1"), "45");  // 1:45 after FG 2, which comes at 0:30
    const QPointF after = mark(3);
    EXPECT_NEAR(after.x() - before.x(), 30 * perSecond, 1.0);
    // The picture shows it there, and no longer where it was.
    const QColor solid = ui::MapScene::iffColour(byteOf(3, fgrec::Iff));  // exact: filled in its allegiance's colour
    EXPECT_EQ(painted(after), solid);
    EXPECT_NE(painted(before), solid);
    EXPECT_EQ(after.y(), before.y());
    EXPECT_EQ(mark(2), second);
    EXPECT_EQ(lines().front(),
              "Arrives at 2:15 (exact): when FG 2 Second has arrived, and 1:45 later; through hyperspace");
    // Undo from the flight group list, where the keyboard is now.
    fgList()->setFocus();
    QTest::keyClick(fgList(), Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(mark(3), before);
    EXPECT_EQ(painted(before), solid);
    EXPECT_EQ(lines().front(),
              "Arrives at 1:45 (exact): when FG 2 Second has arrived, and 1:15 later; through hyperspace");
    // A trigger changed to "*NEVER TRUE*" takes the group into the band of
    // the groups that never arrive, after the last that comes (FG 2 now).
    pickRow(combo("ComboFGArrCon1"), 10);
    QApplication::processEvents();
    EXPECT_EQ(mark(3).x(), mark(4).x());
    EXPECT_GT(mark(3).x(), mark(2).x() + 20);
    EXPECT_TRUE(lines().front().startsWith("Never arrives: waits for \"*NEVER TRUE*\"")) << lines().front().toStdString();
}

TEST_F(FlowTest, ANeverArrivingGroupIsSetApartAndListedInIssues) {
    showFlow();
    // Apart: after every group that comes, in the band of its own.
    const QPointF gold = mark(4);
    for (int fg = 1; fg <= 3; ++fg) EXPECT_GT(gold.x(), mark(fg).x() + 20) << fg;
    // A click on a row of the timeline selects its group.
    QTest::mouseClick(timeline()->viewport(), Qt::LeftButton, {}, gold.toPoint());
    QApplication::processEvents();
    EXPECT_EQ(fgList()->currentRow(), 3);
    EXPECT_EQ(timeline()->current(), 4);
    // Hovering a row says its group, its time and what it waits for.
    QHelpEvent hover(QEvent::ToolTip, mark(3).toPoint(), timeline()->viewport()->mapToGlobal(mark(3).toPoint()));
    QApplication::sendEvent(timeline()->viewport(), &hover);
    EXPECT_EQ(QToolTip::text(), "FG 3 Third: arrives at 1:45 (exact); waits for FG 2");
    QToolTip::hideText();
    // The keyboard moves through the groups as well.
    timeline()->setFocus();
    QTest::keyClick(timeline(), Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(fgList()->currentRow(), 2);

    if (!ctl<QAction>("Issues")->isChecked()) ctl<QAction>("Issues")->trigger();
    auto* issues = ctl<ui::IssuesWindow>("IssuesWindow");
    issues->issues().flush();
    QApplication::processEvents();
    QStringList rows;
    QAbstractItemModel* m = issues->view()->model();
    int neverRow = -1;
    for (int r = 0; r < m->rowCount(); ++r) {
        rows << m->index(r, 1).data().toString() + ": " + m->index(r, 2).data().toString();
        if (rows.back().contains("never arrives: waits for itself")) neverRow = r;
    }
    EXPECT_TRUE(rows.contains("FG 4 Gold > Arrival > Trigger 1 > Target: never arrives: waits for itself"))
        << rows.join('\n').toStdString();
    EXPECT_TRUE(rows.contains(
        "FG 4 Gold > Goals > Goal 1 > Condition: the \"must\" goal can never be met: the flight group never arrives"))
        << rows.join('\n').toStdString();
    // Going there from the list lands on the trigger's target.
    ASSERT_GE(neverRow, 0);
    const QRect rect = issues->view()->visualRect(m->index(neverRow, 1));
    QTest::mouseClick(issues->view()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(issues->view()->viewport(), Qt::LeftButton, {}, rect.center());
    QApplication::processEvents();
    EXPECT_EQ(fgList()->currentRow(), 3);
    EXPECT_EQ(focused(), "ComboFGArrI1");
}

}  // namespace
}  // namespace vessik::testkit

namespace vessik::testkit {
namespace {

// Three groups starting in region 1: FG 2 B arrives when FG 1 A has arrived;
// FG 3 C when FG 2 has, and its first order attacks FG 1.
MissionDocument linkedStarts() {
    MissionDocument m;
    m.newMission();
    m.addFlightGroup();
    m.addFlightGroup();
    const int xs[] = {0, 1600, 0}, ys[] = {0, 0, 1600};
    for (int fg = 1; fg <= 3; ++fg) {
        m.setFgName(fg, std::string(1, static_cast<char>('A' + fg - 1)));
        const std::size_t base = fgrec::startPointBase(1);
        m.setWord(fg, point::Enabled + base, 1);
        m.setWord(fg, point::X + base, static_cast<std::int16_t>(xs[fg - 1]));
        m.setWord(fg, point::Y + base, static_cast<std::int16_t>(ys[fg - 1]));
        m.setByte(fg, fgrec::startPointRegion(1), 0);
    }
    for (int fg = 2; fg <= 3; ++fg) {
        m.setByte(fg, trigger::Condition + fgrec::ArrivalTrigger1, 1);
        m.setByte(fg, trigger::TargetClass + fgrec::ArrivalTrigger1, vocab::kClassFlightGroup);
        m.setByte(fg, trigger::TargetIndex + fgrec::ArrivalTrigger1, static_cast<std::uint8_t>(fg - 2));
    }
    const std::size_t order1 = fgrec::orderBase(1);
    m.setByte(3, order::OrderType + order1, 7);
    m.setByte(3, order::Target1Class + order1, vocab::kClassFlightGroup);
    m.setByte(3, order::Target1Index + order1, 0);
    return m;
}

class FlowMapTest : public MainWindowTest {
protected:
    // The selected group's links on the map: kind, group, and where the line runs.
    std::vector<std::tuple<ui::MapScene::Link, int, QPointF, QPointF>> links() {
        QApplication::processEvents();
        std::vector<std::tuple<ui::MapScene::Link, int, QPointF, QPointF>> out;
        for (const auto& l : window->mapWindow()->currentScene()->links())
            out.emplace_back(l.kind, l.fg, QPointF(l.item->path().elementAt(0)), QPointF(l.item->path().elementAt(1)));
        return out;
    }
};

TEST_F(FlowMapTest, TheMapJoinsTheSelectedGroupToWhatItWaitsForBringsInAndTargets) {
    openMission(linkedStarts().serialize(), "linked.tie");
    window->showMap();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window->mapWindow()));
    using L = ui::MapScene::Link;
    const QPointF a = ui::storedToScene(0, 0), b = ui::storedToScene(1600, 0), c = ui::storedToScene(0, 1600);
    selectFg(2);
    EXPECT_EQ(links(), (std::vector<std::tuple<L, int, QPointF, QPointF>>{{L::WaitsFor, 1, a, b}, {L::BringsIn, 3, b, c}}));
    selectFg(3);
    EXPECT_EQ(links(), (std::vector<std::tuple<L, int, QPointF, QPointF>>{{L::WaitsFor, 2, b, c}, {L::OrderTarget, 1, c, a}}));
    EXPECT_EQ(window->mapWindow()->currentScene()->links().back().item->pen().style(), Qt::DotLine);
    // FG 3 stops waiting for FG 2 while FG 2 is shown: its line goes.
    selectFg(2);
    window->edits().edit(nullptr, [](MissionDocument& m) { m.setByte(3, trigger::Condition + fgrec::ArrivalTrigger1, 0); });
    EXPECT_EQ(links(), (std::vector<std::tuple<L, int, QPointF, QPointF>>{{L::WaitsFor, 1, a, b}}));
    // The key says what the lines mean.
    EXPECT_TRUE(ui::MapView::keyLines(1).join('\n').contains("waits for"));
}

}  // namespace
}  // namespace vessik::testkit

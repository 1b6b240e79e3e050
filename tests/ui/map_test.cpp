// The map: what each region's scene holds, picking a flight group by its
// marker, dragging points (with undo, Escape and snapping), and following
// the other windows' changes.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsPathItem>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QUndoStack>
#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "dialogs/frmorderco.h"
#include "coordinate.h"
#include "layout.h"
#include "session/qtext.h"
#include "maindriver.h"
#include "map/mapscene.h"
#include "map/mapview.h"
#include "map/mapwindow.h"

namespace vessik::testkit {
namespace {

using ui::MapMarker;
using ui::MapPick;
using Kind = MapPick::Kind;

WordField startWord(int n, WordField f) { return f + fgrec::startPointBase(static_cast<std::size_t>(n)); }
WordField orderWord(int slot, int p, WordField f) {
    return f + (fgrec::orderBase(static_cast<std::size_t>(slot)) + order::pointBase(static_cast<std::size_t>(p)));
}

// What a scene should hold: kind, flight group, slot, point, stored X, stored Y, used.
using Seen = std::tuple<Kind, int, int, int, int, int, bool>;

std::set<Seen> seenIn(const ui::MapScene* scene) {
    std::set<Seen> out;
    for (const MapMarker* m : scene->markers()) {
        const auto [x, y] = ui::sceneToStored(m->pos());
        out.insert({m->pick().kind, m->pick().fg, m->pick().slot, m->pick().point, x, y, m->used()});
    }
    return out;
}

// Three flight groups:
//  1: start 1 in region 1 used, start 2 in region 2 used, start 3 in region 1
//     unused, start 4 in an unknown region (7) used; order 1 of region 1 with
//     points 1, 2 and 4 used, order 2 of region 2 with point 1 used.
//  2: start 1 in region 3 used.
//  3: nothing used.
std::vector<std::uint8_t> mapMission() {
    MissionDocument d;
    d.newMission();
    d.addFlightGroup();
    d.addFlightGroup();
    auto start = [&](int fg, int n, int region, bool used, int x, int y) {
        d.setByte(fg, fgrec::startPointRegion(static_cast<std::size_t>(n)), static_cast<std::uint8_t>(region));
        d.setWord(fg, startWord(n, point::Enabled), used ? 1 : 0);
        d.setWord(fg, startWord(n, point::X), static_cast<std::int16_t>(x));
        d.setWord(fg, startWord(n, point::Y), static_cast<std::int16_t>(y));
        d.setWord(fg, startWord(n, point::Z), 777);
    };
    auto orderPoint = [&](int slot, int p, bool used, int x, int y) {
        d.setWord(1, orderWord(slot, p, point::Enabled), used ? 1 : 0);
        d.setWord(1, orderWord(slot, p, point::X), static_cast<std::int16_t>(x));
        d.setWord(1, orderWord(slot, p, point::Y), static_cast<std::int16_t>(y));
    };
    start(1, 1, 0, true, 1600, 3200);
    start(1, 2, 1, true, -800, 160);
    start(1, 3, 0, false, 320, 320);
    start(1, 4, 7, true, 0, 0);
    start(2, 1, 2, true, -4000, -4000);
    orderPoint(1, 1, true, 0, 0);
    orderPoint(1, 2, true, 1600, 0);
    orderPoint(1, 3, false, 9000, 9000);
    orderPoint(1, 4, true, 1600, 1600);
    orderPoint(6, 1, true, -1600, 0);
    d.setByte(1, fgrec::Iff, 1);
    d.setFgName(1, "Alpha");
    d.setFgName(2, "Beta");
    return d.serialize();
}

class MapTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        openMission(mapMission());
        map = window->mapWindow();
        ASSERT_NE(map, nullptr);
        window->showMap();
        // A window of its own (the small test screen has no room beside the
        // editor, so it opened docked).
        window->setMapDocked(false);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(map));
        view = map->view();
        QApplication::processEvents();
    }

    ui::MapScene* scene() { return map->currentScene(); }
    QPoint at(const MapPick& pick) {
        MapMarker* m = scene()->find(pick);
        EXPECT_NE(m, nullptr) << "no marker for fg " << pick.fg << " point " << pick.point;
        return m ? view->mapFromScene(m->pos()) : QPoint();
    }
    // button: the one pressed or released; held: those down after the event.
    void mouse(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods = {}) {
        QMouseEvent e(type, QPointF(pos), view->viewport()->mapToGlobal(QPointF(pos)), button, held, mods);
        QApplication::sendEvent(view->viewport(), &e);
    }
    void clickAt(QPoint p) {
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
        QApplication::processEvents();
    }
    // Presses on from, moves in three steps to to, and releases (unless escape).
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}, bool escape = false) {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 3; ++i)
            mouse(QEvent::MouseMove, from + (to - from) * i / 3, Qt::NoButton, Qt::LeftButton, mods);
        if (escape) QTest::keyClick(view, Qt::Key_Escape);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
        QApplication::processEvents();
    }
    int steps() { return window->edits().undoStack()->count(); }

    ui::MapWindow* map = nullptr;
    ui::MapView* view = nullptr;
};

TEST_F(MapTest, EachRegionHoldsItsUsedPointsAndTheSelectedGroupsOrders) {
    selectFg(1);
    const Seen s11{Kind::Start, 1, 0, 1, 1600, 3200, true}, s12{Kind::Start, 1, 0, 2, -800, 160, true},
        s21{Kind::Start, 2, 0, 1, -4000, -4000, true};
    const Seen o1{Kind::Order, 1, 1, 1, 0, 0, true}, o2{Kind::Order, 1, 1, 2, 1600, 0, true},
        o4{Kind::Order, 1, 1, 4, 1600, 1600, true}, o61{Kind::Order, 1, 6, 1, -1600, 0, true};
    const struct {
        int row;
        std::set<Seen> expected;
        int paths;  // order paths of flight group 1
    } cases[] = {
        {0, {s11, o1, o2, o4}, 1},
        {1, {s12, o61}, 0},  // a single point makes no path
        {2, {s21}, 0},
        {3, {}, 0},
        {ui::MapWindow::kOverlaid, {s11, s12, s21, o1, o2, o4, o61}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        map->showRegion(c.row);
        EXPECT_EQ(seenIn(scene()), c.expected);
        EXPECT_EQ(static_cast<int>(scene()->orderPaths().size()), c.paths);
    }
    // The path joins the used points of the order in their order.
    map->showRegion(0);
    const QPainterPath path = scene()->orderPaths().front()->path();
    ASSERT_EQ(path.elementCount(), 3);
    EXPECT_EQ(QPointF(path.elementAt(1)), ui::storedToScene(1600, 0));
    EXPECT_EQ(QPointF(path.elementAt(2)), ui::storedToScene(1600, 1600));

    // Another group selected: flight group 1's orders leave the scene.
    selectFg(2);
    EXPECT_EQ(seenIn(scene()), (std::set<Seen>{s11}));
    EXPECT_TRUE(scene()->orderPaths().empty());

    // Unticking a region in the main window drops it from the overlaid map.
    map->showRegion(ui::MapWindow::kOverlaid);
    click(ctl<QCheckBox>("chkShowS1"));
    EXPECT_EQ(seenIn(scene()), (std::set<Seen>{s12, s21}));
}

TEST_F(MapTest, UnusedPointsAreHollowWhenAsked) {
    selectFg(1);
    click(map->findChild<QCheckBox*>(QStringLiteral("MapShowUnused")));
    const std::set<Seen> seen = seenIn(scene());
    EXPECT_TRUE(seen.count({Kind::Start, 1, 0, 3, 320, 320, false}));
    EXPECT_TRUE(seen.count({Kind::Order, 1, 1, 3, 9000, 9000, false}));
    EXPECT_TRUE(seen.count({Kind::Start, 1, 0, 1, 1600, 3200, true}));
    // Flight group 3's start points are all unused, in region 1 (byte 0).
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](const Seen& s) { return std::get<1>(s) == 3; }), 4);
    // The unused order point stays out of the path.
    EXPECT_EQ(scene()->orderPaths().front()->path().elementCount(), 3);
}

TEST_F(MapTest, ClickingAMarkerSelectsItsGroupAndRow) {
    map->showRegion(ui::MapWindow::kOverlaid);
    clickAt(at({Kind::Start, 2, 0, 1}));
    EXPECT_EQ(fgList()->currentRow(), 1);
    EXPECT_EQ(window->currentFg(), 2);
    EXPECT_EQ(ctl<QTabWidget>("TCFG")->currentIndex(), 6);
    EXPECT_EQ(ctl<QTableWidget>("SGWps")->currentRow(), 1);
    EXPECT_EQ(steps(), 0);  // a click moves nothing

    // An order point of the selected group: the Orders page and the dialog show its order.
    selectFg(1);
    map->showRegion(1);
    clickAt(at({Kind::Order, 1, 6, 1}));
    EXPECT_EQ(ctl<QTabWidget>("TCFG")->currentIndex(), 3);
    EXPECT_EQ(window->currentOrderSlot(), 6);
    auto* dialog = window->findChild<ui::TfrmfgorderCO*>();
    ASSERT_TRUE(dialog && dialog->isVisible());
    EXPECT_EQ(dialog->shownOrderSlot(), 6);
    EXPECT_EQ(dialog->findChild<QTableWidget*>(QStringLiteral("SGOrderCO"))->currentRow(), 1);
}

TEST_F(MapTest, DraggingMovesXAndYInOneUndoStep) {
    selectFg(1);
    const QPoint from = at({Kind::Start, 1, 0, 1});
    const QPointF grab = scene()->find({Kind::Start, 1, 0, 1})->pos() - view->mapToScene(from);
    const QPoint to = from + QPoint(37, -23);
    const auto [x, y] = ui::sceneToStored(view->mapToScene(to) + grab);
    ASSERT_NE(x, 1600);
    drag(from, to);
    EXPECT_EQ(wordOf(1, startWord(1, point::X)), x);
    EXPECT_EQ(wordOf(1, startWord(1, point::Y)), y);
    EXPECT_EQ(wordOf(1, startWord(1, point::Z)), 777);
    EXPECT_EQ(steps(), 1);
    EXPECT_EQ(window->edits().undoStack()->undoText(), QStringLiteral("Move start point"));
    // The grid follows at once.
    EXPECT_EQ(ctl<QTableWidget>("SGWps")->item(1, 1)->text(), QString::fromStdString(coordinateToText(x, ui::localeDecimalSeparator())));

    // Undo puts the bytes and the marker back.
    window->edits().undoStack()->undo();
    EXPECT_EQ(wordOf(1, startWord(1, point::X)), 1600);
    EXPECT_EQ(wordOf(1, startWord(1, point::Y)), 3200);
    EXPECT_EQ(scene()->find({Kind::Start, 1, 0, 1})->pos(), ui::storedToScene(1600, 3200));
}

// The marks are kept as one picture between frames: after a drag and its
// undo, what the view shows is what a map drawn from scratch shows (the
// picture holds the dragged group's plain mark under its ringed one).
TEST_F(MapTest, ThePictureAfterADragAndItsUndoIsTheOneDrawnAfresh) {
    selectFg(1);
    map->showRegion(0);
    QApplication::processEvents();
    auto picture = [&] { return view->viewport()->grab().toImage(); };
    auto afresh = [&] {
        auto* unused = map->findChild<QCheckBox*>(QStringLiteral("MapShowUnused"));
        click(unused);
        click(unused);  // the scene built again, as it was
        QApplication::processEvents();
        return picture();
    };
    const QImage before = picture();
    const QPoint from = at({Kind::Start, 1, 0, 1});
    drag(from, from + QPoint(60, 40));
    ASSERT_EQ(steps(), 1);
    const QImage moved = picture();
    EXPECT_NE(moved, before);
    EXPECT_EQ(moved, afresh());

    window->edits().undoStack()->undo();
    QApplication::processEvents();
    const QImage back = picture();
    EXPECT_EQ(back, afresh());
    EXPECT_EQ(back, before);
}

TEST_F(MapTest, EscapeCancelsADragAndShiftSnapsToTheGrid) {
    selectFg(1);
    const QPoint from = at({Kind::Start, 1, 0, 1});
    drag(from, from + QPoint(50, 40), {}, true);
    EXPECT_EQ(wordOf(1, startWord(1, point::X)), 1600);
    EXPECT_EQ(wordOf(1, startWord(1, point::Y)), 3200);
    EXPECT_EQ(steps(), 0);
    EXPECT_EQ(scene()->find({Kind::Start, 1, 0, 1})->pos(), ui::storedToScene(1600, 3200));

    const int step = static_cast<int>(std::lround(view->minorStep() * ui::kStoredPerUnit));
    drag(from, from + QPoint(53, 29), Qt::ShiftModifier);
    const int x = wordOf(1, startWord(1, point::X)), y = wordOf(1, startWord(1, point::Y));
    EXPECT_NE(std::make_pair(x, y), std::make_pair(1600, 3200));
    EXPECT_EQ(x % step, 0) << x << " step " << step;
    EXPECT_EQ(y % step, 0) << y << " step " << step;
    EXPECT_EQ(steps(), 1);
}

TEST_F(MapTest, DraggingAnOrderPointUpdatesTheOpenDialog) {
    selectFg(1);
    window->showPage(3);
    auto* dialog = window->findChild<ui::TfrmfgorderCO*>();
    dialog->show();
    QApplication::processEvents();
    const QPoint from = at({Kind::Order, 1, 1, 2});
    drag(from, from + QPoint(-30, 30));
    const std::int16_t x = wordOf(1, orderWord(1, 2, point::X));
    EXPECT_NE(x, 1600);
    EXPECT_EQ(steps(), 1);
    EXPECT_EQ(window->edits().undoStack()->undoText(), QStringLiteral("Move order point"));
    EXPECT_EQ(dialog->findChild<QTableWidget*>(QStringLiteral("SGOrderCO"))->item(2, 1)->text(),
              QString::fromStdString(coordinateToText(x, ui::localeDecimalSeparator())));
    // The path follows the point.
    EXPECT_EQ(QPointF(scene()->orderPaths().front()->path().elementAt(1)),
              ui::storedToScene(x, wordOf(1, orderWord(1, 2, point::Y))));
}

TEST_F(MapTest, FollowsTypingUndoAddDeleteAndOpen) {
    selectFg(1);
    window->showPage(6);
    QApplication::setActiveWindow(window.get());  // the map came up in front
    typeIntoCell(ctl<QTableWidget>("SGWps"), 1, 1, QStringLiteral("-3"));
    EXPECT_EQ(scene()->find({Kind::Start, 1, 0, 1})->pos(), ui::storedToScene(-480, 3200));
    window->edits().undoStack()->undo();
    EXPECT_EQ(scene()->find({Kind::Start, 1, 0, 1})->pos(), ui::storedToScene(1600, 3200));

    // Deleting flight group 1 renumbers flight group 2, whose marker follows.
    map->showRegion(2);
    script->deleteAnswer = true;
    QTest::mouseClick(ctl<QToolButton>("SpeedButton7"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(seenIn(scene()), (std::set<Seen>{{Kind::Start, 1, 0, 1, -4000, -4000, true}}));
    window->edits().undoStack()->undo();
    EXPECT_EQ(seenIn(scene()), (std::set<Seen>{{Kind::Start, 2, 0, 1, -4000, -4000, true}}));

    // An added group with a used start point appears.
    QTest::mouseClick(ctl<QToolButton>("SpeedButton6"), Qt::LeftButton);
    ASSERT_EQ(doc.flightGroupCount(), 4);
    window->edits().edit(nullptr, [](MissionDocument& d) {
        d.setByte(4, fgrec::startPointRegion(1), 2);
        d.setWord(4, startWord(1, point::Enabled), 1);
        d.setWord(4, startWord(1, point::X), 320);
    });
    EXPECT_TRUE(seenIn(scene()).count({Kind::Start, 4, 0, 1, 320, 0, true}));

    // Another mission replaces everything.
    script->unsavedAnswers.push_back(ui::UnsavedAnswer::Discard);
    MissionDocument other;
    other.newMission();
    other.setWord(1, startWord(2, point::Enabled), 1);
    other.setByte(1, fgrec::startPointRegion(2), 2);
    other.setWord(1, startWord(2, point::Y), -160);
    openMission(other.serialize(), "other.tie");
    QApplication::processEvents();
    EXPECT_EQ(seenIn(scene()), (std::set<Seen>{{Kind::Start, 1, 0, 2, 0, -160, true}}));
}

TEST_F(MapTest, NavigationAndCursorText) {
    QApplication::setActiveWindow(map);
    view->setFocus();
    const qreal before = view->zoom();
    QTest::keyClick(view, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_NEAR(view->zoom(), before * 1.25, 1e-9);
    QTest::keyClick(view, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_NEAR(view->zoom(), before, 1e-9);

    // The wheel keeps the point under the cursor in place.
    const QPoint p(view->viewport()->width() / 3, view->viewport()->height() / 3);
    const QPointF under = view->mapToScene(p);
    QWheelEvent wheel(QPointF(p), view->viewport()->mapToGlobal(QPointF(p)), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_GT(view->zoom(), before * 1.3);
    EXPECT_LT(QLineF(view->mapToScene(p), under).length() * view->zoom(), 2.0);

    // The middle button and Space with the left button pan.
    for (bool space : {false, true}) {
        SCOPED_TRACE(space);
        const QPointF centre = view->mapToScene(view->viewport()->rect().center());
        const QPoint from = view->viewport()->rect().center();
        const Qt::MouseButton b = space ? Qt::LeftButton : Qt::MiddleButton;
        if (space) QTest::keyPress(view, Qt::Key_Space);
        mouse(QEvent::MouseButtonPress, from, b, b);
        mouse(QEvent::MouseMove, from + QPoint(40, 30), Qt::NoButton, b);
        mouse(QEvent::MouseButtonRelease, from + QPoint(40, 30), b, Qt::NoButton);
        if (space) QTest::keyRelease(view, Qt::Key_Space);
        const QPointF moved = view->mapToScene(view->viewport()->rect().center()) - centre;
        EXPECT_NEAR(moved.x() * view->zoom(), -40, 1.5);
        EXPECT_NEAR(moved.y() * view->zoom(), -30, 1.5);
        EXPECT_EQ(steps(), 0);  // panning over markers moves none
    }

    // Fit all brings every marker into sight; selecting a group in the list
    // centres it when it is out of sight.
    auto inSight = [&](int fg) {
        const QRectF seen = view->mapToScene(view->viewport()->rect()).boundingRect();
        for (MapMarker* m : scene()->markersOf(fg))
            if (!seen.contains(m->pos())) return false;
        return true;
    };
    map->showRegion(ui::MapWindow::kOverlaid);
    view->zoomBy(50);
    view->centerOn(ui::storedToScene(30000, 30000));
    ASSERT_FALSE(inSight(2));
    selectFg(2);
    EXPECT_TRUE(inSight(2));
    ASSERT_FALSE(inSight(1));
    QApplication::setActiveWindow(map);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_0, Qt::ControlModifier);
    EXPECT_TRUE(inSight(1));
    EXPECT_TRUE(inSight(2));

    // The status bar shows the cursor's place as the grids write it (zoomed
    // in so far that a pixel is well below a hundredth of a unit).
    view->centerOn(ui::storedToScene(1600, -3200));
    view->zoomBy(1e6);
    mouse(QEvent::MouseMove, view->mapFromScene(ui::storedToScene(1600, -3200)), Qt::NoButton, Qt::NoButton);
    const char sep = ui::localeDecimalSeparator();
    EXPECT_EQ(window->statusField(QStringLiteral("StatusCursor"))->text(),
              QStringLiteral("X %1  Y %2")
                  .arg(QString::fromStdString(coordinateToText(1600, sep)),
                       QString::fromStdString(coordinateToText(-3200, sep))));
}

TEST_F(MapTest, TheSectorPictureOpensTheMap) {
    map->hide();
    QLabel* picture = ctl<QLabel>("imgSectorprev");
    QTest::mouseClick(picture, Qt::LeftButton);
    EXPECT_TRUE(map->isVisible());
}

// A mission of groups all in region 1: one start point each at (x, y) stored, with the allegiance given.
std::vector<std::uint8_t> crowdMission(const std::vector<std::tuple<int, int, int>>& starts) {
    MissionDocument d;
    d.newMission();
    for (std::size_t i = 1; i < starts.size(); ++i) d.addFlightGroup();
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const int fg = static_cast<int>(i) + 1;
        const auto [x, y, iff] = starts[i];
        d.setByte(fg, fgrec::startPointRegion(1), 0);
        d.setWord(fg, startWord(1, point::Enabled), 1);
        d.setWord(fg, startWord(1, point::X), static_cast<std::int16_t>(x));
        d.setWord(fg, startWord(1, point::Y), static_cast<std::int16_t>(y));
        d.setByte(fg, fgrec::Iff, static_cast<std::uint8_t>(iff));
        d.setFgName(fg, "Group " + std::to_string(fg));
    }
    return d.serialize();
}

TEST_F(MapTest, CrowdedLabelsGiveWayTheSelectedAndHoveredAlwaysShowAndLabelsToggle) {
    // 1 and 2 on one spot, 3 five units to the right of them, 4 far off.
    openMission(crowdMission({{0, 0, 0}, {0, 0, 0}, {800, 0, 0}, {-16000, 0, 0}}), "crowd.tie");
    selectFg(2);
    map->showRegion(0);
    view->setTransform(QTransform::fromScale(6, 6));  // 30 pixels between 2 and 3: labels overlap, marks do not
    view->zoomChanged();
    view->centerOn(ui::storedToScene(400, 0));
    QApplication::processEvents();
    auto shown = [&](int fg) { return scene()->find({Kind::Start, fg, 0, 1})->labelShown(); };
    EXPECT_TRUE(shown(2)) << "the selected group";
    EXPECT_FALSE(shown(1));
    EXPECT_FALSE(shown(3));
    EXPECT_TRUE(shown(4)) << "room to spare";

    // Under the mouse, a hidden label shows; moved away, it goes.
    mouse(QEvent::MouseMove, at({Kind::Start, 3, 0, 1}), Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(shown(3));
    mouse(QEvent::MouseMove, QPoint(5, view->viewport()->height() / 2), Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(shown(3));

    // Labels off: only the selected group's.
    auto* labels = map->findChild<QCheckBox*>("MapLabels");
    ASSERT_NE(labels, nullptr);
    click(labels);
    EXPECT_FALSE(shown(4));
    EXPECT_TRUE(shown(2));
    click(labels);
    EXPECT_TRUE(shown(4));

    // Another group selected takes the place first.
    selectFg(3);
    EXPECT_TRUE(shown(3));
    EXPECT_FALSE(shown(2));
}

TEST_F(MapTest, DraggingShowsThePointsCoOrdinatesBesideIt) {
    selectFg(1);
    map->showRegion(0);
    const MapPick pick{Kind::Start, 1, 0, 1};
    const QPoint from = at(pick);
    EXPECT_TRUE(view->dragText().isEmpty());
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, from + QPoint(25, 10), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, from + QPoint(50, 20), Qt::NoButton, Qt::LeftButton);
    const QString text = view->dragText();
    EXPECT_EQ(text, ui::positionText(scene()->find(pick)->pos()));
    EXPECT_NE(text, ui::positionText(ui::storedToScene(1600, 3200))) << "it follows the point";
    mouse(QEvent::MouseButtonRelease, from + QPoint(50, 20), Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_TRUE(view->dragText().isEmpty());
    // The place it said is the place stored.
    const auto [x, y] = ui::sceneToStored(scene()->find(pick)->pos());
    EXPECT_EQ(text, ui::positionText(ui::storedToScene(x, y)));
    EXPECT_EQ(wordOf(1, startWord(1, point::X)), x);
}

TEST_F(MapTest, TheStartPointIsJoinedToTheFirstOrderPoint) {
    selectFg(1);
    map->showRegion(0);
    QGraphicsPathItem* link = scene()->startLink();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(QPointF(link->path().elementAt(0)), ui::storedToScene(1600, 3200));
    EXPECT_EQ(QPointF(link->path().elementAt(1)), ui::storedToScene(0, 0));  // order 1, point 1
    EXPECT_EQ(link->pen().style(), Qt::DashLine);
    // Group 2 has no orders.
    selectFg(2);
    map->showRegion(2);
    EXPECT_EQ(scene()->startLink(), nullptr);
}

TEST_F(MapTest, UnknownAllegianceStandsOutAndTheKeySaysWhatMarksMean) {
    openMission(crowdMission({{0, 0, 9}, {3200, 3200, 0}}), "odd.tie");
    map->showRegion(0);
    QApplication::processEvents();
    const QImage image = view->viewport()->grab().toImage();
    const QColor seen = image.pixelColor(at({Kind::Start, 1, 0, 1}));
    const QColor background = view->backgroundBrush().color();
    const int difference = std::abs(seen.red() - background.red()) + std::abs(seen.green() - background.green()) +
                           std::abs(seen.blue() - background.blue());
    EXPECT_GT(difference, 200) << "the mark is hardly darker than the background: " << seen.name().toStdString() << " at "
                               << at({Kind::Start, 1, 0, 1}).x() << "," << at({Kind::Start, 1, 0, 1}).y() << " of "
                               << image.width() << "x" << image.height();

    const QString key = ui::MapView::keyLines(1).join('\n');
    for (const char* words : {"region 1", "region 2", "region 3", "region 4", "Order point", "start point 2"})
        EXPECT_TRUE(key.contains(words)) << words;
}

TEST_F(MapTest, OpeningAnotherMissionFitsIt) {
    openMission(crowdMission({{30000, 30000, 0}, {29000, 31000, 0}}), "far.tie");
    map->showRegion(0);
    QApplication::processEvents();
    for (int fg : {1, 2}) {
        const QPoint p = at({Kind::Start, fg, 0, 1});
        EXPECT_TRUE(view->viewport()->rect().contains(p)) << "group " << fg << " is out of sight";
    }
}

// The main window's File and Edit keys act while the map is the active
// window: a drag undone and done again, the mission saved, the selected
// group deleted, each key pressed where the focus is on the map.
TEST_F(MapTest, TheMainWindowsKeysWorkFromTheMap) {
    selectFg(1);
    const QPoint from = at({Kind::Start, 1, 0, 1});
    drag(from, from + QPoint(37, -23));
    const std::int16_t movedX = wordOf(1, startWord(1, point::X));
    ASSERT_NE(movedX, 1600);
    QApplication::setActiveWindow(map);
    view->setFocus();
    ASSERT_EQ(QApplication::activeWindow(), map);
    const auto press = [](QKeyCombination key) {
        QTest::keyClick(QApplication::focusWidget(), key.key(), key.keyboardModifiers());
        QApplication::processEvents();
    };
    press(Qt::CTRL | Qt::Key_Z);
    EXPECT_EQ(wordOf(1, startWord(1, point::X)), 1600);
    EXPECT_EQ(scene()->find({Kind::Start, 1, 0, 1})->pos(), ui::storedToScene(1600, 3200));
    EXPECT_EQ(QApplication::activeWindow(), map) << "the map stays in front";
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    EXPECT_EQ(wordOf(1, startWord(1, point::X)), movedX);
    press(Qt::CTRL | Qt::Key_Z);
    press(Qt::CTRL | Qt::Key_Y);
    EXPECT_EQ(wordOf(1, startWord(1, point::X)), movedX);

    press(Qt::CTRL | Qt::Key_S);  // saved where it was opened
    EXPECT_FALSE(window->isWindowModified());
    const std::vector<std::uint8_t> saved = readBytes(dir.file("m.tie"));
    EXPECT_TRUE(saved == doc.serialize());

    selectFg(3);
    clickAt(at({Kind::Start, 1, 0, 1}));  // the group to delete, chosen on the map
    ASSERT_EQ(window->currentFg(), 1);
    QApplication::setActiveWindow(map);
    view->setFocus();
    const int groups = doc.flightGroupCount();
    press(QKeyCombination(Qt::Key_Delete));
    QApplication::processEvents();
    EXPECT_EQ(doc.flightGroupCount(), groups - 1);
    EXPECT_EQ(doc.text(1, fgrec::Name), "Beta") << "group 2 took group 1's place";
}

// Fit all keeps every marker clear of the key and of the allegiance colours,
// in a large window and in one so small the view cannot scroll, with the
// key shown and hidden (Ctrl+K, or the map's View menu).
TEST_F(MapTest, FitKeepsEveryMarkerClearOfTheKeyWhichCanBeHidden) {
    // The corners of what can be stored, the lower left one first.
    openMission(crowdMission({{-32000, -32000, 0}, {32000, 32000, 1}, {-32000, 32000, 2}, {32000, -32000, 3},
                              {-30000, -31000, 0}}),
                "corners.tie");
    map->showRegion(0);
    QApplication::setActiveWindow(map);
    view->setFocus();
    for (const QSize size : {QSize(900, 800), QSize(480, 420)}) {
        for (const bool key : {true, false}) {
            SCOPED_TRACE(std::to_string(size.width()) + (key ? " with the key" : " without the key"));
            map->resize(size);
            QApplication::processEvents();
            if (view->keyShown() != key) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_K, Qt::ControlModifier);
                QApplication::processEvents();
            }
            ASSERT_EQ(view->keyShown(), key);
            EXPECT_EQ(view->keyRect().isEmpty(), !key);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_0, Qt::ControlModifier);
            QApplication::processEvents();
            for (int fg = 1; fg <= 5; ++fg) {
                const QPoint p = at({Kind::Start, fg, 0, 1});
                const QRect mark(p - QPoint(6, 6), QSize(12, 12));
                EXPECT_TRUE(view->viewport()->rect().contains(mark)) << "group " << fg << " is out of sight";
                EXPECT_FALSE(mark.intersects(view->keyRect())) << "group " << fg << " is under the key";
                EXPECT_FALSE(mark.intersects(view->coloursRect())) << "group " << fg << " is under the colours";
            }
        }
    }
    // The View menu of the map says so and turns it back on.
    QTest::keyClick(map, Qt::Key_V, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "Alt+V on the map opened no menu";
    EXPECT_FALSE(map->findChild<QAction*>("MapKey")->isChecked());
    QTest::keyClick(menu, Qt::Key_K);
    QApplication::processEvents();
    EXPECT_TRUE(view->keyShown());
}

// A rubber band drawn on the map selects the groups it takes in, as the list
// does; Ctrl+click adds a group or takes it out; Delete then deletes them.
TEST_F(MapTest, ARubberBandAndCtrlClickSelectSeveralGroups) {
    openMission(crowdMission({{0, 0, 0}, {1600, 0, 0}, {3200, 0, 0}, {0, 8000, 0}}), "row.tie");
    map->showRegion(0);
    QTest::keyClick(view, Qt::Key_0, Qt::ControlModifier);
    QApplication::processEvents();
    const auto selected = [this] {
        std::vector<int> groups;
        for (int row : fgList()->selectedRows()) groups.push_back(row + 1);
        return groups;
    };
    // Around 1 and 2, from empty map.
    const QPoint one = at({Kind::Start, 1, 0, 1}), two = at({Kind::Start, 2, 0, 1});
    const QPoint from = one + QPoint(-15, -15), to = two + QPoint(15, 15);
    ASSERT_EQ(scene()->markerAt(view->mapToScene(from), view->zoom()), nullptr);
    drag(from, to);
    EXPECT_EQ(selected(), (std::vector<int>{1, 2}));
    EXPECT_EQ(window->statusField(QStringLiteral("StatusSelection"))->text(), "2 selected");
    EXPECT_EQ(wordOf(1, startWord(1, point::X)), 0) << "a band moves nothing";

    mouse(QEvent::MouseButtonPress, at({Kind::Start, 4, 0, 1}), Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    mouse(QEvent::MouseButtonRelease, at({Kind::Start, 4, 0, 1}), Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(selected(), (std::vector<int>{1, 2, 4}));
    mouse(QEvent::MouseButtonPress, one, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    mouse(QEvent::MouseButtonRelease, one, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(selected(), (std::vector<int>{2, 4}));

    const int steps = this->steps();
    QApplication::setActiveWindow(map);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(doc.flightGroupCount(), 2);
    EXPECT_EQ(this->steps(), steps + 1) << "one step";
    EXPECT_EQ(doc.text(1, fgrec::Name), "Group 1");
    EXPECT_EQ(doc.text(2, fgrec::Name), "Group 3");
}

// The map docks in the main window from its View menu and floats again.
TEST_F(MapTest, TheMapDocksInTheMainWindowAndFloatsAgain) {
    QApplication::setActiveWindow(map);
    QTest::keyClick(map, Qt::Key_V, Qt::AltModifier);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_D);
    QApplication::processEvents();
    ASSERT_EQ(map->window(), window.get());
    EXPECT_TRUE(map->isVisible());
    auto* dock = window->findChild<QDockWidget*>("MapDock");
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_TRUE(ctl<QAction>("Map")->isChecked());
    // Docked, the main window's View item hides it and shows it again.
    ctl<QAction>("Map")->trigger();
    EXPECT_FALSE(map->isVisible());
    ctl<QAction>("Map")->trigger();
    EXPECT_TRUE(map->isVisible());
    // A drag on the docked map is undone with the window's Ctrl+Z.
    selectFg(1);
    const QPoint from = at({Kind::Start, 1, 0, 1});
    drag(from, from + QPoint(30, 30));
    ASSERT_NE(wordOf(1, startWord(1, point::X)), 1600);
    QApplication::setActiveWindow(window.get());  // the map is part of it now
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(wordOf(1, startWord(1, point::X)), 1600);

    map->findChild<QAction*>("MapDocked")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(map->isWindow());
    EXPECT_TRUE(map->isVisible());
    EXPECT_FALSE(dock->isVisible());
}

}  // namespace
// The map draws a group again only for a change to what it draws: a cargo
// typed leaves the picture as it was (a point moved behind the history's
// back stays where it was drawn), a change of allegiance draws the group
// again. Its region list follows a rename.
TEST_F(MapTest, RedrawsOnlyForWhatItDrawsAndFollowsARename) {
    map->showRegion(0);
    const MapPick start{Kind::Start, 1, 0, 1};
    ASSERT_EQ(scene()->find(start)->pos(), ui::storedToScene(1600, 3200));
    doc.setWord(1, startWord(1, point::X), 4800);  // announced to nobody
    window->edits().edit(nullptr, [](MissionDocument& d) { d.setFgCargo(1, "Crates"); });
    EXPECT_EQ(scene()->find(start)->pos(), ui::storedToScene(1600, 3200));
    window->edits().edit(nullptr, [](MissionDocument& d) { d.setByte(1, fgrec::Iff, 2); });
    EXPECT_EQ(scene()->find(start)->pos(), ui::storedToScene(4800, 3200));

    auto* regions = map->findChild<QComboBox*>("MapRegion");
    ASSERT_NE(regions, nullptr);
    window->edits().edit(nullptr, [](MissionDocument& d) { d.setRegionName(1, "Kessel"); });
    EXPECT_EQ(regions->itemText(1), "2: Kessel");
    EXPECT_EQ(regions->currentIndex(), 0);
}

}  // namespace vessik::testkit

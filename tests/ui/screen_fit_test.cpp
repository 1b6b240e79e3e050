// The windows on a real screen: the main window's first size and place, the
// Issues window's height, the View items that show and hide the map and the
// issues, the map as a window of its own beside the editor, and the sizes and
// places kept as they change. ctest runs this program on virtual screens of
// 1366x768 and 1600x1000 (tests/ui/screens); run alone it uses the default
// one, where the window tests skip.
#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QApplication>
#include <QDockWidget>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QWindow>
#include <memory>

#include "docks/issueswindow.h"
#include "common/windowfit.h"
#include "maindriver.h"
#include "map/mapview.h"
#include "map/mapwindow.h"

namespace vessik::testkit {
namespace {

QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The screens this is meant for; smaller ones get a window as large as they hold.
bool laptopOrLarger() { return available().width() >= 1366 && available().height() >= 740; }

// Whether the page on the tab at index shows whole, without scroll bars.
bool pageWhole(QTabWidget* tabs, int index) {
    tabs->setCurrentIndex(index);
    QApplication::processEvents();
    auto* scroll = tabs->widget(index)->findChild<QScrollArea*>();
    if (!scroll || !scroll->isVisible()) return false;
    return !scroll->verticalScrollBar()->isVisible() && !scroll->horizontalScrollBar()->isVisible();
}

class ScreenFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!laptopOrLarger()) GTEST_SKIP() << "a screen smaller than the ones this is meant for";
        QSettings().clear();
        script = std::make_shared<Script>();
        window = std::make_unique<ui::MainWindow>(doc, std::make_unique<ScriptedPrompts>(script));
        // As the editor starts: the kept place (none yet), then shown.
        window->restoreWindowState();
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The pages show a flight group.
        clickRow(window->findChild<ui::FlightGroupList*>("ListFG"), 0);
    }
    void TearDown() override {
        if (window) window.reset();
    }

    // Chooses an item of the View menu with the keys: Alt+V, then its letter.
    void viewItem(Qt::Key letter) {
        QApplication::setActiveWindow(window.get());
        QTest::keyClick(window.get(), Qt::Key_V, Qt::AltModifier);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "Alt+V opened no menu";
        QTest::keyClick(menu, letter);
        QApplication::processEvents();
    }
    ui::IssuesWindow* issues() { return window->findChild<ui::IssuesWindow*>("IssuesWindow"); }
    QAction* item(const char* name) { return window->findChild<QAction*>(name); }

    MissionDocument doc;
    std::shared_ptr<Script> script;
    std::unique_ptr<ui::MainWindow> window;
};

TEST(WindowFit, MainWindowTakesMostOfTheScreenCentredAndCapped) {
    const QSize minimum(700, 480);
    const struct {
        QRect screen;
        QSize expected;
    } cases[] = {
        {{0, 0, 1366, 768}, {1202, 675}},
        {{0, 0, 1600, 1000}, {1408, 880}},
        {{0, 0, 3840, 2160}, {1500, 1000}},  // capped
        {{0, 0, 800, 600}, {704, 528}},
        {{0, 0, 640, 480}, {640, 480}},       // the minimum, as far as the screen goes
        {{1600, 0, 1366, 768}, {1202, 675}},  // a second screen to the right
    };
    for (const auto& c : cases) {
        const QRect r = ui::windowfit::mainWindow(c.screen, minimum);
        SCOPED_TRACE(c.screen.width());
        EXPECT_EQ(r.size(), c.expected);
        EXPECT_TRUE(c.screen.contains(r));
        EXPECT_LE(std::abs(r.center().x() - c.screen.center().x()), 1);
        EXPECT_LE(std::abs(r.center().y() - c.screen.center().y()), 1);
    }
}

TEST(WindowFit, MapGoesBesideTheMainWindowWhenThereIsRoom) {
    const QRect screen(0, 0, 1600, 1000);
    const QSize map(680, 600);
    // Room on the right: beside it, not over it.
    QRect r = ui::windowfit::mapBeside(screen, QRect(0, 0, 900, 800), map);
    EXPECT_EQ(r.left(), 900);
    EXPECT_TRUE(screen.contains(r));
    // More room on the left.
    r = ui::windowfit::mapBeside(screen, QRect(700, 100, 900, 800), map);
    EXPECT_EQ(r.right(), 699);
    EXPECT_TRUE(screen.contains(r));
    EXPECT_GE(r.width(), ui::windowfit::kMapMinimumWidth);
    // No room: against the right edge of the screen, on it.
    r = ui::windowfit::mapBeside(screen, QRect(96, 60, 1408, 880), map);
    EXPECT_EQ(r.right(), screen.right());
    EXPECT_TRUE(screen.contains(r));
}

TEST_F(ScreenFitTest, FirstWindowFitsTheScreenAndShowsGeneralAndOrdersWhole) {
    const QRect frame = window->frameGeometry();
    std::cout << "screen " << available().width() << "x" << available().height() << ": window " << window->width()
              << "x" << window->height() << std::endl;
    EXPECT_TRUE(available().contains(frame)) << "the window reaches beyond the screen";
    // A sensible share: not the pages' own small size.
    EXPECT_GE(frame.width(), available().width() * 0.8);
    EXPECT_GE(frame.height(), available().height() * 0.8);
    auto* tabs = window->findChild<QTabWidget*>("TCFG");
    EXPECT_TRUE(pageWhole(tabs, 0)) << "General scrolls";
    EXPECT_TRUE(pageWhole(tabs, 3)) << "Orders scrolls";
}

TEST_F(ScreenFitTest, IssuesOpenAtAQuarterAndKeepTheHeightTheUserGives) {
    QAction* shown = item("Issues");
    ASSERT_TRUE(shown->isCheckable());
    EXPECT_FALSE(shown->isChecked());
    viewItem(Qt::Key_I);
    ASSERT_TRUE(issues()->isVisible());
    EXPECT_TRUE(shown->isChecked());
    EXPECT_LE(issues()->height(), window->height() / 4 + 2);
    EXPECT_GT(issues()->height(), 40);

    // The user drags the line between the pages and the list higher up.
    const int top = issues()->geometry().top();
    const int bottomOfPages = window->centralWidget()->geometry().bottom();
    const QPoint line(window->width() / 2, (top + bottomOfPages + 1) / 2);
    const int wanted = issues()->height() + 120;
    QWindow* handle = window->windowHandle();
    QTest::mouseMove(handle, line);
    QTest::mousePress(handle, Qt::LeftButton, {}, line);
    QTest::mouseMove(handle, line - QPoint(0, 60));
    QTest::mouseMove(handle, line - QPoint(0, 120));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, line - QPoint(0, 120));
    QApplication::processEvents();
    ASSERT_NEAR(issues()->height(), wanted, 3) << "the drag did not move the line";
    const int given = issues()->height();

    // Closed by its own button: the View item follows.
    auto* close = issues()->findChild<QAbstractButton*>("qt_dockwidget_closebutton");
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(issues()->isVisible());
    EXPECT_FALSE(shown->isChecked());

    // Opened again at the height given, also in the next window.
    viewItem(Qt::Key_I);
    ASSERT_TRUE(issues()->isVisible());
    EXPECT_NEAR(issues()->height(), given, 2);
    viewItem(Qt::Key_I);
    EXPECT_FALSE(issues()->isVisible()) << "the checked item hides the window again";
    window.reset();
    window = std::make_unique<ui::MainWindow>(doc, std::make_unique<ScriptedPrompts>(script));
    window->restoreWindowState();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    viewItem(Qt::Key_I);
    ASSERT_TRUE(issues()->isVisible());
    EXPECT_NEAR(issues()->height(), given, 2);
}

TEST_F(ScreenFitTest, MapIsAWindowOfItsOwnBesideTheEditor) {
    // A narrower editor at the left leaves room for the map on the right.
    window->setGeometry(QRect(available().topLeft() + QPoint(0, 30), QSize(available().width() / 2, available().height() - 60)));
    QApplication::processEvents();
    QAction* shown = item("Map");
    ASSERT_TRUE(shown->isCheckable());
    viewItem(Qt::Key_M);
    ui::MapWindow* map = window->mapWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(map));
    EXPECT_TRUE(shown->isChecked());
    // An ordinary window: not a tool window, and not tied to the editor (so
    // not kept above it, and minimised on its own).
    EXPECT_EQ(map->windowType(), Qt::Window);
    ASSERT_NE(map->windowHandle(), nullptr);
    EXPECT_EQ(map->windowHandle()->transientParent(), nullptr);
    map->showMinimized();
    QApplication::processEvents();
    EXPECT_FALSE(window->isMinimized());
    map->showNormal();
    QApplication::processEvents();

    // Beside the editor, over none of its tabs.
    auto* tabs = window->findChild<QTabWidget*>("TCFG");
    const QRect tabsOnScreen(tabs->mapToGlobal(QPoint(0, 0)), tabs->size());
    EXPECT_FALSE(map->frameGeometry().intersects(tabsOnScreen))
        << "map at " << map->frameGeometry().x() << "," << map->frameGeometry().y();
    EXPECT_FALSE(map->frameGeometry().intersects(window->frameGeometry()));
    EXPECT_TRUE(available().contains(map->frameGeometry()))
        << "map " << map->frameGeometry().width() << " wide, at least " << map->minimumSizeHint().width();

    // The user moves and sizes it; the next editor's map opens there.
    QRect placed(available().topLeft() + QPoint(40, 50), map->minimumSizeHint() + QSize(60, 40));
    map->setGeometry(placed);
    QApplication::processEvents();
    placed = map->geometry();
    QTRY_VERIFY(QSettings().contains("map/geometry"));
    QTest::qWait(700);  // the place is kept a moment after the last move

    // Closed by its own button (the window manager's close): the item follows.
    map->close();
    QApplication::processEvents();
    EXPECT_FALSE(shown->isChecked());
    viewItem(Qt::Key_M);
    EXPECT_TRUE(map->isVisible());
    viewItem(Qt::Key_M);
    EXPECT_FALSE(map->isVisible()) << "the checked item hides the map";

    window.reset();
    window = std::make_unique<ui::MainWindow>(doc, std::make_unique<ScriptedPrompts>(script));
    window->restoreWindowState();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    viewItem(Qt::Key_M);
    map = window->mapWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(map));
    EXPECT_EQ(map->geometry(), placed);
}

// The editor as it first opens on the screen: the map opens beside it
// where the screen has room, and otherwise docked in it; it covers none of
// the pages either way.
TEST_F(ScreenFitTest, TheMapNeverCoversThePages) {
    viewItem(Qt::Key_M);
    ui::MapWindow* map = window->mapWindow();
    QTRY_VERIFY(map->isVisible());
    QApplication::processEvents();
    auto* tabs = window->findChild<QTabWidget*>("TCFG");
    const QRect tabsOnScreen(tabs->mapToGlobal(QPoint(0, 0)), tabs->size());
    const QRect mapOnScreen = map->isWindow() ? map->frameGeometry() : QRect(map->mapToGlobal(QPoint(0, 0)), map->size());
    EXPECT_FALSE(mapOnScreen.intersects(tabsOnScreen));
    EXPECT_TRUE(available().contains(mapOnScreen)) << mapOnScreen.x() << "," << mapOnScreen.y() << " " << mapOnScreen.width() << "x" << mapOnScreen.height() << " window " << window->frameGeometry().width() << "x" << window->frameGeometry().height() << " docked " << !map->isWindow();
    const bool room = ui::windowfit::roomBeside(available(), window->frameGeometry());
    EXPECT_EQ(map->isWindow(), room) << "beside when there is room, else docked";
    EXPECT_GE(map->view()->width(), 200) << "a map one can use";
}

TEST_F(ScreenFitTest, LongRegionNamesKeepTheStripsButtonsInTheWindow) {
    const int width = window->width();
    MissionDocument m;
    m.newMission();
    const std::string longest(36, 'W');
    for (int r = 0; r < 4; ++r) m.setRegionName(r, longest.substr(0, 35) + char('1' + r));
    TempDir dir;
    const std::string path = dir.file("long.tie");
    ASSERT_TRUE(m.write(path).ok());
    script->openAnswers.push_back(QString::fromStdString(path));
    QTest::mouseClick(window->findChild<QToolButton*>("SpeedButton2"), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(doc.regionName(0), longest.substr(0, 35) + '1');

    EXPECT_EQ(window->width(), width) << "the names widened the window";
    for (const char* name : {"cmdEditSectors", "Button1"}) {
        auto* button = window->findChild<QPushButton*>(name);
        const QRect inWindow(button->mapTo(window.get(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(window->rect().contains(inWindow)) << name << " is off the window";
    }
    auto* box = window->findChild<QCheckBox*>("chkShowS1");
    const QString full = QString::fromStdString("Show objects in: " + longest.substr(0, 35) + "1");
    EXPECT_NE(box->text(), full);
    EXPECT_TRUE(box->text().endsWith(QChar(0x2026))) << box->text().toStdString();
    EXPECT_TRUE(box->toolTip().startsWith(full));
    EXPECT_EQ(box->accessibleName(), full);
    auto* regions = window->findChild<QListWidget*>("ListSectors");
    EXPECT_EQ(regions->item(3)->toolTip(), QString::fromStdString(longest.substr(0, 35) + "4"));

    // A short name is shown whole.
    m.setRegionName(0, "Kessel");
    ASSERT_TRUE(m.write(path).ok());
    script->openAnswers.push_back(QString::fromStdString(path));
    QTest::mouseClick(window->findChild<QToolButton*>("SpeedButton2"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(box->text(), "Show objects in: Kessel");
}

TEST_F(ScreenFitTest, WindowPlaceIsKeptWhenItChangesNotOnlyAtExit) {
    const QRect placed(available().topLeft() + QPoint(20, 40), QSize(1000, 640).boundedTo(available().size() - QSize(40, 80)));
    window->setGeometry(placed);
    QApplication::processEvents();
    // No close, no exit: as after a crash, the next start finds the place.
    QTest::qWait(800);
    ui::MainWindow next(doc, std::make_unique<ScriptedPrompts>(script));
    next.restoreWindowState();
    EXPECT_EQ(next.geometry(), window->geometry());
    EXPECT_EQ(next.size(), placed.size());
}

}  // namespace
}  // namespace vessik::testkit

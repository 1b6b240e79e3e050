// The window makes its first page before the first frame and the others
// later (in idle moments, when a tab is shown, when a group is loaded). A
// page made late must show what it would have shown had it been made with
// the window, and the loader must leave the same bytes in the mission. Each
// case runs the same user steps on a window made at once and on one made as
// users get it, and compares every control of every page at checkpoints.
#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QUndoStack>
#include <algorithm>
#include <functional>
#include <map>

#include "docks/issueswindow.h"
#include "layout.h"
#include "maindriver.h"

namespace vessik::testkit {
namespace {

// Everything a user can see or get from each control on a tab: its value,
// rows, enabled state, tooltip and placeholder.
QStringList controlsOf(QWidget* tab) {
    QStringList lines;
    for (QWidget* w : tab->findChildren<QWidget*>()) {
        QString path;
        for (QWidget* p = w; p && p != tab; p = p->parentWidget())
            path.prepend(QLatin1Char('/') + (p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className())
                                                                       : p->objectName()));
        QString line = QStringLiteral("%1 enabled=%2 hidden=%3 tip=[%4]")
                           .arg(path)
                           .arg(w->isEnabled())
                           .arg(w->isHidden())
                           .arg(w->toolTip());
        if (auto* box = qobject_cast<QComboBox*>(w)) {
            QStringList rows;
            for (int i = 0; i < box->count(); ++i) rows << box->itemText(i);
            line += QStringLiteral(" row=%1 placeholder=[%2] rows=[%3]")
                        .arg(box->currentIndex())
                        .arg(box->placeholderText(), rows.join(QLatin1Char('|')));
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            line += QStringLiteral(" text=[%1] placeholder=[%2]").arg(edit->text(), edit->placeholderText());
        } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
            line += QStringLiteral(" state=%1 tristate=%2").arg(check->checkState()).arg(check->isTristate());
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            line += QStringLiteral(" text=[%1] checked=%2").arg(button->text()).arg(button->isChecked());
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            line += QStringLiteral(" text=[%1]").arg(label->text());
        } else if (auto* grid = qobject_cast<QTableWidget*>(w)) {
            for (int r = 0; r < grid->rowCount(); ++r)
                for (int c = 0; c < grid->columnCount(); ++c)
                    line += QStringLiteral(" [%1]").arg(grid->item(r, c) ? grid->item(r, c)->text() : QString());
        }
        lines << line;
    }
    lines.sort();
    return lines;
}

// What the window and its mission look like at one moment.
struct Checkpoint {
    QString name;
    std::vector<QStringList> tabs;  // per tab; empty for a page not made yet
    std::map<QString, QStringList> dialogs;  // those open, by name
    std::vector<std::uint8_t> bytes;  // the mission as the loader and the edits left it
    QStringList history;
    int currentTab = -1;
    bool allMade = false;
    QRect geometry;
    bool fits = false;
};

class Session {
public:
    Session(bool atOnce, const std::vector<std::uint8_t>& mission) {
        ui::MainWindow::setBuildAtOnce(atOnce);
        window = std::make_unique<ui::MainWindow>(doc, std::make_unique<ScriptedPrompts>(std::make_shared<Script>()));
        ui::MainWindow::setBuildAtOnce(true);
        // Placed as on a first run: sized from what the pages ask for.
        QSettings().remove(QStringLiteral("window/geometry"));
        window->restoreWindowState();
        path = dir.file("m.tie");
        EXPECT_TRUE(writeBytes(path, mission));
    }
    ~Session() { window.reset(); }

    void open() { EXPECT_TRUE(window->openMissionFile(QString::fromStdString(path))); }
    void showWindow() {
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return window->partsBuilt(); }));
    }
    void clickGroups(std::initializer_list<int> groups) {
        auto* list = window->findChild<ui::FlightGroupList*>(QStringLiteral("ListFG"));
        bool first = true;
        for (int fg : groups) {
            list->scrollToRow(fg - 1);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                              list->rowRect(fg - 1).center());
            first = false;
        }
        QApplication::processEvents();
    }
    // Opens the dialogs that show the mission and the group on the pages,
    // by their buttons and menu items.
    void openDialogs() {
        click(ctl<QAbstractButton>("SpeedButton5"));
        click(window->findChild<QWidget*>(QStringLiteral("PanelMissionInfo"))->findChild<QPushButton*>(QStringLiteral("Button1")));
        click(ctl<QAbstractButton>("cmdEditSectors"));
        for (const char* item : {"Briefing strings", "About"}) ctl<QAction>(item)->trigger();
        clickTab(3);
        click(ctl<QAbstractButton>("cmdFGEditTC"));
        QApplication::processEvents();
        int open = 0;
        for (QDialog* d : window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) open += d->isVisible();
        EXPECT_EQ(open, 6);
    }
    void clickTab(int index) {
        auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("TCFG"));
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
        QApplication::processEvents();
    }
    template <class T>
    T* ctl(const char* name) {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    void checkpoint(const char* name) {
        QApplication::processEvents();  // the marks of several groups come a moment after
        Checkpoint c;
        c.name = QString::fromLatin1(name);
        auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("TCFG"));
        for (int i = 0; i < tabs->count(); ++i)
            c.tabs.push_back(window->editor().pageBuilt(i) ? controlsOf(tabs->widget(i)) : QStringList());
        c.bytes = doc.serialize();
        const QUndoStack* stack = window->edits().undoStack();
        for (int i = 0; i < stack->count(); ++i) c.history << stack->text(i);
        c.allMade = window->partsBuilt();
        c.geometry = window->geometry();
        c.fits = window->screen()->availableGeometry().contains(window->frameGeometry());
        c.currentTab = window->findChild<QTabWidget*>(QStringLiteral("TCFG"))->currentIndex();
        for (QDialog* d : window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
            if (d->isVisible()) c.dialogs[d->objectName()] = controlsOf(d);
        shots.push_back(std::move(c));
    }

    TempDir dir;
    MissionDocument doc;
    std::unique_ptr<ui::MainWindow> window;
    std::string path;
    std::vector<Checkpoint> shots;
};

// Five groups whose values differ from group to group on every page.
std::vector<std::uint8_t> differingMission() {
    MissionDocument d;
    d.newMission();
    for (int i = 1; i < 5; ++i) d.addFlightGroup();
    for (int fg = 1; fg <= 5; ++fg) {
        d.setFgName(fg, "Group " + std::to_string(fg));
        d.setByte(fg, fgrec::Iff, static_cast<std::uint8_t>(fg - 1));
        d.setByte(fg, fgrec::CraftCount, static_cast<std::uint8_t>(fg));
        d.setByte(fg, fgrec::CraftCountCopy, static_cast<std::uint8_t>(fg));
        d.setByte(fg, goal::GoalPoints + fgrec::goalBase(0), static_cast<std::uint8_t>(10 * fg));
        d.setByte(fg, fgrec::ArrivalAndOr, static_cast<std::uint8_t>(fg % 2));
        d.setByte(fg, trigger::TargetClass + fgrec::ArrivalTrigger1, static_cast<std::uint8_t>(fg % 3));
        d.setWord(fg, order::Targets12Both + fgrec::orderBase(1), static_cast<std::int16_t>(fg % 2));
        d.setByte(fg, fgrec::Team, static_cast<std::uint8_t>(fg < 3 ? 1 : 2));
    }
    return d.serialize();
}

std::vector<std::uint8_t> randomMission(int groups, std::uint32_t seed) {
    MissionShape shape;
    shape.flightGroups = groups;
    shape.seed = seed;
    return makeMissionBytes(shape);
}

struct Case {
    const char* what;
    std::vector<std::uint8_t> mission;
    std::function<void(Session&)> steps;
};

void compare(const Session& atOnce, const Session& late) {
    ASSERT_EQ(atOnce.shots.size(), late.shots.size());
    for (std::size_t i = 0; i < atOnce.shots.size(); ++i) {
        const Checkpoint& a = atOnce.shots[i];
        const Checkpoint& b = late.shots[i];
        SCOPED_TRACE(a.name.toStdString());
        ASSERT_EQ(a.tabs.size(), b.tabs.size());
        for (std::size_t t = 0; t < a.tabs.size(); ++t) {
            // Before the first frame some pages are not made yet: those made are compared.
            if (b.tabs[t].isEmpty()) continue;
            const QStringList& x = a.tabs[t];
            const QStringList& y = b.tabs[t];
            ASSERT_FALSE(x.isEmpty());
            EXPECT_EQ(x.size(), y.size()) << "tab " << t;
            for (qsizetype k = 0; k < std::min(x.size(), y.size()); ++k)
                if (x[k] != y[k]) {
                    ADD_FAILURE() << "tab " << t << " made at once: " << x[k].toStdString()
                                  << "\nmade later:   " << y[k].toStdString();
                    break;
                }
        }
        ASSERT_EQ(a.dialogs.size(), b.dialogs.size());
        for (const auto& [name, lines] : a.dialogs) {
            ASSERT_TRUE(b.dialogs.count(name)) << name.toStdString();
            EXPECT_EQ(lines, b.dialogs.at(name)) << name.toStdString();
        }
        EXPECT_TRUE(a.bytes == b.bytes) << "the mission's bytes differ";
        EXPECT_EQ(a.history, b.history);
        EXPECT_EQ(a.currentTab, b.currentTab);
        // The first size follows what the pages ask for, on a screen that
        // holds the window (on a smaller one its smallest size decides).
        if (b.allMade && a.fits) EXPECT_EQ(a.geometry, b.geometry);
    }
}

TEST(LazyParts, PagesMadeLateShowWhatPagesMadeAtOnceShow) {
    const Case cases[] = {
        {"random records: groups chosen before the first frame, then edits", randomMission(8, 11),
         [](Session& r) {
             r.open();
             r.checkpoint("opened");
             r.window->selectFlightGroup(3);
             r.window->editor().selectGroups({2, 3, 6}, 6);
             r.checkpoint("chosen before the first frame");
             r.showWindow();
             r.checkpoint("shown");
             r.clickTab(6);
             r.clickTab(4);
             pickRow(r.ctl<QComboBox>("ComboFGArrC1"), 1);
             r.clickGroups({5});
             r.clickTab(1);
             r.clickTab(3);
             r.checkpoint("after edits, tabs in a late order");
             r.openDialogs();
             r.checkpoint("dialogs open");
         }},
        {"random records: tabs shown with no group, then a group chosen", randomMission(6, 29),
         [](Session& r) {
             r.open();
             r.window->showPage(5);
             r.window->showPage(2);
             r.checkpoint("tabs shown with no group");
             r.showWindow();
             r.checkpoint("shown");
             r.clickGroups({4});
             r.clickTab(6);
             r.checkpoint("one group");
             r.clickGroups({1, 4, 6});
             r.clickTab(0);
             retype(r.ctl<QLineEdit>("EditFGCount"), "7");
             r.clickTab(5);
             r.checkpoint("several groups, a count typed");
         }},
        {"differing values: several selected, marks and tooltips", differingMission(),
         [](Session& r) {
             r.showWindow();
             r.open();
             r.checkpoint("opened after the first frame");
             r.clickGroups({1, 2, 4});
             for (int tab : {6, 2, 4, 0, 3, 5, 1}) r.clickTab(tab);
             r.checkpoint("three selected, every tab seen");
             r.clickTab(4);
             click(r.ctl<QRadioButton>("RadioFGArrO1"));
             r.clickGroups({5});
             r.window->edits().undoStack()->undo();
             r.checkpoint("an undo shown");
             r.openDialogs();
             r.checkpoint("dialogs open on several groups");
         }},
        {"the default mission: a tab shown before the first frame, a group added", {},
         [](Session& r) {
             r.window->showPage(6);
             r.checkpoint("new mission");
             r.showWindow();
             r.window->AddFlightGroupCommand();
             r.clickTab(3);
             r.checkpoint("a group added");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::uint8_t>& bytes = c.mission.empty() ? randomMission(2, 3) : c.mission;
        Session atOnce(true, bytes);
        c.steps(atOnce);
        Session late(false, bytes);
        // Only the first page is made with the window.
        EXPECT_TRUE(late.window->editor().pageBuilt(0));
        for (int i = 1; i < 7; ++i) EXPECT_FALSE(late.window->editor().pageBuilt(i)) << "page " << i;
        c.steps(late);
        EXPECT_TRUE(late.window->partsBuilt());
        compare(atOnce, late);
    }
}

// What the Issues list shows, row by row.
QStringList issuesRows(ui::IssuesWindow* issues) {
    QAbstractItemModel* m = issues->view()->model();
    QStringList rows;
    for (int row = 0; row < m->rowCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c) cells << m->index(row, c).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// What a screen reader says for each control of a window.
QStringList spokenNames(QWidget* root) {
    QStringList names;
    for (QWidget* w : root->findChildren<QWidget*>())
        names << QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                                                 w->accessibleName());
    names.sort();
    return names;
}

// The Issues window's list is made after the first frame, its model with the
// window: the counts are right from the start, and the list, however it is
// first shown, holds what a list made with the window holds.
TEST(LazyParts, IssuesListMadeLateShowsWhatTheCountsSay) {
    MissionDocument d;
    d.newMission();
    for (int i = 1; i < 4; ++i) d.addFlightGroup();
    d.setFgName(1, "Alpha");
    d.setFgName(3, "Gamma");
    // Two problems: an allegiance out of range and a name left empty.
    d.setByte(2, fgrec::Iff, 200);
    d.setFgName(4, "");
    const std::vector<std::uint8_t> bytes = d.serialize();
    const QString stateKey = QStringLiteral("window/state");
    QSettings().remove(stateKey);

    Session atOnce(true, bytes);
    atOnce.open();
    atOnce.showWindow();
    atOnce.ctl<QAction>("Issues")->trigger();
    QApplication::processEvents();
    auto* shown = atOnce.ctl<ui::IssuesWindow>("IssuesWindow");
    ASSERT_TRUE(shown->isVisible());
    shown->issues().flush();
    const QString counts = atOnce.window->statusField(QStringLiteral("StatusProblems"))->text();
    const QStringList rows = issuesRows(shown);
    const QStringList names = spokenNames(shown);
    ASSERT_GE(rows.size(), 2) << "the mission has two problems; " << counts.toStdString();
    ASSERT_NE(counts, QStringLiteral("No problems"));

    for (const bool restored : {false, true}) {
        SCOPED_TRACE(restored ? "shown by the window's kept layout" : "shown by View > Issues before the first frame");
        if (restored) atOnce.window->saveWindowState();  // kept with Issues shown
        Session late(false, bytes);
        auto* issues = late.ctl<ui::IssuesWindow>("IssuesWindow");
        ASSERT_NE(issues, nullptr);
        if (restored) {
            // Shown as the window opens: its list is there for the first frame.
            EXPECT_TRUE(issues->bodyBuilt());
        } else {
            EXPECT_FALSE(issues->bodyBuilt());
            EXPECT_EQ(late.ctl<QTableView>("IssuesView"), nullptr) << "the list was made with the window";
            late.open();
            issues->issues().flush();
            // Counted without a list to show them.
            EXPECT_FALSE(issues->bodyBuilt());
            EXPECT_EQ(late.window->statusField(QStringLiteral("StatusProblems"))->text(), counts);
            late.ctl<QAction>("Issues")->trigger();
            EXPECT_TRUE(issues->bodyBuilt());
        }
        if (restored) late.open();
        late.showWindow();
        QApplication::processEvents();
        EXPECT_TRUE(issues->isVisible());
        EXPECT_TRUE(late.ctl<QAction>("Issues")->isChecked());
        EXPECT_EQ(late.window->statusField(QStringLiteral("StatusProblems"))->text(), counts);
        EXPECT_EQ(issuesRows(issues), rows);
        EXPECT_EQ(spokenNames(issues), names);
    }
    QSettings().remove(stateKey);
}
}  // namespace
}  // namespace vessik::testkit

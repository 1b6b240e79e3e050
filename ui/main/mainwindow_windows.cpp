// The main window's other windows and docks: the map, docked or on its own;
// the Issues, References and Flow lists. They answer the main window's keys:
// the File and Edit shortcuts act from them as from the main window, and on
// the map the flight group keys act on the groups selected there.
#include <QAction>
#include <QDockWidget>
#include <QEvent>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QWidget>
#include <algorithm>

#include "dialogs/flowwindow.h"
#include "dialogs/issueswindow.h"
#include "dialogs/referenceswindow.h"
#include "groupcommands.h"
#include "mainwindow.h"
#include "map/mapview.h"
#include "map/mapwindow.h"
#include "windowfit.h"

namespace vessik::ui {

namespace {
const QString kIssuesHeight = QStringLiteral("window/issuesHeight");
}  // namespace

void MainWindow::shareShortcuts(QWidget* window) {
    // Window shortcuts of one action hold in every window it is added to.
    window->addActions({actNew_, actOpen_, actSave_, actSaveAs_, actExit_, actUndo_, actRedo_});
}

void MainWindow::shareMapKeys() {
    shareShortcuts(map_);
    // The list's keys (WidgetShortcut) act on the map's view while it has the
    // focus: a group clicked there is the list's selection.
    map_->view()->addActions(commands_->selectionKeys());
    auto* remove = new QAction(QStringLiteral("Delete"), map_->view());
    remove->setObjectName(QStringLiteral("MapDelete"));
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    remove->setShortcutContext(Qt::WidgetShortcut);
    map_->view()->addAction(remove);
    // Queued as the list's Delete is: the question opens once the key is handled.
    connect(remove, &QAction::triggered, commands_, &GroupCommands::DeleteFlightGroupCommand, Qt::QueuedConnection);

    // Several groups chosen on the map are the list's selection, as if chosen there.
    connect(map_, &MapWindow::toggled, editor_, &FlightGroupEditor::toggleGroup);
    connect(map_, &MapWindow::bandSelected, editor_, &FlightGroupEditor::selectBand);
    connect(map_, &MapWindow::dockRequested, this, &MainWindow::setMapDocked);
}

bool MainWindow::mapDocked() const { return mapDock_ && mapDock_->widget() == map_; }

void MainWindow::setMapDocked(bool on) {
    // The user's choice holds for the next time the map opens.
    QSettings().setValue(QStringLiteral("map/docked"), on);
    dockMap(on);
}

void MainWindow::dockMap(bool on) {
    map_->setDocked(on);
    if (on == mapDocked()) return;
    const bool shown = map_->isVisible();
    if (on) {
        if (shown) map_->savePlace();
        if (!mapDock_) {
            mapDock_ = new QDockWidget(QStringLiteral("Map"), this);
            mapDock_->setObjectName(QStringLiteral("MapDock"));
            addDockWidget(Qt::RightDockWidgetArea, mapDock_);
            mapDock_->hide();
            // The View item follows the dock, also when closed by its own button.
            connect(mapDock_, &QDockWidget::visibilityChanged, this, [this] {
                const QSignalBlocker quiet(actMap_);
                actMap_->setChecked(mapDock_->isVisible());
            });
        }
        mapDock_->setWidget(map_);
        map_->show();
        if (shown) mapDock_->show();
        return;
    }
    mapDock_->setWidget(nullptr);
    mapDock_->hide();
    map_->setParent(nullptr, Qt::Window);
    // Its own size again, not the dock's.
    if (!map_->restorePlace() && !placeMap()) map_->resize(MapWindow::defaultSize());
    if (shown) map_->show();
}

void MainWindow::showMap() {
    // Docked when last closed so, or when the screen has no room beside this window.
    if (!mapDocked() && !map_->isVisible()) {
        const bool remembered = map_->restorePlace();
        if (QSettings().value(QStringLiteral("map/docked")).toBool() || (!remembered && !placeMap())) dockMap(true);
    }
    if (mapDocked()) {
        map_->show();
        mapDock_->show();
        mapDock_->raise();
        map_->view()->setFocus();
        return;
    }
    map_->show();
    map_->raise();
    map_->activateWindow();
}

void MainWindow::hideMap() {
    if (mapDocked())
        mapDock_->hide();
    else
        map_->hide();
}

bool MainWindow::placeMap() {
    const QScreen* on = screen();
    if (!on) return true;
    const QRect available = on->availableGeometry();
    const QRect frame = frameGeometry();
    // Beside this window, or not at all: over it the map would hide the pages.
    if (!windowfit::roomBeside(available, frame)) return false;
    const QRect r = windowfit::mapBeside(available, frame, map_->sizeHint().expandedTo(map_->size()));
    // The map's frame will be as thick as this window's.
    const QSize thickness = frame.size() - size();
    map_->resize(r.size() - thickness);
    map_->move(r.topLeft());
    return true;
}

void MainWindow::setReferencesShown(bool on) {
    if (!on) {
        if (references_) references_->hide();
        return;
    }
    if (!references_) {
        // Made when first asked for: a mission edited without it pays nothing.
        references_ = new ReferencesWindow(session_->edits(), this);
        addDockWidget(Qt::BottomDockWidgetArea, references_, Qt::Horizontal);
        shareShortcuts(references_);
        references_->followGroup(currentFg());
        connect(&session_->selection(), &Selection::fgChanged, references_, &ReferencesWindow::followGroup);
        connect(editor_, &FlightGroupEditor::flightGroupChosen, references_, &ReferencesWindow::followGroup);
        connect(references_, &ReferencesWindow::referenceActivated, this,
                [this](const RefSlot& slot) { editor_->showRecordField(slot.fromFg, slot.offset); });
        connect(references_, &ReferencesWindow::shownChanged, this, [this](bool shown) {
            const QSignalBlocker quiet(actReferences_);
            actReferences_->setChecked(shown);
        });
        references_->showList();
        if (!references_->isFloating())
            resizeDocks({references_}, {std::min(references_->sizeHint().height(), height() / 4)}, Qt::Vertical);
        return;
    }
    references_->showList();
}

void MainWindow::setFlowShown(bool on) {
    if (flow_) return on ? flow_->showList() : flow_->hide();
    if (!on) return;
    flow_ = new FlowWindow(session_->edits(), this);
    addDockWidget(Qt::BottomDockWidgetArea, flow_, Qt::Horizontal);
    flow_->addActions({actUndo_, actRedo_});
    flow_->followGroup(currentFg());
    connect(&session_->selection(), &Selection::fgChanged, flow_, &FlowWindow::followGroup);
    connect(flow_, &FlowWindow::groupActivated, this, [this](int fg) { editor_->selectFlightGroup(fg); });
    connect(flow_, &FlowWindow::fieldActivated, this, [this](int fg, std::size_t offset) { editor_->showRecordField(fg, offset); });
    connect(flow_, &FlowWindow::shownChanged, this, [this](bool shown) {
        const QSignalBlocker quiet(actFlow_);
        actFlow_->setChecked(shown);
    });
    flow_->showList();
}

void MainWindow::buildIssues() {
    issues_ = new IssuesWindow(session_->edits(), this);
    addDockWidget(Qt::BottomDockWidgetArea, issues_);
    issues_->hide();
    issues_->installEventFilter(this);
    // The File and Edit keys work from the list also while the window floats on its own.
    shareShortcuts(issues_);
    connect(actIssues_, &QAction::toggled, this, &MainWindow::setIssuesShown);
    connect(issues_, &IssuesWindow::problemActivated, this, [this](const Problem& p) { editor_->showField(p); });
    auto showCounts = [this](ProblemCounts c) {
        QString text = QStringLiteral("No problems");
        if (c.errors || c.warnings)
            text = QStringLiteral("%1 error%2, %3 warning%4")
                       .arg(c.errors)
                       .arg(c.errors == 1 ? "" : "s")
                       .arg(c.warnings)
                       .arg(c.warnings == 1 ? "" : "s");
        statusProblems_->setText(text);
    };
    connect(&issues_->issues(), &IssuesModel::countsChanged, this, showCounts);
    // A large mission is checked in slices after it opened: said until done.
    connect(&issues_->issues(), &IssuesModel::checkingChanged, this, [this](bool checking) {
        if (checking) statusProblems_->setText(QStringLiteral("Checking the mission..."));
    });
    showCounts(issues_->issues().counts());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The View items follow their windows, also when closed by their own button.
    if ((watched == map_ || watched == issues_) && (type == QEvent::Show || type == QEvent::Hide)) {
        QAction* item = watched == map_ ? actMap_ : actIssues_;
        const QSignalBlocker quiet(item);
        item->setChecked(static_cast<QWidget*>(watched)->isVisible());
    }
    // The height the user gave the docked Issues window is the one it opens at.
    if (watched == issues_ && type == QEvent::Resize && issues_->isVisible() && !issues_->isFloating() &&
        geometrySave_) {
        QSettings().setValue(kIssuesHeight, issues_->height());
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::setIssuesShown(bool on) {
    if (!on) {
        issues_->hide();
        return;
    }
    const bool opening = !issues_->isVisible();
    issues_->showList();
    if (!opening || issues_->isFloating()) return;
    const int given = QSettings().value(kIssuesHeight, 0).toInt();
    const int quarter = height() / 4;
    const int h = given > 0 ? std::min(given, height() / 2) : std::min(issues_->sizeHint().height(), quarter);
    resizeDocks({issues_}, {h}, Qt::Vertical);
}

}  // namespace vessik::ui

// The editor's other windows answer the main window's keys: the File and
// Edit shortcuts act from the map, the dialogs and the floating lists as
// they do from the main window, and on the map the flight group keys act on
// the groups selected there.
#include <QAction>
#include <QDockWidget>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <algorithm>

#include "fglist.h"
#include "mainform.h"
#include "map/mapview.h"
#include "map/mapwindow.h"
#include "windowfit.h"

namespace vessik::ui {

void Tfrmmain::shareShortcuts(QWidget* window) {
    // Window shortcuts of one action hold in every window it is added to.
    window->addActions({actNew_, actOpen_, actSave_, actSaveAs_, actExit_, actUndo_, actRedo_});
}

void Tfrmmain::shareMapKeys() {
    shareShortcuts(map_);
    // The list's keys (WidgetShortcut) act on the map's view while it has the
    // focus: a group clicked there is the list's selection.
    map_->view()->addActions({actDuplicate_, actCopy_, actCut_, actPaste_, actMoveUp_, actMoveDown_});
    auto* remove = new QAction(QStringLiteral("Delete"), map_->view());
    remove->setObjectName(QStringLiteral("MapDelete"));
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    remove->setShortcutContext(Qt::WidgetShortcut);
    map_->view()->addAction(remove);
    // Queued as the list's Delete is: the question opens once the key is handled.
    connect(remove, &QAction::triggered, this, &Tfrmmain::DeleteFlightGroupCommand, Qt::QueuedConnection);

    // Several groups chosen on the map are the list's selection, as if chosen there.
    connect(map_, &MapWindow::toggled, this, [this](int fg) {
        std::vector<int> groups = selectedGroups();
        if (const auto at = std::find(groups.begin(), groups.end(), fg); at != groups.end()) {
            groups.erase(at);
            if (groups.empty()) return;  // the last one stays, as in the list
            ListFG->clearSelection();
            selectGroups(groups, fg == currentFg() ? groups.front() : currentFg());
            return;
        }
        groups.push_back(fg);
        std::sort(groups.begin(), groups.end());
        selectGroups(groups, fg);
    });
    connect(map_, &MapWindow::bandSelected, this, [this](std::vector<int> groups, bool adding) {
        if (adding) {
            const std::vector<int> before = selectedGroups();
            groups.insert(groups.end(), before.begin(), before.end());
            std::sort(groups.begin(), groups.end());
            groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
        }
        if (groups.empty()) return;
        ListFG->clearSelection();
        const bool keep = std::find(groups.begin(), groups.end(), currentFg()) != groups.end();
        selectGroups(groups, keep ? currentFg() : groups.front());
    });
    connect(map_, &MapWindow::dockRequested, this, &Tfrmmain::setMapDocked);
}

bool Tfrmmain::mapDocked() const { return mapDock_ && mapDock_->widget() == map_; }

void Tfrmmain::setMapDocked(bool on) {
    // The user's choice holds for the next time the map opens.
    QSettings().setValue(QStringLiteral("map/docked"), on);
    dockMap(on);
}

void Tfrmmain::dockMap(bool on) {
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

void Tfrmmain::showMap() {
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

void Tfrmmain::hideMap() {
    if (mapDocked())
        mapDock_->hide();
    else
        map_->hide();
}

bool Tfrmmain::placeMap() {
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

}  // namespace vessik::ui

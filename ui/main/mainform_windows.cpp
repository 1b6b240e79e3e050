// The editor's other windows answer the main window's keys: the File and
// Edit shortcuts act from the map, the dialogs and the floating lists as
// they do from the main window, and on the map the flight group keys act on
// the groups selected there.
#include <QAction>
#include <QWidget>

#include "mainform.h"
#include "map/mapview.h"
#include "map/mapwindow.h"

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
}

}  // namespace vessik::ui

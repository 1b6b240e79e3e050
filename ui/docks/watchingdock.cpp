#include "watchingdock.h"

#include <QShowEvent>

namespace vessik::ui {

void WatchingDock::showEvent(QShowEvent* event) {
    QDockWidget::showEvent(event);
    if (stale_) refreshStale();
    if (!event->spontaneous()) emit shownChanged(true);
}

void WatchingDock::hideEvent(QHideEvent* event) {
    QDockWidget::hideEvent(event);
    if (!event->spontaneous()) emit shownChanged(false);
}

}  // namespace vessik::ui

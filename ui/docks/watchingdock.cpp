/*
 * Builds a dock's body and turns its show and hide events into a catch-up refresh and the
 * shownChanged signal.
 */
#include "watchingdock.h"

#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

namespace vessik::ui {

QVBoxLayout* WatchingDock::makeBody(const QString& headingName) {
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(2, 2, 2, 2);
    heading_ = new QLabel;
    heading_->setObjectName(headingName);
    heading_->setWordWrap(true);
    v->addWidget(heading_);
    setWidget(body);
    return v;
}

void WatchingDock::showEvent(QShowEvent* event) {
    QDockWidget::showEvent(event);
    // stale_ starts true, so the first show refreshes too; it is not reset here, which leaves that
    // to refreshStale.
    if (stale_) refreshStale();
    if (!event->spontaneous()) emit shownChanged(true);
}

void WatchingDock::hideEvent(QHideEvent* event) {
    QDockWidget::hideEvent(event);
    if (!event->spontaneous()) emit shownChanged(false);
}

}  // namespace vessik::ui

// A dock that works out what it shows only while somebody looks: a change
// made while it is hidden marks it stale, and showing it brings it up to
// date first.
#pragma once

#include <QDockWidget>

class QLabel;
class QVBoxLayout;

namespace vessik::ui {

class WatchingDock : public QDockWidget {
    Q_OBJECT
public:
    using QDockWidget::QDockWidget;

signals:
    // Shown or hidden by the program or the user (not by the window being
    // minimised or restored), for the View menu's item.
    void shownChanged(bool shown);

protected:
    // Brings the whole view up to date; called when the dock is shown stale.
    virtual void refreshStale() = 0;
    // The dock's body: a word-wrapped heading (heading_, named headingName)
    // over what the returned layout is given.
    QVBoxLayout* makeBody(const QString& headingName);
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    bool stale_ = true;  // changed while hidden
    QLabel* heading_ = nullptr;
};

}  // namespace vessik::ui

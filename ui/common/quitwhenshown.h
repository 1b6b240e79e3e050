// Once a window's first frame has been painted, says "shown" on the standard
// output and quits: start-up measured from outside ends there. Header-only, so
// the minimal comparison program can use it without the editor's library.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <cstdio>

namespace vessik::ui {

class QuitWhenShown : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !quitting_) {
            quitting_ = true;
            // Queued, so that the rest of the frame is painted first.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [] {
                    std::fputs("shown\n", stdout);
                    std::fflush(stdout);
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool quitting_ = false;
};

}  // namespace vessik::ui

// The smallest Qt program with a window: one empty main window. Once its first
// frame is painted it says "shown" and quits, as the editor does with
// --exit-when-shown; the editor's start-up time and memory are measured beside it.
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <cstdio>

namespace {

class QuitWhenShown : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !quitting_) {
            quitting_ = true;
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

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(800, 560);
    window.installEventFilter(new QuitWhenShown(&window));
    window.show();
    return app.exec();
}

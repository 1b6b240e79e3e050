// The smallest Qt program with a window: one empty main window. Once its first
// frame is painted it says "shown" and quits, as the editor does with
// --exit-when-shown; the editor's start-up time and memory are measured beside it.
#include <QApplication>
#include <QMainWindow>

#include "common/quitwhenshown.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(800, 560);
    window.installEventFilter(new vessik::ui::QuitWhenShown(&window));
    window.show();
    return app.exec();
}

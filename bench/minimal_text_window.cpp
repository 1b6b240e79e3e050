// The yardstick for start-up with text on screen: one window showing one line
// of text, so that loading the font weighs on it as on the editor.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "common/quitwhenshown.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(800, 560);
    window.setCentralWidget(new QLabel(QStringLiteral("One line of text")));
    window.installEventFilter(new vessik::ui::QuitWhenShown(&window));
    window.show();
    return app.exec();
}

// Start-up of the editor: the application, the one mission document, the
// main window (which creates the auxiliary windows), then the event loop.
#include <QApplication>
#include <QCommandLineParser>
#include <QEvent>
#include <QListWidget>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

#include "main/mainform.h"
#include "main/quitwhenshown.h"
#include "mission.h"

namespace {

// Draws the window as it stands into a picture (for the README), then quits.
int saveScreenshot(vessik::ui::Tfrmmain& window, const QString& path, int tab) {
    window.resize(window.sizeHint().expandedTo(QSize(980, 640)));
    window.show();
    if (auto* list = window.findChild<QListWidget*>(QStringLiteral("ListFG")); list && list->count() > 0)
        list->setCurrentRow(0);
    if (auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("TCFG"))) tabs->setCurrentIndex(tab);
    QApplication::processEvents();
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "vessik: cannot write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vessik"));
    QApplication::setApplicationVersion(QStringLiteral(VESSIK_VERSION));
    QApplication::setApplicationDisplayName(vessik::ui::Tfrmmain::applicationTitle());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Mission editor for Talvoren."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("mission"), QStringLiteral("A mission file (.tie) to open."),
                                 QStringLiteral("[mission]"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Save a picture of the main window to <png> and quit."),
                                        QStringLiteral("png"));
    const QCommandLineOption tab(QStringLiteral("tab"), QStringLiteral("Tab shown in the picture (0-6)."),
                                 QStringLiteral("index"), QStringLiteral("0"));
    const QCommandLineOption exitWhenShown(QStringLiteral("exit-when-shown"),
                                           QStringLiteral("Print \"shown\" and quit once the main window is shown (for timing)."));
    parser.addOption(screenshot);
    parser.addOption(tab);
    parser.addOption(exitWhenShown);
    parser.process(app);
    if (parser.positionalArguments().size() > 1) {
        std::fprintf(stderr, "vessik: give at most one mission file\n");
        return 2;
    }

    vessik::MissionDocument document;
    vessik::ui::Tfrmmain window(document);
    const bool picture = parser.isSet(screenshot);
    if (parser.isSet(exitWhenShown)) window.installEventFilter(new vessik::ui::QuitWhenShown(&window));
    // Shown first, so that an error about the file has a window behind it.
    if (!picture) window.show();
    if (!parser.positionalArguments().isEmpty()) {
        const bool opened = window.openMissionFile(parser.positionalArguments().constFirst());
        if (!opened && picture) return 1;
    }
    if (picture) return saveScreenshot(window, parser.value(screenshot), parser.value(tab).toInt());
    return app.exec();
}

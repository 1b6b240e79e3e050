// Start-up of the editor: the application, the one mission document, the
// main window (which creates the auxiliary windows), then the event loop.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCommandLineParser>
#include <QEvent>
#include <QListWidget>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QList>
#include <QPair>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "common/fglist.h"
#include "main/mainwindow.h"
#include "map/mapwindow.h"
#include "common/quitwhenshown.h"
#include "mission.h"
#include "platform.h"
#include "vessik_version.h"

namespace {

// Draws the window as it stands into a picture (for the README), then quits.
int saveScreenshot(vessik::ui::MainWindow& window, const QString& path, int tab) {
    window.resize(window.sizeHint().expandedTo(QSize(980, 640)));
    window.show();
    if (auto* list = window.findChild<vessik::ui::FlightGroupList*>(QStringLiteral("ListFG")); list && list->count() > 0)
        list->setCurrentRow(0);
    if (auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("TCFG"))) tabs->setCurrentIndex(tab);
    QApplication::processEvents();
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "vessik: cannot write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}

// Without a display Qt ends the process with an abort (and a core dump)
// after several lines about its platform plugins. While the application is
// made, those lines are held back: if it cannot be made, one line says why
// and how to go on, and the editor exits with status 1.
constexpr const char* kNoDisplay =
    "vessik: no display found: start it in a desktop session, or point DISPLAY at one "
    "(e.g. DISPLAY=:0 scripts/run.sh), or run it under xvfb-run\n";
bool gMakingApplication = false;
QList<QPair<QtMsgType, QString>> gHeldMessages;
QtMessageHandler gQtHandler = nullptr;

void startupMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!gMakingApplication) {
        gQtHandler(type, context, text);
        return;
    }
    if (type == QtFatalMsg && text.contains(QStringLiteral("platform plugin"))) {
        std::fputs(kNoDisplay, stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (type == QtFatalMsg) {
        for (const auto& [heldType, held] : std::as_const(gHeldMessages)) gQtHandler(heldType, context, held);
        gQtHandler(type, context, text);
        return;
    }
    gHeldMessages.append({type, text});
}

bool displayNamed(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0) return true;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!vessik::platform::environment(name).empty()) return true;
    return false;
}

bool helpOrVersionAsked(QCommandLineParser& parser, int argc, char** argv, const QCommandLineOption& help,
                        const QCommandLineOption& version) {
    QStringList args;
    for (int i = 0; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
    // An unknown option does not stop the parse, so "-platform x --help" is still seen.
    parser.parse(args);
    return parser.isSet(help) || parser.isSet(version);
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file size limit the user's shell set fails with an
    // error the editor reports, instead of ending the process with the
    // unsaved work.
    vessik::platform::ignoreFileSizeSignal();
    // Where the settings and the recovery copies are kept.
    QCoreApplication::setOrganizationName(QStringLiteral("Vessik"));
    QCoreApplication::setApplicationName(QStringLiteral("vessik"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VESSIK_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Mission editor for Talvoren."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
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
    const QCommandLineOption mapPicture(QStringLiteral("screenshot-map"),
                                        QStringLiteral("Save a picture of the map window to <png> and quit."),
                                        QStringLiteral("png"));
    parser.addOption(mapPicture);
    const QCommandLineOption flowPicture(QStringLiteral("screenshot-flow"),
                                         QStringLiteral("Save a picture of the Flow window to <png> and quit."),
                                         QStringLiteral("png"));
    parser.addOption(flowPicture);

    // --help and --version answer before the GUI application exists: that one
    // needs a display, and these must work without one (over ssh, in a package
    // build). Errors are left to the full parse below, which also knows Qt's
    // own options such as -platform.
    if (helpOrVersionAsked(parser, argc, argv, help, version)) {
        const QCoreApplication console(argc, argv);
        if (parser.isSet(version)) parser.showVersion();
        parser.showHelp();
    }

    if (!displayNamed(argc, argv)) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }
    gQtHandler = qInstallMessageHandler(startupMessages);
    gMakingApplication = true;
    QApplication app(argc, argv);
    gMakingApplication = false;
    // Made after all: what Qt had to say goes out as it would have.
    for (const auto& [type, text] : std::as_const(gHeldMessages)) gQtHandler(type, QMessageLogContext(), text);
    gHeldMessages.clear();
    QApplication::setApplicationDisplayName(vessik::ui::MainWindow::applicationTitle());
    QGuiApplication::setDesktopFileName(QStringLiteral(VESSIK_APP_ID));
    parser.process(app);
    if (parser.positionalArguments().size() > 1) {
        std::fprintf(stderr, "vessik: give at most one mission file\n");
        return 2;
    }

    vessik::MissionDocument document;
    vessik::ui::MainWindow window(document);
    const bool picture = parser.isSet(screenshot) || parser.isSet(flowPicture);
    // A picture shows the window sized for all its pages, made at once.
    if (picture || parser.isSet(mapPicture)) window.buildAllParts();
    if (!parser.isSet(screenshot)) window.restoreWindowState();
    if (parser.isSet(exitWhenShown)) window.installEventFilter(new vessik::ui::QuitWhenShown(&window));
    // Shown first, so that an error about the file has a window behind it.
    if (!picture) window.show();
    // The map opens again if it was open when the editor last closed.
    if (!picture && QSettings().value(QStringLiteral("map/visible")).toBool()) window.showMap();
    if (!parser.positionalArguments().isEmpty()) {
        const bool opened = window.openMissionFile(parser.positionalArguments().constFirst());
        if (!opened && picture) return 1;
    }
    if (parser.isSet(flowPicture)) {
        // The window with the Flow window shown on its third flight group.
        window.resize(window.sizeHint().expandedTo(QSize(980, 640)));
        window.show();
        window.selectFlightGroup(3);
        if (auto* item = window.findChild<QAction*>(QStringLiteral("Flow"))) item->trigger();
        QApplication::processEvents();
        auto* flow = window.findChild<QWidget*>(QStringLiteral("FlowWindow"));
        return flow && flow->grab().save(parser.value(flowPicture)) ? 0 : 1;
    }
    if (picture) return saveScreenshot(window, parser.value(screenshot), parser.value(tab).toInt());
    if (parser.isSet(mapPicture)) {
        // The map of the mission's busiest region, with its first flight group selected.
        window.selectFlightGroup(1);
        window.showMap();
        QApplication::processEvents();
        return window.mapWindow()->grab().save(parser.value(mapPicture)) ? 0 : 1;
    }
    // Work an editor lost in a crash is offered once the window is up.
    if (!parser.isSet(exitWhenShown)) QTimer::singleShot(0, &window, [&window] { window.offerRecovery(); });
    return app.exec();
}

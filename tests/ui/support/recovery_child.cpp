// The editor as the recovery tests kill it: opens the mission given, types
// each NAME into flight group 1 as a user would, waits after each until its
// recovery copy is written (a second later) and says "copy N" on stdout, then
// keeps running until it is killed.
//
// VESSIK_RECOVERY_KILL_AT=N:STEP kills it (SIGKILL, as a crash would) at that
// point of writing copy N: before, created (the temporary file exists),
// written (complete, not yet in place) or after. Each copy is then asked for
// once its name is typed in full rather than left to the timer, so that copy
// N holds exactly the Nth name however slowly the keys arrive.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QTest>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "common/fglist.h"
#include "main/mainwindow.h"
#include "session/recovery.h"
#include "session/settings.h"
#include "mission.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: recovery_child MISSION NAME...\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    QCoreApplication::setOrganizationName(QStringLiteral("VessikTests"));
    QCoreApplication::setApplicationName(QStringLiteral("recovery_child"));
    QApplication app(argc, argv);
    const QByteArray killAt = qgetenv("VESSIK_RECOVERY_KILL_AT");
    vessik::ui::settings::setAutosaveSeconds(killAt.isEmpty() ? 1 : 3600);
    int copiesDone = 0;
    vessik::ui::RecoveryWriter::setStepHook([&](int copy, const char* step) {
        if (killAt == QByteArray::number(copy) + ':' + step) std::raise(SIGKILL);
        if (std::strcmp(step, "after") == 0) copiesDone = copy;
    });

    vessik::MissionDocument doc;
    vessik::ui::MainWindow window(doc);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !window.openMissionFile(QString::fromLocal8Bit(argv[1]))) return 1;
    auto* list = window.findChild<vessik::ui::FlightGroupList*>(QStringLiteral("ListFG"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rowRect(0).center());
    auto* name = window.findChild<QLineEdit*>(QStringLiteral("EditFGName"));
    for (int i = 2; i < argc; ++i) {
        name->setFocus();
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClicks(name, QString::fromLocal8Bit(argv[i]));
        const int copy = i - 1;
        if (!killAt.isEmpty()) window.autosaveNow();
        if (!QTest::qWaitFor([&] { return copiesDone >= copy; }, 60000)) return 1;
        std::printf("copy %d\n", copy);
        std::fflush(stdout);
    }
    return app.exec();
}

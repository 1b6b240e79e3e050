// The editor as the recovery test kills it: opens the mission given, types a
// name into flight group 1 as a user would, says so on stdout, and keeps
// running (its recovery copy is written after a second) until it is killed.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QTest>
#include <cstdio>

#include "main/mainform.h"
#include "main/settings.h"
#include "mission.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: recovery_child MISSION NAME\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    QCoreApplication::setOrganizationName(QStringLiteral("VessikTests"));
    QCoreApplication::setApplicationName(QStringLiteral("recovery_child"));
    QApplication app(argc, argv);
    vessik::ui::settings::setAutosaveSeconds(1);

    vessik::MissionDocument doc;
    vessik::ui::Tfrmmain window(doc);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !window.openMissionFile(QString::fromLocal8Bit(argv[1]))) return 1;
    auto* list = window.findChild<QListWidget*>(QStringLiteral("ListFG"));
    QListWidgetItem* first = list->item(0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(first).center());
    auto* name = window.findChild<QLineEdit*>(QStringLiteral("EditFGName"));
    name->setFocus();
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(name, Qt::Key_Backspace);
    QTest::keyClicks(name, QString::fromLocal8Bit(argv[2]));
    QApplication::processEvents();
    std::printf("edited\n");
    std::fflush(stdout);
    return app.exec();
}

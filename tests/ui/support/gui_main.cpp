// Entry point of the GUI test programs: one QApplication, offscreen unless a
// platform was chosen.
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "main/mainwindow.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings and recovery copies of each test program go to a folder of its
    // own: never the user's, and not another test program's running beside it.
    const QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.filePath(QStringLiteral("config")));
    QCoreApplication::setOrganizationName(QStringLiteral("VessikTests"));
    QApplication app(argc, argv);
    // The suites look controls up as soon as the window is made: every part
    // is made with it, unless a run asks for the window as users get it.
    vessik::ui::MainWindow::setBuildAtOnce(qEnvironmentVariableIsEmpty("VESSIK_TEST_LAZY_PARTS"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

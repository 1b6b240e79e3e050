/*
 * Rebuilds the whole menu from the stored list of recent files instead of patching single items.
 * The menu keeps no list of its own: fill() reads the settings each time, and a chosen item hands
 * its path to the session.
 */
#include "recentfilesmenu.h"

#include <QAction>
#include <QFileInfo>
#include <QTimer>

#include "session/missionsession.h"
#include "session/settings.h"

namespace vessik::ui {

RecentFilesMenu::RecentFilesMenu(MissionSession& session, QWidget* parent)
    : QMenu(QStringLiteral("Open &recent"), parent), session_(session) {
    setObjectName(QStringLiteral("RecentMenu"));
    connect(this, &QMenu::aboutToShow, this, &RecentFilesMenu::fill);
    connect(&session_, &MissionSession::recentFilesChanged, this, &RecentFilesMenu::fill);
    fill();
}

void RecentFilesMenu::fill() {
    clear();
    const QStringList files = settings::recentFiles();
    for (int i = 0; i < files.size(); ++i) {
        const QString& path = files.at(i);
        // &1 .. &9, then 1&0: a key for each.
        const QString key = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
        QAction* a = addAction(QStringLiteral("%1 %2").arg(key, QFileInfo(path).fileName()));
        a->setObjectName(QStringLiteral("Recent%1").arg(i + 1));
        a->setData(path);
        a->setToolTip(path);
        // The item's text has only the file name; the full path tells apart files of one name in
        // different folders.
        a->setStatusTip(path);
        MissionSession* session = &session_;
        // The path is captured by value, as the list it refers into ends with fill(). The session
        // is the timer's context, so a pending open is dropped if the session goes first.
        connect(a, &QAction::triggered, this, [session, path] {
            // Opened once the menu has closed.
            QTimer::singleShot(0, session, [session, path] { session->openRecent(path); });
        });
    }
    if (files.isEmpty()) addAction(QStringLiteral("(none)"))->setEnabled(false);
    addSeparator();
    QAction* clearAll = addAction(QStringLiteral("&Clear"), this, [this] {
        settings::clearRecentFiles();
        // Clearing the settings emits no signal, so the menu is refilled here.
        fill();
    });
    clearAll->setObjectName(QStringLiteral("ClearRecent"));
    clearAll->setEnabled(!files.isEmpty());
}

}  // namespace vessik::ui

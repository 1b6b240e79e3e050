// What the editor keeps between runs: the preferences, the recent files and
// the last folder of the file dialogs, in QSettings under the application's
// organization and name.
#pragma once

#include <QString>
#include <QStringList>

namespace vessik::ui::settings {

constexpr int kMaxRecentFiles = 10;
constexpr int kDefaultAutosaveSeconds = 60;

// Keep the replaced version of a file as NAME.bak when saving over it.
bool backups();
void setBackups(bool on);

// Duplicated and pasted flight groups whose name ends in a number get the
// next number free in the mission ("Beta 1" -> "Beta 2"); on by default.
bool renameCopies();
void setRenameCopies(bool on);

// How long unsaved work may wait before a recovery copy is written.
int autosaveSeconds();
void setAutosaveSeconds(int seconds);

// Most recent first, at most kMaxRecentFiles, no name twice. A change is
// read back at once and written to the settings on a thread of its own, so
// that opening a file does not wait for the disk.
QStringList recentFiles();
void addRecentFile(const QString& path);
void removeRecentFile(const QString& path);
void clearRecentFiles();
// Returns once the recent files set until now are in the settings.
void waitForWrites();

// The folder the file dialogs showed last; empty before the first use.
QString lastFolder();
void setLastFolder(const QString& folder);

}  // namespace vessik::ui::settings

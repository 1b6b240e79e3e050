/*
 * Reads and writes the editor's preferences through short-lived QSettings objects, so no value is
 * cached here and a getter sees the last one set. The application's names must be set before the
 * first call, since they decide where QSettings looks. Changes to the recent list start from the
 * cleaned list of recentFiles() and go back through storeRecent().
 */
#include "settings.h"

#include <QFileInfo>
#include <QSettings>
#include <algorithm>

namespace vessik::ui::settings {

namespace {

const QString kBackups = QStringLiteral("save/backups");
const QString kRenameCopies = QStringLiteral("groups/renameCopies");
const QString kAutosave = QStringLiteral("save/autosaveSeconds");
const QString kRecent = QStringLiteral("files/recent");
const QString kLastFolder = QStringLiteral("files/lastFolder");

// One spelling per file, so that the same file is listed once.
QString canonical(const QString& path) {
    const QFileInfo info(path);
    // canonicalFilePath() is empty for a file that does not exist, hence the absolute path then.
    return info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
}

// Settings are written (and synced to disk) only when they change: opening
// the file at the top of the list again writes nothing.
void store(const QString& key, const QVariant& value) {
    QSettings settings;
    if (settings.contains(key) && settings.value(key) == value) return;
    settings.setValue(key, value);
}

void storeRecent(QStringList list) {
    while (list.size() > kMaxRecentFiles) list.removeLast();
    store(kRecent, list);
}

}  // namespace

bool backups() { return QSettings().value(kBackups, true).toBool(); }
void setBackups(bool on) { store(kBackups, on); }

bool renameCopies() { return QSettings().value(kRenameCopies, true).toBool(); }
void setRenameCopies(bool on) { store(kRenameCopies, on); }

int autosaveSeconds() {
    bool ok = false;
    const int s = QSettings().value(kAutosave, kDefaultAutosaveSeconds).toInt(&ok);
    // A stored 0 or a text that is no number reads as the default, whereas setAutosaveSeconds(0)
    // stores 1.
    return ok && s >= 1 ? s : kDefaultAutosaveSeconds;
}
void setAutosaveSeconds(int seconds) { store(kAutosave, std::max(1, seconds)); }

QStringList recentFiles() {
    QStringList list = QSettings().value(kRecent).toStringList();
    list.removeAll(QString());
    // The first of two equal entries stays, so a file keeps its most recent place.
    list.removeDuplicates();
    while (list.size() > kMaxRecentFiles) list.removeLast();
    return list;
}

void addRecentFile(const QString& path) {
    const QString name = canonical(path);
    QStringList list = recentFiles();
    // Taken out before it is put in front: adding A to B, A, C gives A, B, C.
    list.removeAll(name);
    list.prepend(name);
    storeRecent(list);
}

// The path must be spelled as recentFiles() returns it; it is not made canonical here.
void removeRecentFile(const QString& path) {
    QStringList list = recentFiles();
    list.removeAll(path);
    storeRecent(list);
}

void clearRecentFiles() { QSettings().remove(kRecent); }

QString lastFolder() { return QSettings().value(kLastFolder).toString(); }
void setLastFolder(const QString& folder) { store(kLastFolder, folder); }

}  // namespace vessik::ui::settings

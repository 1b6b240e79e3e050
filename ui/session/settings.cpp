#include "settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QThreadPool>
#include <algorithm>
#include <optional>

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
    return info.exists() ? info.canonicalFilePath() : info.absoluteFilePath();
}

// Settings are written (and synced to disk) only when they change: opening
// the file at the top of the list again writes nothing.
void store(const QString& key, const QVariant& value) {
    QSettings settings;
    if (settings.contains(key) && settings.value(key) == value) return;
    settings.setValue(key, value);
}

// The recent files are written by a thread of their own: QSettings writes
// its file through a temporary file that it syncs to the disk, and on the
// way of an open that cost as much as reading a mission of a thousand
// groups. The list is kept here until it is written, so that the menu and
// every read see it at once; one write runs at a time and writes the list
// as last set, so the last one stays.
class RecentWriter {
public:
    static RecentWriter& instance() {
        static RecentWriter* writer = [] {
            auto* w = new RecentWriter;
            // Everything written before the application's settings go.
            qAddPostRoutine([] { RecentWriter::instance().wait(); });
            return w;
        }();
        return *writer;
    }

    void set(QStringList list) {
        {
            QMutexLocker lock(&mutex_);
            pending_ = std::move(list);
        }
        pool_.start([this] { writePending(); });
    }
    std::optional<QStringList> pending() const {
        QMutexLocker lock(&mutex_);
        return pending_;
    }
    void wait() { pool_.waitForDone(); }

private:
    RecentWriter() { pool_.setMaxThreadCount(1); }

    void writePending() {
        QStringList list;
        {
            QMutexLocker lock(&mutex_);
            if (!pending_) return;  // an earlier write took it
            list = *pending_;
        }
        if (list.isEmpty()) QSettings().remove(kRecent);
        else store(kRecent, list);
        QMutexLocker lock(&mutex_);
        if (pending_ == list) pending_.reset();
    }

    mutable QMutex mutex_;
    std::optional<QStringList> pending_;
    QThreadPool pool_;
};

void storeRecent(QStringList list) {
    while (list.size() > kMaxRecentFiles) list.removeLast();
    RecentWriter::instance().set(std::move(list));
}

}  // namespace

bool backups() { return QSettings().value(kBackups, true).toBool(); }
void setBackups(bool on) { store(kBackups, on); }

bool renameCopies() { return QSettings().value(kRenameCopies, true).toBool(); }
void setRenameCopies(bool on) { store(kRenameCopies, on); }

int autosaveSeconds() {
    bool ok = false;
    const int s = QSettings().value(kAutosave, kDefaultAutosaveSeconds).toInt(&ok);
    return ok && s >= 1 ? s : kDefaultAutosaveSeconds;
}
void setAutosaveSeconds(int seconds) { store(kAutosave, std::max(1, seconds)); }

QStringList recentFiles() {
    const std::optional<QStringList> pending = RecentWriter::instance().pending();
    QStringList list = pending ? *pending : QSettings().value(kRecent).toStringList();
    list.removeAll(QString());
    list.removeDuplicates();
    while (list.size() > kMaxRecentFiles) list.removeLast();
    return list;
}

void addRecentFile(const QString& path) {
    const QString name = canonical(path);
    QStringList list = recentFiles();
    list.removeAll(name);
    list.prepend(name);
    storeRecent(list);
}

void removeRecentFile(const QString& path) {
    QStringList list = recentFiles();
    list.removeAll(path);
    storeRecent(list);
}

void clearRecentFiles() { RecentWriter::instance().set({}); }

void waitForWrites() { RecentWriter::instance().wait(); }

QString lastFolder() { return QSettings().value(kLastFolder).toString(); }
void setLastFolder(const QString& folder) { store(kLastFolder, folder); }

}  // namespace vessik::ui::settings

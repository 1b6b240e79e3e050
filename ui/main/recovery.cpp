#include "recovery.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>

#include "fileio.h"
#include "mission.h"

namespace vessik::ui {

namespace {

std::string nativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString displayPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

const QString kMission = QStringLiteral(".tie");
const QString kNote = QStringLiteral(".json");
const QString kLock = QStringLiteral(".lock");

// A copy is kept locked for as long as its editor runs, however long that is;
// only a lock whose process is gone counts as stale.
std::unique_ptr<QLockFile> makeLock(const QString& path) {
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    return lock;
}

}  // namespace

namespace recovery {

QString folder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/recovery");
}

std::vector<RecoveryCopy> orphans() {
    std::vector<RecoveryCopy> found;
    const QDir dir(folder());
    for (const QFileInfo& noteInfo : dir.entryInfoList({QStringLiteral("*") + kNote}, QDir::Files)) {
        const QString base = dir.filePath(noteInfo.completeBaseName());
        RecoveryCopy copy{base + kMission, base + kNote, base + kLock, {}, {}};
        const QFileInfo missionInfo(copy.mission);
        if (!missionInfo.exists()) continue;
        // A copy whose editor still runs is that editor's business.
        {
            auto probe = makeLock(copy.lock);
            if (!probe->tryLock(0)) continue;
            probe->unlock();
        }
        QFile note(copy.note);
        if (!note.open(QIODevice::ReadOnly)) continue;
        const QJsonObject json = QJsonDocument::fromJson(note.readAll()).object();
        copy.file = json.value(QStringLiteral("file")).toString();
        copy.written = missionInfo.lastModified();
        // The file was saved after the copy was made: the copy is out of date.
        if (!copy.file.isEmpty()) {
            const QFileInfo fileInfo(copy.file);
            if (fileInfo.exists() && fileInfo.lastModified() >= copy.written) continue;
        }
        found.push_back(copy);
    }
    std::sort(found.begin(), found.end(),
              [](const RecoveryCopy& a, const RecoveryCopy& b) { return a.written > b.written; });
    return found;
}

void remove(const RecoveryCopy& copy) {
    // The note goes last: a copy without its note is never offered.
    QFile::remove(copy.mission);
    QFile::remove(copy.note);
    QFile::remove(copy.lock);
}

}  // namespace recovery

RecoveryWriter::RecoveryWriter() {
    static std::atomic<int> windows{0};
    base_ = QStringLiteral("%1/recovery-%2-%3")
                .arg(recovery::folder())
                .arg(QCoreApplication::applicationPid())
                .arg(++windows);
}

RecoveryWriter::~RecoveryWriter() { discard(); }

QString RecoveryWriter::missionPath() const { return base_ + kMission; }

Result RecoveryWriter::write(const MissionDocument& doc) {
    if (!QDir().mkpath(recovery::folder()))
        return Result::failure("Cannot create the folder for recovery copies " + nativePath(recovery::folder()) + ".");
    if (!lock_) {
        lock_ = makeLock(base_ + kLock);
        if (!lock_->tryLock(0)) {
            lock_.reset();
            return Result::failure("Cannot lock the recovery copy " + nativePath(missionPath()) + ".");
        }
    }
    const std::vector<std::uint8_t> bytes = doc.serialize();
    if (Result r = writeFileAtomically(nativePath(missionPath()), bytes); !r) return r;
    written_ = true;
    QJsonObject json;
    json.insert(QStringLiteral("file"), displayPath(doc.fileName()));
    json.insert(QStringLiteral("written"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    json.insert(QStringLiteral("flightGroups"), doc.flightGroupCount());
    const QByteArray text = QJsonDocument(json).toJson();
    return writeFileAtomically(nativePath(base_ + kNote),
                               std::span(reinterpret_cast<const std::uint8_t*>(text.constData()),
                                         static_cast<std::size_t>(text.size())));
}

void RecoveryWriter::discard() {
    if (written_) {
        QFile::remove(base_ + kMission);
        QFile::remove(base_ + kNote);
        written_ = false;
    }
    if (lock_) {
        lock_->unlock();
        lock_.reset();
    }
}

}  // namespace vessik::ui

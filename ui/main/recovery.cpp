#include "recovery.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>

#include "fileio.h"
#include "mission.h"

namespace vessik::ui {

namespace {

std::string nativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

const QString kCopy = QStringLiteral(".recovery");
const QString kLock = QStringLiteral(".lock");

// A copy begins with this line, then the length of the file name in bytes on
// a line of its own, the file name and a line end; the mission follows.
const QByteArray kMagic = QByteArrayLiteral("vessik recovery copy 1\n");

// A copy is kept locked for as long as its editor runs, however long that is;
// only a lock whose process is gone counts as stale.
std::unique_ptr<QLockFile> makeLock(const QString& path) {
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    return lock;
}

// Whether an editor still holds the lock; a stale lock file is removed.
bool heldByALiveEditor(const QString& lockPath) {
    auto probe = makeLock(lockPath);
    if (!probe->tryLock(0)) return true;  // held, or not to be judged from here
    probe->unlock();  // removes the file
    return false;
}

// Splits a copy into the file it belongs to and the mission's offset.
bool readHead(const QByteArray& bytes, QString& file, qsizetype& missionAt) {
    if (!bytes.startsWith(kMagic)) return false;
    const qsizetype lineEnd = bytes.indexOf('\n', kMagic.size());
    if (lineEnd < 0 || lineEnd - kMagic.size() > 10) return false;
    bool ok = false;
    const qsizetype length = bytes.mid(kMagic.size(), lineEnd - kMagic.size()).toLongLong(&ok);
    if (!ok || length < 0 || length > bytes.size() - lineEnd - 2 || bytes.at(lineEnd + 1 + length) != '\n') return false;
    file = QFile::decodeName(bytes.mid(lineEnd + 1, length));
    missionAt = lineEnd + 2 + length;
    return true;
}

// The first bytes of a copy, enough for its head (a file name is at most 4096).
QByteArray headOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.read(kMagic.size() + 16 + 4096 + 1);
}

RecoveryWriter::StepHook& stepHook() {
    static RecoveryWriter::StepHook hook;
    return hook;
}

}  // namespace

namespace recovery {

QString folder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/recovery");
}

std::vector<RecoveryCopy> orphans() {
    // Temporary files of copies whose writing was cut short.
    removeLeftoverTemporaryFiles();
    std::vector<RecoveryCopy> found;
    const QDir dir(folder());
    // Locks of editors that are gone, with or without a copy.
    for (const QFileInfo& lock : dir.entryInfoList({QStringLiteral("*") + kLock}, QDir::Files | QDir::Hidden))
        heldByALiveEditor(lock.filePath());
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*") + kCopy}, QDir::Files)) {
        const QString base = dir.filePath(info.completeBaseName());
        RecoveryCopy copy{info.filePath(), base + kLock, {}, info.lastModified()};
        // A copy whose editor still runs is that editor's business.
        if (heldByALiveEditor(copy.lock)) continue;
        qsizetype missionAt = 0;
        if (!readHead(headOf(copy.path), copy.file, missionAt)) continue;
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

Result load(const RecoveryCopy& copy, MissionDocument& doc) {
    QFile f(copy.path);
    if (!f.open(QIODevice::ReadOnly))
        return Result::failure("Cannot open the recovery copy \"" + nativePath(copy.path) + "\": " +
                               f.errorString().toStdString() + ".");
    const QByteArray bytes = f.readAll();
    QString file;
    qsizetype missionAt = 0;
    if (!readHead(bytes, file, missionAt))
        return Result::failure("\"" + nativePath(copy.path) + "\" is not a recovery copy.");
    const std::span<const std::uint8_t> mission(reinterpret_cast<const std::uint8_t*>(bytes.constData()) + missionAt,
                                                static_cast<std::size_t>(bytes.size() - missionAt));
    if (Result r = doc.load(mission); !r)
        return Result::failure("Cannot open the recovery copy \"" + nativePath(copy.path) + "\": " + r.message());
    return Result::success();
}

void remove(const RecoveryCopy& copy) {
    QFile::remove(copy.path);
    // Only a lock nobody holds.
    heldByALiveEditor(copy.lock);
}

}  // namespace recovery

void RecoveryWriter::setStepHook(StepHook hook) { stepHook() = std::move(hook); }

RecoveryWriter::RecoveryWriter() {
    static std::atomic<int> windows{0};
    base_ = QStringLiteral("%1/recovery-%2-%3")
                .arg(recovery::folder())
                .arg(QCoreApplication::applicationPid())
                .arg(++windows);
}

RecoveryWriter::~RecoveryWriter() { discard(); }

QString RecoveryWriter::copyPath() const { return base_ + kCopy; }

Result RecoveryWriter::write(const MissionDocument& doc) {
    const int copy = ++copies_;
    const StepHook& hook = stepHook();
    if (hook) hook(copy, "before");
    if (!QDir().mkpath(recovery::folder()))
        return Result::failure("Cannot create the folder for recovery copies " + nativePath(recovery::folder()) + ".");
    if (!lock_) {
        lock_ = makeLock(base_ + kLock);
        if (!lock_->tryLock(0)) {
            lock_.reset();
            return Result::failure("Cannot lock the recovery copy " + nativePath(copyPath()) + ".");
        }
    }
    const QByteArray file = QByteArray::fromStdString(doc.fileName());
    const QByteArray head = kMagic + QByteArray::number(file.size()) + '\n' + file + '\n';
    const std::vector<std::uint8_t> bytes = doc.serialize();
    const std::span<const std::uint8_t> pieces[] = {
        {reinterpret_cast<const std::uint8_t*>(head.constData()), static_cast<std::size_t>(head.size())}, bytes};
    WriteOptions options;
    if (hook) options.onStep = [&hook, copy](const char* step) { hook(copy, step); };
    if (Result r = writeFileAtomically(nativePath(copyPath()), std::span<const std::span<const std::uint8_t>>(pieces),
                                       options);
        !r)
        return r;
    written_ = true;
    if (hook) hook(copy, "after");
    return Result::success();
}

void RecoveryWriter::discard() {
    if (written_) {
        QFile::remove(copyPath());
        written_ = false;
    }
    if (lock_) {
        lock_->unlock();
        lock_.reset();
    }
}

}  // namespace vessik::ui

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

// The recovery folder, private to this account: made 0700, never a symbolic
// link, never another user's folder, from the user's data folder down.
Result makeRecoveryFolder() {
    const QString generic = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = recovery::folder();
    if (!generic.isEmpty() && folder.startsWith(generic + u'/'))
        return makePrivateFolders(nativePath(generic), nativePath(folder.mid(generic.size() + 1)));
    const QFileInfo info(folder);
    return makePrivateFolders(nativePath(info.path()), nativePath(info.fileName()));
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
    // Copies in a folder others could have put them in are not offered.
    if (!makeRecoveryFolder()) return found;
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

// What the window's thread does before a copy is written: the folder, the
// lock and the copy's bytes; the writing itself may then run anywhere.
Result RecoveryWriter::prepare(const MissionDocument& doc, Job& job) {
    job.copy = ++copies_;
    if (const StepHook& hook = stepHook()) hook(job.copy, "before");
    if (Result r = makeRecoveryFolder(); !r) return r;
    if (!lock_) {
        lock_ = makeLock(base_ + kLock);
        if (!lock_->tryLock(0)) {
            lock_.reset();
            return Result::failure("Cannot lock the recovery copy " + nativePath(copyPath()) + ".");
        }
        // Made with the process's mask; as private as the copy.
        QFile::setPermissions(base_ + kLock, QFile::ReadOwner | QFile::WriteOwner);
    }
    const QByteArray file = QByteArray::fromStdString(doc.fileName());
    job.head = (kMagic + QByteArray::number(file.size()) + '\n' + file + '\n').toStdString();
    job.bytes = doc.snapshot();
    job.path = nativePath(copyPath());
    return Result::success();
}

Result RecoveryWriter::run(const Job& job) {
    const StepHook& hook = stepHook();
    std::vector<std::span<const std::uint8_t>> pieces = job.bytes.pieces();
    pieces.insert(pieces.begin(), {reinterpret_cast<const std::uint8_t*>(job.head.data()), job.head.size()});
    WriteOptions options;
    // The work of a private mission stays private, whatever the mask.
    options.mode = 0600;
    const int copy = job.copy;
    if (hook) options.onStep = [&hook, copy](const char* step) { hook(copy, step); };
    if (Result r = writeFileAtomically(job.path, pieces, options); !r)
        return r;
    if (hook) hook(copy, "after");
    return Result::success();
}

Result RecoveryWriter::write(const MissionDocument& doc) {
    wait();
    Job job;
    if (Result r = prepare(doc, job); !r) return r;
    Result r = run(job);
    if (r) written_ = true;
    return r;
}

void RecoveryWriter::writeInBackground(const MissionDocument& doc, QObject* context, std::function<void(Result)> done) {
    // One write at a time; a request meanwhile is one more copy once it is
    // done, of the mission as it is then.
    if (running_.valid()) {
        again_ = [this, &doc, context, done] { writeInBackground(doc, context, done); };
        return;
    }
    auto job = std::make_shared<Job>();
    if (Result r = prepare(doc, *job); !r) {
        done(r);
        return;
    }
    startJob(context, [job] { return run(*job); }, [this, done](const Result& r) {
        if (r) written_ = true;
        done(r);
    });
}

void RecoveryWriter::startJob(QObject* context, std::function<Result()> work, std::function<void(Result)> done) {
    const int id = ++jobs_;
    running_ = std::async(std::launch::async, [this, context, work = std::move(work), done = std::move(done), id] {
        Result r = work();
        // Back on the window's thread. The context holds the writer, whose
        // end waits for this job, so both are still there when it is posted;
        // a context deleted since drops the call.
        QMetaObject::invokeMethod(
            context,
            [this, r, done, id] {
                if (!running_.valid() || id != jobs_) return;  // collected by wait() meanwhile
                static_cast<void>(running_.get());  // r is its value
                done(r);
                if (auto next = std::exchange(again_, nullptr)) next();
            },
            Qt::QueuedConnection);
        return r;
    });
}

void RecoveryWriter::wait() {
    // A copy asked for meanwhile is written too, as it would have been.
    while (running_.valid()) {
        const Result r = running_.get();
        if (r) written_ = true;
        if (auto next = std::exchange(again_, nullptr)) next();
    }
}

void RecoveryWriter::discard() {
    // A copy being written would come back after the removal.
    again_ = nullptr;
    wait();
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

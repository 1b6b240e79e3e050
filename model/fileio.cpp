#include "fileio.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "layout.h"

namespace vessik {

namespace {

// The longest mission a file can hold: both counts and all 256 string lengths
// at their largest. Nothing past it is ever used, so a larger file is refused
// rather than read into memory.
constexpr std::size_t kMaxMissionBytes = block::kFixedFileBytes + 32767 * (block::kFlightGroup + block::kMessage) +
                                         2 * block::kStringTableEntries * 32767;

// The temporary file's name adds 8 characters to the part of the target's name
// it keeps; this much leaves room under the usual 255-byte limit of a name.
constexpr std::size_t kTempNameStem = 200;

std::string reason(int err) { return std::strerror(err); }

std::string dirOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links so that the file they point to is replaced, not the link.
bool resolveLinks(std::string& path, std::string& error) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char buf[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
        if (n < 0) {
            error = reason(errno);
            return false;
        }
        std::string target(buf, static_cast<std::size_t>(n));
        path = (target.empty() || target[0] != '/') ? dirOf(path) + "/" + target : target;
    }
    error = reason(ELOOP);
    return false;
}

bool writeAll(int fd, std::span<const std::span<const std::uint8_t>> pieces, int& err) {
    std::vector<iovec> iov;
    iov.reserve(pieces.size());
    for (const auto& p : pieces)
        if (!p.empty()) iov.push_back({const_cast<std::uint8_t*>(p.data()), p.size()});
    std::size_t first = 0;
    while (first < iov.size()) {
        const int count = static_cast<int>(std::min<std::size_t>(iov.size() - first, IOV_MAX));
        ssize_t n = ::writev(fd, iov.data() + first, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        if (n == 0) {
            err = EIO;
            return false;
        }
        // Skip what was written; a piece written in part continues where it stopped.
        auto left = static_cast<std::size_t>(n);
        while (first < iov.size() && left >= iov[first].iov_len) left -= iov[first++].iov_len;
        if (left > 0) {
            iov[first].iov_base = static_cast<std::uint8_t*>(iov[first].iov_base) + left;
            iov[first].iov_len -= left;
        }
    }
    return true;
}


// When this process started, as the file system's clock tells it. A temporary
// file last written before then cannot belong to a save of this process.
const timespec kProcessStart = [] {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t;
}();

// A temporary file that nobody holds and nobody wrote for this long is left
// over, whichever process made it.
constexpr time_t kAbandonedAfterSeconds = 60;

FileStamp stampOf(const struct stat& st) {
    FileStamp s;
    s.exists = true;
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    return s;
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

// Why a save onto this existing entry is refused, or "" when it may be replaced.
std::string refusalFor(const std::string& path, const std::string& target, const struct stat& st) {
    if (S_ISREG(st.st_mode)) return {};
    std::string where = "it is ";
    if (target != path) where = "it leads to \"" + target + "\", which is ";
    return "Cannot save \"" + path + "\": " + where + kindOf(st.st_mode) +
           ", not a mission file. Nothing was changed; choose a file name instead.";
}

// A file this user may not write, or one nobody may write: root could, but
// a file marked read-only for everyone was marked so on purpose.
bool isReadOnly(const std::string& target, const struct stat& st) {
    if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return errno == EACCES || errno == EPERM;
    return (st.st_mode & 0222) == 0;
}

std::string userName(uid_t uid) {
    std::string name = "user " + std::to_string(uid);
    std::vector<char> buf(16384);
    passwd pw{}, *found = nullptr;
    if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found)
        name += " (" + std::string(found->pw_name) + ")";
    return name;
}

std::string groupName(gid_t gid) {
    std::string name = "group " + std::to_string(gid);
    std::vector<char> buf(16384);
    group gr{}, *found = nullptr;
    if (getgrgid_r(gid, &gr, buf.data(), buf.size(), &found) == 0 && found)
        name += " (" + std::string(found->gr_name) + ")";
    return name;
}

bool olderThan(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Whether name is one of our temporary names for the target: the prefix and
// exactly the six letters or digits mkostemp puts in.
bool isTempName(const char* name, const std::string& prefix) {
    const std::size_t n = std::strlen(name);
    if (n != prefix.size() + 6 || std::strncmp(name, prefix.data(), prefix.size()) != 0) return false;
    for (std::size_t i = prefix.size(); i < n; ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// Removes temporary files an earlier save of the same target left behind when
// it was killed. A save holds an exclusive lock on its temporary file from
// creation to rename, so a file someone holds is a save in progress and stays.
// An unlocked one is removed only when it is old enough that it cannot be a
// save that has created its file but not yet locked it: written to before this
// process started (its lock comes before its first byte, so a non-empty file
// was locked when written), or not touched for a minute. Nothing else is
// touched: plain files of exactly our name pattern, with no other hard link.
void removeLeftovers(const std::string& dir, const std::string& prefix) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    const int dfd = dirfd(d);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const timespec stale{now.tv_sec - kAbandonedAfterSeconds, now.tv_nsec};
    while (const dirent* e = readdir(d)) {
        if (!isTempName(e->d_name, prefix)) continue;
        struct stat st;
        // Checked before opening: opening a device can act on it.
        if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        const int fd = openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held;
        const bool abandoned = fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_nlink == 1 &&
                               held.st_dev == st.st_dev && held.st_ino == st.st_ino &&
                               (olderThan(held.st_mtim, stale) ||
                                (held.st_size > 0 && olderThan(held.st_mtim, kProcessStart))) &&
                               flock(fd, LOCK_EX | LOCK_NB) == 0;
        // The name must still be the file we locked.
        struct stat again;
        if (abandoned && fstatat(dfd, e->d_name, &again, AT_SYMLINK_NOFOLLOW) == 0 && again.st_dev == held.st_dev &&
            again.st_ino == held.st_ino)
            unlinkat(dfd, e->d_name, 0);
        ::close(fd);
    }
    closedir(d);
}

}  // namespace

FileReader::~FileReader() {
    if (fd_ >= 0) ::close(fd_);
}

std::size_t FileReader::maxBytes() { return kMaxMissionBytes; }

Result FileReader::tooLarge() const {
    return Result::failure("Cannot read \"" + path_ + "\": it is larger than any mission file (" +
                           std::to_string(kMaxMissionBytes) + " bytes).");
}

Result FileReader::open(const std::string& path) {
    path_ = path;
    // Non-blocking, so that opening a named pipe or a device does not wait for a
    // writer; anything but a plain file is refused below.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) return Result::failure("Cannot open \"" + path + "\": " + reason(errno) + ".");
    struct stat st;
    if (fstat(fd_, &st) != 0) return Result::failure("Cannot read \"" + path + "\": " + reason(errno) + ".");
    if (!S_ISREG(st.st_mode)) return Result::failure("Cannot read \"" + path + "\": it is not a file.");
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxMissionBytes) return tooLarge();
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    size_ = static_cast<std::uint64_t>(st.st_size);
    stamp_ = stampOf(st);
    return Result::success();
}

Result FileReader::read(std::uint8_t* dst, std::size_t n, std::size_t& got) {
    got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd_, dst + got, n - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            return Result::failure("Cannot read \"" + path_ + "\": " + reason(errno) + ".");
        }
        if (r == 0) break;
        got += static_cast<std::size_t>(r);
        pos_ += static_cast<std::uint64_t>(r);
    }
    return Result::success();
}

Result readFileBytes(const std::string& path, std::vector<std::uint8_t>& out, FileStamp* stamp) {
    FileReader file;
    if (Result r = file.open(path); !r) return r;
    std::vector<std::uint8_t> bytes;
    if (Result r = file.readRest(bytes); !r) return r;
    out = std::move(bytes);
    if (stamp) *stamp = file.stamp();
    return Result::success();
}

FileStamp fileStamp(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return {};
    return stampOf(st);
}

SaveTarget inspectTarget(const std::string& path) {
    SaveTarget t;
    t.resolved = path;
    std::string linkError;
    if (!resolveLinks(t.resolved, linkError)) {
        t.refusal = "Cannot save \"" + path + "\": " + linkError + ".";
        return t;
    }
    struct stat st;
    if (lstat(t.resolved.c_str(), &st) != 0) return t;
    t.exists = true;
    t.refusal = refusalFor(path, t.resolved, st);
    t.regular = t.refusal.empty();
    if (!t.regular) return t;
    t.readOnly = isReadOnly(t.resolved, st);
    t.multipleLinks = st.st_nlink > 1;
    t.ownerWillChange = geteuid() != 0 && st.st_uid != geteuid();
    return t;
}

Result writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, const WriteOptions& options,
                           FileStamp* written) {
    const std::span<const std::uint8_t> whole[] = {bytes};
    return writeFileAtomically(path, std::span<const std::span<const std::uint8_t>>(whole), options, written);
}

Result writeFileAtomically(const std::string& path, std::span<const std::span<const std::uint8_t>> pieces,
                           const WriteOptions& options, FileStamp* written) {
    auto fail = [&](const std::string& what, int err) {
        return Result::failure("Cannot save \"" + path + "\": " + what + reason(err) + ".");
    };
    std::string target = path;
    std::string linkError;
    if (!resolveLinks(target, linkError)) return Result::failure("Cannot save \"" + path + "\": " + linkError + ".");

    struct stat old;
    const bool exists = lstat(target.c_str(), &old) == 0;
    if (exists) {
        if (std::string refusal = refusalFor(path, target, old); !refusal.empty()) return Result::failure(refusal);
        if (!options.replaceReadOnly && isReadOnly(target, old))
            return Result::failure("Cannot save \"" + path + "\": it is read-only. It was left as it is.");
        if (options.expected && stampOf(old) != *options.expected)
            return Result::failure("Cannot save \"" + path +
                                   "\": another program changed it on disk since it was opened or saved. It was "
                                   "left as it is.");
    }

    const std::string dir = dirOf(target);
    const std::string prefix = "." + baseOf(target).substr(0, kTempNameStem) + ".";
    // First, so that the space of files left by killed saves is free for this one.
    removeLeftovers(dir, prefix);
    std::string tmp = dir + "/" + prefix + "XXXXXX";
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if ((err == EACCES || err == EPERM) && exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0)
            return Result::failure(
                "Cannot save \"" + path + "\": the folder \"" + dir + "\" does not let this account create files (" +
                reason(err) +
                "). A save writes a new file beside the old one and then swaps them, so that the old file stays "
                "whole if the save is cut short. The file was left as it is; save under another name in a folder "
                "you can write to, or get write permission on the folder.");
        return fail("", err);
    }
    // Held until the file is renamed, so a save of the same target elsewhere
    // does not take it for a leftover. A file system without locks still saves.
    flock(fd, LOCK_EX | LOCK_NB);

    // A failed write past a size limit must come back as an error, not a signal.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);

    Result done = Result::success();
    int err = 0;
    bool ok = true;
    mode_t mode;
    if (exists) {
        // Keep whose file it is, then its permissions (a change of owner clears
        // the set-id bits, so the mode comes second). Set-id bits are not handed
        // to an owner or group the file did not have.
        mode = old.st_mode & 07777;
        struct stat mine;
        ok = fstat(fd, &mine) == 0 || (err = errno, false);
        if (ok && (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
            fchown(fd, old.st_uid, old.st_gid) != 0) {
            // An ordinary account can still give the file its group when it is a member.
            if (mine.st_gid != old.st_gid && fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0) mine.st_gid = old.st_gid;
            if (mine.st_uid != old.st_uid) {
                mode &= ~S_ISUID;
                done.addWarning("\"" + path + "\" now belongs to " + userName(mine.st_uid) + " instead of " +
                                userName(old.st_uid) + ": this account cannot give a file to another user.");
            }
            if (mine.st_gid != old.st_gid) {
                mode &= ~S_ISGID;
                done.addWarning("\"" + path + "\" now has " + groupName(mine.st_gid) + " instead of " +
                                groupName(old.st_gid) + ": this account cannot give a file that group.");
            }
        }
        if (old.st_nlink > 1) {
            const auto others = static_cast<unsigned long long>(old.st_nlink - 1);
            done.addWarning("\"" + path + "\" shared its file with " +
                            (others == 1 ? std::string("another name (a hard link), which still shows")
                                         : std::to_string(others) + " other names (hard links), which still show") +
                            " the previous mission; only this name holds the saved one.");
        }
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    ok = ok && (fchmod(fd, mode) == 0 || (err = errno, false));
    ok = ok && writeAll(fd, pieces, err);
    ok = ok && (fsync(fd) == 0 || (err = errno, false));
    // The target may have been replaced by something else while we wrote.
    struct stat now;
    if (ok && lstat(target.c_str(), &now) == 0) {
        if (std::string refusal = refusalFor(path, target, now); !refusal.empty()) {
            sigaction(SIGXFSZ, &previous, nullptr);
            ::unlink(tmp.c_str());
            ::close(fd);
            return Result::failure(refusal);
        }
    }
    // Renamed while still open and locked: see flock above.
    ok = ok && (std::rename(tmp.c_str(), target.c_str()) == 0 || (err = errno, false));
    struct stat mine;
    if (ok && written) *written = fstat(fd, &mine) == 0 ? stampOf(mine) : fileStamp(target);
    const int closeResult = ::close(fd);
    const int closeErr = errno;
    sigaction(SIGXFSZ, &previous, nullptr);
    if (!ok) {
        ::unlink(tmp.c_str());
        return fail("", err);
    }
    if (closeResult != 0 && closeErr != EINTR)
        done.addWarning("\"" + path + "\" was saved, but closing it reported: " + reason(closeErr) + ".");
    // Make the rename itself durable. The file is replaced whatever happens
    // here, so a failure is a warning, not a failed save.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        const int syncResult = fsync(dfd);
        const int syncErr = errno;
        ::close(dfd);
        // Some file systems cannot sync a folder; the file itself is already on disk.
        if (syncResult != 0 && syncErr != EINVAL && syncErr != EROFS)
            done.addWarning("\"" + path + "\" was saved, but its folder could not be synced (" + reason(syncErr) +
                            "): after a power failure the folder may still show the previous file.");
    }
    return done;
}
}  // namespace vessik

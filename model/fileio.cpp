#include "fileio.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

// ------------------------------------------------- temporary files and notes
//
// A save writes a temporary file beside the target. Only a save may remove a
// temporary file a killed save left, and only one this program provably made:
// its name carries the program's marker, and before it is created a note
// naming it is written into the note folder and locked for as long as the
// saving process lives. The note also records the file's device and inode
// once it exists. A later save removes a file only when its note is no longer
// locked (the saver is gone) and the name still leads to that very file. A
// file that merely looks like a temporary name has no note and is never
// touched.

// Put between the target's name and the random letters: ".m.tie.vessik-Ab12Cd".
constexpr char kTempMarker[] = ".vessik-";
constexpr char kNoteSuffix[] = ".note";
constexpr char kNoteHead[] = "vessik temporary file 1\n";

std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return path;
    return std::string(buf) + "/" + path;
}

bool makeFolders(const std::string& path) {
    std::size_t at = 1;
    while (at <= path.size()) {
        at = path.find('/', at);
        if (at == std::string::npos) at = path.size();
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        ++at;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string randomLetters(std::size_t n) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char raw[16];
    if (getentropy(raw, sizeof raw) != 0) {
        // No entropy source: the time and the process still make a name that
        // O_EXCL keeps from clashing.
        timespec t{};
        clock_gettime(CLOCK_REALTIME, &t);
        std::uint64_t v = static_cast<std::uint64_t>(t.tv_nsec) ^ (static_cast<std::uint64_t>(getpid()) << 32);
        for (unsigned char& c : raw) c = static_cast<unsigned char>(v >>= 3);
    }
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += kLetters[raw[i % sizeof raw] % (sizeof kLetters - 1)];
    return out;
}

// The note of one temporary file. Without a note folder the save still goes
// on; a file it leaves when killed is then never removed, which is the safe
// way to fail.
class TempNote {
public:
    TempNote() = default;
    TempNote(const TempNote&) = delete;
    TempNote& operator=(const TempNote&) = delete;
    ~TempNote() { drop(); }

    // Records that path is about to be made; replaces what the note said.
    void name(const std::string& path) {
        if (fd_ < 0 && !open()) return;
        const std::string text = kNoteHead + absolute(path) + "\n";
        if (ftruncate(fd_, 0) != 0 || pwrite(fd_, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size()))
            drop();
        else
            size_ = static_cast<off_t>(text.size());
    }
    // Records which file the name leads to now that it exists.
    void identify(const struct stat& st) {
        if (fd_ < 0) return;
        const std::string text = std::to_string(static_cast<unsigned long long>(st.st_dev)) + " " +
                                 std::to_string(static_cast<unsigned long long>(st.st_ino)) + "\n";
        if (pwrite(fd_, text.data(), text.size(), size_) != static_cast<ssize_t>(text.size())) drop();
    }
    // The file is renamed or removed: nothing is left to clean.
    void drop() {
        if (fd_ < 0) return;
        ::unlink(path_.c_str());  // before the lock goes with the close
        ::close(fd_);
        fd_ = -1;
    }

private:
    bool open() {
        const std::string folder = temporaryNoteFolder();
        if (folder.empty() || !makeFolders(folder)) return false;
        // Made and locked under a name the cleanup passes over, then given
        // its real name, so that no note is ever seen unlocked by its writer.
        std::string making = folder + "/making-XXXXXX";
        fd_ = mkostemp(making.data(), O_CLOEXEC);
        if (fd_ < 0) return false;
        path_ = making + kNoteSuffix;
        if (flock(fd_, LOCK_EX | LOCK_NB) != 0 || ::rename(making.c_str(), path_.c_str()) != 0) {
            ::unlink(making.c_str());
            ::close(fd_);
            fd_ = -1;
            return false;
        }
        return true;
    }

    int fd_ = -1;
    off_t size_ = 0;
    std::string path_;
};

// Reads a note: the temporary file's path and, when it was made, its identity.
bool parseNote(int fd, std::string& path, bool& identified, dev_t& dev, ino_t& ino) {
    char buf[PATH_MAX + 128];
    const ssize_t n = pread(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    const std::string text(buf, static_cast<std::size_t>(n));
    const std::size_t head = sizeof kNoteHead - 1;
    if (text.compare(0, head, kNoteHead) != 0) return false;
    const std::size_t end = text.find('\n', head);
    if (end == std::string::npos) return false;
    path = text.substr(head, end - head);
    unsigned long long d = 0, i = 0;
    identified = std::sscanf(text.c_str() + end + 1, "%llu %llu", &d, &i) == 2;
    dev = static_cast<dev_t>(d);
    ino = static_cast<ino_t>(i);
    return true;
}

// Removes what killed saves left: for every note whose writer is gone, the
// file it names if that is still the file the save made, then the note.
void removeLeftovers() {
    const std::string folder = temporaryNoteFolder();
    if (folder.empty()) return;
    DIR* d = opendir(folder.c_str());
    if (!d) return;
    const int dfd = dirfd(d);
    while (const dirent* e = readdir(d)) {
        const std::string entry = e->d_name;
        const bool note = entry.size() > sizeof kNoteSuffix - 1 && entry.ends_with(kNoteSuffix);
        const bool making = entry.starts_with("making-") && !note;
        if (!note && !making) continue;
        const int fd = openat(dfd, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held;
        // A locked note belongs to a save that is still running.
        if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        if (making) {
            // A note its writer never finished; young ones may not be locked yet.
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            if (held.st_mtim.tv_sec + 60 < now.tv_sec) unlinkat(dfd, e->d_name, 0);
            ::close(fd);
            continue;
        }
        std::string path;
        bool identified = false;
        dev_t dev{};
        ino_t ino{};
        if (parseNote(fd, path, identified, dev, ino) && identified && baseOf(path).find(kTempMarker) != std::string::npos) {
            struct stat st;
            if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == dev && st.st_ino == ino)
                ::unlink(path.c_str());
        }
        // The name must still be the note we locked.
        struct stat again;
        if (fstatat(dfd, e->d_name, &again, AT_SYMLINK_NOFOLLOW) == 0 && again.st_dev == held.st_dev &&
            again.st_ino == held.st_ino)
            unlinkat(dfd, e->d_name, 0);
        ::close(fd);
    }
    closedir(d);
}

// Creates a new temporary file of our naming beside base (".BASE.vessik-Ab12Cd"
// in dir), noted before it exists. Returns the descriptor, or -1 with errno.
int createTemp(const std::string& dir, const std::string& base, TempNote& note, std::string& path) {
    const std::string prefix = dir + "/." + base.substr(0, kTempNameStem) + kTempMarker;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = prefix + randomLetters(6);
        note.name(path);
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        struct stat st;
        if (fstat(fd, &st) == 0) note.identify(st);
        return fd;
    }
    errno = EEXIST;
    return -1;
}

bool copyBytes(int from, int to, int& err) {
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(from, buf, sizeof buf);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        const std::span<const std::uint8_t> piece(reinterpret_cast<const std::uint8_t*>(buf), static_cast<std::size_t>(n));
        if (!writeAll(to, std::span(&piece, 1), err)) return false;
    }
}

// Keeps the file at target (about to be replaced) as backup: a hard link made
// under a temporary name and renamed over backup, so that whatever backup was
// (a link to another file, say) is replaced and never written through, and
// the backup is the replaced file itself, with its owner, group and mode.
// Where no link can be made, a copy given the same owner, group and mode
// first; when even that cannot be, no backup. Returns "" or the reason.
std::string keepBackup(const std::string& target, const std::string& backup) {
    const std::string dir = dirOf(backup), base = baseOf(backup);
    struct stat old;
    if (lstat(target.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return {};
    TempNote note;
    std::string tmp;
    int linkErr = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = dir + "/." + base.substr(0, kTempNameStem) + kTempMarker + randomLetters(6);
        note.name(tmp);
        note.identify(old);  // a link is the same file: known before it exists
        if (::link(target.c_str(), tmp.c_str()) == 0) {
            linkErr = 0;
            break;
        }
        linkErr = errno;
        if (linkErr != EEXIST) break;
    }
    if (linkErr == 0) {
        if (std::rename(tmp.c_str(), backup.c_str()) != 0) {
            const int err = errno;
            ::unlink(tmp.c_str());
            return reason(err);
        }
        return {};
    }
    // Folders on other file systems, file systems without hard links, and
    // links the system refuses for files of other users: a copy instead.
    if (linkErr != EXDEV && linkErr != EPERM && linkErr != EMLINK && linkErr != ENOTSUP &&
        linkErr != EOPNOTSUPP && linkErr != ENOSYS)
        return reason(linkErr);
    const int src = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (src < 0) return reason(errno);
    struct stat st;
    if (fstat(src, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(src);
        return "it is no longer a plain file";
    }
    const int fd = createTemp(dir, base, note, tmp);
    if (fd < 0) {
        const int err = errno;
        ::close(src);
        return reason(err);
    }
    std::string why;
    int err = 0;
    struct stat mine;
    if (fstat(fd, &mine) != 0) {
        why = reason(errno);
    } else if ((mine.st_uid != st.st_uid || mine.st_gid != st.st_gid) && fchown(fd, st.st_uid, st.st_gid) != 0) {
        // A backup readable by others than the file was is worse than none.
        why = "this account cannot give the copy the owner and group of the file (" + userName(st.st_uid) + ", " +
              groupName(st.st_gid) + ")";
    } else if (fchmod(fd, st.st_mode & 07777) != 0) {
        why = reason(errno);
    } else if (!copyBytes(src, fd, err) || fsync(fd) != 0) {
        why = reason(err ? err : errno);
    } else if (std::rename(tmp.c_str(), backup.c_str()) != 0) {
        why = reason(errno);
    }
    if (!why.empty()) ::unlink(tmp.c_str());
    ::close(fd);
    ::close(src);
    return why;
}

}  // namespace

void removeLeftoverTemporaryFiles() { removeLeftovers(); }

std::string temporaryNoteFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (data && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') return {};
        base = std::string(home) + "/.local/share";
    }
    return base + "/Vessik/vessik/saves";
}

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

namespace {
Result writeAtomically(const std::string& path, const std::function<bool(int fd, int& err)>& writeBody,
                       const WriteOptions& options, FileStamp* written);
}  // namespace

Result writeFileAtomically(const std::string& path, std::span<const std::span<const std::uint8_t>> pieces,
                           const WriteOptions& options, FileStamp* written) {
    return writeAtomically(path, [&](int fd, int& err) { return writeAll(fd, pieces, err); }, options, written);
}

Result writeFileAtomically(const std::string& path, const std::function<void(const PartWriter&)>& produce,
                           const WriteOptions& options, FileStamp* written) {
    return writeAtomically(
        path,
        [&](int fd, int& err) {
            bool ok = true;
            produce([&](std::span<const std::uint8_t> part) {
                const std::span<const std::uint8_t> one[] = {part};
                return ok = ok && writeAll(fd, one, err);
            });
            return ok;
        },
        options, written);
}

namespace {
Result writeAtomically(const std::string& path, const std::function<bool(int fd, int& err)>& writeBody,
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
    // First, so that the space of files left by killed saves is free for this one.
    removeLeftoverTemporaryFiles();
    // A failed write past a size limit (the note's or the file's) must come
    // back as an error, not a signal. The signal is ignored for good: a
    // disposition saved and put back around each write is the whole
    // process's, so a write on another thread (the editor's recovery copy)
    // could put the signal back in the middle of this one.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, nullptr);
    TempNote note;
    std::string tmp;
    const int fd = createTemp(dir, baseOf(target), note, tmp);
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
    if (options.onStep) options.onStep("created");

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
    ok = ok && writeBody(fd, err);
    ok = ok && (fsync(fd) == 0 || (err = errno, false));
    // The target may have been replaced by something else while we wrote.
    struct stat now;
    if (ok && lstat(target.c_str(), &now) == 0) {
        if (std::string refusal = refusalFor(path, target, now); !refusal.empty()) {
                ::unlink(tmp.c_str());
            ::close(fd);
            return Result::failure(refusal);
        }
    }
    if (ok && options.onStep) options.onStep("written");
    // The replaced file is kept before it is replaced, so that a save cut
    // short after this point still leaves one whole version under each name.
    if (ok && exists && !options.backupPath.empty()) {
        if (std::string why = keepBackup(target, options.backupPath); !why.empty())
            done.addWarning("The previous version was not kept as \"" + options.backupPath + "\": " + why + ".");
    }
    ok = ok && (std::rename(tmp.c_str(), target.c_str()) == 0 || (err = errno, false));
    struct stat mine;
    if (ok && written) *written = fstat(fd, &mine) == 0 ? stampOf(mine) : fileStamp(target);
    const int closeResult = ::close(fd);
    const int closeErr = errno;
    if (!ok) {
        ::unlink(tmp.c_str());
        return fail("", err);
    }
    note.drop();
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
}  // namespace
}  // namespace vessik

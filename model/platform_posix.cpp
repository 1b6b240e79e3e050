// The model's calls of a POSIX system (Linux first).
#include "platform.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace vessik::platform {

namespace {

// A File holds a descriptor widened to intptr_t, so kNoFile comes back as -1 and the system
// refuses it with EBADF.
int fd(File f) { return static_cast<int>(f); }

Info infoOf(const struct stat& st) {
    Info i;
    const mode_t m = st.st_mode;
    i.kind = S_ISREG(m)                    ? Kind::File
             : S_ISDIR(m)                  ? Kind::Folder
             : S_ISLNK(m)                  ? Kind::Link
             : S_ISCHR(m) || S_ISBLK(m)    ? Kind::Device
             : S_ISFIFO(m)                 ? Kind::Pipe
             : S_ISSOCK(m)                 ? Kind::Socket
                                           : Kind::Other;
    i.size = static_cast<std::uint64_t>(st.st_size);
    i.mtimeSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    // Whole seconds and the nanosecond part in one number: 5 s and 7 ns give 5000000007. Signed 64
    // bits hold this until the year 2262.
    i.mtimeNs = i.mtimeSeconds * 1000000000 + st.st_mtim.tv_nsec;
    i.device = static_cast<std::uint64_t>(st.st_dev);
    i.inode = static_cast<std::uint64_t>(st.st_ino);
    // Drops the file type bits and keeps the permissions with the set-id and sticky bits: 0100644
    // becomes 0644.
    i.mode = static_cast<unsigned>(m & 07777);
    i.uid = st.st_uid;
    i.gid = st.st_gid;
    i.links = static_cast<std::uint64_t>(st.st_nlink);
    return i;
}

}  // namespace

bool stat(const std::string& path, Info& out, bool followLinks) {
    // The word struct is needed, because the functions named stat in this namespace hide the type;
    // the leading :: below reaches the system's calls for the same reason.
    struct stat st;
    // out is touched only after success, so a failed call leaves the caller's Info as it was.
    if ((followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return false;
    out = infoOf(st);
    return true;
}

bool stat(File f, Info& out) {
    struct stat st;
    if (::fstat(fd(f), &st) != 0) return false;
    out = infoOf(st);
    return true;
}

// The cast picks the overload for descriptors. Bytes still waiting in the stream's own buffer are
// not yet part of the size.
bool stat(std::FILE* f, Info& out) { return stat(static_cast<File>(::fileno(f)), out); }

bool readLink(const std::string& path, std::string& target) {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    if (n < 0) return false;
    // readlink adds no terminating zero, so the length it returned has to set the end of the
    // string.
    target.assign(buf, static_cast<std::size_t>(n));
    return true;
}

// AT_EACCESS asks with the effective user and group, the ones a later open is judged by; plain
// access would ask with the real ones.
bool mayWrite(const std::string& path) { return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0; }

std::string currentFolder() {
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

bool isAbsolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

bool makeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; }

bool listFolder(const std::string& path, std::vector<std::string>& names) {
    DIR* d = ::opendir(path.c_str());
    if (!d) return false;
    // Emptied only once the folder is open, so a failure leaves the caller's list alone.
    names.clear();
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    return true;
}

File openForReading(const std::string& path, bool followLinks) {
    // Non-blocking, so that opening a named pipe or a device does not wait
    // for a writer; the caller refuses anything but a plain file, and reads
    // block again once it is known to be one.
    const int f = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (followLinks ? 0 : O_NOFOLLOW));
    if (f < 0) return kNoFile;
    struct stat st;
    // F_SETFL replaces the whole set of status flags, so the current ones are read first and only
    // O_NONBLOCK is taken out. Anything but a plain file stays non-blocking.
    if (::fstat(f, &st) == 0 && S_ISREG(st.st_mode)) ::fcntl(f, F_SETFL, ::fcntl(f, F_GETFL) & ~O_NONBLOCK);
    return f;
}

File createExclusive(const std::string& path) {
    // O_EXCL makes the test for an existing name and the creation one step, and refuses a symbolic
    // link at path even when it leads nowhere.
    const int f = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    return f < 0 ? kNoFile : f;
}

File createUnique(std::string& path) {
    // mkostemp writes the chosen letters over the X's in the caller's string, which is how the
    // caller learns the name.
    const int f = ::mkostemp(path.data(), O_CLOEXEC);
    return f < 0 ? kNoFile : f;
}

long long read(File f, void* dst, std::size_t n) {
    for (;;) {
        const ssize_t r = ::read(fd(f), dst, n);
        // A signal that arrives before any byte was read is no failure, so the read is made again.
        // A short count goes back to the caller as it is.
        if (r < 0 && errno == EINTR) continue;
        return r;
    }
}

long long readAt(File f, void* dst, std::size_t n, std::uint64_t at) {
    // pread leaves the file position alone, so this can be mixed with read.
    return ::pread(fd(f), dst, n, static_cast<off_t>(at));
}

bool writeAt(File f, const void* src, std::size_t n, std::uint64_t at) {
    // A write cut short counts as failed; it is not continued, as writeAll does.
    return ::pwrite(fd(f), src, n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
}

bool writeAll(File f, std::span<const std::span<const std::uint8_t>> pieces) {
    // Empty pieces are left out, so each entry has bytes to write and a result of 0 can only mean
    // no progress. The const_cast is there because iovec has no const form; writev only reads the
    // memory.
    std::vector<iovec> iov;
    iov.reserve(pieces.size());
    for (const auto& p : pieces)
        if (!p.empty()) iov.push_back({const_cast<std::uint8_t*>(p.data()), p.size()});
    std::size_t first = 0;
    while (first < iov.size()) {
        // writev refuses more than IOV_MAX entries in one call, so a longer list goes out in
        // several.
        const int count = static_cast<int>(std::min<std::size_t>(iov.size() - first, IOV_MAX));
        const ssize_t n = ::writev(fd(f), iov.data() + first, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Without this the loop would try the same entries for ever.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        // Skip what was written; a piece written in part continues where it stopped.
        auto left = static_cast<std::size_t>(n);
        while (first < iov.size() && left >= iov[first].iov_len) left -= iov[first++].iov_len;
        // With pieces of 4, 6 and 5 bytes and 7 written, the first is passed over and 3 are left,
        // so the second now starts at its byte 3 with 3 bytes to go.
        if (left > 0) {
            iov[first].iov_base = static_cast<std::uint8_t*>(iov[first].iov_base) + left;
            iov[first].iov_len -= left;
        }
    }
    return true;
}

bool truncate(File f, std::uint64_t size) { return ::ftruncate(fd(f), static_cast<off_t>(size)) == 0; }
bool sync(File f) { return ::fsync(fd(f)) == 0; }
bool close(File f) { return ::close(fd(f)) == 0; }

bool syncFolder(const std::string& path) {
    const int d = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return true;  // nothing to sync through; the file itself is on disk
    const int result = ::fsync(d);
    // Kept because close may overwrite errno.
    const int err = errno;
    ::close(d);
    // Some file systems cannot sync a folder.
    if (result != 0 && err != EINVAL && err != EROFS) {
        errno = err;
        return false;
    }
    return true;
}

// The lock belongs to this opening of the file: a second open of the same file, even in this
// process, counts as another holder.
bool tryLock(File f) { return ::flock(fd(f), LOCK_EX | LOCK_NB) == 0; }

// Changing the owner may clear set-id bits, so a mode that has to last is set after it.
bool setOwner(File f, std::uint32_t uid, std::uint32_t gid) { return ::fchown(fd(f), uid, gid) == 0; }
// A user id of -1 tells fchown to leave the owner as it is.
bool setGroup(File f, std::uint32_t gid) { return ::fchown(fd(f), static_cast<uid_t>(-1), gid) == 0; }
bool setMode(File f, unsigned mode) { return ::fchmod(fd(f), static_cast<mode_t>(mode)) == 0; }
bool setMode(const std::string& path, unsigned mode) { return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0; }
std::uint32_t effectiveUser() { return ::geteuid(); }
bool isSuperUser() { return ::geteuid() == 0; }
bool hasOwnersAndModes() { return true; }

unsigned newFileMode() {
    // The mask can only be read by setting it, so it is set to 0 and put back at once. A mask of
    // 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string userName(std::uint32_t uid) {
    std::string name = "user " + std::to_string(uid);
    std::vector<char> buf(16384);
    // A user that does not exist is a result of 0 with found left null, so both are tested; the
    // name then stays "user 1000" without the part in brackets. The found strings lie in buf,
    // which must outlive their use.
    passwd pw{}, *found = nullptr;
    if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found)
        name += " (" + std::string(found->pw_name) + ")";
    return name;
}

std::string groupName(std::uint32_t gid) {
    std::string name = "group " + std::to_string(gid);
    std::vector<char> buf(16384);
    group gr{}, *found = nullptr;
    // As in userName: an unknown group is success with a null pointer, and the number alone is
    // returned.
    if (::getgrgid_r(gid, &gr, buf.data(), buf.size(), &found) == 0 && found)
        name += " (" + std::string(found->gr_name) + ")";
    return name;
}

bool makeHardLink(const std::string& existing, const std::string& link) {
    return ::link(existing.c_str(), link.c_str()) == 0;
}
// rename works only within one file system (EXDEV otherwise), so from has to be made on the same
// one as to.
bool replace(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }
bool remove(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool randomBytes(void* out, std::size_t n) {
    auto* p = static_cast<unsigned char*>(out);
    while (n > 0) {
        // getentropy gives at most 256 bytes a call: 600 are fetched as 256, 256 and 88.
        const std::size_t part = std::min<std::size_t>(n, 256);
        if (::getentropy(p, part) != 0) return false;
        p += part;
        n -= part;
    }
    return true;
}

std::int64_t processId() { return ::getpid(); }

std::int64_t nowSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

std::string environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string dataHome() {
    // A relative path is passed over like an unset one, since isAbsolute is false for both; HOME
    // is tried next under the same rule.
    if (const std::string data = environment("XDG_DATA_HOME"); isAbsolute(data)) return data;
    const std::string home = environment("HOME");
    return isAbsolute(home) ? home + "/.local/share" : std::string();
}

std::FILE* openStdio(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

// Must be released with releaseAligned, not free: the Windows version needs a release call of its
// own.
void* allocateAligned(std::size_t alignment, std::size_t n) { return std::aligned_alloc(alignment, n); }
void releaseAligned(void* p) noexcept { std::free(p); }

void adviseHugePages([[maybe_unused]] void* p, [[maybe_unused]] std::size_t n) {
#ifdef MADV_HUGEPAGE
    // Only advice: where the kernel offers no huge pages the buffer works as any other.
    ::madvise(p, n, MADV_HUGEPAGE);
#endif
}

void ignoreFileSizeSignal() {
    // Once the signal is ignored, a write past the limit fails with EFBIG. Programs started from
    // this process inherit the ignored signal.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

void ignoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }
bool brokenPipe(int err) { return err == EPIPE; }

void binaryStandardStreams() {}

std::vector<std::string> arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

}  // namespace vessik::platform

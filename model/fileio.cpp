#include "fileio.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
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

bool writeAll(int fd, const std::uint8_t* data, std::size_t size, int& err) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        if (n == 0) {
            err = EIO;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

Result readFileBytes(const std::string& path, std::vector<std::uint8_t>& out) {
    // Non-blocking, so that opening a named pipe or a device does not wait for a
    // writer; anything but a plain file is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Result::failure("Cannot open \"" + path + "\": " + reason(errno) + ".");
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return Result::failure("Cannot read \"" + path + "\": " + reason(err) + ".");
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Result::failure("Cannot read \"" + path + "\": it is not a file.");
    }
    const auto tooLarge = [&] {
        ::close(fd);
        return Result::failure("Cannot read \"" + path + "\": it is larger than any mission file (" +
                               std::to_string(kMaxMissionBytes) + " bytes).");
    };
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxMissionBytes) return tooLarge();
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::vector<std::uint8_t> bytes;
    // One byte spare, so reaching the end needs no regrowth.
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {  // the file has grown since fstat
            if (got > kMaxMissionBytes) return tooLarge();
            bytes.resize(bytes.size() + 65536);
        }
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            return Result::failure("Cannot read \"" + path + "\": " + reason(err) + ".");
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    out = std::move(bytes);
    return Result::success();
}

Result writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    auto fail = [&](const std::string& what, int err) {
        return Result::failure("Cannot save \"" + path + "\": " + what + reason(err) + ".");
    };
    std::string target = path;
    std::string linkError;
    if (!resolveLinks(target, linkError)) return Result::failure("Cannot save \"" + path + "\": " + linkError + ".");

    const std::string dir = dirOf(target);
    std::string tmp = dir + "/." + baseOf(target).substr(0, kTempNameStem) + ".XXXXXX";
    const int fd = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return fail("", errno);

    // A failed write past a size limit must come back as an error, not a signal.
    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous);

    // Keep the permissions of the file being replaced; a new file gets the usual ones.
    struct stat st;
    mode_t mode;
    if (stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    int err = 0;
    bool ok = fchmod(fd, mode) == 0 || (err = errno, false);
    ok = ok && writeAll(fd, bytes.data(), bytes.size(), err);
    ok = ok && (fsync(fd) == 0 || (err = errno, false));
    const bool closed = ::close(fd) == 0;
    if (ok && !closed) {
        err = errno;
        ok = false;
    }
    ok = ok && (std::rename(tmp.c_str(), target.c_str()) == 0 || (err = errno, false));
    sigaction(SIGXFSZ, &previous, nullptr);
    if (!ok) {
        ::unlink(tmp.c_str());
        return fail("", err);
    }
    // Make the rename itself durable.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        const int syncResult = fsync(dfd);
        const int syncErr = errno;
        ::close(dfd);
        // Some file systems cannot sync a folder; the file itself is already on disk.
        if (syncResult != 0 && syncErr != EINVAL && syncErr != EROFS)
            return fail("the folder could not be synced: ", syncErr);
    }
    return Result::success();
}

}  // namespace vessik

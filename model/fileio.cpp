#include "fileio.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vessik {

namespace {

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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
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
    std::vector<std::uint8_t> bytes;
    // One byte spare, so reaching the end needs no regrowth.
    bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) bytes.resize(bytes.size() + 65536);  // the file may have grown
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
    std::string tmp = dir + "/." + baseOf(target) + ".XXXXXX";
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

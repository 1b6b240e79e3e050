// Preloaded into a saving process to break fsync and fdatasync as a dying disk
// or a lost network share does. VESSIK_FAIL_FSYNC chooses:
//   folders  only syncing a folder fails with EIO (the file itself syncs)
//   hang     syncing a file never returns, so a test can kill a save midway
//   anything else: every call fails with EIO
// Without the variable the calls go through.
// It also breaks hard links, as a file system without them or a folder on
// another disk does: with VESSIK_FAIL_LINK set to EXDEV or EPERM, link and
// linkat fail with that error.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

bool failing(int fd) {
    const char* mode = std::getenv("VESSIK_FAIL_FSYNC");
    if (!mode) return false;
    struct stat st;
    const bool folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    if (std::strcmp(mode, "hang") == 0) {
        if (!folder)
            for (;;) pause();
        return false;
    }
    if (std::strcmp(mode, "folders") == 0) return folder;
    return true;
}

template <class Fn>
int passOn(const char* name, int fd) {
    auto real = reinterpret_cast<Fn*>(dlsym(RTLD_NEXT, name));
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(fd);
}

int linkError() {
    const char* e = std::getenv("VESSIK_FAIL_LINK");
    if (!e) return 0;
    if (std::strcmp(e, "EXDEV") == 0) return EXDEV;
    if (std::strcmp(e, "EPERM") == 0) return EPERM;
    return 0;
}

}  // namespace

extern "C" int link(const char* from, const char* to) {
    if (const int err = linkError()) {
        errno = err;
        return -1;
    }
    auto real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "link"));
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(from, to);
}

extern "C" int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    if (const int err = linkError()) {
        errno = err;
        return -1;
    }
    auto real = reinterpret_cast<int (*)(int, const char*, int, const char*, int)>(dlsym(RTLD_NEXT, "linkat"));
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(fromDir, from, toDir, to, flags);
}

extern "C" int fsync(int fd) {
    if (failing(fd)) {
        errno = EIO;
        return -1;
    }
    return passOn<int(int)>("fsync", fd);
}

extern "C" int fdatasync(int fd) {
    if (failing(fd)) {
        errno = EIO;
        return -1;
    }
    return passOn<int(int)>("fdatasync", fd);
}

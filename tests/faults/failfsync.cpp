// Preloaded into a saving process to break fsync and fdatasync as a dying disk
// or a lost network share does. VESSIK_FAIL_FSYNC chooses:
//   folders  only syncing a folder fails with EIO (the file itself syncs)
//   hang     syncing a file never returns, so a test can kill a save midway
//   anything else: every call fails with EIO
// Without the variable the calls go through.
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

}  // namespace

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

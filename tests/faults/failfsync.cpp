// Preloaded into a saving process to make every fsync and fdatasync fail with
// EIO, as a dying disk or a lost network share does, while VESSIK_FAIL_FSYNC is
// set. Without the variable the calls go through.
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>

namespace {

bool failing() { return std::getenv("VESSIK_FAIL_FSYNC") != nullptr; }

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
    if (failing()) {
        errno = EIO;
        return -1;
    }
    return passOn<int(int)>("fsync", fd);
}

extern "C" int fdatasync(int fd) {
    if (failing()) {
        errno = EIO;
        return -1;
    }
    return passOn<int(int)>("fdatasync", fd);
}

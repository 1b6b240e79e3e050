// The model's calls of Windows. Paths arrive as UTF-8 and are converted to
// wide characters here; failures are told as errno values, as on POSIX
// systems. Windows has no file owners or modes in the POSIX sense: a file's
// mode is 0666, or 0444 when it is marked read-only, and owners are left to
// the folder's inherited permissions.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <malloc.h>

#include "platform.h"

namespace vessik::platform {

namespace {

HANDLE handle(File f) { return reinterpret_cast<HANDLE>(f); }
// INVALID_HANDLE_VALUE is -1 in pointer form, the same value as kNoFile; the test states the match
// instead of leaning on it.
File file(HANDLE h) { return h == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<File>(h); }

std::wstring wide(const std::string& s) {
    // The conversion treats a length of 0 as an error, so an empty string is answered here.
    if (s.empty()) return {};
    // Asked twice: first for the number of wide characters, then to fill a buffer of that size.
    // The length is given, so no terminating zero is counted.
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

std::string utf8(const wchar_t* s, int length = -1) {
    if (!s) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, s, length, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, s, length, out.data(), n, nullptr, nullptr);
    // With length -1 the count includes the terminating zero: "ab" gives n = 3, and one is dropped
    // to leave 2. With a given length there is none to drop.
    if (length < 0) out.pop_back();  // the terminating zero
    return out;
}

// The last error as the errno value callers tell reasons apart by.
bool failed(DWORD error = GetLastError()) {
    // Always ends in false, so a caller can write "call || failed()" and return the result. The
    // default argument is evaluated where failed is called, so no other system call may come
    // between the failure and it. Errors without a case of their own become EIO.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PRIVILEGE_NOT_HELD: errno = EACCES; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    case ERROR_NOT_SAME_DEVICE: errno = EXDEV; break;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED: errno = ENOTSUP; break;
    case ERROR_TOO_MANY_LINKS: errno = EMLINK; break;
    case ERROR_WRITE_PROTECT: errno = EROFS; break;
    case ERROR_DIRECTORY: errno = ENOTDIR; break;
    case ERROR_DIR_NOT_EMPTY: errno = ENOTEMPTY; break;
    case ERROR_FILENAME_EXCED_RANGE: errno = ENAMETOOLONG; break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: errno = ENOMEM; break;
    default: errno = EIO; break;
    }
    return false;
}

// Lets others read, write, rename or delete a file while it is open here; without the delete
// share, a file held open could not be replaced or removed.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::int64_t unixNs(const FILETIME& t) {
    // FILETIME is two 32-bit halves, joined here instead of cast, as the struct need not be
    // aligned for a 64-bit read.
    const std::uint64_t ticks = (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    // 100 ns ticks since 1601.
    return (static_cast<std::int64_t>(ticks) - 116444736000000000LL) * 100;
}

bool describe(HANDLE h, Info& out) {
    // Asked first because a console or pipe has no file information to give; the call below would
    // fail on it.
    const DWORD type = GetFileType(h);
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
        // Clears whatever the caller's Info held, so the fields not set below keep their defaults,
        // among them uid and gid 0.
        out = {};
        out.kind = type == FILE_TYPE_CHAR ? Kind::Device : Kind::Pipe;
        return true;
    }
    BY_HANDLE_FILE_INFORMATION i;
    if (!GetFileInformationByHandle(h, &i)) return failed();
    out = {};
    out.kind = (i.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::Folder : Kind::File;
    out.size = (static_cast<std::uint64_t>(i.nFileSizeHigh) << 32) | i.nFileSizeLow;
    out.mtimeNs = unixNs(i.ftLastWriteTime);
    // Derived from mtimeNs, so the two always tell the same time; ticks of 116444736010000000 give
    // 1000000000 ns and 1 s.
    out.mtimeSeconds = out.mtimeNs / 1000000000;
    out.device = i.dwVolumeSerialNumber;
    // Volume number and file index together identify a file, as device and inode do on POSIX
    // systems.
    out.inode = (static_cast<std::uint64_t>(i.nFileIndexHigh) << 32) | i.nFileIndexLow;
    out.mode = (i.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    out.links = i.nNumberOfLinks;
    return true;
}

// A read-only file can be neither replaced nor removed; the attribute is
// taken off first (the callers have already decided that it may go).
void clearReadOnly(const std::wstring& path) {
    // A path that does not exist is passed over in silence; the call that follows reports it.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

}  // namespace

// Links are followed whatever is asked: the model follows them to the file
// they lead to anyway, and Windows links are rarely met in a mission folder.
bool stat(const std::string& path, Info& out, bool) {
    // Asking only for the attributes lets a file be described whose contents this account may not
    // read. FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be opened.
    const HANDLE h = CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failed();
    const bool ok = describe(h, out);
    // Taken before CloseHandle, which may change the last error. It is meaningful only when
    // describe failed, and is used only then.
    const DWORD error = GetLastError();
    CloseHandle(h);
    return ok || failed(error);
}

bool stat(File f, Info& out) { return describe(handle(f), out); }

bool stat(std::FILE* f, Info& out) {
    // The handle still belongs to the stream, so it is not closed here.
    const intptr_t h = _get_osfhandle(_fileno(f));
    if (h == -1) {
        errno = EBADF;
        return false;
    }
    return describe(reinterpret_cast<HANDLE>(h), out);
}

bool readLink(const std::string&, std::string&) {
    errno = ENOSYS;
    return false;
}

bool mayWrite(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wide(path).c_str());
    // A path that is not there fails with ENOENT, so the caller can tell it from a read-only file,
    // which gives EACCES.
    if (attributes == INVALID_FILE_ATTRIBUTES) return failed();
    if (attributes & FILE_ATTRIBUTE_READONLY) {
        errno = EACCES;
        return false;
    }
    return true;
}

std::string currentFolder() {
    // Called with no buffer, this returns the size including the terminating zero; the second call
    // returns the length without it, which is what utf8 is given.
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    std::wstring buf(n, L'\0');
    const DWORD got = GetCurrentDirectoryW(n, buf.data());
    return got == 0 ? std::string() : utf8(buf.data(), static_cast<int>(got));
}

bool isAbsolute(const std::string& path) {
    // "C:\x" passes, but "C:x" does not: it is relative to the current folder of drive C. The line
    // below accepts "\\server" and paths from the root of the current drive.
    if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) return true;
    return !path.empty() && (path[0] == '\\' || path[0] == '/');
}

bool makeFolder(const std::string& path) { return CreateDirectoryW(wide(path).c_str(), nullptr) || failed(); }

bool listFolder(const std::string& path, std::vector<std::string>& names) {
    WIN32_FIND_DATAW found;
    const HANDLE h = FindFirstFileW(wide(path + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return failed();
    names.clear();
    // FindFirstFileW has already filled found with the first entry, so it is used before the next
    // is asked for.
    do {
        const std::string name = utf8(found.cFileName);
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return true;
}

File openForReading(const std::string& path, bool) {
    // Folders open too (and are refused by the caller as not a file).
    const HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // Called only to set errno; file(h) then turns the bad handle into kNoFile.
    if (h == INVALID_HANDLE_VALUE) failed();
    return file(h);
}

File createExclusive(const std::string& path) {
    // CREATE_NEW fails when the name exists, which failed turns into EEXIST; createUnique depends
    // on that value.
    const HANDLE h = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) failed();
    return file(h);
}

File createUnique(std::string& path) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Needs a path of at least six characters, the last six being those to replace.
    const std::size_t at = path.size() - 6;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char raw[6];
        if (!randomBytes(raw, sizeof raw)) return kNoFile;
        // The 62 letters are counted without the string's terminating zero. A byte of 200 gives
        // 200 % 62 = 14, the letter O.
        for (std::size_t i = 0; i < 6; ++i) path[at + i] = kLetters[raw[i] % (sizeof kLetters - 1)];
        const File f = createExclusive(path);
        // Only a name already taken is worth another try; any other failure, such as a missing
        // folder, would come back each time. After 100 taken names errno is still EEXIST.
        if (f != kNoFile || errno != EEXIST) return f;
    }
    return kNoFile;
}

long long read(File f, void* dst, std::size_t n) {
    DWORD got = 0;
    // ReadFile counts in 32 bits, so one call asks for at most 1 GiB. A larger request comes back
    // short, which read's contract of "up to n bytes" allows.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
    if (!ReadFile(handle(f), dst, want, &got, nullptr)) {
        // The writer has closed its end of the pipe: the end of the data here, as it is on POSIX
        // systems.
        if (GetLastError() == ERROR_BROKEN_PIPE) return 0;
        failed();
        return -1;
    }
    return got;
}

long long readAt(File f, void* dst, std::size_t n, std::uint64_t at) {
    // Carries the 64-bit position in two halves. The handles are opened without overlapped mode,
    // so the call still waits for the data, and it moves the file position too, unlike pread.
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    if (!ReadFile(handle(f), dst, static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30)), &got, &where)) {
        // Reading at a position past the end is an error to ReadFile when a position is given;
        // callers get 0, as from read.
        if (GetLastError() == ERROR_HANDLE_EOF) return 0;
        failed();
        return -1;
    }
    return got;
}

bool writeAt(File f, const void* src, std::size_t n, std::uint64_t at) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD put = 0;
    // Success needs both the call and the full count.
    return (WriteFile(handle(f), src, static_cast<DWORD>(n), &put, &where) && put == n) || failed();
}

bool writeAll(File f, std::span<const std::span<const std::uint8_t>> pieces) {
    // Pieces are written one after another, not gathered into one call. An empty piece never
    // enters the inner loop.
    for (const auto& piece : pieces) {
        std::size_t done = 0;
        while (done < piece.size()) {
            // A piece of 2.5 GiB goes out in parts of 1, 1 and 0.5 GiB, and done moves on by what
            // was really written, not by what was asked.
            const DWORD part = static_cast<DWORD>(std::min<std::size_t>(piece.size() - done, 1u << 30));
            DWORD put = 0;
            if (!WriteFile(handle(f), piece.data() + done, part, &put, nullptr)) return failed();
            // A write that succeeds with no bytes would otherwise repeat without end.
            if (put == 0) {
                errno = EIO;
                return false;
            }
            done += put;
        }
    }
    return true;
}

bool truncate(File f, std::uint64_t size) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    // SetEndOfFile cuts or extends at the current position, so the pointer has to be moved first.
    // It stays there: the next write at the current position begins at the new end.
    return (SetFilePointerEx(handle(f), at, nullptr, FILE_BEGIN) && SetEndOfFile(handle(f))) || failed();
}

// FlushFileBuffers needs a handle opened for writing, so one from openForReading fails here.
bool sync(File f) { return FlushFileBuffers(handle(f)) || failed(); }
bool close(File f) { return CloseHandle(handle(f)) || failed(); }

// The rename is made with write-through, which is what makes it last here.
bool syncFolder(const std::string&) { return true; }

bool tryLock(File f) {
    OVERLAPPED whole{};
    // The range starts at 0 and has the largest length both halves can hold, so it also covers
    // what is added to the file later.
    if (LockFileEx(handle(f), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole))
        return true;
    errno = EWOULDBLOCK;
    return false;
}

bool setOwner(File, std::uint32_t, std::uint32_t) { return true; }
bool setGroup(File, std::uint32_t) { return true; }

bool setMode(File f, unsigned mode) {
    // The structure also carries the file's times; it is read whole and written back, so they stay
    // as they were.
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(handle(f), FileBasicInfo, &basic, sizeof basic)) return failed();
    const DWORD before = basic.FileAttributes;
    // Any write bit makes the file writable: 0644 & 0222 is 0200, while 0444 & 0222 is 0 and marks
    // it read-only.
    basic.FileAttributes = (mode & 0222) ? (before & ~FILE_ATTRIBUTE_READONLY) : (before | FILE_ATTRIBUTE_READONLY);
    // Attributes of 0 mean "leave unchanged" to the call below, so taking the read-only mark off a
    // file with no other attribute would do nothing. FILE_ATTRIBUTE_NORMAL says "none" outright.
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (basic.FileAttributes == before) return true;
    return SetFileInformationByHandle(handle(f), FileBasicInfo, &basic, sizeof basic) || failed();
}

bool setMode(const std::string& path, unsigned mode) {
    const std::wstring w = wide(path);
    const DWORD before = GetFileAttributesW(w.c_str());
    if (before == INVALID_FILE_ATTRIBUTES) return failed();
    // The same rule as for an open file; when nothing changes, no write is made.
    const DWORD after = (mode & 0222) ? (before & ~FILE_ATTRIBUTE_READONLY) : (before | FILE_ATTRIBUTE_READONLY);
    return after == before || SetFileAttributesW(w.c_str(), after) || failed();
}

// Equals the uid that describe leaves in Info, so a comparison of the two takes a file as this
// user's own. It does not mean a superuser, which isSuperUser denies.
std::uint32_t effectiveUser() { return 0; }
bool isSuperUser() { return false; }
unsigned newFileMode() { return 0666; }
std::string userName(std::uint32_t uid) { return "user " + std::to_string(uid); }
std::string groupName(std::uint32_t gid) { return "group " + std::to_string(gid); }
bool hasOwnersAndModes() { return false; }

bool makeHardLink(const std::string& existing, const std::string& link) {
    // CreateHardLinkW takes the new name first, the reverse of this function's order.
    return CreateHardLinkW(wide(link).c_str(), wide(existing).c_str(), nullptr) || failed();
}

bool replace(const std::string& from, const std::string& to) {
    const std::wstring target = wide(to);
    // Has to come before the move, which is refused when the target is read-only.
    clearReadOnly(target);
    return MoveFileExW(wide(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
           failed();
}

bool remove(const std::string& path) {
    const std::wstring w = wide(path);
    if (DeleteFileW(w.c_str())) return true;
    // Kept so that the caller is told why the first attempt failed, whatever clearReadOnly and the
    // second attempt leave behind.
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
        clearReadOnly(w);
        if (DeleteFileW(w.c_str())) return true;
    }
    return failed(error);
}

bool randomBytes(void* out, std::size_t n) {
    // The result is an NTSTATUS, in which negative values are errors; 0 is success, not false.
    return BCryptGenRandom(nullptr, static_cast<PUCHAR>(out), static_cast<ULONG>(n), BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0;
}

std::int64_t processId() { return GetCurrentProcessId(); }
std::int64_t nowSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::string environment(const char* name) {
    const std::wstring w = wide(name);
    // This count includes the terminating zero and the second does not: for "abc" n is 4 and got
    // is 3. An unset variable gives 0.
    const DWORD n = GetEnvironmentVariableW(w.c_str(), nullptr, 0);
    if (n == 0) return {};
    std::wstring buf(n, L'\0');
    const DWORD got = GetEnvironmentVariableW(w.c_str(), buf.data(), n);
    return utf8(buf.data(), static_cast<int>(got));
}

std::string dataHome() {
    // An unset variable is an empty string, which isAbsolute refuses, so the search goes on to the
    // user's profile and ends in "".
    if (std::string local = environment("LOCALAPPDATA"); isAbsolute(local)) return local;
    if (std::string profile = environment("USERPROFILE"); isAbsolute(profile)) return profile + "\\AppData\\Local";
    return {};
}

std::FILE* openStdio(const std::string& path, const char* mode) {
    const std::wstring w = wide(path);
    // A folder is not opened as a stream (the C library would say only "Permission denied").
    const DWORD attributes = GetFileAttributesW(w.c_str());
    // When the attributes cannot be read, the call goes on: the file may be about to be created by
    // mode, and otherwise _wfopen sets errno itself.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = EISDIR;
        return nullptr;
    }
    return _wfopen(w.c_str(), wide(mode).c_str());
}

// _aligned_malloc takes the size first, and its memory may be released only by _aligned_free,
// never by free.
void* allocateAligned(std::size_t alignment, std::size_t n) { return _aligned_malloc(n, alignment); }
void releaseAligned(void* p) noexcept { _aligned_free(p); }
void adviseHugePages(void*, std::size_t) {}

// Neither signal exists here: a write past a limit or into a closed pipe fails.
void ignoreFileSizeSignal() {}
void ignoreBrokenPipe() {}

// The C library tells a closed pipe as EINVAL; the system's own error says what it was.
bool brokenPipe(int err) {
    // Read first, and to be asked for right after the failed write: any system call in between may
    // replace the last error.
    const DWORD error = GetLastError();
    return err == EPIPE || error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
}

void binaryStandardStreams() {
    // In text mode the C library writes each line feed as two bytes and drops carriage returns on
    // reading, which would spoil binary data.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

std::vector<std::string> arguments(int argc, char** argv) {
    int n = 0;
    wchar_t** list = CommandLineToArgvW(GetCommandLineW(), &n);
    // If the command line cannot be split, argv is used as it came, in whatever encoding the C
    // library gave it.
    if (!list) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(utf8(list[i]));
    // The list and its strings are one block, freed once after they have been copied out as UTF-8.
    LocalFree(list);
    return out;
}

}  // namespace vessik::platform

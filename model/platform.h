// The operating system, as the model uses it: files opened, written, synced,
// linked, renamed and locked; who owns a file and its mode; memory advice;
// signals. One implementation per system (platform_posix.cpp,
// platform_windows.cpp); nothing else in the model calls the system.
//
// Paths are UTF-8 everywhere (on Windows they are converted to wide
// characters here, at the boundary). A call that fails returns false (or
// kNoFile) with the reason in errno, as an errno value on every system, so
// the callers tell the same reasons apart the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace vessik::platform {

// An open file: a descriptor, or a Windows handle.
using File = std::intptr_t;
inline constexpr File kNoFile = -1;

enum class Kind { File, Folder, Link, Device, Pipe, Socket, Other };

struct Info {
    Kind kind = Kind::Other;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::int64_t mtimeSeconds = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    unsigned mode = 0;  // permission bits (07777); on Windows 0666, or 0444 when read-only
    std::uint32_t uid = 0, gid = 0;
    std::uint64_t links = 1;
};

// followLinks false: a symbolic link is described itself.
bool stat(const std::string& path, Info& out, bool followLinks);
bool stat(File f, Info& out);
bool stat(std::FILE* f, Info& out);
bool readLink(const std::string& path, std::string& target);
// Whether this account may write path; false with errno EACCES or EPERM when
// it may not, or another errno when that cannot be told.
bool mayWrite(const std::string& path);
std::string currentFolder();
// Whether path is absolute ("/x" here, "C:\x" or "\\server" on Windows).
bool isAbsolute(const std::string& path);
// Makes one folder, 0700 (only this account).
bool makeFolder(const std::string& path);
// Names in a folder, "." and ".." left out; false when it cannot be read.
bool listFolder(const std::string& path, std::vector<std::string>& names);

File openForReading(const std::string& path, bool followLinks = true);
// A new file that did not exist (EEXIST otherwise), 0600, for reading and writing.
File createExclusive(const std::string& path);
// A new private file with a unique name: path ends with "XXXXXX", which is replaced.
File createUnique(std::string& path);
// Reads up to n bytes; -1 on failure, 0 at the end.
long long read(File f, void* dst, std::size_t n);
long long readAt(File f, void* dst, std::size_t n, std::uint64_t at);
bool writeAt(File f, const void* src, std::size_t n, std::uint64_t at);
// Writes every piece in order at the current position (gathered, no copy).
bool writeAll(File f, std::span<const std::span<const std::uint8_t>> pieces);
bool truncate(File f, std::uint64_t size);
bool sync(File f);
bool close(File f);
// Syncs a folder, so that a rename in it lasts; where a system cannot (or
// needs not), true.
bool syncFolder(const std::string& path);
// A lock held until the file is closed (or its process ends); false with
// EWOULDBLOCK when another holds it.
bool tryLock(File f);

// Owner and mode. On Windows a file has no owner to set (these succeed doing
// nothing) and its mode is only whether it is read-only.
bool setOwner(File f, std::uint32_t uid, std::uint32_t gid);
bool setGroup(File f, std::uint32_t gid);
bool setMode(File f, unsigned mode);
bool setMode(const std::string& path, unsigned mode);
std::uint32_t effectiveUser();
bool isSuperUser();
// The mode a new file gets from the process's mask: 0666 less the mask.
unsigned newFileMode();
std::string userName(std::uint32_t uid);
std::string groupName(std::uint32_t gid);
// Whether file owners and modes mean what they do on POSIX systems.
bool hasOwnersAndModes();

bool makeHardLink(const std::string& existing, const std::string& link);
// Replaces to with from in one step (the old to stays whole until then).
bool replace(const std::string& from, const std::string& to);
bool remove(const std::string& path);

// Fills out with random bytes; false when the system offers none.
bool randomBytes(void* out, std::size_t n);
std::int64_t processId();
std::int64_t nowSeconds();
// An environment variable, "" when unset.
std::string environment(const char* name);
// Where programs keep their data for this user: $XDG_DATA_HOME or
// ~/.local/share here, %LOCALAPPDATA% on Windows; "" when not known.
std::string dataHome();
std::FILE* openStdio(const std::string& path, const char* mode);

// Memory for large buffers, aligned to `alignment`, advised as huge pages
// where the system has them; nullptr when none.
void* allocateAligned(std::size_t alignment, std::size_t n);
void releaseAligned(void* p) noexcept;
void adviseHugePages(void* p, std::size_t n);

// A write past a size limit comes back as an error, not a signal that ends
// the process; a closed pipe as a failed write. For good: a disposition put
// back after each write would be the whole process's.
void ignoreFileSizeSignal();
void ignoreBrokenPipe();
// Whether a write that just failed with err met a pipe whose reader has gone.
bool brokenPipe(int err);
// The program's arguments as UTF-8: argv itself here; on Windows the wide
// command line, so that names in any script arrive whole.
std::vector<std::string> arguments(int argc, char** argv);
// Standard input and output as bytes, not text with line ends converted.
void binaryStandardStreams();

}  // namespace vessik::platform

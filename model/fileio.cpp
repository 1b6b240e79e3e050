#include "fileio.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "layout.h"
#include "platform.h"

namespace vessik {

namespace fs = platform;

namespace {

// The longest mission a file can hold: both counts and all 256 string lengths
// at their largest. Nothing past it is ever used, so a larger file is refused
// rather than read into memory.
constexpr std::size_t kMaxMissionBytes = block::kFixedFileBytes + 32767 * (block::kFlightGroup + block::kMessage) +
                                         2 * block::kStringTableEntries * 32767;

// The temporary file's name adds 8 characters to the part of the target's name
// it keeps; this much leaves room under the usual 255-byte limit of a name.
constexpr std::size_t kTempNameStem = 200;

#ifdef _WIN32
constexpr char kSeparators[] = "/\\";
#else
constexpr char kSeparators[] = "/";
#endif

std::string reason(int err) { return std::strerror(err); }

std::string dirOf(const std::string& path) {
    const auto slash = path.find_last_of(kSeparators);
    if (slash == std::string::npos) return ".";
    if (slash == 0) return path.substr(0, 1);
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const auto slash = path.find_last_of(kSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links so that the file they point to is replaced, not the link.
bool resolveLinks(std::string& path, std::string& error) {
    for (int hops = 0; hops < 40; ++hops) {
        fs::Info st;
        if (!fs::stat(path, st, false) || st.kind != fs::Kind::Link) return true;
        std::string target;
        if (!fs::readLink(path, target)) {
            error = reason(errno);
            return false;
        }
        path = !fs::isAbsolute(target) ? dirOf(path) + "/" + target : target;
    }
    error = reason(ELOOP);
    return false;
}

bool writeAll(fs::File fd, std::span<const std::span<const std::uint8_t>> pieces, int& err) {
    if (fs::writeAll(fd, pieces)) return true;
    err = errno;
    return false;
}

FileStamp stampOf(const fs::Info& st) {
    FileStamp s;
    s.exists = true;
    s.size = st.size;
    s.mtimeNs = st.mtimeNs;
    s.device = st.device;
    s.inode = st.inode;
    return s;
}

const char* kindOf(fs::Kind kind) {
    switch (kind) {
    case fs::Kind::Folder: return "a folder";
    case fs::Kind::Device: return "a device";
    case fs::Kind::Pipe: return "a named pipe";
    case fs::Kind::Socket: return "a socket";
    default: return "not a plain file";
    }
}

// Why a save onto this existing entry is refused, or "" when it may be replaced.
std::string refusalFor(const std::string& path, const std::string& target, const fs::Info& st) {
    if (st.kind == fs::Kind::File) return {};
    std::string where = "it is ";
    if (target != path) where = "it leads to \"" + target + "\", which is ";
    return "Cannot save \"" + path + "\": " + where + kindOf(st.kind) +
           ", not a mission file. Nothing was changed; choose a file name instead.";
}

// A file this user may not write, or one nobody may write: root could, but
// a file marked read-only for everyone was marked so on purpose.
bool isReadOnly(const std::string& target, const fs::Info& st) {
    if (!fs::mayWrite(target)) return errno == EACCES || errno == EPERM;
    return (st.mode & 0222) == 0;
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
// Below the data home: where the notes are kept.
constexpr char kNoteFolder[] = "Vessik/vessik/saves";

std::string absolute(const std::string& path) {
    if (fs::isAbsolute(path)) return path;
    const std::string here = fs::currentFolder();
    return here.empty() ? path : here + "/" + path;
}

// Makes every missing folder of path (0700).
bool makeFolders(const std::string& path) {
    std::size_t at = 1;
    while (at <= path.size()) {
        at = path.find_first_of(kSeparators, at);
        if (at == std::string::npos) at = path.size();
        const std::string part = path.substr(0, at);
        fs::Info st;
        if (!fs::stat(part, st, true) && !fs::makeFolder(part) && errno != EEXIST) return false;
        ++at;
    }
    fs::Info st;
    return fs::stat(path, st, true) && st.kind == fs::Kind::Folder;
}

std::string randomLetters(std::size_t n) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char raw[16];
    if (!fs::randomBytes(raw, sizeof raw)) {
        // No entropy source: the time and the process still make a name that
        // an exclusive create keeps from clashing.
        std::uint64_t v = static_cast<std::uint64_t>(fs::nowSeconds()) ^
                          (static_cast<std::uint64_t>(fs::processId()) << 32) ^ reinterpret_cast<std::uintptr_t>(&n);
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
        if (fd_ == fs::kNoFile && !open()) return;
        const std::string text = kNoteHead + absolute(path) + "\n";
        if (!fs::truncate(fd_, 0) || !fs::writeAt(fd_, text.data(), text.size(), 0))
            drop();
        else
            size_ = text.size();
    }
    // Records which file the name leads to now that it exists.
    void identify(const fs::Info& st) {
        if (fd_ == fs::kNoFile) return;
        const std::string text = std::to_string(static_cast<unsigned long long>(st.device)) + " " +
                                 std::to_string(static_cast<unsigned long long>(st.inode)) + "\n";
        if (!fs::writeAt(fd_, text.data(), text.size(), size_)) drop();
    }
    // The file is renamed or removed: nothing is left to clean.
    void drop() {
        if (fd_ == fs::kNoFile) return;
        fs::remove(path_);  // before the lock goes with the close
        fs::close(fd_);
        fd_ = fs::kNoFile;
    }

private:
    bool open() {
        const std::string folder = temporaryNoteFolder();
        if (folder.empty() || !makePrivateFolders(fs::dataHome(), kNoteFolder)) return false;
        // Made and locked under a name the cleanup passes over, then given
        // its real name, so that no note is ever seen unlocked by its writer.
        std::string making = folder + "/making-XXXXXX";
        fd_ = fs::createUnique(making);
        if (fd_ == fs::kNoFile) return false;
        path_ = making + kNoteSuffix;
        if (!fs::tryLock(fd_) || !fs::replace(making, path_)) {
            fs::remove(making);
            fs::close(fd_);
            fd_ = fs::kNoFile;
            return false;
        }
        return true;
    }

    fs::File fd_ = fs::kNoFile;
    std::uint64_t size_ = 0;
    std::string path_;
};

// Reads a note: the temporary file's path and, when it was made, its identity.
bool parseNote(fs::File fd, std::string& path, bool& identified, std::uint64_t& dev, std::uint64_t& ino) {
    char buf[4096 + 128];
    const long long n = fs::readAt(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    const std::string text(buf, static_cast<std::size_t>(n));
    const std::size_t head = sizeof kNoteHead - 1;
    if (text.compare(0, head, kNoteHead) != 0) return false;
    const std::size_t end = text.find('\n', head);
    if (end == std::string::npos) return false;
    path = text.substr(head, end - head);
    unsigned long long d = 0, i = 0;
    identified = std::sscanf(text.c_str() + end + 1, "%llu %llu", &d, &i) == 2;
    dev = d;
    ino = i;
    return true;
}

// Removes what killed saves left: for every note whose writer is gone, the
// file it names if that is still the file the save made, then the note.
void removeLeftovers() {
    const std::string folder = temporaryNoteFolder();
    std::vector<std::string> entries;
    if (folder.empty() || !fs::listFolder(folder, entries)) return;
    for (const std::string& entry : entries) {
        const bool note = entry.size() > sizeof kNoteSuffix - 1 && entry.ends_with(kNoteSuffix);
        const bool making = entry.starts_with("making-") && !note;
        if (!note && !making) continue;
        const std::string notePath = folder + "/" + entry;
        const fs::File fd = fs::openForReading(notePath, false);
        if (fd == fs::kNoFile) continue;
        fs::Info held;
        // A locked note belongs to a save that is still running.
        if (!fs::stat(fd, held) || held.kind != fs::Kind::File || !fs::tryLock(fd)) {
            fs::close(fd);
            continue;
        }
        if (making) {
            // A note its writer never finished; young ones may not be locked yet.
            if (held.mtimeSeconds + 60 < fs::nowSeconds()) fs::remove(notePath);
            fs::close(fd);
            continue;
        }
        std::string path;
        bool identified = false;
        std::uint64_t dev = 0, ino = 0;
        if (parseNote(fd, path, identified, dev, ino) && identified && baseOf(path).find(kTempMarker) != std::string::npos) {
            fs::Info st;
            if (fs::stat(path, st, false) && st.kind == fs::Kind::File && st.device == dev && st.inode == ino)
                fs::remove(path);
        }
        // The name must still be the note we locked.
        fs::Info again;
        if (fs::stat(notePath, again, false) && again.device == held.device && again.inode == held.inode) {
            // Windows removes an open file only once it is closed.
            fs::close(fd);
            fs::remove(notePath);
            continue;
        }
        fs::close(fd);
    }
}

// Creates a new temporary file of our naming beside base (".BASE.vessik-Ab12Cd"
// in dir), noted before it exists. Returns the file, or kNoFile with errno.
fs::File createTemp(const std::string& dir, const std::string& base, TempNote& note, std::string& path) {
    const std::string prefix = dir + "/." + base.substr(0, kTempNameStem) + kTempMarker;
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = prefix + randomLetters(6);
        note.name(path);
        const fs::File fd = fs::createExclusive(path);
        if (fd == fs::kNoFile) {
            if (errno == EEXIST) continue;
            return fs::kNoFile;
        }
        fs::Info st;
        if (fs::stat(fd, st)) note.identify(st);
        return fd;
    }
    errno = EEXIST;
    return fs::kNoFile;
}

bool copyBytes(fs::File from, fs::File to, int& err) {
    char buf[1 << 16];
    for (;;) {
        const long long n = fs::read(from, buf, sizeof buf);
        if (n == 0) return true;
        if (n < 0) {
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
    fs::Info old;
    if (!fs::stat(target, old, false) || old.kind != fs::Kind::File) return {};
    TempNote note;
    std::string tmp;
    int linkErr = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp = dir + "/." + base.substr(0, kTempNameStem) + kTempMarker + randomLetters(6);
        note.name(tmp);
        note.identify(old);  // a link is the same file: known before it exists
        if (fs::makeHardLink(target, tmp)) {
            linkErr = 0;
            break;
        }
        linkErr = errno;
        if (linkErr != EEXIST) break;
    }
    if (linkErr == 0) {
        if (!fs::replace(tmp, backup)) {
            const int err = errno;
            fs::remove(tmp);
            return reason(err);
        }
        // When backup already is the target's file (a hard link to it), the
        // rename does nothing and reports success, leaving the temporary name.
        fs::Info left;
        if (fs::stat(tmp, left, false) && left.device == old.device && left.inode == old.inode && !fs::remove(tmp))
            return reason(errno);
        return {};
    }
    // Folders on other file systems, file systems without hard links, and
    // links the system refuses for files of other users: a copy instead.
    if (linkErr != EXDEV && linkErr != EPERM && linkErr != EMLINK && linkErr != ENOTSUP &&
        linkErr != EOPNOTSUPP && linkErr != ENOSYS)
        return reason(linkErr);
    const fs::File src = fs::openForReading(target, false);
    if (src == fs::kNoFile) return reason(errno);
    fs::Info st;
    if (!fs::stat(src, st) || st.kind != fs::Kind::File) {
        fs::close(src);
        return "it is no longer a plain file";
    }
    const fs::File fd = createTemp(dir, base, note, tmp);
    if (fd == fs::kNoFile) {
        const int err = errno;
        fs::close(src);
        return reason(err);
    }
    std::string why;
    int err = 0;
    fs::Info mine;
    if (!fs::stat(fd, mine)) {
        why = reason(errno);
    } else if ((mine.uid != st.uid || mine.gid != st.gid) && !fs::setOwner(fd, st.uid, st.gid)) {
        // A backup readable by others than the file was is worse than none.
        why = "this account cannot give the copy the owner and group of the file (" + fs::userName(st.uid) + ", " +
              fs::groupName(st.gid) + ")";
    } else if (!fs::setMode(fd, st.mode)) {
        why = reason(errno);
    } else if (!copyBytes(src, fd, err) || !fs::sync(fd)) {
        why = reason(err ? err : errno);
    } else {
        // Windows replaces a file only once no handle of it is open.
        fs::close(fd);
        if (!fs::replace(tmp, backup)) why = reason(errno);
        if (!why.empty()) fs::remove(tmp);
        fs::close(src);
        return why;
    }
    fs::close(fd);
    fs::remove(tmp);
    fs::close(src);
    return why;
}

}  // namespace

void removeLeftoverTemporaryFiles() { removeLeftovers(); }

std::string temporaryNoteFolder() {
    const std::string base = fs::dataHome();
    return base.empty() ? std::string() : base + "/" + kNoteFolder;
}

Result makePrivateFolders(const std::string& base, const std::string& below) {
    const std::string whole = below.empty() ? base : base + "/" + below;
    auto refuse = [&](const std::string& part, const std::string& why) {
        return Result::failure("Cannot use the folder \"" + part + "\": " + why + ".");
    };
    if (base.empty()) return Result::failure("Cannot use a data folder: no home folder is known.");
    if (!makeFolders(base)) return refuse(base, reason(errno));
    std::string part = base;
    std::size_t at = 0;
    while (at < below.size()) {
        std::size_t end = below.find_first_of(kSeparators, at);
        if (end == std::string::npos) end = below.size();
        if (end > at) {
            part += "/" + below.substr(at, end - at);
            fs::Info st;
            if (!fs::stat(part, st, false)) {
                if (!fs::makeFolder(part) && errno != EEXIST) return refuse(part, reason(errno));
                if (!fs::stat(part, st, false)) return refuse(part, reason(errno));
            }
            // Never followed: a link could lead the private files anywhere,
            // into a folder others can read.
            if (st.kind == fs::Kind::Link) return refuse(part, "it is a symbolic link, not a folder");
            if (st.kind != fs::Kind::Folder) return refuse(part, "it is not a folder");
            if (fs::hasOwnersAndModes()) {
                if (st.uid != fs::effectiveUser())
                    return refuse(part, "it belongs to " + fs::userName(st.uid) + ", not to this account");
                // Made with a looser mask, or by an earlier version: narrowed.
                if ((st.mode & 077) != 0 && !fs::setMode(part, st.mode & 0700)) return refuse(part, reason(errno));
            }
        }
        at = end + 1;
    }
    return Result::success();
}

FileReader::~FileReader() {
    if (fd_ != fs::kNoFile) fs::close(fd_);
}

std::size_t FileReader::maxBytes() { return kMaxMissionBytes; }

Result FileReader::tooLarge() const {
    return Result::failure("Cannot read \"" + path_ + "\": it is larger than any mission file (" +
                           std::to_string(kMaxMissionBytes) + " bytes).");
}

Result FileReader::open(const std::string& path) {
    path_ = path;
    fd_ = fs::openForReading(path);
    if (fd_ == fs::kNoFile) return Result::failure("Cannot open \"" + path + "\": " + reason(errno) + ".");
    fs::Info st;
    if (!fs::stat(fd_, st)) return Result::failure("Cannot read \"" + path + "\": " + reason(errno) + ".");
    if (st.kind != fs::Kind::File) return Result::failure("Cannot read \"" + path + "\": it is not a file.");
    if (st.size > kMaxMissionBytes) return tooLarge();
    size_ = st.size;
    stamp_ = stampOf(st);
    return Result::success();
}

Result FileReader::read(std::uint8_t* dst, std::size_t n, std::size_t& got) {
    got = 0;
    while (got < n) {
        const long long r = fs::read(fd_, dst + got, n - got);
        if (r < 0) return Result::failure("Cannot read \"" + path_ + "\": " + reason(errno) + ".");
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
    fs::Info st;
    if (!fs::stat(path, st, true)) return {};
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
    fs::Info st;
    if (!fs::stat(t.resolved, st, false)) return t;
    t.exists = true;
    t.refusal = refusalFor(path, t.resolved, st);
    t.regular = t.refusal.empty();
    if (!t.regular) return t;
    t.readOnly = isReadOnly(t.resolved, st);
    t.multipleLinks = st.links > 1;
    t.ownerWillChange = fs::hasOwnersAndModes() && !fs::isSuperUser() && st.uid != fs::effectiveUser();
    return t;
}

Result writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes, const WriteOptions& options,
                           FileStamp* written) {
    const std::span<const std::uint8_t> whole[] = {bytes};
    return writeFileAtomically(path, std::span<const std::span<const std::uint8_t>>(whole), options, written);
}

namespace {
Result writeAtomically(const std::string& path, const std::function<bool(fs::File fd, int& err)>& writeBody,
                       const WriteOptions& options, FileStamp* written);
}  // namespace

Result writeFileAtomically(const std::string& path, std::span<const std::span<const std::uint8_t>> pieces,
                           const WriteOptions& options, FileStamp* written) {
    return writeAtomically(path, [&](fs::File fd, int& err) { return writeAll(fd, pieces, err); }, options, written);
}

Result writeFileAtomically(const std::string& path, const std::function<void(const PartWriter&)>& produce,
                           const WriteOptions& options, FileStamp* written) {
    return writeAtomically(
        path,
        [&](fs::File fd, int& err) {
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
Result writeAtomically(const std::string& path, const std::function<bool(fs::File fd, int& err)>& writeBody,
                       const WriteOptions& options, FileStamp* written) {
    auto fail = [&](const std::string& what, int err) {
        return Result::failure("Cannot save \"" + path + "\": " + what + reason(err) + ".");
    };
    std::string target = path;
    std::string linkError;
    if (!resolveLinks(target, linkError)) return Result::failure("Cannot save \"" + path + "\": " + linkError + ".");

    fs::Info old;
    const bool exists = fs::stat(target, old, false);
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
    fs::ignoreFileSizeSignal();
    TempNote note;
    std::string tmp;
    const fs::File fd = createTemp(dir, baseOf(target), note, tmp);
    if (fd == fs::kNoFile) {
        const int err = errno;
        if ((err == EACCES || err == EPERM) && exists && fs::mayWrite(target))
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
    unsigned mode;
    constexpr unsigned kSetUser = 04000, kSetGroup = 02000;
    if (exists) {
        // Keep whose file it is, then its permissions (a change of owner clears
        // the set-id bits, so the mode comes second). Set-id bits are not handed
        // to an owner or group the file did not have.
        mode = old.mode;
        fs::Info mine;
        ok = fs::stat(fd, mine) || (err = errno, false);
        if (ok && (mine.uid != old.uid || mine.gid != old.gid) && !fs::setOwner(fd, old.uid, old.gid)) {
            // An ordinary account can still give the file its group when it is a member.
            if (mine.gid != old.gid && fs::setGroup(fd, old.gid)) mine.gid = old.gid;
            if (mine.uid != old.uid) {
                mode &= ~kSetUser;
                done.addWarning("\"" + path + "\" now belongs to " + fs::userName(mine.uid) + " instead of " +
                                fs::userName(old.uid) + ": this account cannot give a file to another user.");
            }
            if (mine.gid != old.gid) {
                mode &= ~kSetGroup;
                done.addWarning("\"" + path + "\" now has " + fs::groupName(mine.gid) + " instead of " +
                                fs::groupName(old.gid) + ": this account cannot give a file that group.");
            }
        }
        if (old.links > 1) {
            const auto others = static_cast<unsigned long long>(old.links - 1);
            done.addWarning("\"" + path + "\" shared its file with " +
                            (others == 1 ? std::string("another name (a hard link), which still shows")
                                         : std::to_string(others) + " other names (hard links), which still show") +
                            " the previous mission; only this name holds the saved one.");
        }
    } else {
        mode = fs::newFileMode();
    }
    if (options.mode) mode = *options.mode;
    ok = ok && (fs::setMode(fd, mode) || (err = errno, false));
    ok = ok && writeBody(fd, err);
    ok = ok && (fs::sync(fd) || (err = errno, false));
    // The target may have been replaced by something else while we wrote.
    fs::Info now;
    if (ok && fs::stat(target, now, false)) {
        if (std::string refusal = refusalFor(path, target, now); !refusal.empty()) {
            fs::close(fd);
            fs::remove(tmp);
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
    // The stamp is taken before the close, and the file closed before the
    // rename: Windows replaces a file only once no handle of it is open.
    fs::Info mine;
    const bool stamped = ok && fs::stat(fd, mine);
    const bool closed = fs::close(fd);
    const int closeErr = errno;
    ok = ok && (fs::replace(tmp, target) || (err = errno, false));
    if (!ok) {
        fs::remove(tmp);
        return fail("", err);
    }
    if (written) *written = stamped ? stampOf(mine) : fileStamp(target);
    note.drop();
    if (!closed && closeErr != EINTR)
        done.addWarning("\"" + path + "\" was saved, but closing it reported: " + reason(closeErr) + ".");
    // Make the rename itself durable. The file is replaced whatever happens
    // here, so a failure is a warning, not a failed save.
    if (!fs::syncFolder(dir))
        done.addWarning("\"" + path + "\" was saved, but its folder could not be synced (" + reason(errno) +
                        "): after a power failure the folder may still show the previous file.");
    return done;
}
}  // namespace
}  // namespace vessik

// Whole-file reading and crash-safe replacement of a file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "result.h"

namespace vessik {


// What identifies one version of a file on disk: another program that saves
// it changes its size, its modification time or (saving atomically) its inode.
struct FileStamp {
    bool exists = false;
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileStamp&) const = default;
};

// Reads the whole file; the message names the file and the reason. stamp,
// when given, receives the stamp of the file as it was opened.
Result readFileBytes(const std::string& path, std::vector<std::uint8_t>& out, FileStamp* stamp = nullptr);

// A file opened for reading in parts, so that each part lands in the buffer
// where it stays. open() refuses what readFileBytes refuses (not a plain
// file, larger than any mission).
class FileReader {
public:
    FileReader() = default;
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;
    ~FileReader();
    Result open(const std::string& path);
    // Reads up to n bytes from the current position; got is less than n only
    // at the end of the file.
    Result read(std::uint8_t* dst, std::size_t n, std::size_t& got);
    // Appends everything from the current position to the end of the file.
    template <class Buffer>
    Result readRest(Buffer& out) {
        std::size_t expected = size_ > pos_ ? static_cast<std::size_t>(size_ - pos_) : 0;
        const std::size_t start = out.size();
        // One byte spare, so reaching the end needs no regrowth.
        out.resize(start + expected + 1);
        std::size_t filled = start;
        for (;;) {
            if (filled == out.size()) {  // the file has grown since it was opened
                if (pos_ > maxBytes()) return tooLarge();
                out.resize(out.size() + 65536);
            }
            std::size_t got = 0;
            if (Result r = read(out.data() + filled, out.size() - filled, got); !r) return r;
            if (got == 0) break;
            filled += got;
        }
        out.resize(filled);
        return Result::success();
    }
    // The size and stamp of the file as it was opened.
    std::uint64_t size() const { return size_; }
    const FileStamp& stamp() const { return stamp_; }
    static std::size_t maxBytes();

private:
    Result tooLarge() const;
    std::intptr_t fd_ = -1;  // the system's open file
    std::string path_;
    std::uint64_t size_ = 0;
    std::uint64_t pos_ = 0;
    FileStamp stamp_;
};

// The stamp of the file path names, following symbolic links; exists is
// false when there is no such file.
FileStamp fileStamp(const std::string& path);

// What a save onto path would meet, so that the editor can ask before saving.
struct SaveTarget {
    std::string resolved;        // path with symbolic links followed
    bool exists = false;         // something is there (of any kind)
    bool regular = false;        // it is a plain file; anything else is refused
    bool readOnly = false;       // a plain file this user may not, or should not, write
    bool multipleLinks = false;  // the file has other hard links, which keep the old content
    bool ownerWillChange = false;  // the file belongs to someone this process cannot give a file to
    std::string refusal;         // when not empty, a save is refused with this message
};
SaveTarget inspectTarget(const std::string& path);

struct WriteOptions {
    // A file without write permission is replaced only when this is set.
    bool replaceReadOnly = false;
    // When set, an existing target whose stamp differs (another program wrote
    // it) is left alone and the save refused.
    std::optional<FileStamp> expected;
    // When not empty and the target exists, the file being replaced is kept
    // under this name (a hard link to it, or a copy with its owner, group and
    // mode). Whatever was there under this name is replaced, never written
    // through. When it cannot be kept, the save goes on with a warning.
    std::string backupPath;
    // Told each step of the write ("created": the temporary file exists;
    // "written": it is complete, about to replace the target), for tests
    // that stop a writer there.
    std::function<void(const char* step)> onStep;
    // When set, the file gets exactly these permission bits, whatever the
    // file it replaces had or the process's mask says (a private copy: 0600).
    std::optional<unsigned> mode;
};

// The folder where a save notes each temporary file before creating it (so
// that a later save can tell a leftover of a killed save from a user's file):
// $XDG_DATA_HOME/Vessik/vessik/saves, or ~/.local/share/... when that is unset.
std::string temporaryNoteFolder();
// Makes base/below a folder only this account can use, for private data: the
// missing folders are made 0700; each folder of below must be a folder of
// this account (a symbolic link is never followed) and is narrowed to 0700.
// A refusal names the folder and why.
Result makePrivateFolders(const std::string& base, const std::string& below);
// Removes what killed saves left (see writeFileAtomically), as every save
// does first.
void removeLeftoverTemporaryFiles();

// Writes bytes to a temporary file beside the target, syncs it and renames it
// over the target, so the old file stays whole until the new one is complete.
// A target that is a symbolic link keeps the link; the file it points to is
// replaced. The replaced file's mode, owner and group are kept where this
// process may set them. A target that is not a plain file (a folder, a
// device, a named pipe) is refused. On failure the temporary file is removed
// and the target untouched. On success, written (when given) receives the
// stamp of the new file, and the result carries warnings about what the user
// should know (owner not kept, hard links broken, folder not synced).
//
// Before writing, temporary files that earlier saves left behind when they
// were killed are removed: only files this program noted before creating
// them, whose saver is gone and which are still the very file it made.
Result writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                           const WriteOptions& options = {}, FileStamp* written = nullptr);
// The same for a file made of pieces, written in order as one (gathered
// writes, so a document saves from its blocks without a copy of the file).
Result writeFileAtomically(const std::string& path, std::span<const std::span<const std::uint8_t>> pieces,
                           const WriteOptions& options = {}, FileStamp* written = nullptr);
// The same for bytes made while they are written (a text of hundreds of
// megabytes, never held whole): produce hands each part to the writer, in
// order; the writer returns false once a write failed, and produce may stop.
using PartWriter = std::function<bool(std::span<const std::uint8_t>)>;
Result writeFileAtomically(const std::string& path, const std::function<void(const PartWriter&)>& produce,
                           const WriteOptions& options = {}, FileStamp* written = nullptr);

}  // namespace vessik

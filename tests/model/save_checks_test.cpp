// What the editor asks about before a save: what the target is, whether the
// file changed on disk since it was read, and what reading dropped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "fileio.h"
#include "mission.h"
#include "missionfactory.h"

using namespace vessik;
using vessik::testkit::MissionShape;
using vessik::testkit::readBytes;
using vessik::testkit::TempDir;
using vessik::testkit::writeBytes;

namespace {

// A later modification time, as another program saving a moment later leaves.
void setMtimeAhead(const std::string& path, int seconds) {
    // The first entry is the access time, left as it is; the second is the modification time.
    // Moving it ahead of the clock keeps it from coinciding with the time noted when the file was
    // read a moment earlier.
    const timespec times[2] = {{0, UTIME_OMIT}, {time(nullptr) + seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(SaveTarget, DescribesWhatASaveWouldMeet) {
    TempDir dir;
    const std::string file = dir.file("m.tie");
    ASSERT_TRUE(writeBytes(file, {1, 2, 3}));
    ASSERT_TRUE(writeBytes(dir.file("ro.tie"), {1}));
    ASSERT_EQ(chmod(dir.file("ro.tie").c_str(), 0444), 0);
    // A hard link raises the link count of the file itself, so either name would report multiple
    // links.
    ASSERT_EQ(link(file.c_str(), dir.file("hard.tie").c_str()), 0);
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
    ASSERT_EQ(symlink("folder", dir.file("to-folder").c_str()), 0);
    // Relative link targets are resolved from the link's own folder. This one leads nowhere, and
    // is expected to count as a missing file without a refusal.
    ASSERT_EQ(symlink("gone/m.tie", dir.file("to-gone").c_str()), 0);
    // The link names itself, so following it ends in the system's error for too many links, which
    // the refusal must carry.
    ASSERT_EQ(symlink("loop", dir.file("loop").c_str()), 0);
    // Creating a device node usually needs root, so its row is added only when this worked and the
    // other rows run for everybody.
    const bool device = mknod(dir.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;

    struct Row {
        const char* name;
        bool exists, regular, readOnly, multipleLinks;
        const char* refusal;  // part of the refusal, "" for none
    };
    std::vector<Row> rows = {
        {"missing.tie", false, false, false, false, ""},
        {"hard.tie", true, true, false, true, ""},
        // Even for root: nobody may write it, so it was marked read-only on purpose.
        {"ro.tie", true, true, true, false, ""},
        {"folder", true, false, false, false, "it is a folder"},
        {"fifo", true, false, false, false, "it is a named pipe"},
        {"to-folder", true, false, false, false, "which is a folder"},
        {"to-gone", false, false, false, false, ""},
        {"loop", false, false, false, false, "Too many levels of symbolic links"},
    };
    if (device) rows.push_back({"null", true, false, false, false, "it is a device"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const SaveTarget t = inspectTarget(dir.file(row.name));
        EXPECT_EQ(t.exists, row.exists);
        EXPECT_EQ(t.regular, row.regular);
        EXPECT_EQ(t.readOnly, row.readOnly);
        EXPECT_EQ(t.multipleLinks, row.multipleLinks);
        EXPECT_FALSE(t.ownerWillChange);  // all are this user's files
        if (*row.refusal) {
            // The refusal must give the reason and also quote the path the user asked for, even
            // when a link led elsewhere.
            EXPECT_NE(t.refusal.find(row.refusal), std::string::npos) << t.refusal;
            EXPECT_NE(t.refusal.find("\"" + dir.file(row.name) + "\""), std::string::npos) << t.refusal;
        } else {
            EXPECT_EQ(t.refusal, "");
        }
    }
    // The resolved path is where the link leads, not the link itself.
    EXPECT_EQ(inspectTarget(dir.file("to-folder")).resolved, dir.path() + "/folder");
}

// Another program's change is never overwritten without the user's word.
TEST(ChangedOnDisk, SaveRefusesUntilTheUserAgrees) {
    // Each entry changes the file as another program might. It is called twice per case, first
    // with the generated bytes and later with what the file holds by then, so it must work from
    // the bytes it is given.
    const std::vector<std::pair<const char*, std::function<void(const std::string&, std::vector<std::uint8_t>)>>>
        changes = {
            {"rewritten in place, same size",
             [](const std::string& path, std::vector<std::uint8_t> bytes) {
                 // Flipping all bits guarantees a different value whatever the byte held.
                 bytes[100] ^= 0xFF;
                 // Opened without truncation and written at one offset, the file keeps its size
                 // and inode, so neither can reveal the change; the modification time set below
                 // does.
                 const int fd = open(path.c_str(), O_WRONLY);
                 ASSERT_GE(fd, 0);
                 ASSERT_EQ(pwrite(fd, bytes.data() + 100, 1, 100), 1);
                 close(fd);
                 setMtimeAhead(path, 2);
             }},
            {"grown", [](const std::string& path,
                         std::vector<std::uint8_t> bytes) {
                 bytes.push_back(0);
                 ASSERT_TRUE(writeBytes(path, bytes));
             }},
            {"replaced by a new file", [](const std::string& path, const std::vector<std::uint8_t>& bytes) {
                 // The content and size stay the same, but the rename puts a different file under
                 // the old name.
                 ASSERT_TRUE(writeBytes(path + ".new", bytes));
                 ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
             }},
        };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string path = dir.file("m.tie");
        const auto bytes = vessik::testkit::makeMissionBytes({.flightGroups = 2, .seed = 5});
        ASSERT_TRUE(writeBytes(path, bytes));
        MissionDocument doc;
        ASSERT_TRUE(doc.read(path).ok());
        EXPECT_FALSE(doc.changedOnDisk());
        ASSERT_TRUE(doc.setFgName(1, "Mine"));

        change(path, bytes);
        // Kept to prove that the refused save, and then the save to another path, leave the other
        // program's bytes untouched.
        const auto theirs = readBytes(path);
        EXPECT_TRUE(doc.changedOnDisk());
        const Result refused = doc.write(path);
        EXPECT_FALSE(refused.ok());
        EXPECT_NE(refused.message().find("another program changed it"), std::string::npos) << refused.message();
        EXPECT_EQ(readBytes(path), theirs);
        EXPECT_TRUE(doc.isModified());
        // Saving elsewhere is not replacing their file.
        EXPECT_TRUE(doc.write(dir.file("copy.tie")).ok());
        EXPECT_EQ(readBytes(path), theirs);

        // Reading again makes the current file the reference, so the second change is a fresh one
        // and the agreement is tested against a real difference.
        ASSERT_TRUE(doc.read(path).ok());
        change(path, readBytes(path));
        SaveOptions agreed;
        agreed.replaceChangedFile = true;
        ASSERT_TRUE(doc.setFgName(1, "Mine again"));
        ASSERT_TRUE(doc.write(path, agreed).ok());
        // The save is the new reference: saving again needs no question.
        EXPECT_FALSE(doc.changedOnDisk());
        ASSERT_TRUE(doc.setFgName(1, "Third"));
        EXPECT_TRUE(doc.write(path).ok());
        EXPECT_EQ(readBytes(path), doc.serialize());
    }
}

TEST(ChangedOnDisk, ARemovedFileIsAChangeButSavingRecreatesIt) {
    TempDir dir;
    const std::string path = dir.file("m.tie");
    MissionDocument doc;
    doc.newMission();
    EXPECT_FALSE(doc.changedOnDisk());  // never read or saved: nothing to compare
    ASSERT_TRUE(doc.write(path).ok());
    EXPECT_FALSE(doc.changedOnDisk());
    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_TRUE(doc.changedOnDisk());
    // No agreement is passed here: the file counts as changed, but nothing is left that a save
    // could overwrite.
    EXPECT_TRUE(doc.write(path).ok());
    EXPECT_EQ(readBytes(path), doc.serialize());
}

TEST(TrailingBytes, AreCountedOnReadAndGoneAfterASave) {
    for (const std::size_t trailing : {std::size_t{0}, std::size_t{1}, std::size_t{100000}}) {
        SCOPED_TRACE(trailing);
        TempDir dir;
        const auto bytes = vessik::testkit::makeMissionBytes({.flightGroups = 3, .seed = 8, .trailingBytes = trailing});
        ASSERT_TRUE(writeBytes(dir.file("in.tie"), bytes));
        MissionDocument doc;
        ASSERT_TRUE(doc.read(dir.file("in.tie")).ok());
        EXPECT_EQ(doc.droppedTrailingBytes(), trailing);
        MissionDocument parsed;
        // Parsing from memory must count the surplus just as reading from a file does.
        ASSERT_TRUE(MissionDocument::parse(bytes, parsed).ok());
        EXPECT_EQ(parsed.droppedTrailingBytes(), trailing);
        ASSERT_TRUE(doc.write(dir.file("out.tie")).ok());
        // Only the mission was written, so the document now stands for a file with nothing after
        // its end and the count falls back to zero.
        EXPECT_EQ(doc.droppedTrailingBytes(), 0u);
    }
    EXPECT_EQ(trailingBytesNote(0), "");
    EXPECT_EQ(trailingBytesNote(1), "1 byte after the end of the mission will not be saved.");
    EXPECT_EQ(trailingBytesNote(77), "77 bytes after the end of the mission will not be saved.");
}

}  // namespace

namespace {

// A file made of more pieces than one gathered write takes, some empty, one
// large: it must come out as the pieces joined, whatever the batches.
TEST(GatheredSave, WritesThePiecesJoinedInOrder) {
    TempDir dir;
    std::vector<std::vector<std::uint8_t>> parts;
    // Sizes cycle from 0 to 6, so every seventh piece is empty. 3000 pieces are well above the
    // 1024 that Linux takes in one gathered write.
    for (int i = 0; i < 3000; ++i) parts.emplace_back(static_cast<std::size_t>(i % 7), static_cast<std::uint8_t>(i));
    // This piece holds 3 << 20 = 3145728 bytes, and a short one follows it, so a write that stops
    // partway through the large piece must resume at the right byte.
    parts.emplace_back(std::size_t{3} << 20, 0x5a);
    parts.emplace_back(std::vector<std::uint8_t>{1, 2, 3});
    std::vector<std::span<const std::uint8_t>> pieces;
    std::vector<std::uint8_t> joined;
    for (const auto& p : parts) {
        // The spans only point into parts, which must stay alive and unchanged until the write is
        // done.
        pieces.emplace_back(p);
        joined.insert(joined.end(), p.begin(), p.end());
    }
    const std::string path = dir.file("joined.bin");
    // The target already exists with other content, so the save has to replace it and not merely
    // create it.
    ASSERT_TRUE(writeBytes(path, {9, 9, 9}));
    FileStamp written;
    ASSERT_TRUE(writeFileAtomically(path, pieces, {}, &written).ok());
    EXPECT_EQ(readBytes(path), joined);
    // The stamp describes the file just written: 8994 bytes from the small pieces, 3145728 and 3
    // make 3154725.
    EXPECT_EQ(written.size, joined.size());
    // No temporary file may remain beside the target.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"joined.bin"});
}

// A backup that is the mission's own file (a save killed between linking the
// backup and renaming, or a user's ln): each save still leaves only the two
// names, the backup holding the version the save replaced.
TEST(Backup, HardLinkedToTheMissionLeavesNoTemporaryNameAndKeepsThePreviousVersion) {
    TempDir dir;
    const std::string path = dir.file("m.tie"), backup = path + ".bak";
    ASSERT_TRUE(writeBytes(path, {1}));
    ASSERT_EQ(link(path.c_str(), backup.c_str()), 0);
    WriteOptions options;
    options.backupPath = backup;
    const std::vector<std::uint8_t> versions[] = {{1}, {2}, {3}};
    for (int i = 1; i < 3; ++i) {
        ASSERT_TRUE(writeFileAtomically(path, versions[i], options).ok());
        std::vector<std::string> names = dir.entries();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"m.tie", "m.tie.bak"})) << "after save " << i;
        EXPECT_EQ(readBytes(path), versions[i]);
        EXPECT_EQ(readBytes(backup), versions[i - 1]);
    }
}

// The notes of temporary files are private data: a note folder that is a
// symbolic link (to a folder anyone may write) is never followed. The save
// itself goes on, without a note.
TEST(TemporaryNotes, AreNeverWrittenThroughALinkedFolder) {
    TempDir dir;
    const std::string data = dir.file("data"), shared = dir.file("shared");
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(mkdir(data.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((data + "/Vessik").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((data + "/Vessik/vessik").c_str(), 0700), 0);
    ASSERT_EQ(symlink(shared.c_str(), (data + "/Vessik/vessik/saves").c_str()), 0);
    const char* before = std::getenv("XDG_DATA_HOME");
    const std::string keep = before ? before : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    const std::string path = dir.file("m.tie");
    // Looked at while the save runs, when its note would exist.
    bool sharedEmptyMeanwhile = false;
    WriteOptions options;
    options.onStep = [&](const char* step) {
        if (std::string(step) == "created") sharedEmptyMeanwhile = std::filesystem::is_empty(shared);
    };
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    const Result r = writeFileAtomically(path, bytes, options);
    if (before)
        setenv("XDG_DATA_HOME", keep.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(readBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(sharedEmptyMeanwhile) << "a note was written into the folder the link leads to";
    EXPECT_TRUE(std::filesystem::is_empty(shared));
}

}  // namespace

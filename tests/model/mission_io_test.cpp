#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <set>

#include "fileio.h"
#include "layout.h"
#include "mission.h"
#include "groupops.h"
#include "missionfactory.h"

using namespace vessik;
using vessik::testkit::MissionShape;
using vessik::testkit::TempDir;

namespace {

std::vector<std::uint8_t> roundTrip(const std::vector<std::uint8_t>& bytes) {
    MissionDocument doc;
    const Result r = MissionDocument::parse(bytes, doc);
    EXPECT_TRUE(r.ok()) << r.message();
    return doc.serialize();
}

std::size_t fileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

}  // namespace

TEST(MissionFile, EveryShapeComesBackByteForByte) {
    const MissionShape shapes[] = {
        {.flightGroups = 0, .messages = 0, .seed = 1},
        {.flightGroups = 1, .messages = 0, .seed = 2},
        {.flightGroups = 7, .messages = 3, .seed = 3},
        {.flightGroups = 2, .messages = 1, .tagLengths = std::vector<std::int16_t>(128, 0), .seed = 4},
        {.flightGroups = 2, .messages = 1, .tagLengths = std::vector<std::int16_t>(128, -5),
         .stringLengths = std::vector<std::int16_t>(128, 32767), .seed = 5},
        {.flightGroups = 40, .messages = 12, .tagLengths = {256, 255, 1, -32768, 0, 1000}, .seed = 6},
    };
    for (const auto& shape : shapes) {
        const auto bytes = vessik::testkit::makeMissionBytes(shape);
        EXPECT_EQ(roundTrip(bytes), bytes) << "seed " << shape.seed;
    }
}

// Groups put in and taken out anywhere, then the document copied, written
// and read back: the bytes are the records in their new order, and a copy
// owns its records (changing it leaves the original alone).
TEST(MissionFile, GroupsPutInAndTakenOutAreWrittenInOrderAndCopiesOwnTheirRecords) {
    MissionShape shape;
    shape.flightGroups = 6;
    MissionDocument doc;
    ASSERT_TRUE(MissionDocument::parse(vessik::testkit::makeMissionBytes(shape), doc));
    std::vector<std::vector<std::uint8_t>> expected;
    for (int fg = 1; fg <= 6; ++fg) expected.emplace_back(doc.record(fg).begin(), doc.record(fg).end());
    auto recordNamed = [](const char* name) {
        MissionDocument m;
        m.newMission();
        m.setFgName(1, name);
        return std::vector<std::uint8_t>(m.record(1).begin(), m.record(1).end());
    };
    const struct {
        bool insert;
        int position;
        const char* name;
    } steps[] = {{true, 3, "In A"}, {false, 5, ""}, {true, 7, "In B"}, {false, 1, ""}, {true, 1, "In C"},
                 {false, 2, ""},    {true, 3, "In D"}, {false, 3, ""}};
    for (const auto& step : steps) {
        if (step.insert) {
            ASSERT_TRUE(doc.insertFlightGroup(step.position, recordNamed(step.name)));
            expected.insert(expected.begin() + (step.position - 1), recordNamed(step.name));
        } else {
            ASSERT_TRUE(doc.removeFlightGroup(step.position));
            expected.erase(expected.begin() + (step.position - 1));
        }
        ASSERT_EQ(doc.flightGroupCount(), static_cast<int>(expected.size()));
        for (int fg = 1; fg <= doc.flightGroupCount(); ++fg)
            ASSERT_TRUE(std::equal(doc.record(fg).begin(), doc.record(fg).end(), expected[fg - 1].begin()))
                << "FG " << fg;
    }
    MissionDocument back;
    ASSERT_TRUE(MissionDocument::parse(doc.serialize(), back));
    ASSERT_EQ(back.flightGroupCount(), static_cast<int>(expected.size()));
    for (int fg = 1; fg <= back.flightGroupCount(); ++fg)
        EXPECT_TRUE(std::equal(back.record(fg).begin(), back.record(fg).end(), expected[fg - 1].begin())) << "FG " << fg;
    EXPECT_EQ(back.serializedSize(), doc.serialize().size());

    MissionDocument copy = doc;
    EXPECT_TRUE(copy.serialize() == doc.serialize());
    copy.setFgName(1, "Changed");
    copy.removeFlightGroup(2);
    EXPECT_TRUE(doc.serialize() == back.serialize()) << "the original changed with its copy";
    MissionDocument assigned;
    assigned = doc;
    doc.setFgName(2, "Later");
    EXPECT_TRUE(assigned.serialize() == back.serialize());
}

TEST(MissionFile, ReadAndWriteThroughFilesKeepEveryByteAndIgnoreTrailingBytes) {
    TempDir dir;
    MissionShape shape{.flightGroups = 5, .messages = 2, .seed = 9, .trailingBytes = 77};
    const auto bytes = vessik::testkit::makeMissionBytes(shape);
    ASSERT_TRUE(vessik::testkit::writeBytes(dir.file("in.tie"), bytes));
    MissionDocument doc;
    ASSERT_TRUE(doc.read(dir.file("in.tie")).ok());
    EXPECT_EQ(doc.fileName(), dir.file("in.tie"));
    EXPECT_TRUE(doc.loaded());
    EXPECT_FALSE(doc.isModified());
    ASSERT_TRUE(doc.write(dir.file("out.tie")).ok());
    EXPECT_EQ(doc.fileName(), dir.file("out.tie"));
    const std::vector<std::uint8_t> withoutJunk(bytes.begin(), bytes.end() - 77);
    EXPECT_EQ(vessik::testkit::readBytes(dir.file("out.tie")), withoutJunk);
}

// Reading a file puts the records straight into the flight group table, and
// the rest of the file into a buffer of its own, instead of parsing one image
// of the file; the document must be the one parsing the same bytes gives.
TEST(MissionFile, ReadingAFileGivesTheDocumentItsBytesParseTo) {
    TempDir dir;
    const MissionShape shapes[] = {
        {.flightGroups = 0, .messages = 2, .seed = 11},
        {.flightGroups = 1, .messages = 0, .seed = 12},
        {.flightGroups = 30, .messages = 5, .seed = 13, .trailingBytes = 500},
    };
    for (const MissionShape& shape : shapes) {
        SCOPED_TRACE(shape.flightGroups);
        const auto bytes = vessik::testkit::makeMissionBytes(shape);
        ASSERT_TRUE(vessik::testkit::writeBytes(dir.file("in.tie"), bytes));
        MissionDocument read, parsed;
        ASSERT_TRUE(read.read(dir.file("in.tie")).ok());
        ASSERT_TRUE(MissionDocument::parse(bytes, parsed).ok());
        EXPECT_EQ(read.serialize(), parsed.serialize());
        EXPECT_EQ(read.displayNames(), parsed.displayNames());
        for (int fg = 1; fg <= shape.flightGroups; ++fg) {
            const auto a = read.record(fg), b = parsed.record(fg);
            ASSERT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end())) << "flight group " << fg;
        }
        // The table grows and shrinks as a copied one does.
        EXPECT_EQ(read.addFlightGroup(), parsed.addFlightGroup());
        ASSERT_TRUE(read.setFgName(read.flightGroupCount(), "Grown"));
        ASSERT_TRUE(parsed.setFgName(parsed.flightGroupCount(), "Grown"));
        deleteFlightGroup(read, 1);
        deleteFlightGroup(parsed, 1);
        EXPECT_EQ(read.serialize(), parsed.serialize());
    }
}

TEST(MissionFile, StringLengthsTakeTwoBytesPlusTheirText) {
    std::vector<std::int16_t> tags(128, 0);
    tags[0] = 10;
    tags[1] = 300;  // longer than a slot: read whole and written back whole
    tags[2] = -7;
    MissionShape shape{.flightGroups = 0, .messages = 0, .tagLengths = tags,
                       .stringLengths = std::vector<std::int16_t>(128, 0), .seed = 11};
    const auto bytes = vessik::testkit::makeMissionBytes(shape);
    EXPECT_EQ(bytes.size(), block::kFixedFileBytes + 10 + 300);
    MissionDocument doc;
    ASSERT_TRUE(MissionDocument::parse(bytes, doc).ok());
    EXPECT_EQ(doc.briefingTags()[0].text().size(), 10u);
    EXPECT_EQ(doc.briefingTags()[1].text().size(), 300u);
    EXPECT_EQ(doc.briefingTags()[1].slot[0], 300 & 0xff);
    EXPECT_EQ(doc.briefingTags()[2].text(), "");
    EXPECT_EQ(doc.briefingTags()[2].length, -7);
    const std::size_t firstTag = block::kHeader + block::kHeaderRest + block::kOpaqueA + block::kOpaqueB + block::kOpaqueC;
    EXPECT_EQ(doc.briefingTags()[1].text(),
              std::string(reinterpret_cast<const char*>(bytes.data() + firstTag + 12 + 2), 300));
    EXPECT_EQ(doc.serialize(), bytes);
}

// ---------------------------------------------------------------- new mission

TEST(NewMission, IsTheDocumentedDefaultFile) {
    MissionDocument doc;
    doc.newMission();
    const auto bytes = doc.serialize();
    ASSERT_EQ(bytes.size(), 109658u);
    std::vector<std::uint8_t> expected(109658, 0);
    auto word = [&](std::size_t off, int v) {
        expected[off] = static_cast<std::uint8_t>(v & 0xff);
        expected[off + 1] = static_cast<std::uint8_t>((v >> 8) & 0xff);
    };
    auto text = [&](std::size_t off, const char* s) { std::memcpy(expected.data() + off, s, std::strlen(s)); };
    word(0, 18);
    word(2, 1);
    expected[8] = 1;
    text(100, "Region 1");
    text(232, "Region 2");
    text(364, "Region 3");
    text(496, "Region 4");
    expected[9132] = 6;
    const std::size_t fg = 9200;
    text(fg + 0, "Unnamed");
    expected[fg + 105] = 1;
    expected[fg + 107] = 1;
    expected[fg + 108] = 1;
    expected[fg + 125] = 1;
    expected[fg + 129] = 64;
    for (std::size_t s = 1; s <= 16; ++s) {
        expected[fg + 54 + 148 * s + 2] = 1;
        expected[fg + 54 + 148 * s + 3] = 1;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], expected[i]) << "offset " << i;
    EXPECT_EQ(doc.flightGroupCount(), 1);
    EXPECT_EQ(doc.messageCount(), 0);
    EXPECT_EQ(doc.displayName(1), "X-wing Unnamed");
    EXPECT_TRUE(doc.loaded());
    EXPECT_FALSE(doc.isModified());
}

TEST(NewMission, KeepsTheBlocksItNeverLooksIntoAndTheFileName) {
    TempDir dir;
    MissionShape shape{.flightGroups = 30, .messages = 12, .seed = 21};
    const auto bytes = vessik::testkit::makeMissionBytes(shape);
    ASSERT_TRUE(vessik::testkit::writeBytes(dir.file("m.tie"), bytes));
    MissionDocument doc;
    ASSERT_TRUE(doc.read(dir.file("m.tie")).ok());
    doc.newMission();
    EXPECT_EQ(doc.fileName(), dir.file("m.tie"));
    EXPECT_EQ(doc.flightGroupCount(), 1);
    EXPECT_EQ(doc.messageCount(), 0);
    const auto out = doc.serialize();
    ASSERT_EQ(out.size(), 109658u);
    // Header: everything but the fields a new mission sets comes from the file.
    for (std::size_t i = 0; i < block::kHeader; ++i) {
        const bool reset = i < 6 || i == 8 || (i >= 100 && (i - 100) % 132 < 36);
        if (!reset) {
            ASSERT_EQ(out[i], bytes[i]) << "header byte " << i;
        }
    }
    for (std::size_t i = 0; i < block::kHeaderRest; ++i) {
        if (i != hdrrest::PlayerStartLocation.offset) {
            ASSERT_EQ(out[628 + i], bytes[628 + i]) << "rest byte " << i;
        }
    }
    // The three opaque blocks and the tail block.
    const std::size_t inOpaque = 9200 + 30 * block::kFlightGroup + 12 * block::kMessage;
    const std::size_t outOpaque = 9200 + block::kFlightGroup;
    const std::size_t opaque = block::kOpaqueA + block::kOpaqueB + block::kOpaqueC;
    EXPECT_TRUE(std::equal(out.begin() + outOpaque, out.begin() + outOpaque + opaque, bytes.begin() + inOpaque));
    EXPECT_TRUE(std::equal(out.end() - block::kTail, out.end(), bytes.end() - block::kTail));
    // Flight group 1 is the default whatever the file's first group held.
    MissionDocument fresh;
    fresh.newMission();
    EXPECT_TRUE(std::ranges::equal(doc.record(1), fresh.record(1)));
}

// ----------------------------------------------------------- refused files

TEST(MissionFile, RefusesBadFilesAndKeepsTheDocument) {
    TempDir dir;
    MissionShape shape{.flightGroups = 3, .messages = 2, .seed = 31};
    const auto good = vessik::testkit::makeMissionBytes(shape);
    const auto bounds = vessik::testkit::blockBoundaries(shape);

    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        std::string expect;  // part of the message
    };
    std::vector<Case> cases;
    auto negFg = good;
    vessik::testkit::setWordAt(negFg, hdr::FlightGroupCount.offset, -1);
    cases.push_back({"negfg.tie", negFg, "flight group count is negative (-1)"});
    auto negMsg = good;
    vessik::testkit::setWordAt(negMsg, hdr::MessageCount.offset, -300);
    cases.push_back({"negmsg.tie", negMsg, "message count is negative (-300)"});
    cases.push_back({"empty.tie", {}, "ends at offset 0"});
    cases.push_back({"cut.tie", std::vector<std::uint8_t>(good.begin(), good.begin() + 9300),
                     "the file ends at offset 9300, but 10938 bytes are needed from offset 9200 for 3 flight groups"});
    cases.push_back({"lasttail.tie", std::vector<std::uint8_t>(good.begin(), good.end() - 1), "ends at offset"});
    // A long string length in the middle of the tables that runs past the end.
    auto longString = std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(bounds[7]));
    longString.push_back(0xff);
    longString.push_back(0x7f);  // 32767 characters promised, none there
    cases.push_back({"longstr.tie", longString, "32767 bytes are needed from offset " + std::to_string(bounds[7] + 2) + " for the text of briefing tag 1"});
    // Ends inside a later entry's length, and inside its text: each named by its table and number.
    const std::size_t string5 = bounds[7 + block::kStringTableEntries + 4];
    cases.push_back({"cutlength.tie", std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(string5) + 1),
                     "2 bytes are needed from offset " + std::to_string(string5) + " for the length of briefing string 5."});
    auto cutText = std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(string5));
    cutText.insert(cutText.end(), {16, 0, 'a', 'b', 'c'});
    cases.push_back({"cuttext.tie", cutText,
                     "16 bytes are needed from offset " + std::to_string(string5 + 2) + " for the text of briefing string 5."});

    MissionDocument doc;
    ASSERT_TRUE(doc.read([&] {
                       vessik::testkit::writeBytes(dir.file("good.tie"), good);
                       return dir.file("good.tie");
                   }())
                    .ok());
    ASSERT_TRUE(doc.setFgName(1, "Edited"));
    const auto before = doc.serialize();
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        ASSERT_TRUE(vessik::testkit::writeBytes(path, c.bytes));
        const Result r = doc.read(path);
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_NE(r.message().find(path), std::string::npos) << r.message();
        EXPECT_NE(r.message().find(c.expect), std::string::npos) << r.message();
        EXPECT_EQ(doc.serialize(), before) << c.name;
        EXPECT_EQ(doc.fileName(), dir.file("good.tie"));
        EXPECT_TRUE(doc.isModified());
    }
    const Result missing = doc.read(dir.file("nothere.tie"));
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.message().find("nothere.tie"), std::string::npos);
    EXPECT_FALSE(doc.read(dir.path()).ok());  // a folder

    // A named pipe is refused at once instead of waiting for a writer.
    const std::string pipePath = dir.file("pipe.tie");
    ASSERT_EQ(mkfifo(pipePath.c_str(), 0644), 0);
    auto opening = std::async(std::launch::async, [&] { return doc.read(pipePath); });
    const bool returned = opening.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!returned) close(open(pipePath.c_str(), O_WRONLY | O_NONBLOCK));  // lets a stuck open return
    EXPECT_TRUE(returned) << "opening a named pipe waited for a writer";
    EXPECT_NE(opening.get().message().find("not a file"), std::string::npos);

    // A file far larger than any mission (sparse, so it takes no space) is
    // refused before anything is read into memory.
    const std::string huge = dir.file("huge.tie");
    ASSERT_TRUE(vessik::testkit::writeBytes(huge, good));
    ASSERT_EQ(truncate(huge.c_str(), off_t{1} << 40), 0);
    const Result tooLarge = doc.read(huge);
    EXPECT_FALSE(tooLarge.ok());
    EXPECT_NE(tooLarge.message().find("larger than any mission file"), std::string::npos) << tooLarge.message();
    EXPECT_EQ(doc.serialize(), before);
}

// A mission cut anywhere is refused: at every block boundary and a byte either
// side, and at eight spread offsets inside every block (each flight group,
// message and string entry counts as a block, so cuts land inside length words
// and string texts too). The message names the file, where it ends and where
// the unfinished read began; the open document keeps every byte, its file name
// and its unsaved changes.
TEST(MissionFile, EveryTruncatedFileIsRefused) {
    // Strings of every length shape; the rest are drawn from the same shapes.
    MissionShape shape{.flightGroups = 3, .messages = 2,
                       .tagLengths = {0, -1, 1, 2, 10, 255, 256, 300, -32768, 1000, 37},
                       .stringLengths = {32767, 255, 0, -300, 256, 1}, .seed = 43};
    const auto good = vessik::testkit::makeMissionBytes(shape);
    // Header, rest, flight groups, messages, three opaque blocks, 256 string entries, tail, end.
    const auto bounds = vessik::testkit::blockBoundaries(shape);
    ASSERT_EQ(bounds.size(), 7u + 2 * block::kStringTableEntries + 2);
    ASSERT_EQ(bounds.back(), good.size());

    // Each block as [start, end); and where each of the reader's reads starts.
    std::vector<std::pair<std::size_t, std::size_t>> blocks;
    std::vector<std::size_t> reads;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        const std::size_t start = bounds[i], end = bounds[i + 1];
        const std::size_t record = i == 2 ? block::kFlightGroup : i == 3 ? block::kMessage : end - start;
        for (std::size_t r = start; r < end; r += record) blocks.push_back({r, r + record});
        if (start < end) reads.push_back(start);  // all flight groups are one read, all messages another
        const bool stringEntry = i >= 7 && i + 2 < bounds.size();
        if (stringEntry && end - start > 2) reads.push_back(start + 2);  // the text after the length word
    }
    std::set<std::size_t> cuts;
    for (const auto& [start, end] : blocks) {
        cuts.insert({start, start + 1, end - 1});
        if (start > 0) cuts.insert(start - 1);
        for (std::size_t k = 1; k <= 8; ++k) cuts.insert(start + (end - start) * k / 9);
    }

    TempDir dir;
    const std::string opened = dir.file("opened.tie"), cut = dir.file("cut.tie");
    ASSERT_TRUE(vessik::testkit::writeBytes(opened, good));
    MissionDocument doc;
    ASSERT_TRUE(doc.read(opened).ok());
    ASSERT_TRUE(doc.setFgName(2, "Edited"));
    const auto before = doc.serialize();

    // Longest prefix first, so the file is written once and then only shortened.
    ASSERT_TRUE(vessik::testkit::writeBytes(cut, good));
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
        const std::size_t at = *it;
        ASSERT_EQ(truncate(cut.c_str(), static_cast<off_t>(at)), 0);
        const std::size_t readStart = *std::prev(std::upper_bound(reads.begin(), reads.end(), at));
        const Result r = doc.read(cut);
        ASSERT_FALSE(r.ok()) << "cut at " << at;
        EXPECT_NE(r.message().find("\"" + cut + "\""), std::string::npos) << r.message();
        EXPECT_NE(r.message().find("the file ends at offset " + std::to_string(at) + ", but "), std::string::npos)
            << r.message();
        EXPECT_NE(r.message().find("needed from offset " + std::to_string(readStart) + " for "), std::string::npos)
            << r.message();
        ASSERT_EQ(doc.serialize(), before) << "cut at " << at;
        EXPECT_EQ(doc.fileName(), opened);
        EXPECT_TRUE(doc.isModified());
    }
}

// ------------------------------------------------------------------ saving

// Saves on two threads at once (the editor's recovery copy beside a save)
// under a file size limit they pass: each fails with an error, and neither
// ends the process with SIGXFSZ. Run in a child process, which a signal
// would end instead of this one.
TEST(MissionSave, WritesOnTwoThreadsPastTheSizeLimitFailWithoutASignal) {
    TempDir dir;
    MissionShape shape;
    shape.flightGroups = 40;
    const std::vector<std::uint8_t> bytes = vessik::testkit::makeMissionBytes(shape);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit small{4096, RLIM_INFINITY};
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(3);
        auto saves = [&](const std::string& name) {
            for (int i = 0; i < 200; ++i)
                if (writeFileAtomically(dir.file(name), bytes)) return false;  // it must fail
            return true;
        };
        auto other = std::async(std::launch::async, saves, "other.tie");
        const bool mine = saves("mine.tie");
        _exit(mine && other.get() ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(MissionSave, SuccessReplacesTheFileKeepsItsModeAndMarksClean) {
    TempDir dir;
    const std::string path = dir.file("m.tie");
    ASSERT_TRUE(vessik::testkit::writeBytes(path, std::vector<std::uint8_t>(10, 1)));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    MissionDocument doc;
    doc.newMission();
    ASSERT_TRUE(doc.setFgName(1, "Saved"));
    ASSERT_TRUE(doc.isModified());
    ASSERT_TRUE(doc.write(path).ok());
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(fileSize(path), 109658u);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"m.tie"});
}

// A snapshot is read on another thread while the document goes on being
// edited: it must keep the bytes it was taken with, whatever is edited, put
// in, taken out or read anew meanwhile, and cost no copies once it is gone.
TEST(MissionSnapshot, KeepsItsBytesWhileTheDocumentChangesAndSharesThemOtherwise) {
    const auto joined = [](const MissionDocument::Snapshot& s) {
        std::vector<std::uint8_t> out;
        for (const auto& p : s.pieces()) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const auto edit = [](MissionDocument& d) {
        d.setByte(1, fgrec::CraftCount, 9);  // a record of the block read
        d.setFgName(d.flightGroupCount(), "Added");  // a record put in one by one
        d.addFlightGroup();
        deleteFlightGroup(d, 3);
        d.setByte(4, fgrec::CraftType, 7);
    };
    MissionDocument doc = vessik::testkit::randomMission(20, 5);
    ASSERT_EQ(doc.flightGroupCount(), 20);
    doc.addFlightGroup();
    deleteFlightGroup(doc, 2);
    MissionDocument control;
    ASSERT_TRUE(MissionDocument::parse(doc.serialize(), control));
    const std::vector<std::uint8_t> before = doc.serialize();

    auto snap = std::make_unique<MissionDocument::Snapshot>(doc.snapshot());
    EXPECT_TRUE(joined(*snap) == before);
    edit(doc);
    edit(control);
    EXPECT_TRUE(joined(*snap) == before) << "an edit reached the snapshot";
    EXPECT_TRUE(doc.serialize() == control.serialize());
    // Read anew: the old records stay for the snapshot.
    ASSERT_TRUE(MissionDocument::parse(vessik::testkit::randomMission(30, 6).serialize(), doc));
    EXPECT_TRUE(joined(*snap) == before);

    // With no snapshot left, a record is written where it is.
    snap.reset();
    const std::uint8_t* at = std::as_const(doc).record(5).data();
    doc.setByte(5, fgrec::CraftCount, 3);
    EXPECT_EQ(std::as_const(doc).record(5).data(), at);
    {
        const MissionDocument::Snapshot held = doc.snapshot();
        doc.setByte(5, fgrec::CraftCount, 4);
        EXPECT_NE(std::as_const(doc).record(5).data(), at) << "written over a record a snapshot reads";
        EXPECT_EQ(held.records.runs.size(), 1u);  // one block, one run
    }
}

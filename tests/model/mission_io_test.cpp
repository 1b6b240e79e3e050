#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "layout.h"
#include "mission.h"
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
    EXPECT_EQ(doc.serialize(), before);
}

TEST(MissionFile, EveryPrefixIsRefused) {
    MissionShape shape{.flightGroups = 2, .messages = 1, .tagLengths = {5, 300, -2, 0}, .seed = 41};
    const auto good = vessik::testkit::makeMissionBytes(shape);
    auto cuts = vessik::testkit::blockBoundaries(shape);
    for (std::size_t b : std::vector<std::size_t>(cuts)) {
        if (b > 0) cuts.push_back(b - 1);
        cuts.push_back(b + 1);
    }
    for (std::size_t cut : cuts) {
        if (cut >= good.size()) continue;
        MissionDocument doc;
        doc.newMission();
        const auto before = doc.serialize();
        const std::span<const std::uint8_t> prefix(good.data(), cut);
        EXPECT_FALSE(MissionDocument::parse(prefix, doc).ok()) << "cut at " << cut;
        EXPECT_EQ(doc.serialize(), before);
    }
}

// ------------------------------------------------------------------ saving

TEST(MissionSave, FailureLeavesTheOldFileAndTheFileName) {
    TempDir dir;
    MissionDocument doc;
    doc.newMission();
    ASSERT_TRUE(doc.setFgName(1, "Kept"));
    const Result r = doc.write(dir.file("no-such-folder/m.tie"));
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.message().find("no-such-folder/m.tie"), std::string::npos) << r.message();
    EXPECT_EQ(doc.fileName(), "");
    EXPECT_TRUE(doc.isModified());
}

// A file size limit makes the write fail part-way; the old file must survive
// whole and no temporary file may be left.
TEST(MissionSave, ShortWriteUnderASizeLimitKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("m.tie");
    const std::vector<std::uint8_t> old(5000, 0xab);
    ASSERT_TRUE(vessik::testkit::writeBytes(path, old));
    for (rlim_t limit : {rlim_t{0}, rlim_t{50000}, rlim_t{109657}}) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit rl{limit, limit};
            setrlimit(RLIMIT_FSIZE, &rl);
            MissionDocument doc;
            doc.newMission();
            const Result res = doc.write(path);
            _exit(!res.ok() && res.message().find(path) != std::string::npos && doc.fileName().empty() ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "limit " << limit;
        EXPECT_EQ(vessik::testkit::readBytes(path), old) << "limit " << limit;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"m.tie"}) << "limit " << limit;
    }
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

TEST(MissionSave, ASymbolicLinkKeepsPointingAtTheMission) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
    ASSERT_TRUE(vessik::testkit::writeBytes(dir.file("real/m.tie"), {1, 2, 3}));
    ASSERT_EQ(symlink("real/m.tie", dir.file("link.tie").c_str()), 0);
    MissionDocument doc;
    doc.newMission();
    ASSERT_TRUE(doc.write(dir.file("link.tie")).ok());
    struct stat st;
    ASSERT_EQ(lstat(dir.file("link.tie").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(fileSize(dir.file("real/m.tie")), 109658u);
    EXPECT_EQ(doc.fileName(), dir.file("link.tie"));
}

// Replays every input a fuzzer once failed on (fuzz/regressions/) through the
// same round-trip check, so a fixed fault stays fixed without the fuzzer, and
// the fragment reader's findings ("fragment-" files) and the flow harness's
// ("flow-") through their own checks (the text form's tests replay every
// input through import).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "flowcheck.h"
#include "missionfactory.h"
#include "missioninput.h"
#include "roundtrip.h"
#include "textform_check.h"
#include "textmutator.h"

TEST(FuzzRegressions, EveryKeptInputIsRefusedOrComesBackUnchanged) {
    const std::filesystem::path dir = VESSIK_FUZZ_REGRESSIONS;
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) continue;
        const auto bytes = vessik::testkit::readBytes(entry.path().string());
        EXPECT_EQ(vessik::fuzzcheck::checkRoundTrip(bytes), "") << entry.path();
        if (entry.path().filename().string().starts_with("fragment-")) {
            EXPECT_EQ(vessik::fuzzcheck::checkFragment(bytes), "") << entry.path();
        }
        if (entry.path().filename().string().starts_with("flow-")) {
            EXPECT_EQ(vessik::fuzzcheck::checkFlow(bytes), "") << entry.path();
        }
        ++replayed;
    }
    if (replayed == 0) GTEST_SKIP() << "no fuzzer findings kept in " << dir;
}

// The round trip compares the writer's pieces with the input where they lie;
// a byte changed in any block must be found at its offset, or the fuzzer
// would pass a writer that drops or moves bytes.
TEST(FuzzCheck, OutputComparedWithTheInputFindsEveryChangedByte) {
    using namespace vessik;
    // Strings past 255 characters, so the tables hold overflow too.
    const testkit::MissionShape shape{.flightGroups = 2, .messages = 1, .tagLengths = {300, 5}, .stringLengths = {-4, 700},
                                      .seed = 4};
    const auto file = testkit::makeMissionBytes(shape);
    const auto bounds = testkit::blockBoundaries(shape);
    MissionDocument doc;
    ASSERT_TRUE(MissionDocument::parse(file, doc).ok());
    std::size_t total = 0;
    EXPECT_EQ(fuzzcheck::detail::compareOutput(doc, file, total), "");
    EXPECT_EQ(total, file.size());
    auto withTrailing = file;
    withTrailing.insert(withTrailing.end(), 9, 0x5A);
    EXPECT_EQ(fuzzcheck::detail::compareOutput(doc, withTrailing, total), "") << "bytes after the end are not written";

    const std::size_t tags = bounds[7], strings = bounds[7 + block::kStringTableEntries];
    for (const std::size_t offset : {std::size_t{5}, bounds[2] + 1000, bounds[3] + 161, bounds[6] + 17, tags + 1,
                                     tags + 2 + 290, strings + 2 + 2 + 699, file.size() - 1}) {
        auto changed = file;
        changed[offset] ^= 0x01;
        EXPECT_EQ(fuzzcheck::detail::compareOutput(doc, changed, total),
                  "the output differs from the input at offset " + std::to_string(offset));
    }
    const std::vector<std::uint8_t> shorter(file.begin(), file.end() - 1);
    EXPECT_NE(fuzzcheck::detail::compareOutput(doc, shorter, total).find("is longer than the input"), std::string::npos);
}

// The volume build checks costly properties on shares of its inputs: each
// share picks about its part of consecutive hashes, and two salts pick
// different inputs, or a costly check would run never, always, or only
// together with another.
TEST(FuzzCheck, SharesPickTheirPartOfInputs) {
    using vessik::fuzzcheck::inShare;
    constexpr std::uint64_t kInputs = 64000;
    for (const unsigned share : {1u, 16u, 32u, 4096u}) {
        std::uint64_t picked = 0, both = 0;
        for (std::uint64_t h = 0; h < kInputs; ++h) {
            picked += inShare(h, 1, share);
            both += inShare(h, 1, share) && inShare(h, 2, share);
        }
        const double expected = static_cast<double>(kInputs) / share;
        EXPECT_GT(picked, expected * 0.8) << share;
        EXPECT_LT(picked, expected * 1.2 + 2) << share;
        if (share > 1) {
            EXPECT_LT(both, expected / 4 + 2) << share;
        }
    }
}

// The fuzzer's compact inputs must expand to files that read like the ones
// they were made from (fixed blocks aside), or it fuzzes nothing but refusals.
TEST(FuzzInput, CompactInputExpandsToTheSameMission) {
    using namespace vessik;
    const std::vector<std::int16_t> lengths = {0, 1, 255, 256, -1, 300, -32768};
    for (const vessik::testkit::MissionShape& shape :
         {vessik::testkit::MissionShape{.flightGroups = 0, .messages = 0, .seed = 1},
          vessik::testkit::MissionShape{.flightGroups = 3, .messages = 2, .tagLengths = lengths, .stringLengths = lengths,
                                        .seed = 2, .trailingBytes = 17}}) {
        const auto file = vessik::testkit::makeMissionBytes(shape);
        const auto input = fuzzcheck::compactInput(file);
        EXPECT_EQ(input[0], 0) << "a whole mission is kept structured";
        EXPECT_LT(input.size(), file.size() - 100000) << "the fixed blocks are left out";
        std::vector<std::uint8_t> expanded;
        fuzzcheck::expandInput(input, expanded);
        ASSERT_EQ(expanded.size(), file.size());
        MissionDocument a, b;
        ASSERT_TRUE(MissionDocument::parse(file, a).ok());
        ASSERT_TRUE(MissionDocument::parse(expanded, b).ok());
        EXPECT_EQ(a.displayNames(), b.displayNames());
        EXPECT_EQ(a.messageCount(), b.messageCount());
        for (int fg = 1; fg <= a.flightGroupCount(); ++fg)
            EXPECT_TRUE(std::ranges::equal(a.record(fg), b.record(fg))) << "flight group " << fg;
        for (std::size_t i = 0; i < block::kStringTableEntries; ++i) {
            EXPECT_EQ(a.briefingTags()[i].text(), b.briefingTags()[i].text());
            EXPECT_EQ(a.briefingStrings()[i].text(), b.briefingStrings()[i].text());
        }
        EXPECT_EQ(fuzzcheck::checkRoundTrip(expanded), "");
    }
}

TEST(FuzzInput, RawAndCutInputs) {
    using namespace vessik::fuzzcheck;
    const auto file = vessik::testkit::makeMissionBytes({.flightGroups = 1, .messages = 1, .seed = 3});
    std::vector<std::uint8_t> out;
    // A file the structure does not fit (cut inside the header) is kept raw.
    const std::vector<std::uint8_t> head(file.begin(), file.begin() + 300);
    const auto raw = compactInput(head);
    EXPECT_EQ(raw[0], kRawInput);
    expandInput(raw, out);
    EXPECT_EQ(out, head);
    // The cut flag ends the file inside a fixed block; the reader refuses it.
    auto cut = compactInput(file);
    cut[0] |= kCutInput;
    cut.insert(cut.begin() + 1, {0x10, 0x27, 0, 0});  // 10000 bytes
    expandInput(cut, out);
    EXPECT_EQ(out.size(), 10000u);
    vessik::MissionDocument doc;
    EXPECT_FALSE(vessik::MissionDocument::parse(out, doc).ok());
    // An input that runs out in the records ends the file there.
    auto shortInput = compactInput(file);
    shortInput.resize(1 + vessik::block::kHeader + 100);
    expandInput(shortInput, out);
    EXPECT_EQ(out.size(), vessik::block::kHeader + vessik::block::kHeaderRest + 100);
}

// The structure-aware import harness's mutator: a mutant of a text form is
// JSON that differs from it, and many mutants still import (a byte-level
// mutant of a text form almost never does), or that harness
// spends its time on refusals as the byte-level one does.
TEST(FuzzInput, TextFormMutantsAreJsonAndManyImport) {
    using namespace vessik;
    // A small text (a new mission's blocks are mostly zeros), so the test is quick under the sanitizers.
    MissionDocument doc;
    doc.newMission();
    doc.addFlightGroup();
    doc.setFgName(2, "Caf\xE9");
    const std::string text = textform::exportText(doc);
    int imported = 0;
    constexpr int kMutants = 200;
    for (std::uint32_t seed = 1; seed <= kMutants; ++seed) {
        const auto mutant = fuzzcheck::mutateTextForm(text, seed);
        ASSERT_TRUE(mutant.has_value()) << seed;
        ASSERT_FALSE(nlohmann::json::parse(*mutant, nullptr, false).is_discarded()) << seed;
        // Written back on one line or indented, so compared as JSON.
        EXPECT_TRUE(nlohmann::ordered_json::parse(*mutant) != nlohmann::ordered_json::parse(text)) << seed;
        std::vector<std::uint8_t> image;
        if (textform::importText(*mutant, image)) ++imported;
        EXPECT_EQ(fuzzcheck::checkImport({reinterpret_cast<const std::uint8_t*>(mutant->data()), mutant->size()}), "")
            << seed;
    }
    EXPECT_GT(imported, kMutants / 4);
    EXPECT_FALSE(fuzzcheck::mutateTextForm("not JSON {", 1).has_value());
}

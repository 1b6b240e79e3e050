// Writes the seed corpus: generated missions of many shapes, so the fuzzer
// starts from files the reader accepts and mutates counts, lengths and blocks.
// Seeds are written in the fuzzer's input format (missioninput.h); the mission
// files in REGRESSIONS, when given, are added as seeds too.
// Usage: make_corpus FOLDER [REGRESSIONS]
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "mission.h"
#include "missionfactory.h"
#include "missioninput.h"

using vessik::testkit::MissionShape;

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER [REGRESSIONS]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<std::vector<std::uint8_t>> seeds;

    vessik::MissionDocument fresh;
    fresh.newMission();
    seeds.push_back(fresh.serialize());

    const std::vector<std::int16_t> none(128, 0);
    // Counts and string shapes kept small so the seeds stay well under the
    // fuzzer's length limit.
    const MissionShape shapes[] = {
        {.flightGroups = 0, .messages = 0, .tagLengths = none, .stringLengths = none, .seed = 1},
        {.flightGroups = 1, .messages = 0, .tagLengths = none, .stringLengths = none, .seed = 2},
        {.flightGroups = 2, .messages = 1, .tagLengths = {255, 256, -1, 1, 0, 300}, .stringLengths = none, .seed = 3},
        {.flightGroups = 0, .messages = 3, .tagLengths = none, .stringLengths = {-32768, 32, 255}, .seed = 4},
        {.flightGroups = 3, .messages = 2, .seed = 5},
        {.flightGroups = 1, .messages = 1, .seed = 6, .trailingBytes = 100},
        {.flightGroups = 5, .messages = 0, .tagLengths = none, .stringLengths = none, .seed = 7},
    };
    for (const auto& shape : shapes) seeds.push_back(vessik::testkit::makeMissionBytes(shape));
    // A cut file and a bare header show the refusals too.
    seeds.push_back(std::vector<std::uint8_t>(seeds[1].begin(), seeds[1].begin() + 9300));
    seeds.push_back(std::vector<std::uint8_t>(seeds[1].begin(), seeds[1].begin() + 628));

    // Larger rosters and a shape with every string past one slot.
    seeds.push_back(vessik::testkit::makeMissionBytes({.flightGroups = 12, .messages = 4, .seed = 8}));
    const std::vector<std::int16_t> long300(128, 300);
    seeds.push_back(vessik::testkit::makeMissionBytes(
        {.flightGroups = 1, .messages = 0, .tagLengths = long300, .stringLengths = none, .seed = 9}));
    if (argc == 3) {
        std::vector<std::filesystem::path> kept;
        for (const auto& e : std::filesystem::directory_iterator(argv[2]))
            if (e.is_regular_file() && !e.path().filename().string().starts_with(".")) kept.push_back(e.path());
        std::sort(kept.begin(), kept.end());
        for (const auto& p : kept) seeds.push_back(vessik::testkit::readBytes(p.string()));
    }

    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = dir + "/seed-" + std::to_string(i) + ".in";
        if (!vessik::testkit::writeBytes(path, vessik::fuzzcheck::compactInput(seeds[i]))) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    // One input with the cut flag set: the file ends inside the third block
    // after the messages.
    std::vector<std::uint8_t> cut = vessik::fuzzcheck::compactInput(seeds[2]);
    cut[0] |= vessik::fuzzcheck::kCutInput;
    const std::uint32_t at = 9200 + 3646 + 3680 + 4870 + 1000;
    cut.insert(cut.begin() + 1, {static_cast<std::uint8_t>(at), static_cast<std::uint8_t>(at >> 8),
                                 static_cast<std::uint8_t>(at >> 16), static_cast<std::uint8_t>(at >> 24)});
    if (!vessik::testkit::writeBytes(dir + "/seed-cut.in", cut)) return 1;
    // The other fillings of the fixed blocks, and made-up texts: the same
    // small mission with each, and one whose every length is long.
    for (std::uint8_t fill = 1; fill < 4; ++fill) {
        std::vector<std::uint8_t> in = vessik::fuzzcheck::compactInput(seeds[5]);
        in[0] = static_cast<std::uint8_t>(fill << vessik::fuzzcheck::kBlockFillShift);
        if (!vessik::testkit::writeBytes(dir + "/seed-fill-" + std::to_string(fill) + ".in", in)) return 1;
    }
    std::vector<std::uint8_t> madeUp = vessik::fuzzcheck::compactInput(seeds[2]);
    madeUp.resize(1 + 628 + 3646);  // the header and the one flight group
    madeUp[0] = vessik::fuzzcheck::kMadeUpTexts;
    for (int table = 0; table < 2; ++table)
        for (int i = 0; i < 128; ++i) {
            const int length = i % 4 == 0 ? 32767 : i % 4 == 1 ? 256 : i % 4 == 2 ? -5 : 255;
            madeUp.push_back(static_cast<std::uint8_t>(length));
            madeUp.push_back(static_cast<std::uint8_t>(length >> 8));
        }
    if (!vessik::testkit::writeBytes(dir + "/seed-made-up-texts.in", madeUp)) return 1;
    std::printf("%zu seeds in %s\n", seeds.size(), dir.c_str());
    return 0;
}

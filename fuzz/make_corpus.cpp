// Writes the seed corpus: generated missions of many shapes, so the fuzzer
// starts from files the reader accepts and mutates counts, lengths and blocks.
// Usage: make_corpus FOLDER
#include <cstdio>
#include <string>
#include <vector>

#include "mission.h"
#include "missionfactory.h"

using vessik::testkit::MissionShape;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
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

    for (std::size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = dir + "/seed-" + std::to_string(i) + ".tie";
        if (!vessik::testkit::writeBytes(path, seeds[i])) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("%zu seeds in %s\n", seeds.size(), dir.c_str());
    return 0;
}

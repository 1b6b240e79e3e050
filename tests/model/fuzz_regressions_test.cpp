// Replays every input the fuzzer once failed on (fuzz/regressions/) through the
// same round-trip check, so a fixed fault stays fixed without the fuzzer.
#include <gtest/gtest.h>

#include <filesystem>

#include "missionfactory.h"
#include "roundtrip.h"

TEST(FuzzRegressions, EveryKeptInputIsRefusedOrComesBackUnchanged) {
    const std::filesystem::path dir = VESSIK_FUZZ_REGRESSIONS;
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().filename().string().starts_with(".")) continue;
        const auto bytes = vessik::testkit::readBytes(entry.path().string());
        EXPECT_EQ(vessik::fuzzcheck::checkRoundTrip(bytes), "") << entry.path();
        ++replayed;
    }
    if (replayed == 0) GTEST_SKIP() << "no fuzzer findings kept in " << dir;
}

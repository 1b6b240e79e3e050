/*
 * Checks the label lists that turn numbers into text: how many rows each list in the table has,
 * and what chosen rows say. Rows are looked up by position, so a row added, lost or moved shows up
 * as a wrong size or a wrong probe. The later tests cover what is built on top of the lists: a
 * craft name for numbers past the end, and the choice of rows by target class, where the flight
 * group names come from the caller.
 */
#include <gtest/gtest.h>

#include "vocab.h"

using namespace vessik::vocab;

TEST(Vocabularies, ListsHaveTheirRowCountsAndNamedRows) {
    const struct {
        const Rows& rows;
        std::size_t size;
        std::vector<std::pair<std::size_t, std::string>> probes;
    } cases[] = {
        {craftNames(), 232, {{0, "<None>"}, {1, "X-wing"}, {52, "Vic Star Destroyer"}, {85, "Hyper buoy"},
                             {184, "*DontUseMe"}, {226, "*DontUseMe"}, {227, "Death Star II"}, {231, "*DontUseMe"}}},
        {craftTypeLabels(), 232, {{52, "Victory Star Destroyer"}, {53, "Imperial Star Destroyer"},
                                  {68, "Asteroid Warhead Launcher"}, {144, "Imperial Research Center"},
                                  {228, "Calamari Cruiser Type 2"}, {51, "Interdictor"}}},
        {iffNames(), 6, {{0, "Rebel"}, {3, "Yellow"}, {5, "Purple"}}},
        {aiRankLabels(), 6, {{5, "Jedi"}}},
        {statusLabels(), 51, {{8, "Extra shields"}, {9, "9"}, {20, "Use when hyper buoy"}, {50, "50"}}},
        {teamLabels(), 10, {{0, "1"}, {9, "10"}}},
        {warheadLabels(), 9, {{8, "Ion pulse"}}},
        {beamLabels(), 5, {{4, "*Energy beam*"}}},
        {countermeasureLabels(), 3, {{2, "Flare"}}},
        {playerLabels(), 9, {{0, "A.I"}, {8, "Player 8"}}},
        {roleLabels(), 52, {{2, "Command ship"}, {3, "3"}, {16, "Use when hyperbouy"}, {51, "51"}}},
        {byteNumberLabels(), 256, {{0, "0"}, {255, "255"}}},
        {orderSlotLabels(), 4, {{3, "Order 4:"}}},
        {orderTypeLabels(), 51, {{31, "Board to ??? "}, {34, "Starship hold Steady "}, {35, "Starship hold Steady "},
                                 {40, "40"}, {48, "48"}, {49, "Beacon (for hyper buoys)"}, {50, "Hyperspace"}}},
        {throttleLabels(), 11, {{0, "0%"}, {10, "100%"}}},
        {targetClassLabels(), 31, {{0, "None "}, {5, "IFF"}, {6, "6"}, {8, "Global Group (GG)"}, {30, "30"}}},
        {targetClassLabelsWide(), 32, {{0, "None "}, {6, "5"}, {7, "6"}, {8, "Global Group (GG)"}, {9, "8"},
                                       {31, "30"}}},
        {triggerConditionLabels(), 51, {{10, "*NEVER TRUE*"}, {12, "comlplete mission"}, {47, "arrive in sector?"},
                                        {46, "46"}}},
        {goalConditionLabels(), 51, {{3, "3"}, {32, "initiate boarding"}}},
        {amountLabels(), 51, {{0, "100%"}, {10, "10"}, {16, "66%"}, {17, "33%"}}},
        {goalSlotLabels(), 8, {{0, "Goal 1:"}, {7, "Goal 8:"}}},
        {goalTypeLabels(), 4, {{3, "bonus must not"}}},
        {goalTeamLabels(), 8, {{7, "8"}}},
        {startLocationLabels(), 11, {{5, "5"}, {6, "Calamari cruiser hangar"}, {7, "Family base"}, {10, "10"}}},
    };
    for (const auto& c : cases) {
        // The size must hold before the probes index the rows, so a mismatch ends the test here
        // and the later lists go unchecked. The first probe's text tells which list failed.
        ASSERT_EQ(c.rows.size(), c.size) << c.probes.front().second;
        for (const auto& [row, text] : c.probes) EXPECT_EQ(c.rows[row], text) << "row " << row;
    }
    // In the wide list the numbered rows from 6 on are shifted by one: row 6 says "5" and row 9
    // says "8". Row 8, which would say "7", holds the Global Group instead.
    for (const auto& row : targetClassLabelsWide()) EXPECT_NE(row, "7");
}

TEST(Vocabularies, CraftNamesHaveAPlaceholderBeyondTheTable) {
    EXPECT_EQ(craftName(1), "X-wing");
    EXPECT_EQ(craftName(231), "*DontUseMe");
    // 231 is the last row of the table and 232 the first number past it; 255 is the largest a byte
    // holds.
    EXPECT_EQ(craftName(232), "Unknown craft 232");
    EXPECT_EQ(craftName(255), "Unknown craft 255");
}

TEST(TargetIndexRows, FollowTheTargetClass) {
    const std::vector<std::string> fgs = {"X-wing Red", "Y-wing Gold", "A-wing Green", "B-wing Blue"};
    const auto flightGroups = targetIndexRows(1, fgs);
    EXPECT_EQ(flightGroups, fgs);
    EXPECT_TRUE(targetIndexRows(1, {}).empty());

    const auto ships = targetIndexRows(2, fgs);
    // One row fewer than the 232 craft names, because "<None>" is left out. Row i therefore names
    // craft i + 1: row 0 is craft 1, "X-wing".
    ASSERT_EQ(ships.size(), 231u);
    EXPECT_EQ(ships[0], "X-wing");
    EXPECT_EQ(ships[229], "Imperial Star Dest II");
    EXPECT_EQ(ships[230], "*DontUseMe");

    const auto iff = targetIndexRows(5, fgs);
    ASSERT_EQ(iff.size(), 6u);
    EXPECT_EQ(iff[3], "Yellow");

    // Classes without a list of their own, and values outside the class labels such as -1 and 255,
    // get one numbered row for each byte value.
    for (int numbered : {-1, 0, 3, 4, 8, 6, 30, 40, 255}) {
        const auto rows = targetIndexRows(numbered, fgs);
        ASSERT_EQ(rows.size(), 256u) << numbered;
        EXPECT_EQ(rows[187], "187");
    }
}

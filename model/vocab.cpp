/*
 * Builds the text lists that turn small numeric codes into readable labels, where a row's position
 * is the code it describes. Most lists start as plain numbers and have known rows overwritten with
 * names, so a code without a name still shows its own number. Accessors returning a reference
 * build their list on first call and then share that one constant copy for the rest of the run, so
 * callers may keep the reference. Some lists derive from others, and the position then need not
 * equal the number shown. The two functions at the end look up a single craft name and pick the
 * list that fits a target class, returning copies.
 */
#include "vocab.h"

#include <initializer_list>
#include <utility>

namespace vessik::vocab {

namespace {

// A list whose rows read their own position unless named.
Rows sparse(int n, std::initializer_list<std::pair<int, const char*>> named) {
    // Filling all n rows first means a gap shows its position: with n = 51 and no entry for 9, row
    // 9 reads "9".
    Rows rows = numberRows(n);
    // The checked at() makes n a hard limit: an entry at n or above, or a negative one (which
    // wraps to a huge index), throws std::out_of_range on the list's first use. If a row is listed
    // twice, the later text wins.
    for (const auto& [row, text] : named) rows.at(static_cast<std::size_t>(row)) = text;
    return rows;
}

// Gives n rows whose numbers start at first, so row i reads first + i: countingFrom(10, 1) runs
// from "1" in row 0 to "10" in row 9.
Rows countingFrom(int n, int first, const char* suffix = "") {
    Rows rows;
    // n must not be negative: the cast would make it enormous and reserve would throw. Zero gives
    // an empty list.
    rows.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) rows.push_back(std::to_string(first + i) + suffix);
    return rows;
}

}  // namespace

// Lives outside the unnamed namespace because the header exposes it; that declaration is also what
// lets sparse call it above this definition. Row and text agree here, as counting starts at 0.
Rows numberRows(int n) { return countingFrom(n, 0); }

// CraftNames
const Rows& craftNames() {
    // Rows 0 to 231 are all named, so no number shows through. Other functions here depend on this
    // order and size: craftTypeLabels replaces rows by index, craftName takes its valid range from
    // the size, and targetIndexRows drops row 0. Several rows share the text "*DontUseMe", so a
    // text can't be mapped back to a single craft number.
    static const Rows rows = sparse(232, {
        {0, "<None>"}, {1, "X-wing"}, {2, "Y-wing"}, {3, "A-wing"}, {4, "B-wing"},
        {5, "TIE Fighter"}, {6, "TIE Interceptor"}, {7, "TIE Bomber"}, {8, "TIE Advanced"},
        {9, "TIE Defender"}, {10, "Authority IRD"}, {11, "Toscan Fighter"}, {12, "Missile Boat"},
        {13, "Twing"}, {14, "Z-95"}, {15, "R-41"}, {16, "Gunboat"}, {17, "Shuttle"},
        {18, "Escort Shuttle"}, {19, "System Patrol Craft"}, {20, "Scout Craft"},
        {21, "Stormtrooper Transport"}, {22, "Assault Transport"}, {23, "Escort Transport"},
        {24, "Tug"}, {25, "Combat Utility Vehicle"}, {26, "CN/A Brick"}, {27, "CN/B Hexbox"},
        {28, "CN/C Tube"}, {29, "CN/D Pronged"}, {30, "Heavy Lifter"}, {31, "Mole Miner"},
        {32, "Bulk Freighter"}, {33, "Cargo Ferry"}, {34, "Modular Conveyor"},
        {35, "Container Transport"}, {36, "Rebel Medium Transport"}, {37, "Muurian Transport"},
        {38, "Corellian Transport"}, {39, "Millenium Falcon"}, {40, "Corvette"},
        {41, "Modified Corvette"}, {42, "Nebulon B Frigate"}, {43, "Mod. Nebulon B Frigate"},
        {44, "Passenger Liner"}, {45, "Carrack Cruiser"}, {46, "Strike Cruiser"},
        {47, "Escort Carrier"}, {48, "Dreadnaught"}, {49, "Calamari Cruiser"},
        {50, "Lt. Calamari Cruiser"}, {51, "Interdictor"}, {52, "Vic Star Destroyer"},
        {53, "Imp Star Destroyer"}, {54, "Super Star destroyer"}, {55, "CN/E Hemisphere"},
        {56, "CN/F Slotted"}, {57, "CN/G Hourglass"}, {58, "CN/H Gem"}, {59, "CN/I Y shaped"},
        {60, "Platform 1"}, {61, "Platform 2"}, {62, "Platform 3"}, {63, "Platform 4"},
        {64, "Platform 5"}, {65, "Platform 6"}, {66, "Asteroid Hangar"},
        {67, "Asteroid Laser Battery"}, {68, "Asteroid Launcher"}, {69, "Factory"},
        {70, "Satellite1"}, {71, "Satellite2"}, {72, "Satellite3"}, {73, "*Satellite4"},
        {74, "*Satellite5"}, {75, "Mine1"}, {76, "Mine2"}, {77, "Mine3"}, {78, "Gun Platform"},
        {79, "*Mine5"}, {80, "Probe1"}, {81, "Probe Capsule"}, {82, "*Probe3"}, {83, "Buoy1"},
        {84, "Buoy2"}, {85, "Hyper buoy"}, {86, "Asteroid"}, {87, "Planet"},
        {88, "Rendezvous Buoy"}, {89, "Cargo Canister"}, {90, "Shipyard"}, {91, "Repair Yard"},
        {92, "*Mod Strike Cruiser"}, {93, "Lancer Frigate"}, {94, "Bulk Cruiser"},
        {95, "Assault Frigate"}, {96, "Corellian Gunship"}, {97, "Imperial Landing Craft"},
        {98, "Assault Shuttle"}, {99, "Marauder Corvette"}, {100, "Star Galleon"},
        {101, "Imperial Research Ship"}, {102, "Luxury Yacht 3000"}, {103, "Ferryboat Liner"},
        {104, "Modified Action Trans"}, {105, "Mobquet Transport"}, {106, "Xiytiar Transport"},
        {107, "Freight Transport/C"}, {108, "Freight Transport/H"}, {109, "Freight Transport/K"},
        {110, "YT-2000"}, {111, "YT-2400"}, {112, "Suprosa"}, {113, "Skipray Blastboat"},
        {114, "TIE Experimental M1"}, {115, "TIE Experimental M2"}, {116, "TIE Experimental M3"},
        {117, "TIE Experimental M4"}, {118, "TIE Experimental M5"}, {119, "Cloakshape Fighter"},
        {120, "Razor Fighter"}, {121, "Planetary Fighter"}, {122, "Supa Fighter"},
        {123, "Pinook Fighter"}, {124, "*Booster Pack"}, {125, "Preybird Fighter"},
        {126, "*StarViper"}, {127, "Firespray"}, {128, "Pursuer"}, {129, "Golan One"},
        {130, "Golan Two"}, {131, "Golan Three"}, {132, "Derilyn Platform"}, {133, "Sensor Array"},
        {134, "Comm Relay"}, {135, "Space Colony 1"}, {136, "Space Colony 2"},
        {137, "Space Colony 3"}, {138, "Casino"}, {139, "Cargo Facility 1"},
        {140, "Cargo Facility 2"}, {141, "Asteroid Mining Unit"}, {142, "Processing Plant"},
        {143, "Rebel Platform"}, {144, "Imperial R/C"}, {145, "Family Base"},
        {146, "Family Repair Yard"}, {147, "Pirate Ship Yard"}, {148, "Industrial Complex"},
        {149, "*Pirate Junkyd Base"}, {150, "Escape Pod Type 1"}, {151, "Pressure Tank"},
        {152, "CN/J Grande"}, {153, "CN/K Box"}, {154, "CN/L Sphere"}, {155, "CN/Hangar"},
        {156, "Large Gun Emplace"}, {157, "Large Gun/Wrhd Empl"}, {158, "Proximity Mine A"},
        {159, "Proximity Mine B"}, {160, "*Homing Mine A"}, {161, "Homing Mine B"},
        {162, "New Laser battery"}, {163, "New Ion battery"}, {164, "Cargo Freighter"},
        {165, "*Cargo Freighter 2"}, {166, "*Cargo Freighter 3"}, {167, "*Cargo Freighter 4"},
        {168, "*Cargo Freighter 5"}, {169, "Cargo Tanker"}, {170, "*Cargo Tanker 2"},
        {171, "*Cargo Tanker 3"}, {172, "*Cargo Tanker 4"}, {173, "*Cargo Tanker 5"},
        {174, "Escape Pod Type 2"}, {175, "*Rebel Pilot"}, {176, "*Imperial Pilot"},
        {177, "*Civilian Pilot"}, {178, "ZeroG Stormtrooper"}, {179, "ZeroG Utility"},
        {180, "Emkay"}, {181, "Astromech Droid"}, {182, "Worker Droid"}, {183, "BACKDROP"},
        {184, "*DontUseMe"}, {185, "*DontUseMe"}, {186, "*DontUseMe"}, {187, "*DontUseMe"},
        {188, "*DontUseMe"}, {189, "*DontUseMe"}, {190, "*DontUseMe"}, {191, "*DontUseMe"},
        {192, "*DontUseMe"}, {193, "*DontUseMe"}, {194, "*DontUseMe"}, {195, "*DontUseMe"},
        {196, "*DontUseMe"}, {197, "*DontUseMe"}, {198, "*DontUseMe"}, {199, "*DontUseMe"},
        {200, "*DontUseMe"}, {201, "*DontUseMe"}, {202, "*DontUseMe"}, {203, "*DontUseMe"},
        {204, "*DontUseMe"}, {205, "*DontUseMe"}, {206, "*DontUseMe"}, {207, "*DontUseMe"},
        {208, "*DontUseMe"}, {209, "*DontUseMe"}, {210, "*DontUseMe"}, {211, "*DontUseMe"},
        {212, "*DontUseMe"}, {213, "*DontUseMe"}, {214, "*DontUseMe"}, {215, "*DontUseMe"},
        {216, "*DontUseMe"}, {217, "*DontUseMe"}, {218, "*DontUseMe"}, {219, "*DontUseMe"},
        {220, "*DontUseMe"}, {221, "*DontUseMe"}, {222, "*DontUseMe"}, {223, "*DontUseMe"},
        {224, "*DontUseMe"}, {225, "*DontUseMe"}, {226, "*DontUseMe"}, {227, "Death Star II"},
        {228, "Calamari Cruiser T2"}, {229, "Victory Star Dest II"},
        {230, "Imperial Star Dest II"}, {231, "*DontUseMe"},
    });
    return rows;
}

// IffNames
const Rows& iffNames() {
    // Also handed out by targetIndexRows for the IFF class, with positions unchanged, so a change
    // here shows up in target lists too.
    static const Rows rows = sparse(6, {
        {0, "Rebel"}, {1, "Imperial"}, {2, "Blue"}, {3, "Yellow"}, {4, "Red"}, {5, "Purple"},
    });
    return rows;
}

// AiRankLabels
const Rows& aiRankLabels() {
    static const Rows rows = sparse(6, {
        {0, "Novice"}, {1, "Officer"}, {2, "Veteran"}, {3, "Ace"}, {4, "Top Ace"}, {5, "Jedi"},
    });
    return rows;
}

// StatusLabels
const Rows& statusLabels() {
    // Rows 9 to 19 and 21 to 50 have no name and read as their numbers; the list runs to 50 so
    // that those codes still have a row.
    static const Rows rows = sparse(51, {
        {0, "Normal"}, {1, "Double missiles"}, {2, "Half missiles"}, {3, "Shields out"},
        {4, "Shields at 0%"}, {5, "Lasers out"}, {6, "Hyperdrive out"}, {7, "Shields recharging"},
        {8, "Extra shields"}, {20, "Use when hyper buoy"},
    });
    return rows;
}

// WarheadLabels
const Rows& warheadLabels() {
    static const Rows rows = sparse(9, {
        {0, "None"}, {1, "Space bombs"}, {2, "Heavy rockets"}, {3, "Missiles"},
        {4, "Proton torpedos"}, {5, "Advanced missiles"}, {6, "Advanced torpedos"},
        {7, "Mag pulse"}, {8, "Ion pulse"},
    });
    return rows;
}

// BeamLabels
const Rows& beamLabels() {
    static const Rows rows = sparse(5, {
        {0, "None"}, {1, "Tractor beam"}, {2, "Jamming beam"}, {3, "Decoy beam"},
        {4, "*Energy beam*"},
    });
    return rows;
}

// CountermeasureLabels
const Rows& countermeasureLabels() {
    static const Rows rows = sparse(3, {
        {0, "None"}, {1, "Chaff"}, {2, "Flare"},
    });
    return rows;
}

// PlayerLabels
const Rows& playerLabels() {
    // Row 0 is taken by "A.I", so the row equals the player number, unlike teamLabels, where row 0
    // already reads "1".
    static const Rows rows = sparse(9, {
        {0, "A.I"}, {1, "Player 1"}, {2, "Player 2"}, {3, "Player 3"}, {4, "Player 4"},
        {5, "Player 5"}, {6, "Player 6"}, {7, "Player 7"}, {8, "Player 8"},
    });
    return rows;
}

// RoleLabels
const Rows& roleLabels() {
    // 52 rows, so the last code is 51. Apart from 0 to 2 and 16, each row reads as its number.
    static const Rows rows = sparse(52, {
        {0, "None"}, {1, "Base"}, {2, "Command ship"}, {16, "Use when hyperbouy"},
    });
    return rows;
}

// OrderTypeLabels
const Rows& orderTypeLabels() {
    // Rows 40 to 48 fall back to numbers. Rows 34 and 35 carry the same text, so only the position
    // tells them apart; work with the row, not the label.
    static const Rows rows = sparse(51, {
        {0, "None"}, {1, "Fly home"}, {2, "Circle waypoints"}, {3, "Circle and Evade"},
        {4, "Rendezvous"}, {5, "Disabled"}, {6, "Await boarding"}, {7, "Attack targets"},
        {8, "Attack escorts of"}, {9, "Protect"}, {10, "Escort"}, {11, "Disable targets"},
        {12, "Board to Give/Reload"}, {13, "Board to Take"}, {14, "Board to Exchange"},
        {15, "Board to Capture"}, {16, "Board to Destroy"}, {17, "Pick up"}, {18, "Drop off"},
        {19, "Wait 1"}, {20, "Wait 2"}, {21, "Starship Circle"}, {22, "Starship await return"},
        {23, "Starship await launch"}, {24, "Starship Patrol and protect"},
        {25, "Starship Patrol and protect 2"}, {26, "Starship Patrol and attack"},
        {27, "Starship Patrol and disable"}, {28, "Starship Hold Steady 1"},
        {29, "Starship Fly Home"}, {30, "Starship Hold Steady 2"}, {31, "Board to ??? "},
        {32, "Board to repair"}, {33, "Hold Steady ?"}, {34, "Starship hold Steady "},
        {35, "Starship hold Steady "}, {36, "Self-Destruct"}, {37, "Kamikaze attack"},
        {38, "Permanently disabled"}, {39, "Await boarding (Disabled)"},
        {49, "Beacon (for hyper buoys)"}, {50, "Hyperspace"},
    });
    return rows;
}

// TargetClassLabels
const Rows& targetClassLabels() {
    // The 31 rows end at 30, with 6, 7 and 9 onwards reading as numbers. targetClassLabelsWide
    // copies rows 0 to 5 and 8 from here, so renaming one of those changes both lists.
    static const Rows rows = sparse(31, {
        {0, "None "}, {1, "Flight Group"}, {2, "Ship Type"}, {3, "Ship Category"},
        {4, "Object Category"}, {5, "IFF"}, {8, "Global Group (GG)"},
    });
    return rows;
}

// TriggerConditionLabels
const Rows& triggerConditionLabels() {
    // Unnamed codes keep their number, such as 9, 11 and 13 to 18, so a mission using one still
    // gets a distinct label.
    static const Rows rows = sparse(51, {
        {0, "*ALWAYS TRUE*"}, {1, "arrive"}, {2, "be destroyed"}, {3, "be attacked"},
        {4, "be captured"}, {5, "be inspected"}, {6, "be boarded"}, {7, "finish boarding"},
        {8, "be disabled"}, {10, "*NEVER TRUE*"}, {12, "comlplete mission"},
        {19, "be dropped off"}, {20, "be reinforced"}, {21, "be at 0% shield"},
        {22, "be at 50% hull"}, {25, "be dropped"}, {32, "initiate boarding"}, {45, "withdraw"},
        {47, "arrive in sector?"},
    });
    return rows;
}

// GoalConditionLabels
const Rows& goalConditionLabels() {
    // Same length and numbering as triggerConditionLabels but with fewer names: code 3 reads "3"
    // here and "be attacked" there. Where this list has a name, it matches the one in that list,
    // so a wording change belongs in both.
    static const Rows rows = sparse(51, {
        {0, "*ALWAYS TRUE*"}, {1, "arrive"}, {2, "be destroyed"}, {10, "*NEVER TRUE*"},
        {20, "be reinforced"}, {21, "be at 0% shield"}, {32, "initiate boarding"},
        {47, "arrive in sector?"},
    });
    return rows;
}

// AmountLabels
const Rows& amountLabels() {
    // The names are not contiguous: 10 to 15 and 18 to 50 read as numbers, while 16 and 17 are the
    // percentages "66%" and "33%".
    static const Rows rows = sparse(51, {
        {0, "100%"}, {1, "75%"}, {2, "50%"}, {3, "25%"}, {4, "At least one"}, {5, "All but one"},
        {6, "The special craft"}, {7, "All non special craft"}, {8, "All non player craft"},
        {9, "All player craft"}, {16, "66%"}, {17, "33%"},
    });
    return rows;
}

// GoalTypeLabels
const Rows& goalTypeLabels() {
    static const Rows rows = sparse(4, {
        {0, "must"}, {1, "must not"}, {2, "bonus must"}, {3, "bonus must not"},
    });
    return rows;
}

// StartLocationLabels
const Rows& startLocationLabels() {
    // Only rows 6 and 7 are named; the other nine, 0 to 5 and 8 to 10, show their number.
    static const Rows rows = sparse(11, {
        {6, "Calamari cruiser hangar"}, {7, "Family base"},
    });
    return rows;
}

// The craft list with five rows reworded, for example row 52 as "Victory Star Destroyer" in place
// of "Vic Star Destroyer". Positions are the same in both lists, so a craft number indexes either
// one.
const Rows& craftTypeLabels() {
    static const Rows rows = [] {
        // Takes a copy, so the replacements below leave the shared craftNames list, and with it
        // craftName and targetIndexRows, untouched.
        Rows r = craftNames();
        r[52] = "Victory Star Destroyer";
        r[53] = "Imperial Star Destroyer";
        r[68] = "Asteroid Warhead Launcher";
        r[144] = "Imperial Research Center";
        r[228] = "Calamari Cruiser Type 2";
        return r;
    }();
    return rows;
}

// Ten teams numbered from 1 for display while the row stays zero-based: team index 0 reads "1" and
// index 9 reads "10".
const Rows& teamLabels() {
    static const Rows rows = countingFrom(10, 1);
    return rows;
}

// One row for each value a byte can hold, "0" to "255", so an unsigned byte can index it without a
// range check. targetIndexRows uses it as its fallback.
const Rows& byteNumberLabels() {
    static const Rows rows = numberRows(256);
    return rows;
}

// Zero-based rows with one-based text: slot 0 reads "Order 1:".
const Rows& orderSlotLabels() {
    static const Rows rows = {"Order 1:", "Order 2:", "Order 3:", "Order 4:"};
    return rows;
}

// Eleven rows in steps of ten percent, both ends included: row 0 is "0%", row 7 is "70%" and row
// 10 is "100%". The row is therefore the throttle in tenths, not the percentage.
const Rows& throttleLabels() {
    static const Rows rows = [] {
        Rows r;
        for (int i = 0; i <= 10; ++i) r.push_back(std::to_string(10 * i) + "%");
        return r;
    }();
    return rows;
}

// Rows 0-5 and 8 as in the narrow list; every other row reads one less than
// its position, so no row reads "7".
const Rows& targetClassLabelsWide() {
    // Calling targetClassLabels inside the initializer builds the narrow list first if nobody has
    // asked for it yet, so the order in which callers use the two lists doesn't matter.
    static const Rows rows = [] {
        Rows r;
        const Rows& narrow = targetClassLabels();
        for (int i = 0; i < 32; ++i) {
            // Row 6 reads "5", row 7 reads "6", row 8 keeps its name, row 9 reads "8" and the last
            // row, 31, reads "30". The numbers shown are thus not the rows they stand in, and the
            // row can't be recovered by parsing the text.
            if (i <= 5 || i == 8)
                r.push_back(narrow[static_cast<std::size_t>(i)]);
            else
                r.push_back(std::to_string(i - 1));
        }
        return r;
    }();
    return rows;
}

// Eight rows, "Goal 1:" to "Goal 8:"; the goal at zero-based index i is labelled i + 1.
const Rows& goalSlotLabels() {
    static const Rows rows = [] {
        Rows r;
        for (int i = 1; i <= 8; ++i) r.push_back("Goal " + std::to_string(i) + ":");
        return r;
    }();
    return rows;
}

// Counts from 1 like teamLabels but stops at "8", so index 8 or 9, valid there, is past the end
// here.
const Rows& goalTeamLabels() {
    static const Rows rows = countingFrom(8, 1);
    return rows;
}

// Safe for numbers read from data: a value outside the list gives a text containing it, so 232
// becomes "Unknown craft 232" and -1 becomes "Unknown craft -1". Names come from craftNames,
// without the rewordings of craftTypeLabels.
std::string craftName(int craftType) {
    const Rows& names = craftNames();
    if (craftType >= 0 && craftType < static_cast<int>(names.size()))
        return names[static_cast<std::size_t>(craftType)];
    return "Unknown craft " + std::to_string(craftType);
}

// Picks the rows to offer for a target's index, given its class. The result is a copy the caller
// owns, and its length depends on the class. For flight groups it is displayNames as passed in, so
// it is empty when there are none.
Rows targetIndexRows(int targetClass, const std::vector<std::string>& displayNames) {
    switch (targetClass) {
    case kClassFlightGroup:
        return displayNames;
    case kClassShipType: {
        const Rows& names = craftNames();
        // Leaves out "<None>", which shifts everything down by one: index 0 is "X-wing", craft
        // number 1, and index 4 is "TIE Fighter", craft number 5. Add 1 to such an index before
        // passing it to craftName.
        return Rows(names.begin() + 1, names.end());
    }
    case kClassIff:
        return iffNames();
    default:
        // Classes without a list of their own, including values not known here, get plain numbers
        // from 0 to 255, so the index can still be shown and chosen.
        return byteNumberLabels();
    }
}

}  // namespace vessik::vocab

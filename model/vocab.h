// The fixed label lists of the editor's selectors and the rules that turn a
// target class into the rows of its index list.
#pragma once

#include <string>
#include <vector>

namespace vessik::vocab {

using Rows = std::vector<std::string>;

// Row = stored value unless noted.
const Rows& craftNames();              // 232 rows, row = craft type
const Rows& craftTypeLabels();         // 232 rows, the craft type selector's longer spellings
const Rows& iffNames();                // 6
const Rows& aiRankLabels();            // 6
const Rows& statusLabels();            // 51
const Rows& teamLabels();              // 10, "1".."10"
const Rows& warheadLabels();           // 9
const Rows& beamLabels();              // 5
const Rows& countermeasureLabels();    // 3
const Rows& playerLabels();            // 9; row 1 stores 1, every other row 0
const Rows& roleLabels();              // 52
const Rows& byteNumberLabels();        // 256, "0".."255"
const Rows& orderSlotLabels();         // 4
const Rows& orderTypeLabels();         // 51
const Rows& throttleLabels();          // 11
const Rows& targetClassLabels();       // 31
const Rows& targetClassLabelsWide();   // 32
const Rows& triggerConditionLabels();  // 51
const Rows& goalConditionLabels();     // 51
const Rows& amountLabels();            // 51
const Rows& goalSlotLabels();          // 8
const Rows& goalTypeLabels();          // 4
const Rows& goalTeamLabels();          // 8
const Rows& startLocationLabels();     // 11

// "0".."n-1": the rows some selectors hold before their first rebuild.
Rows numberRows(int n);

// Name of a craft type; types without a table entry get a readable placeholder.
std::string craftName(int craftType);

// Rows of a target index list for a target class (-1 when no class is selected).
// displayNames are the flight groups' display texts, flight group 1 first.
Rows targetIndexRows(int targetClass, const std::vector<std::string>& displayNames);

inline constexpr int kClassFlightGroup = 1;
inline constexpr int kClassShipType = 2;
inline constexpr int kClassIff = 5;
// Trigger conditions the check and the flow read by their meaning: met at the
// start, met when the target arrives, never met.
inline constexpr int kConditionAlwaysTrue = 0;
inline constexpr int kConditionArrive = 1;
inline constexpr int kConditionNeverTrue = 10;

}  // namespace vessik::vocab

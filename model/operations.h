// The mission's own rules, as operations on a document: what must change
// together for the game to read a field right. The editor's pages, dialogs
// and map, the command-line tool and the tests all call these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vessik {

class MissionDocument;

namespace ops {

// The craft count lives in two bytes that must agree: sets both.
bool setCraftCount(MissionDocument& doc, int fg, std::uint8_t count);

// A hyper point: two hyper buoys appended, the first in fromRegion leading to
// toRegion (regions 0..3), the second in toRegion, both named name (cut to 20
// bytes); every other byte is that of a newly added group. Both or neither:
// returns 0, changing nothing, when the mission cannot take two more groups
// or a region is out of range; else the number of the first buoy.
int addHyperBuoyPair(MissionDocument& doc, int fromRegion, int toRegion, std::string_view name);

// Moves a start point (1..4) or an order point (slot 1..16, point 1..8) of
// flight group fg to x, y; Z and the other words stay.
bool moveStartPoint(MissionDocument& doc, int fg, int startPoint, std::int16_t x, std::int16_t y);
bool moveOrderPoint(MissionDocument& doc, int fg, int slot, int orderPoint, std::int16_t x, std::int16_t y);

}  // namespace ops
}  // namespace vessik

// Where a byte of a mission lies and where a user edits it: the blocks a
// change names, and the tabs and windows a field is shown on. Every unit of
// the model and the editor speaks of these, so they depend on nothing.
#pragma once

#include <cstdint>

namespace vessik {

// The blocks a user can edit.
// The briefing tables' "records" are their entries, numbered 1..128 in fg,
// each edited as the image brief:: describes.
enum class Block : std::uint8_t { Header, HeaderRest, FlightGroup, BriefingTag, BriefingString };

// Where a field is shown: a tab of the flight group, the order co-ordinates
// dialog for order points, or the mission's own windows.
enum class Place { Mission, General, Selections, Orders, OrderPoints, Arrival, Departure, Goals, Coordinates };

}  // namespace vessik

// The mission's own rules for fields, as operations on a document: what must
// change together for the game to read a field right. The editor's pages,
// dialogs and map, the command-line tool and the tests all call these.
// Operations on whole groups (adding, deleting, moving, pasting) are in
// groupops.h; the document itself (mission.h) only reads and writes bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vessik {

class MissionDocument;

namespace ops {

// The craft count lives in two bytes that must agree: sets both.
bool setCraftCount(MissionDocument& doc, int fg, std::uint8_t count);

// Moves a start point (1..4) or an order point (slot 1..16, point 1..8) of
// flight group fg to x, y; Z and the other words stay.
bool moveStartPoint(MissionDocument& doc, int fg, int startPoint, std::int16_t x, std::int16_t y);
bool moveOrderPoint(MissionDocument& doc, int fg, int slot, int orderPoint, std::int16_t x, std::int16_t y);

}  // namespace ops
}  // namespace vessik

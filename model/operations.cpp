/*
 * Turns start point, order slot and order point numbers, counted from 1, into byte offsets within
 * a flight group and writes there. Each operation checks the flight group and its ranges before
 * the first write. Both kinds of point end in one helper, which stores X and then Y.
 */
#include "operations.h"

#include <string>

#include "layout.h"
#include "mission.h"

namespace vessik::ops {

namespace {

bool movePointAt(MissionDocument& doc, int fg, std::size_t base, std::int16_t x, std::int16_t y) {
    if (!doc.hasFlightGroup(fg)) return false;
    return doc.setWord(fg, point::X + base, x) && doc.setWord(fg, point::Y + base, y);
}

}  // namespace

bool setCraftCount(MissionDocument& doc, int fg, std::uint8_t count) {
    if (!doc.hasFlightGroup(fg)) return false;
    return doc.setByte(fg, fgrec::CraftCount, count) && doc.setByte(fg, fgrec::CraftCountCopy, count);
}

bool moveStartPoint(MissionDocument& doc, int fg, int startPoint, std::int16_t x, std::int16_t y) {
    // Checked before the cast to size_t, where a negative number would become a huge offset.
    if (startPoint < 1 || startPoint > static_cast<int>(fgrec::kStartPoints)) return false;
    return movePointAt(doc, fg, fgrec::startPointBase(static_cast<std::size_t>(startPoint)), x, y);
}

bool moveOrderPoint(MissionDocument& doc, int fg, int slot, int orderPoint, std::int16_t x, std::int16_t y) {
    if (slot < 1 || slot > static_cast<int>(fgrec::kOrderSlots) || orderPoint < 1 ||
        orderPoint > static_cast<int>(order::kPoints))
        return false;
    // The offset adds up: the slot's base, then the point's within that order.
    return movePointAt(doc, fg,
                       fgrec::orderBase(static_cast<std::size_t>(slot)) + order::pointBase(static_cast<std::size_t>(orderPoint)),
                       x, y);
}

}  // namespace vessik::ops

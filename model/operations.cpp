/*
 * Composite edits on a mission, each built from MissionDocument's own bounds-checked setters, so
 * nothing here touches record bytes directly or keeps state. Callers get false or 0 for a bad
 * number. The two move functions check their 1-based point numbers, turn them into an offset
 * within the flight group's record and share one helper that writes the coordinates.
 */
#include "operations.h"

#include <string>

#include "layout.h"
#include "mission.h"

namespace vessik::ops {

namespace {

// Values the game reads to recognise a hyper buoy and the region it leads to.
constexpr std::uint8_t kCraftHyperBuoy = 85;        // "Hyper buoy" in the craft list
constexpr std::uint8_t kStatusUseAsHyperBuoy = 20;  // "Use when hyper buoy" in the status list
constexpr std::uint8_t kRoleAuxNone = 255;
// Destination region 2, for example, is stored as 18.
constexpr std::uint8_t kRoleAuxLeadsToRegion = 16;  // + position of the destination region
constexpr std::size_t kBuoyStartPoint = 1;

// Expects a flight group that was just added: the setters' results are ignored, and fields not set
// here keep the added group's defaults.
void makeBuoy(MissionDocument& doc, int fg, int region, std::uint8_t roleAux3, std::string_view name) {
    doc.setByte(fg, fgrec::RoleAux1, 0);
    doc.setByte(fg, fgrec::RoleAux2, kRoleAuxNone);
    doc.setByte(fg, fgrec::RoleAux3, roleAux3);
    doc.setByte(fg, fgrec::CraftType, kCraftHyperBuoy);
    doc.setByte(fg, fgrec::Status, kStatusUseAsHyperBuoy);
    doc.setWord(fg, point::Enabled + fgrec::startPointBase(kBuoyStartPoint), 1);
    doc.setByte(fg, fgrec::startPointRegion(kBuoyStartPoint), static_cast<std::uint8_t>(region));
    doc.setFgName(fg, name);
}

bool movePointAt(MissionDocument& doc, int fg, std::size_t base, std::int16_t x, std::int16_t y) {
    if (!doc.hasFlightGroup(fg)) return false;
    return doc.setWord(fg, point::X + base, x) && doc.setWord(fg, point::Y + base, y);
}

}  // namespace

// The record holds the count in two bytes, written together so they stay equal.
bool setCraftCount(MissionDocument& doc, int fg, std::uint8_t count) {
    if (!doc.hasFlightGroup(fg)) return false;
    return doc.setByte(fg, fgrec::CraftCount, count) && doc.setByte(fg, fgrec::CraftCountCopy, count);
}

int addHyperBuoyPair(MissionDocument& doc, int fromRegion, int toRegion, std::string_view name) {
    const int regions = static_cast<int>(hdr::kRegionCount);
    if (fromRegion < 0 || fromRegion >= regions || toRegion < 0 || toRegion >= regions) return 0;
    // Room for both buoys is checked before adding either, so a full table never leaves half a
    // pair: 32765 groups still pass, 32766 do not.
    if (doc.flightGroupCount() > MissionDocument::kMaxFlightGroups - 2) return 0;
    const int first = doc.addFlightGroup();
    makeBuoy(doc, first, fromRegion, static_cast<std::uint8_t>(kRoleAuxLeadsToRegion + toRegion), name);
    const int second = doc.addFlightGroup();
    // Only the first buoy names a destination; this one marks the arrival end.
    makeBuoy(doc, second, toRegion, kRoleAuxNone, name);
    return first;
}

bool moveStartPoint(MissionDocument& doc, int fg, int startPoint, std::int16_t x, std::int16_t y) {
    // Checked while still signed, since a negative number would become a huge offset in the cast
    // below.
    if (startPoint < 1 || startPoint > static_cast<int>(fgrec::kStartPoints)) return false;
    return movePointAt(doc, fg, fgrec::startPointBase(static_cast<std::size_t>(startPoint)), x, y);
}

bool moveOrderPoint(MissionDocument& doc, int fg, int slot, int orderPoint, std::int16_t x, std::int16_t y) {
    if (slot < 1 || slot > static_cast<int>(fgrec::kOrderSlots) || orderPoint < 1 ||
        orderPoint > static_cast<int>(order::kPoints))
        return false;
    // The order's offset in the record plus the point's offset within that order.
    return movePointAt(doc, fg,
                       fgrec::orderBase(static_cast<std::size_t>(slot)) + order::pointBase(static_cast<std::size_t>(orderPoint)),
                       x, y);
}

}  // namespace vessik::ops

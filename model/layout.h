// Byte layout of a mission file: block sizes and the offset of every field
// the editor reads or writes. This is the only place offsets are spelled out.
#pragma once

#include <cstddef>

namespace vessik {

// A field inside a fixed-size record, addressed by byte offset.
struct ByteField {
    std::size_t offset;
};
struct WordField {  // signed 16-bit little-endian
    std::size_t offset;
};
struct TextField {  // single-byte characters, zero-filled, no terminator at full width
    std::size_t offset;
    std::size_t width;
};

constexpr ByteField operator+(ByteField f, std::size_t base) { return {f.offset + base}; }
constexpr WordField operator+(WordField f, std::size_t base) { return {f.offset + base}; }

// Whether bytes [offset, offset + n) share a byte with a field.
constexpr bool overlaps(ByteField f, std::size_t offset, std::size_t n) { return offset <= f.offset && offset + n > f.offset; }
constexpr bool overlaps(WordField f, std::size_t offset, std::size_t n) { return offset < f.offset + 2 && offset + n > f.offset; }
constexpr bool overlaps(TextField f, std::size_t offset, std::size_t n) {
    return offset < f.offset + f.width && offset + n > f.offset;
}

namespace block {
inline constexpr std::size_t kHeader = 628;
inline constexpr std::size_t kHeaderRest = 8572;
inline constexpr std::size_t kFlightGroup = 3646;
inline constexpr std::size_t kMessage = 162;
inline constexpr std::size_t kOpaqueA = 3680;
inline constexpr std::size_t kOpaqueB = 4870;
inline constexpr std::size_t kOpaqueC = 17428;
inline constexpr std::size_t kStringTableEntries = 128;
inline constexpr std::size_t kStringSlot = 256;  // byte 0 = length, 1..255 = characters
inline constexpr std::size_t kTail = 70322;
// Everything but the flight groups, messages and string texts.
inline constexpr std::size_t kFixedFileBytes =
    kHeader + kHeaderRest + kOpaqueA + kOpaqueB + kOpaqueC + 2 * kStringTableEntries * 2 + kTail;
static_assert(kFixedFileBytes == 106012);
}  // namespace block

// One entry of a briefing table as it is edited: the int16 length the file
// holds, then the 256-byte slot (byte 0 = low byte of the length, 1..255 the
// characters); offsets into that image. A length past 255 holds further
// characters after the image.
namespace brief {
inline constexpr WordField Length{0};
inline constexpr ByteField SlotLength{2};
inline constexpr TextField Text{3, block::kStringSlot - 1};
inline constexpr std::size_t kSlotImage = 2 + block::kStringSlot;
}  // namespace brief

// MissionHeader (offsets into the 628-byte block).
namespace hdr {
inline constexpr WordField PlatformId{0};
inline constexpr WordField FlightGroupCount{2};
inline constexpr WordField MessageCount{4};
inline constexpr ByteField HeaderPreset8{8};
inline constexpr std::size_t kRegionCount = 4;
inline constexpr std::size_t kRegionSlotStride = 132;
inline constexpr std::size_t kRegionNameWidth = 36;
constexpr TextField regionName(std::size_t region) {  // region 0..3
    return {100 + kRegionSlotStride * region, kRegionNameWidth};
}
}  // namespace hdr

// MissionHeaderRest (offsets into the 8572-byte block; file offset = 628 + offset).
namespace hdrrest {
inline constexpr ByteField PlayerStartLocation{8504};
}

// FlightGroupRecord (offsets into the 3646-byte record).
namespace fgrec {
inline constexpr TextField Name{0, 20};
inline constexpr ByteField RoleAux1{20};
inline constexpr ByteField RoleAux2{21};
inline constexpr ByteField RoleAux3{22};
inline constexpr ByteField Role{23};
inline constexpr TextField Cargo{40, 20};
inline constexpr ByteField CraftCountCopy{105};
inline constexpr ByteField CraftType{107};
inline constexpr ByteField CraftCount{108};
inline constexpr ByteField Status{109};
inline constexpr ByteField Warhead{110};
inline constexpr ByteField Beam{111};
inline constexpr ByteField Iff{112};
inline constexpr ByteField Team{113};
inline constexpr ByteField AiRank{114};
inline constexpr ByteField GlobalGroup{119};
inline constexpr ByteField PlayerNumber{125};
inline constexpr ByteField Preset129{129};

// A group's display name (craft name, a blank, the name) is made of these
// two fields: a write of bytes [offset, offset + n) changes it when it
// touches either.
constexpr bool touchesDisplayName(std::size_t offset, std::size_t n) {
    return overlaps(Name, offset, n) || overlaps(CraftType, offset, n);
}

// Trigger records: base offsets; fields below are relative.
inline constexpr std::size_t ArrivalTrigger1 = 136;
inline constexpr std::size_t ArrivalTrigger2 = 142;
inline constexpr std::size_t DepartureTrigger1 = 172;
inline constexpr std::size_t DepartureTrigger2 = 178;

inline constexpr ByteField ArrivalAndOr{148};
inline constexpr ByteField ArrivalDelayMinutes{170};
inline constexpr ByteField ArrivalDelaySeconds{171};
inline constexpr ByteField DepartureAndOr{182};
inline constexpr ByteField DepartureTimerMinutes{188};
inline constexpr ByteField DepartureTimerSeconds{189};
inline constexpr ByteField ArrivalMothership{194};
inline constexpr ByteField ArrivalViaMothership{195};
inline constexpr ByteField DepartureMothership{196};
inline constexpr ByteField DepartureViaMothership{197};

inline constexpr std::size_t kOrderSlots = 16;  // slots 1..16
inline constexpr std::size_t kOrderSize = 148;
constexpr std::size_t orderBase(std::size_t slot) { return 54 + kOrderSize * slot; }  // slot 1..16
constexpr std::size_t orderSlot(std::size_t region, std::size_t order) { return 4 * region + order + 1; }

inline constexpr std::size_t kGoals = 8;  // goals 0..7
inline constexpr std::size_t kGoalSize = 80;
constexpr std::size_t goalBase(std::size_t goal) { return 2826 + kGoalSize * goal; }

inline constexpr std::size_t kStartPoints = 4;  // start points 1..4
constexpr std::size_t startPointBase(std::size_t n) { return 3458 + 8 * n; }
constexpr ByteField startPointRegion(std::size_t n) { return {3497 + n}; }  // n 1..4
}  // namespace fgrec

// TriggerRecord (relative to a trigger base).
namespace trigger {
inline constexpr ByteField Condition{0};
inline constexpr ByteField TargetClass{1};
inline constexpr ByteField TargetIndex{2};
inline constexpr ByteField Amount{3};
}  // namespace trigger

// OrderRecord (relative to fgrec::orderBase(slot)).
namespace order {
inline constexpr ByteField OrderType{0};
inline constexpr ByteField Throttle{1};
inline constexpr ByteField Parameter1{2};
inline constexpr ByteField Parameter2{3};
inline constexpr ByteField Target3Class{6};
inline constexpr ByteField Target3Index{7};
inline constexpr ByteField Target4Class{8};
inline constexpr ByteField Target4Index{9};
inline constexpr WordField Targets34Both{10};
inline constexpr ByteField Target1Class{12};
inline constexpr ByteField Target1Index{13};
inline constexpr ByteField Target2Class{14};
inline constexpr ByteField Target2Index{15};
inline constexpr WordField Targets12Both{16};
inline constexpr ByteField OrderU1{18};
inline constexpr ByteField OrderU2{19};
inline constexpr ByteField OrderU3{84};
inline constexpr ByteField OrderU4{85};
inline constexpr std::size_t kPoints = 8;  // points 1..8
constexpr std::size_t pointBase(std::size_t p) { return 12 + 8 * p; }

// Target t (1..4) class and index, in the record's own order.
constexpr ByteField targetClass(int t) {
    return t == 1 ? Target1Class : t == 2 ? Target2Class : t == 3 ? Target3Class : Target4Class;
}
constexpr ByteField targetIndex(int t) {
    return t == 1 ? Target1Index : t == 2 ? Target2Index : t == 3 ? Target3Index : Target4Index;
}
}  // namespace order

// OrderPoint / StartPoint (relative to their base).
namespace point {
inline constexpr WordField X{0};
inline constexpr WordField Y{2};
inline constexpr WordField Z{4};
inline constexpr WordField Enabled{6};
constexpr WordField axis(int column) { return column == 1 ? X : column == 2 ? Y : Z; }  // 1..3
}  // namespace point

// GoalRecord (relative to fgrec::goalBase(goal)).
namespace goal {
inline constexpr ByteField GoalKind{0};
inline constexpr ByteField GoalCondition{1};
inline constexpr ByteField GoalAmount{2};
inline constexpr ByteField GoalPoints{3};
inline constexpr ByteField GoalTeam1Flag{4};
}  // namespace goal

}  // namespace vessik

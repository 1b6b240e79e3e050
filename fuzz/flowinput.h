// The flow harness's input format (flow_fuzzer.cpp), shared with the corpus
// maker so seeds mean what the harness reads.
//
//   byte 0   the head's size (bits 0-5: 1 + value % 40 groups); bit 6: a long
//            mission (the head, plain groups up to number 257, then a tail of
//            1 + byte 1 % 40 groups, where renumbering is followed rather
//            than computed afresh); bit 7: the flow follows a renumbering
//            one step at a time, as the check does, rather than handed the
//            whole of it, as the Flow window does
//   byte 1   (long only) the tail's size
//   then     kFlowFields bytes per head and tail group, one per field below
//   then     edits, each an operation byte and the bytes it takes; where the
//            input runs out it reads zeros, and the edits stop
//
// A field's byte is decoded so that most values are ones the flow tells
// apart (the conditions it knows, a group of the mission) and the rest are
// taken as they are, so odd bytes are reached too.
#pragma once

#include <array>
#include <cstdint>

#include "layout.h"

namespace vessik::fuzzcheck {

enum class FlowValue : std::uint8_t { Condition, Class, Target, Link, Time, Via, GoalKind };

struct FlowField {
    ByteField field;
    FlowValue value;
};

inline constexpr std::size_t kFlowTriggerFields = 3;

inline constexpr auto kFlowFieldTable = [] {
    std::array<FlowField, 38> t{};
    std::size_t i = 0;
    for (std::size_t base : {fgrec::ArrivalTrigger1, fgrec::ArrivalTrigger2, fgrec::DepartureTrigger1,
                             fgrec::DepartureTrigger2}) {
        t[i++] = {trigger::Condition + base, FlowValue::Condition};
        t[i++] = {trigger::TargetClass + base, FlowValue::Class};
        t[i++] = {trigger::TargetIndex + base, FlowValue::Target};
    }
    t[i++] = {fgrec::ArrivalAndOr, FlowValue::Link};
    t[i++] = {fgrec::ArrivalDelayMinutes, FlowValue::Time};
    t[i++] = {fgrec::ArrivalDelaySeconds, FlowValue::Time};
    t[i++] = {fgrec::ArrivalViaMothership, FlowValue::Via};
    t[i++] = {fgrec::ArrivalMothership, FlowValue::Target};
    t[i++] = {fgrec::DepartureAndOr, FlowValue::Link};
    t[i++] = {fgrec::DepartureTimerMinutes, FlowValue::Time};
    t[i++] = {fgrec::DepartureTimerSeconds, FlowValue::Time};
    t[i++] = {fgrec::DepartureViaMothership, FlowValue::Via};
    t[i++] = {fgrec::DepartureMothership, FlowValue::Target};
    for (std::size_t g = 0; g < fgrec::kGoals; ++g) {
        t[i++] = {goal::GoalKind + fgrec::goalBase(g), FlowValue::GoalKind};
        t[i++] = {goal::GoalCondition + fgrec::goalBase(g), FlowValue::Condition};
    }
    return t;
}();
inline constexpr std::size_t kFlowFields = kFlowFieldTable.size();

inline constexpr int kFlowMaxHead = 40;
inline constexpr int kFlowMaxTail = 40;
// The last group a one-byte reference can name, and so the first position
// past which a renumbering can be followed.
inline constexpr int kFlowPaddedTo = 257;

inline constexpr std::uint8_t kFlowLong = 0x40;
inline constexpr std::uint8_t kFlowStepwise = 0x80;

inline int flowHeadSize(std::uint8_t b) { return 1 + (b & 0x3f) % kFlowMaxHead; }
inline int flowTailSize(std::uint8_t b) { return 1 + b % kFlowMaxTail; }

// Values at and past these bytes are taken as they are.
inline constexpr std::uint8_t kFlowRawCondition = 0xC0, kFlowRawTarget = 0xE0;
inline constexpr std::uint8_t kFlowConditions[] = {0, 1, 2, 10};  // always, arrive, destroyed, never

// The byte written for an input byte; head is the number of head groups.
inline std::uint8_t decodeFlowValue(FlowValue kind, std::uint8_t b, int head) {
    switch (kind) {
    case FlowValue::Condition: return b < kFlowRawCondition ? kFlowConditions[b % 4] : b;
    case FlowValue::Class: return b < kFlowRawCondition ? (b % 3 == 0 ? 2 : 1) : b;  // mostly a group
    case FlowValue::Target:  // a group of the head or one or two past it
        return b < kFlowRawTarget ? static_cast<std::uint8_t>(b % (head + 2)) : b;
    case FlowValue::Link: return b < kFlowRawCondition ? static_cast<std::uint8_t>(b % 2) : b;
    case FlowValue::Via: return b < kFlowRawCondition ? static_cast<std::uint8_t>(b % 3 == 0) : b;
    case FlowValue::GoalKind: return b < kFlowRawCondition ? static_cast<std::uint8_t>(b % 4) : b;
    case FlowValue::Time: return b;
    }
    return b;
}

// An input byte that decodes to value (for seeds made from missions).
inline std::uint8_t encodeFlowValue(FlowValue kind, std::uint8_t value, int head) {
    for (int b = 0; b < 256; ++b)
        if (decodeFlowValue(kind, static_cast<std::uint8_t>(b), head) == value) return static_cast<std::uint8_t>(b);
    return value;
}

// The edits, by operation byte % kFlowOps.
enum FlowOp : std::uint8_t {
    kOpSetField = 0,     // group, field, value (ops 0-3)
    kOpSetMany = 4,      // count (1-4), field, value, groups: one change over several groups
    kOpSetAnyByte = 5,   // group, offset (two bytes), value: any byte of the record
    kOpRename = 6,       // group, value: the name, which feeds nothing of the flow
    kOpDuplicate = 7,    // group, second group (or none)
    kOpDelete = 8,       // group
    kOpMove = 9,         // group, position
    kOpPaste = 10,       // group, after
    kOpInsertRecord = 11,  // group to copy (or a new record), position: put in without renumbering references
    kOpRemoveRecord = 12,  // position: taken out without renumbering references
    kOpUndo = 13,
    kOpRedo = 14,
    kOpShift = 15,       // group, direction
    kFlowOps = 16,
};

}  // namespace vessik::fuzzcheck

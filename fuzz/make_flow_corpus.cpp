// Writes the flow harness's seed corpus (flowinput.h): the flow-feeding
// bytes of generated missions and of missions whose groups wait in chains,
// circles and through motherships, each followed by edits of every kind.
// Usage: make_flow_corpus FOLDER
#include <cstdio>
#include <string>
#include <vector>

#include "flowinput.h"
#include "mission.h"
#include "missionfactory.h"

using namespace vessik;
using namespace vessik::fuzzcheck;

namespace {

// The group bytes that give a record's flow fields back.
void appendGroup(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> rec, int head) {
    for (const FlowField& f : kFlowFieldTable) out.push_back(encodeFlowValue(f.value, rec[f.field.offset], head));
}

// Every operation once, on the head and (high bit) the tail, then some at random.
void appendEdits(std::vector<std::uint8_t>& out, std::uint32_t seed, bool tail) {
    const std::uint8_t far = tail ? 0x80 : 0;
    for (std::uint8_t op = 0; op < kFlowOps; ++op) {
        out.push_back(op);
        for (std::uint8_t arg : {3, 7, 1, 9}) out.push_back(static_cast<std::uint8_t>(arg | (op % 2 ? far : 0)));
    }
    std::uint32_t x = seed * 2654435761u;
    for (int i = 0; i < 120; ++i) {
        x = x * 1103515245u + 12345u;
        out.push_back(static_cast<std::uint8_t>(x >> 16));
    }
}

bool write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (testkit::writeBytes(path, bytes)) return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    int written = 0;
    // Generated missions, as they are: mostly odd bytes, so groups that
    // name groups the mission lacks.
    for (const auto& [groups, longMission] : {std::pair{3, false}, {12, false}, {40, false}, {8, true}, {30, true}}) {
        const int head = longMission ? groups / 2 : groups;
        const MissionDocument doc = testkit::randomMission(groups, static_cast<std::uint32_t>(groups * 31));
        std::vector<std::uint8_t> in{static_cast<std::uint8_t>((head - 1) | (longMission ? kFlowLong : 0))};
        if (longMission) in.push_back(static_cast<std::uint8_t>(groups - head - 1));
        for (int fg = 1; fg <= groups; ++fg) appendGroup(in, doc.record(fg), head);
        appendEdits(in, static_cast<std::uint32_t>(groups), longMission);
        if (!write(dir + "/generated-" + std::to_string(groups) + (longMission ? "-long" : "") + ".in", in)) return 1;
        ++written;
    }
    // Shapes of waiting, built from new records: a chain by arrivals with
    // delays, a circle, a tree through motherships by Or, goals that can
    // never be met; the same with the long mission's tail and step by step.
    for (int shape = 0; shape < 4; ++shape)
        for (const std::uint8_t flags : {std::uint8_t{0}, kFlowLong, static_cast<std::uint8_t>(kFlowLong | kFlowStepwise)}) {
            const int head = 10 + 4 * shape;
            MissionDocument doc;
            doc.newMission();
            const int groups = head + ((flags & kFlowLong) ? 6 : 0);
            while (doc.flightGroupCount() < groups) doc.addFlightGroup();
            std::vector<std::uint8_t> in{static_cast<std::uint8_t>((head - 1) | flags)};
            if (flags & kFlowLong) in.push_back(static_cast<std::uint8_t>(groups - head - 1));
            for (int fg = 1; fg <= groups; ++fg) {
                const int named = shape == 1 ? fg % head : (fg - 2 + head) % head;  // 0-based; fg 1 names none in a chain
                auto set = [&](ByteField f, int v) { doc.setByte(fg, f, static_cast<std::uint8_t>(v)); };
                const bool first = fg == 1 && shape != 1;
                set(trigger::Condition + fgrec::ArrivalTrigger1, first ? 0 : 1);
                set(trigger::TargetClass + fgrec::ArrivalTrigger1, 1);
                set(trigger::TargetIndex + fgrec::ArrivalTrigger1, named);
                set(trigger::Condition + fgrec::ArrivalTrigger2, shape == 2 ? 2 : 0);
                set(trigger::TargetClass + fgrec::ArrivalTrigger2, fg % 3 == 0 ? 2 : 1);
                set(trigger::TargetIndex + fgrec::ArrivalTrigger2, fg % head);
                set(fgrec::ArrivalAndOr, shape == 2 ? 1 : 0);
                set(fgrec::ArrivalDelaySeconds, 15 * (fg % 4));
                set(fgrec::ArrivalDelayMinutes, fg % 5 == 0);
                set(fgrec::ArrivalViaMothership, shape == 2 && fg % 2);
                set(fgrec::ArrivalMothership, fg / 2);
                set(trigger::Condition + fgrec::DepartureTrigger1, fg % 2 ? 10 : 1);
                set(trigger::TargetClass + fgrec::DepartureTrigger1, 1);
                set(trigger::TargetIndex + fgrec::DepartureTrigger1, (fg + 1) % head);
                set(fgrec::DepartureTimerSeconds, 30);
                for (std::size_t g = 0; g < 3; ++g) {
                    set(goal::GoalKind + fgrec::goalBase(g), shape == 3 ? static_cast<int>(g) : 0);
                    set(goal::GoalCondition + fgrec::goalBase(g), g == 2 ? 10 : 2);
                }
                appendGroup(in, doc.record(fg), head);
            }
            appendEdits(in, static_cast<std::uint32_t>(shape * 7 + flags), flags & kFlowLong);
            if (!write(dir + "/shape-" + std::to_string(shape) + "-" + std::to_string(flags) + ".in", in)) return 1;
            ++written;
        }
    std::printf("%d seeds in %s\n", written, dir.c_str());
    return 0;
}

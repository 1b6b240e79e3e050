// The cost of the undo history on a 1,000-flight-group mission: the time of
// one edit through the edit layer beside the time of undoing and redoing it,
// and the memory 10,000 steps hold (the steps' own bytes, and the process's
// resident memory before and after).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QUndoStack>
#include <cstdio>
#include <fstream>
#include <string>

#include "layout.h"
#include "session/editsession.h"
#include "mission.h"
#include "missionfactory.h"

using namespace vessik;

namespace {

MissionDocument& mission() {
    static MissionDocument doc = [] {
        testkit::MissionShape shape;
        shape.flightGroups = 1000;
        shape.seed = 5;
        MissionDocument d;
        if (!MissionDocument::parse(testkit::makeMissionBytes(shape), d)) std::abort();
        return d;
    }();
    return doc;
}

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// One edit as a page makes it: a byte field of one group, a step of its own.
void edit(ui::EditSession& session, int i) {
    const int fg = 1 + i % 1000;
    const auto value = static_cast<std::uint8_t>(i * 7 + 1);
    session.edit(nullptr, [&](MissionDocument& d) { d.setByte(fg, fgrec::Iff, value); });
}

void BM_Edit(benchmark::State& state) {
    ui::EditSession session(mission());
    int i = 0;
    for (auto _ : state) edit(session, i++);
}
BENCHMARK(BM_Edit);

void BM_Undo(benchmark::State& state) {
    ui::EditSession session(mission());
    for (auto _ : state) {
        state.PauseTiming();
        if (!session.undoStack()->canUndo())
            for (int i = 0; i < 1000; ++i) edit(session, i);
        state.ResumeTiming();
        session.undoStack()->undo();
    }
}
BENCHMARK(BM_Undo);

void BM_Redo(benchmark::State& state) {
    ui::EditSession session(mission());
    for (int i = 0; i < 1000; ++i) edit(session, i);
    for (auto _ : state) {
        state.PauseTiming();
        if (!session.undoStack()->canRedo())
            while (session.undoStack()->canUndo()) session.undoStack()->undo();
        state.ResumeTiming();
        session.undoStack()->redo();
    }
}
BENCHMARK(BM_Redo);

// A name: a 20-byte field, the widest a key changes.
void BM_EditName(benchmark::State& state) {
    ui::EditSession session(mission());
    int i = 0;
    for (auto _ : state) {
        const std::string name = "Name " + std::to_string(i++ % 100000);
        session.edit(nullptr, [&](MissionDocument& d) { d.setFgName(500, name); }, ui::EditSession::Typing::Step);
    }
}
BENCHMARK(BM_EditName);

void reportMemory() {
    ui::EditSession session(mission());
    const long before = residentKiB();
    for (int i = 0; i < 10000; ++i) edit(session, i);
    const long after = residentKiB();
    std::printf("10,000 edits on 1,000 flight groups: %d steps, resident memory %ld KiB -> %ld KiB (+%ld KiB, "
                "%.0f bytes a step)\n",
                session.undoStack()->count(), before, after, after - before,
                1024.0 * static_cast<double>(after - before) / 10000.0);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    mission();
    reportMemory();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

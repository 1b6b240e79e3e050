// Reading and writing a large mission (1,000 flight groups), each beside the
// cheapest thing that moves the same bytes, so the document's own cost shows
// as a ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "check.h"
#include "layout.h"
#include "mission.h"
#include "missionfactory.h"
#include "vocab.h"

namespace {

using vessik::MissionDocument;
using namespace vessik::testkit;

// Built on the first call and kept until exit, so the benchmarks work on identical bytes. They
// call it outside their timed loops; a first call inside one would add the building of 1,000
// groups to the measured time.
const std::vector<std::uint8_t>& missionBytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        MissionShape shape;
        shape.flightGroups = 1000;
        shape.messages = 64;
        return makeMissionBytes(shape);
    }();
    return bytes;
}

// Call it after the timed loop, when iterations() gives the passes made. The rate is passes times
// the size of the generated image, so the checks, which work on a document in memory, are rated by
// mission size too.
void setBytesProcessed(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(missionBytes().size()));
}

// --- in memory -------------------------------------------------------------

void BM_VectorCopy(benchmark::State& state) {
    const auto& bytes = missionBytes();
    for (auto _ : state) {
        std::vector<std::uint8_t> copy = bytes;
        // Nothing reads the copy, so without these two calls the compiler could drop it and the
        // loop would time nothing.
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    setBytesProcessed(state);
}
BENCHMARK(BM_VectorCopy);

void BM_Parse(benchmark::State& state) {
    const auto& bytes = missionBytes();
    for (auto _ : state) {
        // A new document each pass, so its construction and destruction count in the time along
        // with the parse.
        MissionDocument doc;
        if (!MissionDocument::parse(bytes, doc)) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc);
    }
    setBytesProcessed(state);
}
BENCHMARK(BM_Parse);

void BM_Serialize(benchmark::State& state) {
    MissionDocument doc;
    // Parsed once, outside the timing. On failure the benchmark is marked as failed and the loop
    // below makes no pass, so an empty document is not timed.
    if (!MissionDocument::parse(missionBytes(), doc)) state.SkipWithError("parse failed");
    for (auto _ : state) {
        auto out = doc.serialize();
        benchmark::DoNotOptimize(out.data());
    }
    setBytesProcessed(state);
}
BENCHMARK(BM_Serialize);

// --- mission check ---------------------------------------------------------

// The same 1,000 groups with every value the check reads made valid and every
// part in use: all 16 orders attack four flight groups through eight points,
// every trigger looks at a flight group, every group arrives and departs by a
// mothership, every start point is in use. The check runs every rule and
// finds nothing, so this is its full cost without the cost of reporting.
const MissionDocument& cleanBusyMission() {
    static const MissionDocument doc = [] {
        using namespace vessik;
        MissionDocument d;
        if (!MissionDocument::parse(missionBytes(), d)) std::abort();
        for (int r = 0; r < 4; ++r) d.setRegionName(r, "Sector " + std::to_string(r + 1));
        const int n = d.flightGroupCount();
        auto other = [n](int fg, int k) { return static_cast<std::uint8_t>((fg + k) % n); };  // 0-based, not fg
        for (int fg = 1; fg <= n; ++fg) {
            d.setFgName(fg, "Alpha " + std::to_string(fg));
            d.setByte(fg, fgrec::CraftType, static_cast<std::uint8_t>(1 + fg % 180));
            d.setByte(fg, fgrec::CraftCount, 2);
            d.setByte(fg, fgrec::CraftCountCopy, 2);
            d.setByte(fg, fgrec::Iff, 1);
            d.setByte(fg, fgrec::AiRank, 2);
            d.setByte(fg, fgrec::Team, 0);
            d.setByte(fg, fgrec::Status, 0);
            d.setByte(fg, fgrec::Warhead, 3);
            d.setByte(fg, fgrec::Beam, 0);
            d.setByte(fg, fgrec::Role, 0);
            d.setByte(fg, fgrec::PlayerNumber, fg == 1 ? 1 : 0);
            for (std::size_t base : {fgrec::ArrivalTrigger1, fgrec::ArrivalTrigger2, fgrec::DepartureTrigger1,
                                     fgrec::DepartureTrigger2}) {
                d.setByte(fg, trigger::Condition + base, 2);
                d.setByte(fg, trigger::TargetClass + base, vocab::kClassFlightGroup);
                d.setByte(fg, trigger::TargetIndex + base, other(fg, 3));
                d.setByte(fg, trigger::Amount + base, 0);
            }
            // Or "*ALWAYS TRUE*", and groups 1 and 2 by hyperspace: the
            // others' motherships lead back to one of them, so every group
            // can arrive and its goals can be met.
            d.setByte(fg, trigger::Condition + fgrec::ArrivalTrigger2, 0);
            d.setByte(fg, fgrec::ArrivalAndOr, 1);
            d.setByte(fg, fgrec::ArrivalViaMothership, fg <= 2 ? 0 : 1);
            d.setByte(fg, fgrec::DepartureViaMothership, 1);
            d.setByte(fg, fgrec::ArrivalMothership, other(fg, 5));
            d.setByte(fg, fgrec::DepartureMothership, other(fg, 7));
            for (std::size_t slot = 1; slot <= fgrec::kOrderSlots; ++slot) {
                const std::size_t base = fgrec::orderBase(slot);
                d.setByte(fg, order::OrderType + base, 7);
                d.setByte(fg, order::Throttle + base, 10);
                for (int t = 1; t <= 4; ++t) {
                    d.setByte(fg, order::targetClass(t) + base, vocab::kClassFlightGroup);
                    d.setByte(fg, order::targetIndex(t) + base, other(fg, t));
                }
                for (std::size_t p = 1; p <= order::kPoints; ++p) d.setWord(fg, point::Enabled + (base + order::pointBase(p)), 1);
            }
            for (std::size_t g = 0; g < fgrec::kGoals; ++g) {
                d.setByte(fg, goal::GoalKind + fgrec::goalBase(g), 0);
                d.setByte(fg, goal::GoalCondition + fgrec::goalBase(g), 2);
                d.setByte(fg, goal::GoalAmount + fgrec::goalBase(g), 0);
            }
            for (std::size_t p = 1; p <= fgrec::kStartPoints; ++p) {
                d.setWord(fg, point::Enabled + fgrec::startPointBase(p), 1);
                d.setByte(fg, fgrec::startPointRegion(p), static_cast<std::uint8_t>(p - 1));
            }
        }
        if (!checkMission(d).empty()) std::abort();
        return d;
    }();
    return doc;
}

void BM_CheckMission(benchmark::State& state) {
    // Fetched before the loop, because the first call builds the document and checks it once.
    const MissionDocument& doc = cleanBusyMission();
    for (auto _ : state) {
        auto problems = vessik::checkMission(doc);
        benchmark::DoNotOptimize(problems.data());
    }
    setBytesProcessed(state);
}
BENCHMARK(BM_CheckMission);

// Random bytes in every field: thousands of problems, each with its texts.
void BM_CheckMissionRandomBytes(benchmark::State& state) {
    MissionDocument doc;
    if (!MissionDocument::parse(missionBytes(), doc)) state.SkipWithError("parse failed");
    std::size_t found = 0;
    for (auto _ : state) {
        auto problems = vessik::checkMission(doc);
        // The document does not change between passes, so the count of the last pass stands for
        // them all.
        found = problems.size();
        benchmark::DoNotOptimize(problems.data());
    }
    state.counters["problems"] = static_cast<double>(found);
    setBytesProcessed(state);
}
BENCHMARK(BM_CheckMissionRandomBytes);

// What a change to one group recomputes: its own check and the checks across groups.
void BM_CheckOneGroupAndAcross(benchmark::State& state) {
    const MissionDocument& doc = cleanBusyMission();
    for (auto _ : state) {
        // Group numbers start at 1, so 500 is a group in the middle. The two checks are timed
        // together as one pass.
        auto own = vessik::checkFlightGroup(doc, 500);
        auto across = vessik::checkAcrossGroups(doc);
        benchmark::DoNotOptimize(own.data());
        benchmark::DoNotOptimize(across.data());
    }
}
BENCHMARK(BM_CheckOneGroupAndAcross);

// The checks across groups made afresh on 32,767 groups of random bytes, the
// flow worked out beforehand, as the last step of the check after an open
// makes them: thousands of groups that never arrive and goals never met.
void BM_AcrossGroupsResetRandomBytes(benchmark::State& state) {
    static const std::vector<std::uint8_t> bytes = [] {
        MissionShape shape;
        shape.flightGroups = MissionDocument::kMaxFlightGroups;
        shape.messages = 64;
        return makeMissionBytes(shape);
    }();
    MissionDocument doc;
    if (!MissionDocument::parse(bytes, doc)) state.SkipWithError("parse failed");
    vessik::AcrossGroupsCheck check;
    for (auto _ : state) {
        state.PauseTiming();
        check.prepareFlow(doc);
        state.ResumeTiming();
        check.reset(doc);
    }
    std::size_t found = 0;
    for (int fg = 0; fg <= doc.flightGroupCount(); ++fg) found += check.problemsOf(fg).size();
    state.counters["problems"] = static_cast<double>(found);
}
BENCHMARK(BM_AcrossGroupsResetRandomBytes)->Unit(benchmark::kMillisecond);

// --- files -----------------------------------------------------------------

// One folder for the file benchmarks, removed at exit.
const TempDir& benchDir() {
    // Made on first use. Each file benchmark has a file name of its own in it, so none reads or
    // replaces another's file.
    static const TempDir dir;
    return dir;
}

void BM_PlainFread(benchmark::State& state) {
    const std::string path = benchDir().file("plain-read.tie");
    if (!writeBytes(path, missionBytes())) state.SkipWithError("cannot write the input");
    // Allocated once, outside the loop, so a pass costs opening, reading and closing but no
    // allocation.
    std::vector<std::uint8_t> buf(missionBytes().size());
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        // A short read counts as a failure too, as it would make the pass look cheaper than a
        // whole one.
        if (!f || std::fread(buf.data(), 1, buf.size(), f) != buf.size()) state.SkipWithError("fread failed");
        if (f) std::fclose(f);
        benchmark::DoNotOptimize(buf.data());
    }
    setBytesProcessed(state);
}
BENCHMARK(BM_PlainFread);

void BM_Read(benchmark::State& state) {
    const std::string path = benchDir().file("read.tie");
    if (!writeBytes(path, missionBytes())) state.SkipWithError("cannot write the input");
    for (auto _ : state) {
        MissionDocument doc;
        if (!doc.read(path)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(doc);
    }
    setBytesProcessed(state);
}
BENCHMARK(BM_Read);

void BM_PlainFwrite(benchmark::State& state) {
    const std::string path = benchDir().file("plain-write.tie");
    const auto& bytes = missionBytes();
    for (auto _ : state) {
        // Mode "wb" empties the file left by the pass before, so each pass writes the whole image
        // again.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) state.SkipWithError("fwrite failed");
        if (f) std::fclose(f);
    }
    setBytesProcessed(state);
}
BENCHMARK(BM_PlainFwrite);

// The same plain write made durable, as the document's write is: this shows
// how much of the difference is the sync to disk rather than the document.
void BM_PlainFwriteFsync(benchmark::State& state) {
    const std::string path = benchDir().file("plain-sync.tie");
    const auto& bytes = missionBytes();
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        // The order matters: fwrite may leave bytes in the stream's own buffer, and fsync reaches
        // only what the kernel has, so fflush has to come between them.
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fflush(f) != 0 ||
            fsync(fileno(f)) != 0)
            state.SkipWithError("fwrite or fsync failed");
        if (f) std::fclose(f);
    }
    setBytesProcessed(state);
}
BENCHMARK(BM_PlainFwriteFsync);

void BM_Write(benchmark::State& state) {
    const std::string path = benchDir().file("write.tie");
    MissionDocument doc;
    if (!MissionDocument::parse(missionBytes(), doc)) state.SkipWithError("parse failed");
    for (auto _ : state) {
        // The path stays the same, so from the second pass on the write replaces an existing file.
        if (!doc.write(path)) state.SkipWithError("write failed");
    }
    setBytesProcessed(state);
}
BENCHMARK(BM_Write);

}  // namespace

BENCHMARK_MAIN();

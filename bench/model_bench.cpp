// Reading and writing a large mission (1,000 flight groups), each beside the
// cheapest thing that moves the same bytes, so the document's own cost shows
// as a ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>
#include <vector>

#include "mission.h"
#include "missionfactory.h"

namespace {

using vessik::MissionDocument;
using namespace vessik::testkit;

const std::vector<std::uint8_t>& missionBytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        MissionShape shape;
        shape.flightGroups = 1000;
        shape.messages = 64;
        return makeMissionBytes(shape);
    }();
    return bytes;
}

void setBytesProcessed(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(missionBytes().size()));
}

// --- in memory -------------------------------------------------------------

void BM_VectorCopy(benchmark::State& state) {
    const auto& bytes = missionBytes();
    for (auto _ : state) {
        std::vector<std::uint8_t> copy = bytes;
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    setBytesProcessed(state);
}
BENCHMARK(BM_VectorCopy);

void BM_Parse(benchmark::State& state) {
    const auto& bytes = missionBytes();
    for (auto _ : state) {
        MissionDocument doc;
        if (!MissionDocument::parse(bytes, doc)) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(doc);
    }
    setBytesProcessed(state);
}
BENCHMARK(BM_Parse);

void BM_Serialize(benchmark::State& state) {
    MissionDocument doc;
    if (!MissionDocument::parse(missionBytes(), doc)) state.SkipWithError("parse failed");
    for (auto _ : state) {
        auto out = doc.serialize();
        benchmark::DoNotOptimize(out.data());
    }
    setBytesProcessed(state);
}
BENCHMARK(BM_Serialize);

// --- files -----------------------------------------------------------------

// One folder for the file benchmarks, removed at exit.
const TempDir& benchDir() {
    static const TempDir dir;
    return dir;
}

void BM_PlainFread(benchmark::State& state) {
    const std::string path = benchDir().file("plain-read.tie");
    if (!writeBytes(path, missionBytes())) state.SkipWithError("cannot write the input");
    std::vector<std::uint8_t> buf(missionBytes().size());
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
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
        if (!doc.write(path)) state.SkipWithError("write failed");
    }
    setBytesProcessed(state);
}
BENCHMARK(BM_Write);

}  // namespace

BENCHMARK_MAIN();

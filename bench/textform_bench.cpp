// Reading JSON: copied flight groups whose text holds N objects, from 10,000
// to 1,000,000. The time per object must stay flat (the fit printed last is
// O(N)); a reader that rescans a container at each object's end grows with
// the square. Also the text form of a mission of 1,000 groups, both ways.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "groupops.h"
#include "mission.h"
#include "missionfactory.h"
#include "textform.h"

namespace {

using namespace vessik;

MissionDocument missionOf(int groups) {
    testkit::MissionShape shape;
    shape.flightGroups = groups;
    shape.seed = 7;
    MissionDocument doc;
    if (!MissionDocument::parse(testkit::makeMissionBytes(shape), doc)) std::abort();
    return doc;
}

// One flight group whose CraftName (a key for the reader, ignored when read)
// holds n empty objects: a fragment the reader must take whole.
std::string fragmentWithObjects(std::int64_t n) {
    std::string text = textform::exportFragment(takeGroups(missionOf(1), {1}));
    const std::string key = "\"CraftName\": ";
    const std::size_t at = text.find(key) + key.size();
    const std::size_t end = text.find('"', at + 1) + 1;
    std::string objects = "[";
    objects.reserve(static_cast<std::size_t>(n) * 4 + 2);
    for (std::int64_t i = 0; i < n; ++i) objects += i ? ",{}" : "{}";
    objects += "]";
    return text.replace(at, end - at, objects);
}

void BM_FragmentOfObjects(benchmark::State& state) {
    const std::string text = fragmentWithObjects(state.range(0));
    for (auto _ : state) {
        GroupFragment f;
        const Result r = textform::importFragment(text, f);
        if (!r) state.SkipWithError(r.message().c_str());
        benchmark::DoNotOptimize(f.records.data());
    }
    state.SetComplexityN(state.range(0));
    state.counters["s_per_object"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
                                                         benchmark::Counter::OneK::kIs1000);
}
BENCHMARK(BM_FragmentOfObjects)
    ->Arg(10000)->Arg(30000)->Arg(100000)->Arg(300000)->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_ExportText1000(benchmark::State& state) {
    const MissionDocument doc = missionOf(1000);
    for (auto _ : state) benchmark::DoNotOptimize(textform::exportText(doc).size());
}
BENCHMARK(BM_ExportText1000)->Unit(benchmark::kMillisecond);

void BM_ImportText1000(benchmark::State& state) {
    const std::string text = textform::exportText(missionOf(1000));
    for (auto _ : state) {
        std::vector<std::uint8_t> image;
        if (Result r = textform::importText(text, image); !r) state.SkipWithError(r.message().c_str());
        benchmark::DoNotOptimize(image.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ImportText1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

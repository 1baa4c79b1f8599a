// OpenHashMap against std::unordered_map on the same work: filling a map
// from its start-up capacity with 4096 integer keys, and looking up a mix of
// present and absent keys in a filled map. The last lines print the time
// ratios (below 1 means the open map is faster).
#include "engine/runtime/containers/open_hash_map.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "engine/runner/engine_hooks.h"

namespace {

constexpr size_t kKeys = 4096;

const std::vector<int32_t>& Keys()
{
    static const std::vector<int32_t> keys = [] {
        std::mt19937 random(99);
        std::vector<int32_t> made(kKeys);
        for (int32_t& key : made)
            key = static_cast<int32_t>(random() % 100000);
        return made;
    }();
    return keys;
}

// Half of the probes are keys that were never inserted.
const std::vector<int32_t>& Probes()
{
    static const std::vector<int32_t> probes = [] {
        std::mt19937 random(7);
        std::vector<int32_t> made(kKeys);
        for (size_t i = 0; i < made.size(); ++i)
            made[i] = i % 2 == 0 ? Keys()[random() % kKeys] : static_cast<int32_t>(100000 + random() % 100000);
        return made;
    }();
    return probes;
}

void BM_OpenHashMapInsert(benchmark::State& state)
{
    for (auto _ : state) {
        OpenHashMap<int32_t, int64_t> map(8);
        for (int32_t key : Keys())
            map.Insert(key, key);
        benchmark::DoNotOptimize(map.Count());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kKeys);
}

void BM_UnorderedMapInsert(benchmark::State& state)
{
    for (auto _ : state) {
        std::unordered_map<int32_t, int64_t> map(8);
        for (int32_t key : Keys())
            map[key] = key;
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kKeys);
}

void BM_OpenHashMapFind(benchmark::State& state)
{
    OpenHashMap<int32_t, int64_t> map(8);
    for (int32_t key : Keys())
        map.Insert(key, key);
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t key : Probes()) {
            if (const int64_t* value = map.Find(key))
                sum += *value;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kKeys);
}

void BM_UnorderedMapFind(benchmark::State& state)
{
    std::unordered_map<int32_t, int64_t> map(8);
    for (int32_t key : Keys())
        map[key] = key;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t key : Probes()) {
            auto it = map.find(key);
            if (it != map.end())
                sum += it->second;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kKeys);
}

BENCHMARK(BM_OpenHashMapInsert);
BENCHMARK(BM_UnorderedMapInsert);
BENCHMARK(BM_OpenHashMapFind);
BENCHMARK(BM_UnorderedMapFind);


} // namespace

int main(int argc, char** argv)
{
    Engine_InstallHooks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (const double ratio = reporter.Ratio("BM_OpenHashMapInsert", "BM_UnorderedMapInsert"); ratio > 0)
        std::printf("OpenHashMap insert time vs std::unordered_map: %.2fx\n", ratio);
    if (const double ratio = reporter.Ratio("BM_OpenHashMapFind", "BM_UnorderedMapFind"); ratio > 0)
        std::printf("OpenHashMap lookup time vs std::unordered_map: %.2fx\n", ratio);
    benchmark::Shutdown();
    return 0;
}

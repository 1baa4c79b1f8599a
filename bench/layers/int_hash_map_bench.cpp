// The rooms' id map against std::unordered_map<int32_t, T*> on the lookups
// the layer system does most (element and layer ids by id): maps of 16, 256
// and 4096 ids as rooms hand them out (rising, with a few negative data ids),
// probed with half present and half absent ids. The last lines print the
// time ratios (below 1 means ours is faster).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "engine/world/int_hash_map.h"

namespace {

constexpr int64_t kSizes[] = {16, 256, 4096};

struct Record {
    int32_t id;
};

struct Work {
    std::vector<Record> records;
    std::vector<int32_t> probes;
};

const Work& WorkOf(int64_t count)
{
    static std::unordered_map<int64_t, Work> made;
    Work& work = made[count];
    if (work.records.empty()) {
        for (int64_t i = 0; i < count; ++i) {
            // Every eighth a negative data id; the rest rising element ids.
            const int32_t id = i % 8 == 0 ? static_cast<int32_t>(-1 - i) : static_cast<int32_t>(1000 + i);
            work.records.push_back(Record{id});
        }
        for (int64_t i = 0; i < count; ++i) {
            const int32_t present = work.records[static_cast<size_t>(i * 7 % count)].id;
            work.probes.push_back(i % 2 == 0 ? present : present + 1000000);
        }
    }
    return work;
}

void BM_IntHashMapFind(benchmark::State& state)
{
    const Work& work = WorkOf(state.range(0));
    IntHashMap<const Record> map;
    IntHashMap_Init(&map);
    for (const Record& record : work.records)
        IntHashMap_Insert(&map, record.id, &record);
    for (auto _ : state) {
        int64_t found = 0;
        for (int32_t key : work.probes)
            found += IntHashMap_Get(&map, key) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(work.probes.size()));
}

void BM_StdMapFind(benchmark::State& state)
{
    const Work& work = WorkOf(state.range(0));
    std::unordered_map<int32_t, const Record*> map;
    for (const Record& record : work.records)
        map[record.id] = &record;
    for (auto _ : state) {
        int64_t found = 0;
        for (int32_t key : work.probes) {
            auto at = map.find(key);
            found += at != map.end() && at->second != nullptr;
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(work.probes.size()));
}

BENCHMARK(BM_IntHashMapFind)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(BM_StdMapFind)->Arg(16)->Arg(256)->Arg(4096);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int64_t size : kSizes) {
        const std::string suffix = "/" + std::to_string(size);
        const std::string what = "IntHashMap find vs std::unordered_map at " + std::to_string(size);
        reporter.PrintRatio(what.c_str(), ("BM_IntHashMapFind" + suffix).c_str(), ("BM_StdMapFind" + suffix).c_str());
    }
    benchmark::Shutdown();
    return 0;
}

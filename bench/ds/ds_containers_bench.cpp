// The script containers against the standard library on the same work, at
// the sizes the game uses (tens to thousands of entries):
// - CDS_HashMap (default 256 buckets, never grows) against
//   std::unordered_map: inserting string keys, looking up a mix of present
//   and absent string and real keys, and inserting then deleting every key;
// - CDS_List against std::vector<RValue>: pushing reals, then reading every
//   index.
// The last lines print the time ratios (below 1 means ours is faster).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "engine/ds/ds_list.h"
#include "engine/ds/ds_map.h"
#include "engine/runtime/strings.h"
#include "engine/runner/engine_hooks.h"

namespace {

constexpr int64_t kSizes[] = {16, 256, 4096};

// Script string keys and their std::string twins, made once.
struct StringKeys {
    std::vector<RValue> values;
    std::vector<std::string> texts;

    explicit StringKeys(int64_t count, const char* prefix)
    {
        for (int64_t i = 0; i < count; ++i) {
            texts.push_back(prefix + std::to_string(i * 7919 % 100003));
            RValue value;
            value.flags = 0;
            value.kind = VALUE_REAL;
            RValue_InitStringCopy(&value, texts.back().c_str());
            values.push_back(value);
        }
    }
};

const StringKeys& Keys(int64_t count)
{
    static std::unordered_map<int64_t, StringKeys*> made;
    StringKeys*& keys = made[count];
    if (keys == nullptr)
        keys = new StringKeys(count, "key_");
    return *keys;
}

// Half present keys, half keys never inserted.
const StringKeys& Probes(int64_t count)
{
    static std::unordered_map<int64_t, StringKeys*> made;
    StringKeys*& probes = made[count];
    if (probes == nullptr) {
        probes = new StringKeys(0, "");
        const StringKeys& keys = Keys(count);
        const StringKeys& absent = *new StringKeys(count, "absent_");
        for (int64_t i = 0; i < count; ++i) {
            const StringKeys& from = i % 2 == 0 ? keys : absent;
            probes->values.push_back(from.values[static_cast<size_t>(i)]);
            probes->texts.push_back(from.texts[static_cast<size_t>(i)]);
        }
    }
    return *probes;
}

RValue RealValue(double d)
{
    RValue value;
    value.flags = 0;
    value.kind = VALUE_REAL;
    value.real = d;
    return value;
}

void BM_DsMapInsert(benchmark::State& state)
{
    const StringKeys& keys = Keys(state.range(0));
    for (auto _ : state) {
        CDS_HashMap map;
        for (size_t i = 0; i < keys.values.size(); ++i) {
            const RValue value = RealValue(static_cast<double>(i));
            map.Add(&keys.values[i], &value);
        }
        benchmark::DoNotOptimize(map.Size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdMapInsert(benchmark::State& state)
{
    const StringKeys& keys = Keys(state.range(0));
    for (auto _ : state) {
        std::unordered_map<std::string, double> map;
        for (size_t i = 0; i < keys.texts.size(); ++i)
            map.emplace(keys.texts[i], static_cast<double>(i));
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DsMapFind(benchmark::State& state)
{
    const StringKeys& keys = Keys(state.range(0));
    const StringKeys& probes = Probes(state.range(0));
    CDS_HashMap map;
    for (size_t i = 0; i < keys.values.size(); ++i) {
        const RValue value = RealValue(static_cast<double>(i));
        map.Add(&keys.values[i], &value);
    }
    for (auto _ : state) {
        double sum = 0;
        for (const RValue& probe : probes.values) {
            if (const CDS_MapPair* pair = map.Find(&probe))
                sum += pair->value.real;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdMapFind(benchmark::State& state)
{
    const StringKeys& keys = Keys(state.range(0));
    const StringKeys& probes = Probes(state.range(0));
    std::unordered_map<std::string, double> map;
    for (size_t i = 0; i < keys.texts.size(); ++i)
        map.emplace(keys.texts[i], static_cast<double>(i));
    for (auto _ : state) {
        double sum = 0;
        for (const std::string& probe : probes.texts) {
            auto it = map.find(probe);
            if (it != map.end())
                sum += it->second;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DsMapFindReal(benchmark::State& state)
{
    const int64_t count = state.range(0);
    CDS_HashMap map;
    for (int64_t i = 0; i < count; ++i) {
        const RValue key = RealValue(static_cast<double>(i * 3));
        map.Add(&key, &key);
    }
    for (auto _ : state) {
        double sum = 0;
        for (int64_t i = 0; i < count; ++i) {
            const RValue probe = RealValue(static_cast<double>(i * 3 + (i & 1)));
            if (const CDS_MapPair* pair = map.Find(&probe))
                sum += pair->value.real;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_StdMapFindReal(benchmark::State& state)
{
    const int64_t count = state.range(0);
    std::unordered_map<double, double> map;
    for (int64_t i = 0; i < count; ++i)
        map.emplace(static_cast<double>(i * 3), static_cast<double>(i * 3));
    for (auto _ : state) {
        double sum = 0;
        for (int64_t i = 0; i < count; ++i) {
            auto it = map.find(static_cast<double>(i * 3 + (i & 1)));
            if (it != map.end())
                sum += it->second;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_DsMapInsertDelete(benchmark::State& state)
{
    const StringKeys& keys = Keys(state.range(0));
    for (auto _ : state) {
        CDS_HashMap map;
        for (size_t i = 0; i < keys.values.size(); ++i) {
            const RValue value = RealValue(static_cast<double>(i));
            map.Add(&keys.values[i], &value);
        }
        for (const RValue& key : keys.values)
            map.Delete(&key);
        benchmark::DoNotOptimize(map.Size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StdMapInsertDelete(benchmark::State& state)
{
    const StringKeys& keys = Keys(state.range(0));
    for (auto _ : state) {
        std::unordered_map<std::string, double> map;
        for (size_t i = 0; i < keys.texts.size(); ++i)
            map.emplace(keys.texts[i], static_cast<double>(i));
        for (const std::string& key : keys.texts)
            map.erase(key);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DsListPushIndex(benchmark::State& state)
{
    const int64_t count = state.range(0);
    for (auto _ : state) {
        CDS_List list;
        for (int64_t i = 0; i < count; ++i) {
            const RValue value = RealValue(static_cast<double>(i));
            list.Add(&value);
        }
        double sum = 0;
        for (int32_t i = 0; i < list.GetCount(); ++i)
            sum += list.GetItem(i)->real;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_VectorPushIndex(benchmark::State& state)
{
    const int64_t count = state.range(0);
    for (auto _ : state) {
        std::vector<RValue> list;
        for (int64_t i = 0; i < count; ++i)
            list.push_back(RealValue(static_cast<double>(i)));
        double sum = 0;
        for (size_t i = 0; i < list.size(); ++i)
            sum += list[i].real;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void Sizes(benchmark::internal::Benchmark* bench)
{
    for (int64_t size : kSizes)
        bench->Arg(size);
}

BENCHMARK(BM_DsMapInsert)->Apply(Sizes);
BENCHMARK(BM_StdMapInsert)->Apply(Sizes);
BENCHMARK(BM_DsMapFind)->Apply(Sizes);
BENCHMARK(BM_StdMapFind)->Apply(Sizes);
BENCHMARK(BM_DsMapFindReal)->Apply(Sizes);
BENCHMARK(BM_StdMapFindReal)->Apply(Sizes);
BENCHMARK(BM_DsMapInsertDelete)->Apply(Sizes);
BENCHMARK(BM_StdMapInsertDelete)->Apply(Sizes);
BENCHMARK(BM_DsListPushIndex)->Apply(Sizes);
BENCHMARK(BM_VectorPushIndex)->Apply(Sizes);

} // namespace

int main(int argc, char** argv)
{
    Engine_InstallHooks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const struct {
        const char* what;
        const char* ours;
        const char* peer;
    } pairs[] = {
        {"ds_map insert (string keys) vs std::unordered_map", "BM_DsMapInsert", "BM_StdMapInsert"},
        {"ds_map find (string keys) vs std::unordered_map", "BM_DsMapFind", "BM_StdMapFind"},
        {"ds_map find (real keys) vs std::unordered_map", "BM_DsMapFindReal", "BM_StdMapFindReal"},
        {"ds_map insert+delete vs std::unordered_map", "BM_DsMapInsertDelete", "BM_StdMapInsertDelete"},
        {"ds_list push+index vs std::vector", "BM_DsListPushIndex", "BM_VectorPushIndex"},
    };
    for (const auto& pair : pairs) {
        for (int64_t size : kSizes) {
            const std::string suffix = "/" + std::to_string(size);
            const std::string what = std::string(pair.what) + " at " + std::to_string(size);
            reporter.PrintRatio(what.c_str(), (pair.ours + suffix).c_str(), (pair.peer + suffix).c_str());
        }
    }
    benchmark::Shutdown();
    return 0;
}

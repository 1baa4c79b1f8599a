// The value routines that compiled code runs at almost every statement:
// assign, copy and release of values; string concatenation; array writes
// with copy-on-write. Where the standard library does the same work
// (shared_ptr copies, std::string joins, std::vector copies) it runs beside
// ours, and the last lines print the time ratios.
#include "engine/runtime/arrays.h"
#include "engine/runtime/gc.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/strings.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "engine/runner/engine_hooks.h"

namespace {

constexpr int kArrayLength = 64;
// Array copies are collector garbage: collected every this many writes.
constexpr int64_t kCollectEvery = 4096;

KZObjectBase* Self(int n)
{
    static char tokens[2][16];
    return reinterpret_cast<KZObjectBase*>(&tokens[n][0]);
}

RValue StringValue(const char* text)
{
    RValue v;
    v.flags = 0;
    RValue_InitStringCopy(&v, text);
    return v;
}

void BM_ValueAssignReal(benchmark::State& state)
{
    RValue v;
    v.flags = 0;
    RValue_InitUnset(&v);
    double x = 0.0;
    for (auto _ : state) {
        RValue_AssignReal(&v, x);
        x += 1.0;
        benchmark::DoNotOptimize(v);
    }
}

void BM_ValueAssignMixed(benchmark::State& state)
{
    // A variable that alternates between a string and a number, as script
    // variables do: every second assignment releases a string reference.
    RValue text = StringValue("a string value");
    RValue number;
    number.flags = 0;
    RValue_InitReal(&number, 42.0);
    RValue v;
    v.flags = 0;
    RValue_InitUnset(&v);
    for (auto _ : state) {
        RValue_Assign(&v, &text);
        RValue_Assign(&v, &number);
        benchmark::DoNotOptimize(v);
    }
    RValue_Release(&text);
}

void BM_ValueStringCopyRelease(benchmark::State& state)
{
    RValue text = StringValue("a string value");
    for (auto _ : state) {
        RValue copy;
        RValue_CopyConstruct(&copy, &text);
        benchmark::DoNotOptimize(copy);
        RValue_Release(&copy);
    }
    RValue_Release(&text);
}

void BM_SharedPtrCopyRelease(benchmark::State& state)
{
    auto text = std::make_shared<std::string>("a string value");
    for (auto _ : state) {
        std::shared_ptr<std::string> copy = text;
        benchmark::DoNotOptimize(copy);
    }
}

void BM_ValueStringConcat(benchmark::State& state)
{
    RValue left = StringValue("player_name_");
    RValue right = StringValue("score: 12345");
    RValue joined;
    joined.flags = 0;
    RValue_InitUnset(&joined);
    for (auto _ : state) {
        char* text = String_Concat(RValue_StringText(&left), RValue_StringText(&right));
        RValue_SetStringCopy(&joined, text);
        Mem_Free(text);
        benchmark::DoNotOptimize(joined);
    }
    RValue_Release(&joined);
    RValue_Release(&left);
    RValue_Release(&right);
}

void BM_StdStringConcat(benchmark::State& state)
{
    const std::string left = "player_name_";
    const std::string right = "score: 12345";
    std::string joined;
    for (auto _ : state) {
        joined = left + right;
        benchmark::DoNotOptimize(joined);
    }
}

RValue MakeArray()
{
    RValue array;
    array.flags = 0;
    RValue_InitUnset(&array);
    for (int i = 0; i < kArrayLength; ++i) {
        RValue* element = RValue_ArrayElementForWrite(&array, i);
        RValue_AssignReal(element, i);
        GC_PopOwners(1);
    }
    return array;
}

void BM_ArrayWriteInPlace(benchmark::State& state)
{
    g_ArrayOwnerSelf = Self(0);
    RValue array = MakeArray();
    int32_t index = 0;
    for (auto _ : state) {
        RValue* element = RValue_ArrayElementForWrite(&array, index);
        RValue_AssignReal(element, 1.0);
        GC_PopOwners(1);
        index = (index + 1) & (kArrayLength - 1);
    }
    RValue_Release(&array);
    g_ArrayOwnerSelf = nullptr;
    GC_CollectAll();
}

void BM_ArrayWriteCopyOnWrite(benchmark::State& state)
{
    // A shared array written by a self that does not own it: every write
    // copies the whole array first. Arrays held only by this frame are not
    // collector roots, so each batch makes its source anew after collecting.
    RValue source;
    int64_t writes = 0;
    for (auto _ : state) {
        if (writes % kCollectEvery == 0) {
            state.PauseTiming();
            if (writes != 0) {
                RValue_Release(&source);
                GC_CollectAll();
            }
            g_ArrayOwnerSelf = Self(0);
            source = MakeArray();
            state.ResumeTiming();
        }
        ++writes;
        g_ArrayOwnerSelf = Self(0);
        RValue shared;
        RValue_CopyConstruct(&shared, &source);
        g_ArrayOwnerSelf = Self(1);
        RValue* element = RValue_ArrayElementForWrite(&shared, 3);
        RValue_AssignReal(element, 1.0);
        GC_PopOwners(1);
        benchmark::DoNotOptimize(shared);
        RValue_Release(&shared);
    }
    if (writes != 0)
        RValue_Release(&source);
    g_ArrayOwnerSelf = nullptr;
    GC_CollectAll();
}

void BM_VectorCopyThenWrite(benchmark::State& state)
{
    std::vector<double> source(kArrayLength);
    for (int i = 0; i < kArrayLength; ++i)
        source[i] = i;
    for (auto _ : state) {
        std::vector<double> copy = source;
        copy[3] = 1.0;
        benchmark::DoNotOptimize(copy.data());
    }
}

BENCHMARK(BM_ValueAssignReal);
BENCHMARK(BM_ValueAssignMixed);
BENCHMARK(BM_ValueStringCopyRelease);
BENCHMARK(BM_SharedPtrCopyRelease);
BENCHMARK(BM_ValueStringConcat);
BENCHMARK(BM_StdStringConcat);
BENCHMARK(BM_ArrayWriteInPlace);
BENCHMARK(BM_ArrayWriteCopyOnWrite);
BENCHMARK(BM_VectorCopyThenWrite);


} // namespace

int main(int argc, char** argv)
{
    Engine_InstallHooks();
    Mem_EnablePools();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("string value copy+release vs shared_ptr copy", "BM_ValueStringCopyRelease",
                        "BM_SharedPtrCopyRelease");
    reporter.PrintRatio("string concatenation vs std::string", "BM_ValueStringConcat", "BM_StdStringConcat");
    reporter.PrintRatio("copy-on-write array write vs std::vector copy+write", "BM_ArrayWriteCopyOnWrite",
                        "BM_VectorCopyThenWrite");
    benchmark::Shutdown();
    return 0;
}

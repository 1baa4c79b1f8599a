// The call layer's per-statement costs for compiled code: a variable read
// and write by id on an instance, and a built-in call through the table
// index, each beside the plain C++ that does the same work (a struct field,
// a direct call). The last lines print the time ratios.
#include "engine/platform/timing.h"
#include "engine/runtime/global_object.h"
#include "engine/world/instance.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/slot_names.h"
#include "engine/runtime/variables.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/compiled_api.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "engine/runner/engine_hooks.h"

namespace {

struct PlainInstance {
    double hp = 0;
};

CInstance* g_Instance = nullptr;
PlainInstance g_Plain;
VarId g_Hp{-1};
int32_t g_AddIndex = -1;

// Written as the engine's built-ins are: the call makes the result undefined
// before the handler runs, so the handler builds it without a release.
void Handler_Add(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_InitReal(result, argc >= 2 ? KZGR(args, 0) + KZGR(args, 1) : 0);
}

// Stands for the engine function a built-in wraps, called directly.
__attribute__((noinline)) double DirectAdd(double a, double b) { return a + b; }

void SetUpOnce()
{
    if (g_Instance != nullptr)
        return;
    Variable_ResetNameTables(0, 0);
    GlobalObject_Create(0);
    g_Instance = CInstance_Create(0, 0, kFirstInstanceId + 1, -1, false);
    GC_AddRoot(g_Instance);
    Instance_AddToIdTable(g_Instance);
    g_Hp = Var("hp");
    RValue start;
    start.flags = 0;
    RValue_InitReal(&start, 1);
    Var_Set(g_Instance, g_Hp, start);
    BuiltinFunction_Register("add", &Handler_Add, 2);
    g_AddIndex = BuiltinFunction_FindIndex("add");
}

void BM_VarReadById(benchmark::State& state)
{
    SetUpOnce();
    RValue value;
    value.flags = 0;
    RValue_InitUnset(&value);
    for (auto _ : state) {
        Var_Get(g_Instance, g_Hp, &value);
        benchmark::DoNotOptimize(value);
    }
    RValue_Release(&value);
}
BENCHMARK(BM_VarReadById);

// other.hp with other named by its instance id: the target is looked up in
// the instance table on every read.
void BM_VarReadByInstanceTarget(benchmark::State& state)
{
    SetUpOnce();
    RValue value;
    value.flags = 0;
    RValue_InitUnset(&value);
    for (auto _ : state) {
        Variable_GetOnTargetIndex(kFirstInstanceId + 1, g_Hp.id, kNoArrayIndex, &value, false, false);
        benchmark::DoNotOptimize(value);
    }
    RValue_Release(&value);
}
BENCHMARK(BM_VarReadByInstanceTarget);

void BM_FieldRead(benchmark::State& state)
{
    PlainInstance* plain = &g_Plain;
    for (auto _ : state) {
        benchmark::DoNotOptimize(plain);
        double value = plain->hp;
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_FieldRead);

void BM_VarWriteById(benchmark::State& state)
{
    SetUpOnce();
    RValue value;
    value.flags = 0;
    RValue_InitReal(&value, 0);
    for (auto _ : state) {
        value.real += 1;
        Var_Set(g_Instance, g_Hp, value);
    }
}
BENCHMARK(BM_VarWriteById);

void BM_FieldWrite(benchmark::State& state)
{
    PlainInstance* plain = &g_Plain;
    double value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(plain);
        value += 1;
        plain->hp = value;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FieldWrite);

void BM_BuiltinByIndex(benchmark::State& state)
{
    SetUpOnce();
    RValue a;
    RValue b;
    RValue result;
    a.flags = b.flags = result.flags = 0;
    RValue_InitReal(&a, 2);
    RValue_InitReal(&b, 3);
    RValue_InitUnset(&result);
    for (auto _ : state) {
        Builtin_Call(g_AddIndex, g_Instance, g_Instance, result, a, b);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_BuiltinByIndex);

void BM_DirectCall(benchmark::State& state)
{
    double a = 2;
    double b = 3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        double result = DirectAdd(a, b);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_DirectCall);

// The floor of a call by index: the same handler reached through a function
// pointer, its arguments already in their array. The difference from
// BM_BuiltinByIndex is what the table lookup, the checks, the argument
// copies, the result's reset and the current built-in's upkeep cost.
using HandlerPointer = void (*)(RValue*, CInstance*, CInstance*, int32_t, RValue*);
HandlerPointer volatile g_AddPointer = &Handler_Add;

void BM_HandlerThroughPointer(benchmark::State& state)
{
    SetUpOnce();
    RValue values[2];
    RValue result;
    values[0].flags = values[1].flags = result.flags = 0;
    RValue_InitReal(&values[0], 2);
    RValue_InitReal(&values[1], 3);
    RValue_InitUnset(&result);
    for (auto _ : state) {
        const HandlerPointer handler = g_AddPointer;
        handler(&result, g_Instance, g_Instance, 2, values);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_HandlerThroughPointer);

}  // namespace

int main(int argc, char** argv)
{
    Engine_InstallHooks();
    Timing_Init();
    Mem_EnablePools();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const struct {
        const char* what;
        const char* ours;
        const char* peer;
    } ratios[] = {
        {"variable read by id vs field read", "BM_VarReadById", "BM_FieldRead"},
        {"variable write by id vs field write", "BM_VarWriteById", "BM_FieldWrite"},
        // The goal the hot paths are held to: within 3 direct calls.
        {"variable read by id vs direct call", "BM_VarReadById", "BM_DirectCall"},
        {"variable write by id vs direct call", "BM_VarWriteById", "BM_DirectCall"},
        {"built-in call by index vs direct call", "BM_BuiltinByIndex", "BM_DirectCall"},
        // What the path adds to the one indirect call it must make.
        {"built-in call by index vs its handler through a pointer", "BM_BuiltinByIndex", "BM_HandlerThroughPointer"},
        {"handler through a pointer vs direct call", "BM_HandlerThroughPointer", "BM_DirectCall"},
    };
    for (const auto& r : ratios) {
        if (const double ratio = reporter.Ratio(r.ours, r.peer); ratio > 0)
            std::printf("%s: %.2fx\n", r.what, ratio);
    }
    benchmark::Shutdown();
    return 0;
}

// The cost of the frame's event passes per instance: 10,000 instances of ten
// objects with a Step event, one Step pass (ns per event dispatch) and one
// whole game update (ns per instance), against the floor of calling the same
// compiled handler directly over an array of the instances. Prints the ratio
// of a dispatched event to a direct call.
#include "engine/runner/command_line.h"
#include "engine/vm/compiled_game.h"
#include "engine/platform/console.h"
#include "engine/world/event_dispatch.h"
#include "engine/world/event_phases.h"
#include "engine/world/object_event_lists.h"
#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/runner/step.h"
#include "engine/runtime/builtin_variables.h"
#include "engine/runtime/gc.h"
#include "engine/runtime/global_object.h"
#include "engine/world/instance.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/slot_names.h"
#include "engine/vm/code.h"
#include "engine/runner/engine_hooks.h"
#include "engine/runner/builtin_variable_order.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
constexpr int kInstances = 10000;
constexpr int kObjects = 10;

int64_t g_Calls = 0;
void StepHandler(CInstance* self, CInstance*) { g_Calls += self->i_id & 1; }

DummyConsole g_Quiet;

struct World {
    CompiledCodeEntry entry{"vsl_Object_bench_Step_0", &StepHandler, nullptr};
    CompiledGameInfo info;
    std::unique_ptr<CRoom> room;
    std::vector<CInstance*> instances;

    World()
    {
        DebugConsole = &g_Quiet;
        RunnerConsole = &g_Quiet;
        StartupConsole = &g_Quiet;
        g_GCEnabled = false;
        GC_SetMultithreaded(false);
        Variable_ResetNameTables(0, 0);
        GlobalObject_Create(0);
        BuiltinVariable_Init();
        info.codeCount = 1;
        info.codeTable = &entry;
        g_CompiledGame = &info;
        g_CodeExecutionEnabled = true;
        for (int i = 0; i < kObjects; ++i) {
            auto* object = new CObject(i);
            ObjectTable_Add(object);
            object->events.Insert(Object_EventKey(EVENT_STEP, STEP_NORMAL), ObjectEvent_Create(0, i));
        }
        Object_LinkParentsAndMergeEvents();
        ObjectLists_Build();
        room = std::make_unique<CRoom>();
        Run_SetCurrentRoom(room.get());
        for (int i = 0; i < kInstances; ++i) {
            CInstance* instance = CInstance_Create(static_cast<float>(i % 640), 10.0f, kFirstInstanceId + 1 + i,
                                                   i % kObjects, true);
            instance->i_imagespeed = 0.0f;
            GC_AddRoot(instance);
            Instance_AddToIdTable(instance);
            room->m_Active.Append(instance);
            instances.push_back(instance);
        }
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

void BM_DirectCall(benchmark::State& state)
{
    World& world = TheWorld();
    for (auto _ : state) {
        for (CInstance* instance : world.instances)
            StepHandler(instance, instance);
        benchmark::DoNotOptimize(g_Calls);
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_DirectCall);

void BM_StepPass(benchmark::State& state)
{
    TheWorld();
    for (auto _ : state)
        HandleStep(STEP_NORMAL);
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_StepPass);

void BM_GameUpdate(benchmark::State& state)
{
    TheWorld();
    for (auto _ : state)
        Run_Update();
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_GameUpdate);

double NanosecondsPerInstance(void (*work)(), int runs)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        work();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return seconds * 1e9 / runs / kInstances;
}
} // namespace

int main(int argc, char** argv)
{
    Engine_InstallHooks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    TheWorld();
    const double direct = NanosecondsPerInstance(
        [] {
            for (CInstance* instance : TheWorld().instances)
                StepHandler(instance, instance);
        },
        200);
    const double pass = NanosecondsPerInstance([] { HandleStep(STEP_NORMAL); }, 200);
    const double update = NanosecondsPerInstance(Run_Update, 200);
    std::printf("step pass: %.1f ns per event dispatch (direct call %.1f ns, ratio %.1f); whole update %.1f ns per "
                "instance\n",
                pass, direct, pass / direct, update);
    benchmark::Shutdown();
    return 0;
}

// The price of writing a compiled handler in the game-code layer instead of
// by hand on the compiled API: one player's Step (seven instance variables
// read, friction through a script that calls a built-in, two speed clamps,
// the speeds and the position written back, the facing from a built-in),
// written both ways and run on one instance in one program. The last line
// prints the layer's time over the hand-written code's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/support/ratio_reporter.h"
#include "engine/gamecode/game_code.h"
#include "engine/datafile/variable_refs.h"
#include "engine/platform/console.h"
#include "engine/platform/host_state.h"
#include "engine/platform/timing.h"
#include "engine/runner/builtin_families.h"
#include "engine/runner/builtin_variable_order.h"
#include "engine/runner/engine_hooks.h"
#include "engine/runtime/gc.h"
#include "engine/runtime/gc_thread.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/operators.h"
#include "engine/runtime/variables.h"
#include "engine/vm/error_report.h"
#include "engine/world/instance.h"

// The player's names.
#define BENCH_VARIABLES(X) X(hsp) X(vsp) X(accel) X(fric) X(grav) X(maxspd) X(maxfall) X(facing) X(x) X(y)
#define BENCH_FUNCTIONS(X) X(min) X(max) X(sign)
BENCH_VARIABLES(GAME_DECLARE_VARIABLE)
BENCH_FUNCTIONS(GAME_DECLARE_FUNCTION)

#include "engine/runtime/compiled_frame.h"
#include "engine/vm/compiled_api.h"

namespace {

// ---------------------------------------------------------------------------
// In the layer.

GAME_SCRIPT(vsl_Script_approach)
{
    Value a = args[0], b = args[1], amount = args[2];
    if (a < b)
        return Call(f_min, a + amount, b);
    return Call(f_max, a - amount, b);
}

GAME_EVENT(vsl_Object_player_Step_0)
{
    Value hsp = self[v_hsp] + self[v_accel];
    hsp = Call(vsl_Script_approach, hsp, 0, self[v_fric]);
    Value limit = self[v_maxspd];
    if (hsp > limit)
        hsp = limit;
    Value vsp = self[v_vsp] + self[v_grav];
    limit = self[v_maxfall];
    if (vsp > limit)
        vsp = limit;
    self[v_hsp] = hsp;
    self[v_vsp] = vsp;
    self[v_x] += hsp;
    self[v_y] += vsp;
    self[v_facing] = Call(f_sign, hsp);
}

// ---------------------------------------------------------------------------
// By hand, as compiled code is written on the compiled API.

VarId Id(const Variable& variable) { return VarId{variable.Id()}; }

RValue* Api_Approach(CInstance* self, CInstance* other, RValue* result, int32_t, RValue** argv)
{
    CompiledFrame frame("vsl_Script_approach", self, result);
    RValue& t0 = frame.Local();
    frame.Line(2);
    if (RValue_Less(argv[0], argv[1])) {
        RValue_Add(&t0, argv[0], argv[2]);
        Builtin_Call(f_min.Index(), self, other, *result, t0, *argv[1]);
    } else {
        RValue_Sub(&t0, argv[0], argv[2]);
        Builtin_Call(f_max.Index(), self, other, *result, t0, *argv[1]);
    }
    return result;
}

void Api_PlayerStep(CInstance* self, CInstance* other)
{
    CompiledFrame frame("vsl_Object_player_Step_0", self);
    RValue& hsp = frame.Local();
    RValue& vsp = frame.Local();
    RValue& zero = frame.Local();
    RValue& t0 = frame.Local();
    Var_Get(self, Id(v_hsp), &hsp);
    Var_Get(self, Id(v_accel), &t0);
    RValue_AddAssign(&hsp, &t0);
    Var_Get(self, Id(v_fric), &t0);
    RValue_AssignReal(&zero, 0);
    Script_Call(Api_Approach, self, other, hsp, hsp, zero, t0);
    Var_Get(self, Id(v_maxspd), &t0);
    if (RValue_Greater(&hsp, &t0))
        RValue_Assign(&hsp, &t0);
    Var_Get(self, Id(v_vsp), &vsp);
    Var_Get(self, Id(v_grav), &t0);
    RValue_AddAssign(&vsp, &t0);
    Var_Get(self, Id(v_maxfall), &t0);
    if (RValue_Greater(&vsp, &t0))
        RValue_Assign(&vsp, &t0);
    Var_Set(self, Id(v_hsp), hsp);
    Var_Set(self, Id(v_vsp), vsp);
    Var_Get(self, Id(v_x), &t0);
    RValue_AddAssign(&t0, &hsp);
    Var_Set(self, Id(v_x), t0);
    Var_Get(self, Id(v_y), &t0);
    RValue_AddAssign(&t0, &vsp);
    Var_Set(self, Id(v_y), t0);
    Builtin_Call(f_sign.Index(), self, other, t0, hsp);
    Var_Set(self, Id(v_facing), t0);
}

// ---------------------------------------------------------------------------

CompiledNameRef* g_VariableRefs[] = {BENCH_VARIABLES(GAME_REF) nullptr};
CompiledNameRef* g_FunctionRefs[] = {BENCH_FUNCTIONS(GAME_FUNCTION_REF) nullptr};
constexpr int32_t kVariableCount = 0 BENCH_VARIABLES(GAME_COUNT);

DummyConsole g_Quiet;

// The engine as a loaded game has it: the names bound by the loader, the
// built-ins registered, run-time errors thrown; one player instance.
struct World {
    CompiledGameInfo game;
    CInstance* player = nullptr;

    World()
    {
        DebugConsole = &g_Quiet;
        RunnerConsole = &g_Quiet;
        StartupConsole = &g_Quiet;
        Running = true;
        // Neither handler allocates; the collector would only add noise.
        g_GCEnabled = false;
        GC_SetMultithreaded(false);
        game.variableRefs = g_VariableRefs;
        game.functionRefs = g_FunctionRefs;
        game.globalCount = 0;
        game.instanceCount = kVariableCount;
        g_CompiledGame = &game;
        CompiledGame_RegisterGlobals();
        GlobalObject_Create(kVariableCount);
        BuiltinVariable_Init();
        InitVSLFunctions();
        CompiledGame_BindReferences();
        Error_SetVariableNamesLoaded(true);
        player = CInstance_Create(10, 10, kFirstInstanceId + 1, -1, false);
        GC_AddRoot(player);
        Instance_AddToIdTable(player);
    }

    // Standing still, about to run right and fall.
    void Reset() const
    {
        const struct {
            const Variable& variable;
            double value;
        } start[] = {{v_hsp, 0},   {v_vsp, 0},      {v_accel, 1},   {v_fric, 0.5}, {v_grav, 0.25},
                     {v_maxspd, 4}, {v_maxfall, 8}, {v_facing, 0}, {v_x, 10},     {v_y, 10}};
        for (const auto& s : start) {
            RValue value;
            value.flags = 0;
            RValue_InitReal(&value, s.value);
            Variable_SetOnObject(player, s.variable.Id(), kNoArrayIndex, &value);
        }
    }

    // The player's variables as text, to show that both handlers do the same.
    std::string State() const
    {
        std::string text;
        for (const Variable* variable : {&v_hsp, &v_vsp, &v_facing, &v_x, &v_y}) {
            RValue value;
            value.flags = 0;
            RValue_InitUnset(&value);
            Variable_GetFromObject(player, variable->Id(), kNoArrayIndex, &value, false, false);
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%s=%.17g ", variable->Name(), RValue_AsReal(&value));
            text += buffer;
            RValue_Release(&value);
        }
        return text;
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

void BM_PlayerStep_CompiledApi(benchmark::State& state)
{
    World& world = TheWorld();
    world.Reset();
    for (auto _ : state)
        Api_PlayerStep(world.player, world.player);
}
BENCHMARK(BM_PlayerStep_CompiledApi);

void BM_PlayerStep_GameCode(benchmark::State& state)
{
    World& world = TheWorld();
    world.Reset();
    for (auto _ : state)
        vsl_Object_player_Step_0(world.player, world.player);
    if (GameCode_LiveValues() != 0)
        state.SkipWithError("a Value outlived the handler");
}
BENCHMARK(BM_PlayerStep_GameCode);

// Both handlers from the same start, a few steps each: the same state, or
// the timings compare different work.
bool SameWork()
{
    World& world = TheWorld();
    std::string states[2];
    for (int32_t way = 0; way < 2; ++way) {
        world.Reset();
        for (int32_t step = 0; step < 12; ++step) {
            if (way == 0)
                Api_PlayerStep(world.player, world.player);
            else
                vsl_Object_player_Step_0(world.player, world.player);
        }
        states[way] = world.State();
    }
    if (states[0] != states[1]) {
        std::fprintf(stderr, "the handlers differ:\n  compiled API: %s\n  layer:        %s\n", states[0].c_str(),
                     states[1].c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Engine_InstallHooks();
    Timing_Init();
    Mem_EnablePools();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!SameWork())
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("game-code layer vs compiled API", "BM_PlayerStep_GameCode", "BM_PlayerStep_CompiledApi");
    benchmark::Shutdown();
    return 0;
}

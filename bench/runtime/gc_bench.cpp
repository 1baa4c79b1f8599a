// The collector under allocation churn on a large live heap: 1,000,000 live
// structs (1,000 holders of 1,000 members each, promoted to the old
// generations), and per frame 100,000 new structs that die at once and 1,000
// live members replaced by new structs. A frame is the churn plus the
// end-of-step collection GC_Collect(-1). Reported: frame time p50/p99/max
// and the collector's pause of the frame split into mark, sweep (with the
// dispose pass and the hand-over) and compaction (with the promotion of
// remembered sets).
// The same churn runs in Lua 5.4 (incremental and generational modes) when
// the build found it; the last lines print the p50 frame-time ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <random>
#include <vector>

#include "engine/platform/timing.h"
#include "engine/runtime/gc.h"
#include "engine/runtime/gc_stats.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/slot_names.h"
#include "engine/runner/engine_hooks.h"

#ifdef KAVO_HAVE_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

namespace {

constexpr int32_t kHolders = 1000;
constexpr int32_t kMembersPerHolder = 1000;
constexpr int32_t kGarbagePerFrame = 100000;
constexpr int32_t kReplacedPerFrame = 1000;
constexpr int32_t kFrames = 200;
constexpr int32_t kMemberBase = kSlotIdBase + 500000;

struct FrameSummary {
    double p50 = 0;
    double p99 = 0;
    double max = 0;
};

FrameSummary Summarise(std::vector<double> frames)
{
    std::sort(frames.begin(), frames.end());
    const auto at = [&](double q) { return frames[static_cast<size_t>(q * static_cast<double>(frames.size() - 1))]; };
    return {at(0.5), at(0.99), frames.back()};
}

double g_EngineP50 = 0;
double g_LuaP50[2] = {0, 0};

void StoreMember(KZObjectBase* holder, int32_t member, KZObjectBase* child)
{
    RValue* slot = KZObjectBase_GetOrAddSlot(holder, kMemberBase + member);
    GCOwnerScope owner(holder);
    RValue value;
    value.flags = 0;
    RValue_InitObject(&value, child);
    RValue_Assign(slot, &value);
}

KZObjectBase* NewStruct() { return KZObjectBase_Allocate(0, kSlotKindUnset, OBJECT_KIND_STRUCT, false); }

void BM_EngineChurn(benchmark::State& state)
{
    GlobalObject_Create(0);
    std::vector<KZObjectBase*> holders(kHolders);
    for (int32_t h = 0; h < kHolders; ++h) {
        holders[h] = NewStruct();
        StoreMember(g_GlobalObject, h, holders[h]);
        for (int32_t m = 0; m < kMembersPerHolder; ++m)
            StoreMember(holders[h], m, NewStruct());
    }
    for (int32_t i = 0; i < 4; ++i)
        GC_Collect(4);
    GC_ResetPhaseTotals();

    std::mt19937 random(42);
    std::vector<double> frames;
    std::vector<double> mark, sweep, compact;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < kGarbagePerFrame; ++i)
            benchmark::DoNotOptimize(NewStruct());
        for (int32_t i = 0; i < kReplacedPerFrame; ++i)
            StoreMember(holders[random() % kHolders], static_cast<int32_t>(random() % kMembersPerHolder), NewStruct());
        GC_Collect(-1);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        frames.push_back(seconds * 1e6);
        const GCPhaseTimes& step = GC_LastStepTimes();
        mark.push_back(static_cast<double>(step.markUs));
        sweep.push_back(static_cast<double>(step.sweepUs + step.disposeUs));
        compact.push_back(static_cast<double>(step.compactUs + step.promoteUs));
        if (std::getenv("KAVO_GC_BENCH_TRACE") != nullptr)
            std::fprintf(stderr, "frame %.0f depth %d freed %d mark %lld sweep %lld compact %lld live %d\n",
                         seconds * 1e6, step.depth, step.freed, static_cast<long long>(step.markUs),
                         static_cast<long long>(step.sweepUs), static_cast<long long>(step.compactUs),
                         GC_LiveObjectCount());
    }
    const FrameSummary f = Summarise(frames);
    g_EngineP50 = f.p50;
    state.counters["frame_p50_us"] = f.p50;
    state.counters["frame_p99_us"] = f.p99;
    state.counters["frame_max_us"] = f.max;
    const FrameSummary m = Summarise(mark), s = Summarise(sweep), c = Summarise(compact);
    state.counters["mark_p50_us"] = m.p50;
    state.counters["mark_max_us"] = m.max;
    state.counters["sweep_p50_us"] = s.p50;
    state.counters["sweep_max_us"] = s.max;
    state.counters["compact_p50_us"] = c.p50;
    state.counters["compact_max_us"] = c.max;
    state.counters["live_objects"] = GC_LiveObjectCount();

    GC_ReleaseRoots();
    GC_CollectAll();
    GC_Reset();
}
BENCHMARK(BM_EngineChurn)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

#ifdef KAVO_HAVE_LUA
const char* kLuaChurn = R"(
local holders, members, garbage, replaced = ...
local live = {}
for h = 1, holders do
  local t = {}
  for m = 1, members do t[m] = {} end
  live[h] = t
end
_G.live = live
collectgarbage("collect")
local random = math.random
math.randomseed(42)
return function()
  for i = 1, garbage do local x = {} end
  for i = 1, replaced do live[random(holders)][random(members)] = {} end
end
)";

void BM_LuaChurn(benchmark::State& state)
{
    const bool generational = state.range(0) == 1;
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (generational)
        lua_gc(L, LUA_GCGEN, 0, 0);
    else
        lua_gc(L, LUA_GCINC, 0, 0, 0);
    if (luaL_loadstring(L, kLuaChurn) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    lua_pushinteger(L, kHolders);
    lua_pushinteger(L, kMembersPerHolder);
    lua_pushinteger(L, kGarbagePerFrame);
    lua_pushinteger(L, kReplacedPerFrame);
    lua_call(L, 4, 1);
    const int frame = luaL_ref(L, LUA_REGISTRYINDEX);
    std::vector<double> frames;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        lua_rawgeti(L, LUA_REGISTRYINDEX, frame);
        lua_call(L, 0, 0);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        frames.push_back(seconds * 1e6);
    }
    const FrameSummary f = Summarise(frames);
    g_LuaP50[generational ? 1 : 0] = f.p50;
    state.counters["frame_p50_us"] = f.p50;
    state.counters["frame_p99_us"] = f.p99;
    state.counters["frame_max_us"] = f.max;
    lua_close(L);
}
BENCHMARK(BM_LuaChurn)->Arg(0)->Arg(1)->ArgNames({"generational"})->Iterations(kFrames)->UseManualTime()->Unit(
    benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv)
{
    Engine_InstallHooks();
    Timing_Init();
    Mem_EnablePools();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#ifdef KAVO_HAVE_LUA
    if (g_EngineP50 > 0 && g_LuaP50[0] > 0)
        std::printf("frame p50 engine / Lua incremental: %.2f\n", g_EngineP50 / g_LuaP50[0]);
    if (g_EngineP50 > 0 && g_LuaP50[1] > 0)
        std::printf("frame p50 engine / Lua generational: %.2f\n", g_EngineP50 / g_LuaP50[1]);
#endif
    return 0;
}

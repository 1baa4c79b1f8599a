// The collector under allocation churn on a large live heap: 1,001,000 live
// structs (1,000 holders of 1,000 members each, promoted to the old
// generations), and per frame 100,000 new structs that die at once and 1,000
// live members replaced by new structs. A frame is the churn plus the
// end-of-step collection GC_Collect(-1). Reported: frame time p50/p99/max,
// the collector's pause of the frame split into mark, sweep (with the dispose
// pass and the hand-over) and compaction (with the promotion of remembered
// sets), the resident bytes per live struct once the heap is built, where
// those bytes go (object, table slot, member), and the peak resident memory
// of the whole run. Frame times are wall times; the process's CPU time per
// frame is reported beside them (the GC thread's work included), since on a
// shared machine it moves far less with whatever else is running.
// The same churn runs in Lua 5.4 (incremental and generational modes) when
// the build found it, and both run a second time with two numeric fields in
// every struct and table. The last lines print the engine / Lua ratios.
//
// Each churn runs in a child process of its own, so that its resident and
// peak memory are its own and not what an earlier run left in the allocator;
// the child sends its frame times back and the parent feeds them to the
// benchmark loop as manual times.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "bench/support/process_memory.h"
#include "engine/platform/timing.h"
#include "engine/runner/engine_hooks.h"
#include "engine/runtime/bucket.h"
#include "engine/runtime/gc.h"
#include "engine/runtime/gc_generations.h"
#include "engine/runtime/gc_object_table.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/gc_state.h"
#include "engine/runtime/gc_stats.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/slot_names.h"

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
constexpr int32_t kLiveStructs = kHolders + kHolders * kMembersPerHolder;
constexpr int32_t kGarbagePerFrame = 100000;
constexpr int32_t kReplacedPerFrame = 1000;
constexpr int32_t kFrames = 200;
constexpr int32_t kMemberBase = kSlotIdBase + 500000;
// The two fields of the variant with fields, after the members' ids.
constexpr int32_t kFieldX = kMemberBase + kMembersPerHolder;
constexpr int32_t kFieldY = kFieldX + 1;

struct FrameSummary {
    double p50 = 0;
    double p99 = 0;
    double max = 0;
};

FrameSummary Summarise(std::vector<double> frames)
{
    if (frames.empty())
        return {};
    std::sort(frames.begin(), frames.end());
    const auto at = [&](double q) { return frames[static_cast<size_t>(q * static_cast<double>(frames.size() - 1))]; };
    return {at(0.5), at(0.99), frames.back()};
}

// ---------------------------------------------------------------------------
// Memory of the process

double ProcessCpuMicroseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

long MinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Makes the peak resident size start again from the current one.
void ResetPeakResident()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// ---------------------------------------------------------------------------
// A churn run and its results, carried from the child to the parent

struct ChurnResult {
    std::vector<double> frames, mark, sweep, compact;  // microseconds
    // The process's CPU time per frame (the GC thread's included): on a shared
    // machine it moves far less than the wall time with what else runs.
    std::vector<double> cpu;
    double liveBytesPerStruct = 0;  // resident growth of building the heap / live structs
    double peakBytes = 0;           // peak resident growth over the whole run
    double countedBytesPerStruct = 0;  // Lua only: what its allocator holds
    double objectBytes = 0, tableBytesPerStruct = 0, memberBytesPerStruct = 0;
    double liveObjects = 0;
};

constexpr int32_t kScalarCount = 8;

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void SendResult(int fd, const ChurnResult& r)
{
    const double scalars[kScalarCount] = {r.liveBytesPerStruct, r.peakBytes,           r.countedBytesPerStruct,
                                          r.objectBytes,        r.tableBytesPerStruct, r.memberBytesPerStruct,
                                          r.liveObjects,        0};
    WriteAll(fd, scalars, sizeof scalars);
    for (const std::vector<double>* v : {&r.frames, &r.mark, &r.sweep, &r.compact, &r.cpu}) {
        const uint64_t n = v->size();
        WriteAll(fd, &n, sizeof n);
        WriteAll(fd, v->data(), n * sizeof(double));
    }
}

bool ReceiveResult(int fd, ChurnResult* r)
{
    double scalars[kScalarCount];
    if (!ReadAll(fd, scalars, sizeof scalars))
        return false;
    r->liveBytesPerStruct = scalars[0];
    r->peakBytes = scalars[1];
    r->countedBytesPerStruct = scalars[2];
    r->objectBytes = scalars[3];
    r->tableBytesPerStruct = scalars[4];
    r->memberBytesPerStruct = scalars[5];
    r->liveObjects = scalars[6];
    for (std::vector<double>* v : {&r->frames, &r->mark, &r->sweep, &r->compact, &r->cpu}) {
        uint64_t n = 0;
        if (!ReadAll(fd, &n, sizeof n) || n > 1000000)
            return false;
        v->resize(n);
        if (!ReadAll(fd, v->data(), n * sizeof(double)))
            return false;
    }
    return true;
}

// Runs fn(&result) in a child process and answers its result; false when the
// child failed.
template <typename Fn>
bool RunIsolated(Fn&& fn, ChurnResult* result)
{
    std::fflush(stdout);
    std::fflush(stderr);
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child == 0) {
        close(fds[0]);
        ChurnResult own;
        fn(&own);
        SendResult(fds[1], own);
        close(fds[1]);
        std::fflush(stderr);
        _exit(0);
    }
    close(fds[1]);
    const bool ok = ReceiveResult(fds[0], result);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What the benchmarks leave for the closing ratios: [variant][engine, Lua
// incremental, Lua generational].
FrameSummary g_Frames[2][3];
FrameSummary g_Cpu[2][3];
double g_Peak[2][3];
double g_BytesPerLive[2][3];

void Report(benchmark::State& state, const ChurnResult& r, int32_t variant, int32_t who)
{
    size_t i = 0;
    for (auto _ : state)
        state.SetIterationTime(i < r.frames.size() ? r.frames[i++] * 1e-6 : 0.0);
    const FrameSummary f = Summarise(r.frames);
    g_Frames[variant][who] = f;
    const FrameSummary cpu = Summarise(r.cpu);
    g_Cpu[variant][who] = cpu;
    state.counters["cpu_p50_us"] = cpu.p50;
    state.counters["cpu_p99_us"] = cpu.p99;
    g_Peak[variant][who] = r.peakBytes;
    g_BytesPerLive[variant][who] = r.liveBytesPerStruct;
    state.counters["frame_p50_us"] = f.p50;
    state.counters["frame_p99_us"] = f.p99;
    state.counters["frame_max_us"] = f.max;
    state.counters["peak_MB"] = r.peakBytes / 1e6;
    state.counters["bytes_per_live"] = r.liveBytesPerStruct;
    if (r.countedBytesPerStruct > 0)
        state.counters["lua_bytes_per_live"] = r.countedBytesPerStruct;
    if (!r.mark.empty()) {
        const FrameSummary m = Summarise(r.mark), s = Summarise(r.sweep), c = Summarise(r.compact);
        state.counters["mark_p50_us"] = m.p50;
        state.counters["mark_max_us"] = m.max;
        state.counters["sweep_p50_us"] = s.p50;
        state.counters["sweep_max_us"] = s.max;
        state.counters["compact_p50_us"] = c.p50;
        state.counters["compact_max_us"] = c.max;
        state.counters["live_objects"] = r.liveObjects;
        state.counters["object_bytes"] = r.objectBytes;
        state.counters["table_bytes_per_live"] = r.tableBytesPerStruct;
        state.counters["member_bytes_per_live"] = r.memberBytesPerStruct;
    }
}

// ---------------------------------------------------------------------------
// The engine

void StoreMember(KZObjectBase* holder, int32_t member, KZObjectBase* child)
{
    RValue* slot = KZObjectBase_GetOrAddSlot(holder, kMemberBase + member);
    GCOwnerScope owner(holder);
    RValue value;
    value.flags = 0;
    RValue_InitObject(&value, child);
    RValue_Assign(slot, &value);
}

KZObjectBase* NewStruct(bool withFields)
{
    KZObjectBase* object = KZObjectBase_Allocate(0, kSlotKindUnset, OBJECT_KIND_STRUCT, false);
    if (withFields) {
        RValue_InitReal(KZObjectBase_GetOrAddSlot(object, kFieldX), 1.0);
        RValue_InitReal(KZObjectBase_GetOrAddSlot(object, kFieldY), 2.0);
    }
    return object;
}

int64_t MemberMapBytes(const KZObjectBase* object)
{
    if (object->MemberMap() == nullptr)
        return 0;
    // Its entries and one pooled value per member (the header is part of
    // the object).
    return static_cast<int64_t>(object->MemberMap()->capacity) * static_cast<int64_t>(sizeof(SlotHashEntry)) +
           static_cast<int64_t>(object->MemberMap()->used) * static_cast<int64_t>(sizeof(RValue));
}

void EngineChurn(bool withFields, ChurnResult* r)
{
    Engine_InstallHooks();
    Timing_Init();
    Mem_EnablePools();
    ResetPeakResident();
    const int64_t residentAtStart = ResidentBytes();
    GlobalObject_Create(0);
    std::vector<KZObjectBase*> holders(kHolders);
    for (int32_t h = 0; h < kHolders; ++h) {
        holders[h] = NewStruct(withFields);
        StoreMember(g_GlobalObject, h, holders[h]);
        for (int32_t m = 0; m < kMembersPerHolder; ++m)
            StoreMember(holders[h], m, NewStruct(withFields));
    }
    for (int32_t i = 0; i < 4; ++i)
        GC_Collect(4);
    r->liveBytesPerStruct = static_cast<double>(ResidentBytes() - residentAtStart) / kLiveStructs;
    r->objectBytes = sizeof(KZObjectBase);
    // The slots up to the capacity (the reserved space past it is address
    // space only, touched as the table grows into it), and the free stack.
    r->tableBytesPerStruct = (static_cast<double>(g_GCObjectTable.capacity) * (sizeof(KZObjectBase*) + 1) +
                              static_cast<double>(g_GCObjectTable.freeCapacity) * sizeof(int32_t)) /
                             GC_LiveObjectCount();
    // Every live struct is a member of a holder (or of the global object),
    // and with fields it also has a map of its own.
    int64_t memberBytes = MemberMapBytes(g_GlobalObject);
    for (KZObjectBase* holder : holders) {
        memberBytes += MemberMapBytes(holder);
        if (withFields) {
            for (int32_t m = 0; m < kMembersPerHolder; ++m)
                memberBytes += MemberMapBytes(KZObjectBase_FindSlot(holder, kMemberBase + m)->obj);
        }
    }
    r->memberBytesPerStruct = static_cast<double>(memberBytes) / kLiveStructs;
    GC_ResetPhaseTotals();

    std::mt19937 random(42);
    const bool trace = std::getenv("KAVO_GC_BENCH_TRACE") != nullptr;
    for (int32_t frame = 0; frame < kFrames; ++frame) {
        const int32_t freeAtStart = ObjectFreeList_Count(OBJECT_KIND_STRUCT);
        const long faultsAtStart = trace ? MinorFaults() : 0;
        const CBucketReserveStats reserveAtStart = trace ? g_Bucket128.ReserveStats() : CBucketReserveStats{};
        const double cpuStart = ProcessCpuMicroseconds();
        const auto start = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < kGarbagePerFrame; ++i)
            benchmark::DoNotOptimize(NewStruct(withFields));
        for (int32_t i = 0; i < kReplacedPerFrame; ++i)
            StoreMember(holders[random() % kHolders], static_cast<int32_t>(random() % kMembersPerHolder),
                        NewStruct(withFields));
        const double churnUs =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1e6;
        GC_Collect(-1);
        const double us = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1e6;
        r->frames.push_back(us);
        r->cpu.push_back(ProcessCpuMicroseconds() - cpuStart);
        const GCPhaseTimes& step = GC_LastStepTimes();
        r->mark.push_back(static_cast<double>(step.markUs));
        r->sweep.push_back(static_cast<double>(step.sweepUs + step.disposeUs));
        r->compact.push_back(static_cast<double>(step.compactUs + step.promoteUs));
        if (trace) {
            // The process's minor faults (both threads), and the 128-byte
            // pool's chunks made from its reserve and on the main thread.
            const CBucketReserveStats reserve = g_Bucket128.ReserveStats();
            std::fprintf(stderr,
                         "frame %.0f churn %.0f free %d depth %d state %d freed %d marked %d minwork %d mark %lld sweep %lld promote %lld "
                         "compact %lld live %d table %d remembered %d/%d/%d/%d faults %ld chunks %lld/%lld reserve %d/%d\n",
                         us, churnUs, freeAtStart, step.depth, GC_State(), step.freed, step.marked, g_GC.minWork,
                         static_cast<long long>(step.markUs), static_cast<long long>(step.sweepUs),
                         static_cast<long long>(step.promoteUs), static_cast<long long>(step.compactUs),
                         GC_LiveObjectCount(), g_GCObjectTable.capacity, g_GCGenerations[0].remembered.count,
                         g_GCGenerations[1].remembered.count, g_GCGenerations[2].remembered.count,
                         g_GCGenerations[3].remembered.count, MinorFaults() - faultsAtStart,
                         static_cast<long long>(reserve.taken - reserveAtStart.taken),
                         static_cast<long long>(reserve.madeOnDemand - reserveAtStart.madeOnDemand), reserve.waiting,
                         reserve.target);
        }
    }
    r->peakBytes = static_cast<double>(PeakResidentBytes() - residentAtStart);
    r->liveObjects = GC_LiveObjectCount();
}

void BM_EngineChurn(benchmark::State& state)
{
    const bool withFields = state.range(0) == 2;
    ChurnResult r;
    if (!RunIsolated([withFields](ChurnResult* out) { EngineChurn(withFields, out); }, &r)) {
        state.SkipWithError("the churn's child process failed");
        return;
    }
    Report(state, r, withFields ? 1 : 0, 0);
}
BENCHMARK(BM_EngineChurn)->Arg(0)->Arg(2)->ArgNames({"fields"})->Iterations(kFrames)->UseManualTime()->Unit(
    benchmark::kMillisecond);

#ifdef KAVO_HAVE_LUA
// The same heap and churn; with fields, every table is {x = 1, y = 2}.
const char* kLuaChurn = R"(
local holders, members, garbage, replaced, fields = ...
local function new()
  if fields then return {x = 1.0, y = 2.0} end
  return {}
end
local live = {}
for h = 1, holders do
  local t = {}
  for m = 1, members do t[m] = new() end
  live[h] = t
end
_G.live = live
collectgarbage("collect")
local random = math.random
math.randomseed(42)
return function()
  for i = 1, garbage do local x = new() end
  for i = 1, replaced do live[random(holders)][random(members)] = new() end
end
)";

void LuaChurn(bool generational, bool withFields, ChurnResult* r)
{
    ResetPeakResident();
    const int64_t residentAtStart = ResidentBytes();
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (generational)
        lua_gc(L, LUA_GCGEN, 0, 0);
    else
        lua_gc(L, LUA_GCINC, 0, 0, 0);
    if (luaL_loadstring(L, kLuaChurn) != LUA_OK) {
        std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        lua_close(L);
        _exit(1);
    }
    lua_pushinteger(L, kHolders);
    lua_pushinteger(L, kMembersPerHolder);
    lua_pushinteger(L, kGarbagePerFrame);
    lua_pushinteger(L, kReplacedPerFrame);
    lua_pushboolean(L, withFields ? 1 : 0);
    lua_call(L, 5, 1);
    const int frame = luaL_ref(L, LUA_REGISTRYINDEX);
    r->liveBytesPerStruct = static_cast<double>(ResidentBytes() - residentAtStart) / kLiveStructs;
    const int64_t counted = static_cast<int64_t>(lua_gc(L, LUA_GCCOUNT)) * 1024 + lua_gc(L, LUA_GCCOUNTB);
    r->countedBytesPerStruct = static_cast<double>(counted) / kLiveStructs;
    for (int32_t i = 0; i < kFrames; ++i) {
        const double cpuStart = ProcessCpuMicroseconds();
        const auto start = std::chrono::steady_clock::now();
        lua_rawgeti(L, LUA_REGISTRYINDEX, frame);
        lua_call(L, 0, 0);
        r->frames.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1e6);
        r->cpu.push_back(ProcessCpuMicroseconds() - cpuStart);
    }
    r->peakBytes = static_cast<double>(PeakResidentBytes() - residentAtStart);
    lua_close(L);
}

void BM_LuaChurn(benchmark::State& state)
{
    const bool generational = state.range(0) == 1;
    const bool withFields = state.range(1) == 2;
    ChurnResult r;
    if (!RunIsolated([&](ChurnResult* out) { LuaChurn(generational, withFields, out); }, &r)) {
        state.SkipWithError("the churn's child process failed");
        return;
    }
    Report(state, r, withFields ? 1 : 0, generational ? 2 : 1);
}
BENCHMARK(BM_LuaChurn)
    ->ArgsProduct({{0, 1}, {0, 2}})
    ->ArgNames({"generational", "fields"})
    ->Iterations(kFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
#endif

void PrintRatios()
{
    static const char* const kVariant[2] = {"empty structs", "two fields"};
    static const char* const kPeer[3] = {"", "Lua incremental", "Lua generational"};
    for (int32_t v = 0; v < 2; ++v) {
        const FrameSummary& engine = g_Frames[v][0];
        if (engine.p50 <= 0)
            continue;
        const FrameSummary& engineCpu = g_Cpu[v][0];
        std::printf("%s: engine frame p99 / its own p50: %.2f (CPU %.2f)\n", kVariant[v], engine.p99 / engine.p50,
                    engineCpu.p50 > 0 ? engineCpu.p99 / engineCpu.p50 : 0.0);
        for (int32_t peer = 1; peer < 3; ++peer) {
            const FrameSummary& lua = g_Frames[v][peer];
            if (lua.p50 <= 0)
                continue;
            const FrameSummary& engineCpu = g_Cpu[v][0];
            const FrameSummary& luaCpu = g_Cpu[v][peer];
            std::printf("%s: engine / %s: frame p50 %.2f (CPU %.2f), p99 %.2f (CPU %.2f), max %.2f, peak memory "
                        "%.2f, bytes per live object %.2f (%.0f / %.0f)\n",
                        kVariant[v], kPeer[peer], engine.p50 / lua.p50,
                        luaCpu.p50 > 0 ? engineCpu.p50 / luaCpu.p50 : 0.0, engine.p99 / lua.p99,
                        luaCpu.p99 > 0 ? engineCpu.p99 / luaCpu.p99 : 0.0, engine.max / lua.max,
                        g_Peak[v][peer] > 0 ? g_Peak[v][0] / g_Peak[v][peer] : 0.0,
                        g_BytesPerLive[v][peer] > 0 ? g_BytesPerLive[v][0] / g_BytesPerLive[v][peer] : 0.0,
                        g_BytesPerLive[v][0], g_BytesPerLive[v][peer]);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
    return 0;
}

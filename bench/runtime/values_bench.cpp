// The value routines that compiled code runs at almost every statement:
// assign, copy and release of values; string concatenation; array writes
// with copy-on-write. Where the standard library does the same work
// (shared_ptr copies, std::string joins, std::vector copies) it runs beside
// ours, and the last lines print the time ratios.
//
// It also measures what a live struct costs: 100,000 structs with 0, 2 and 8
// numeric members, each a member of one holder (as a game keeps them in a
// list), built in a child process of its own; the resident growth divided by
// the count is the bytes per live struct, and the growth from 0 to 8
// members over 8 the bytes per member. Lua 5.4 builds the same tables
// ({} / {x=, y=} / eight named fields in one holder table) when the build
// found it, and the last lines print engine / Lua.
#include "engine/runtime/arrays.h"
#include "engine/runtime/gc.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/slot_names.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/strings.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/process_memory.h"
#include "bench/support/ratio_reporter.h"
#include "engine/runner/engine_hooks.h"

#ifdef KAVO_HAVE_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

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

// ---------------------------------------------------------------------------
// Bytes per live struct

constexpr int32_t kLiveStructCount = 100000;
constexpr int32_t kMemberCounts[] = {0, 2, 8};
constexpr int32_t kHolderSlotBase = kSlotIdBase + 700000;
constexpr int32_t kFieldSlotBase = kHolderSlotBase + kLiveStructCount;

// Runs build() in a child process and answers the resident growth it made,
// in bytes per live struct (negative when the child failed).
template <typename Build>
double BytesPerStructInChild(Build&& build)
{
    std::fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (child == 0) {
        close(fds[0]);
        const int64_t before = ResidentBytes();
        build();
        const double perStruct = static_cast<double>(ResidentBytes() - before) / kLiveStructCount;
        const bool sent = write(fds[1], &perStruct, sizeof perStruct) == static_cast<ssize_t>(sizeof perStruct);
        close(fds[1]);
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    double perStruct = -1;
    if (read(fds[0], &perStruct, sizeof perStruct) != static_cast<ssize_t>(sizeof perStruct))
        perStruct = -1;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? perStruct : -1;
}

void BuildEngineStructs(int32_t members)
{
    GlobalObject_Create(0);
    KZObjectBase* holder = KZObjectBase_Allocate(0, kSlotKindUnset, OBJECT_KIND_STRUCT, false);
    RValue_InitObject(KZObjectBase_GetOrAddSlot(g_GlobalObject, kHolderSlotBase), holder);
    for (int32_t i = 0; i < kLiveStructCount; ++i) {
        KZObjectBase* object = KZObjectBase_Allocate(0, kSlotKindUnset, OBJECT_KIND_STRUCT, false);
        for (int32_t m = 0; m < members; ++m)
            RValue_InitReal(KZObjectBase_GetOrAddSlot(object, kFieldSlotBase + m), m);
        RValue* slot = KZObjectBase_GetOrAddSlot(holder, kHolderSlotBase + i);
        GCOwnerScope owner(holder);
        RValue value;
        value.flags = 0;
        RValue_InitObject(&value, object);
        RValue_Assign(slot, &value);
    }
}

#ifdef KAVO_HAVE_LUA
const char* kLuaStructs = R"(
local count, members = ...
local names = {"x", "y", "a", "b", "c", "d", "e", "f"}
local holder = {}
for i = 1, count do
  local t = {}
  for m = 1, members do t[names[m]] = m end
  holder[i] = t
end
_G.holder = holder
)";

void BuildLuaTables(int32_t members)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_gc(L, LUA_GCGEN, 0, 0);
    if (luaL_loadstring(L, kLuaStructs) != LUA_OK)
        _exit(1);
    lua_pushinteger(L, kLiveStructCount);
    lua_pushinteger(L, members);
    lua_call(L, 2, 0);
    lua_gc(L, LUA_GCCOLLECT);
    // The state stays open: its memory is what is measured.
}
#endif

// [member-count index][engine, Lua]
double g_BytesPerStruct[3][2];

void BM_StructBytes(benchmark::State& state)
{
    const auto which = static_cast<size_t>(state.range(0));
    const int32_t members = kMemberCounts[which];
    for (auto _ : state) {
        g_BytesPerStruct[which][0] = BytesPerStructInChild([members] { BuildEngineStructs(members); });
#ifdef KAVO_HAVE_LUA
        g_BytesPerStruct[which][1] = BytesPerStructInChild([members] { BuildLuaTables(members); });
#endif
    }
    state.counters["members"] = members;
    state.counters["bytes_per_struct"] = g_BytesPerStruct[which][0];
    if (g_BytesPerStruct[which][1] > 0)
        state.counters["lua_bytes_per_table"] = g_BytesPerStruct[which][1];
}

void PrintStructBytes()
{
    for (size_t i = 0; i < 3; ++i) {
        const double engine = g_BytesPerStruct[i][0];
        const double lua = g_BytesPerStruct[i][1];
        if (engine <= 0)
            continue;
        std::printf("bytes per live struct with %d members: %.1f", kMemberCounts[i], engine);
        if (lua > 0)
            std::printf(" (Lua table %.1f, ratio %.2fx)", lua, engine / lua);
        std::printf("\n");
    }
    const double engineMember = (g_BytesPerStruct[2][0] - g_BytesPerStruct[0][0]) / 8;
    const double luaMember = (g_BytesPerStruct[2][1] - g_BytesPerStruct[0][1]) / 8;
    if (g_BytesPerStruct[2][0] > 0 && g_BytesPerStruct[0][0] > 0) {
        std::printf("bytes per member (8 members against none): %.1f", engineMember);
        if (g_BytesPerStruct[2][1] > 0 && g_BytesPerStruct[0][1] > 0)
            std::printf(" (Lua %.1f)", luaMember);
        std::printf("\n");
    }
}

BENCHMARK(BM_StructBytes)->DenseRange(0, 2)->ArgNames({"members_case"})->Iterations(1);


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
    PrintStructBytes();
    benchmark::Shutdown();
    return 0;
}

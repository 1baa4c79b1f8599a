// Instance churn and the collision tree. Creating and destroying 10,000
// instances through the commands (Pre-Create, Create, Destroy and Clean Up
// handlers, registration, removal by the room, collection), and the tree's
// insert and search over 10,000 boxes against a brute-force scan of the same
// boxes; prints the ratio of a brute-force query to a tree query.
#include "engine/world/collision_tree.h"
#include "engine/runner/command_line.h"
#include "engine/vm/compiled_game.h"
#include "engine/platform/console.h"
#include "engine/world/event_dispatch.h"
#include "engine/world/instance_commands.h"
#include "engine/world/object_event_lists.h"
#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/runtime/builtin_variables.h"
#include "engine/runtime/gc.h"
#include "engine/runtime/global_object.h"
#include "engine/world/instance.h"
#include "engine/runtime/slot_names.h"
#include "engine/vm/code.h"
#include "engine/runner/engine_hooks.h"
#include "engine/runner/builtin_variable_order.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {
constexpr int kInstances = 10000;
constexpr int kQueries = 1000;

int64_t g_Calls = 0;
void Handler(CInstance* self, CInstance*) { g_Calls += self->i_id & 1; }

DummyConsole g_Quiet;

struct World {
    CompiledCodeEntry entry{"vsl_Object_bench_Create_0", &Handler, nullptr};
    CompiledGameInfo info;
    std::unique_ptr<CRoom> room;

    World()
    {
        DebugConsole = &g_Quiet;
        RunnerConsole = &g_Quiet;
        StartupConsole = &g_Quiet;
        GC_SetMultithreaded(false);
        Variable_ResetNameTables(0, 0);
        GlobalObject_Create(0);
        BuiltinVariable_Init();
        info.codeCount = 1;
        info.codeTable = &entry;
        g_CompiledGame = &info;
        g_CodeExecutionEnabled = true;
        for (int i = 0; i < 2; ++i) {
            auto* object = new CObject(i);
            ObjectTable_Add(object);
            for (int32_t type : {EVENT_PRE_CREATE, EVENT_CREATE, EVENT_DESTROY, EVENT_CLEANUP})
                object->events.Insert(Object_EventKey(type, 0), ObjectEvent_Create(0, i));
        }
        // Object 0 collides with object 1: both are filed in the tree.
        ObjectType_Find(0)->events.Insert(Object_EventKey(EVENT_COLLISION, 1), ObjectEvent_Create(0, 0));
        Object_LinkParentsAndMergeEvents();
        ObjectLists_Build();
        room = std::make_unique<CRoom>();
        Run_SetCurrentRoom(room.get());
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

void CreateAndDestroy(int32_t object)
{
    std::vector<CInstance*> made;
    made.reserve(kInstances);
    for (int i = 0; i < kInstances; ++i)
        made.push_back(Command_CreateInstanceDepth(object, float(i % 640), float(i / 640), 0, nullptr, nullptr));
    for (CInstance* instance : made)
        Command_DestroyInstance(instance);
    TheWorld().room->ProcessPendingDestroys(false);
    GC_CollectAll();
}

void BM_CreateDestroy(benchmark::State& state)
{
    TheWorld();
    const auto object = static_cast<int32_t>(state.range(0));
    for (auto _ : state)
        CreateAndDestroy(object);
    state.SetItemsProcessed(state.iterations() * kInstances);
}
// 0: filed in the collision tree; the argument names the object.
BENCHMARK(BM_CreateDestroy)->Arg(0)->Unit(benchmark::kMillisecond);

struct Boxes {
    std::vector<CollisionRTree::Rect> rects;
    std::vector<CollisionRTree::Rect> queries;
    Boxes()
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> position(0.0f, 4000.0f);
        std::uniform_real_distribution<float> size(4.0f, 64.0f);
        for (int i = 0; i < kInstances; ++i) {
            const float x = position(random);
            const float y = position(random);
            rects.push_back({{x, y}, {x + size(random), y + size(random)}});
        }
        for (int i = 0; i < kQueries; ++i) {
            const float x = position(random);
            const float y = position(random);
            queries.push_back({{x, y}, {x + 32.0f, y + 32.0f}});
        }
    }
};

const Boxes& TheBoxes()
{
    static Boxes boxes;
    return boxes;
}

CInstance* Tag(int i) { return reinterpret_cast<CInstance*>(static_cast<intptr_t>(i + 1) * 16); }

std::unique_ptr<CollisionRTree> BuildTree()
{
    auto tree = std::make_unique<CollisionRTree>(1024);
    const Boxes& boxes = TheBoxes();
    for (int i = 0; i < kInstances; ++i)
        tree->Insert(boxes.rects[i].min, boxes.rects[i].max, Tag(i));
    return tree;
}

void BM_TreeInsert(benchmark::State& state)
{
    TheBoxes();
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildTree());
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_TreeInsert)->Unit(benchmark::kMillisecond);

int64_t TreeQueries(const CollisionRTree& tree)
{
    int64_t hits = 0;
    for (const CollisionRTree::Rect& q : TheBoxes().queries)
        hits += CollisionTree_Search(&tree, q.min, q.max, nullptr, nullptr);
    return hits;
}

int64_t BruteQueries()
{
    int64_t hits = 0;
    for (const CollisionRTree::Rect& q : TheBoxes().queries) {
        for (const CollisionRTree::Rect& r : TheBoxes().rects)
            hits += !(q.min[0] > r.max[0] || r.min[0] > q.max[0] || q.min[1] > r.max[1] || r.min[1] > q.max[1]);
    }
    return hits;
}

void BM_TreeSearch(benchmark::State& state)
{
    const auto tree = BuildTree();
    for (auto _ : state)
        benchmark::DoNotOptimize(TreeQueries(*tree));
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_TreeSearch);

void BM_BruteForceSearch(benchmark::State& state)
{
    TheBoxes();
    for (auto _ : state)
        benchmark::DoNotOptimize(BruteQueries());
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_BruteForceSearch);

template <typename Work>
double Seconds(Work work, int runs)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}
}  // namespace

int main(int argc, char** argv)
{
    Engine_InstallHooks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    const auto tree = BuildTree();
    int64_t treeHits = 0;
    int64_t bruteHits = 0;
    const double treeTime = Seconds([&] { treeHits = TreeQueries(*tree); }, 20);
    const double bruteTime = Seconds([&] { bruteHits = BruteQueries(); }, 5);
    std::printf("tree query %.0f ns, brute-force query %.0f ns, ratio %.1fx (hits %lld / %lld)\n",
                treeTime * 1e9 / kQueries, bruteTime * 1e9 / kQueries, bruteTime / treeTime,
                static_cast<long long>(treeHits), static_cast<long long>(bruteHits));
    benchmark::Shutdown();
    return treeHits == bruteHits ? 0 : 1;
}

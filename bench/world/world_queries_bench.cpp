// Collision queries over a room of 10,000 instances (16 x 16 box masks
// scattered over 4,000 x 4,000 pixels): collision_rectangle, instance_place
// and collision_line per query, against Box2D 2.4's b2DynamicTree Query and
// RayCast over the same boxes, each answering the first box the shape meets
// (an exact box test in the callback, which stops the search). The same
// 1,024 random queries feed both sides; the program prints our time per
// query over Box2D's.
#include "bench/support/ratio_reporter.h"
#include "engine/platform/console.h"
#include "engine/runner/builtin_variable_order.h"
#include "engine/runner/engine_hooks.h"
#include "engine/runtime/builtin_variables.h"
#include "engine/runtime/gc.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/slot_names.h"
#include "engine/sprites/sprite_table.h"
#include "engine/world/collision_queries.h"
#include "engine/world/collision_tree.h"
#include "engine/world/instance.h"
#include "engine/world/instance_commands.h"
#include "engine/world/instance_geometry.h"
#include "engine/world/objects.h"
#include "engine/world/room.h"

#include <box2d/b2_collision.h>
#include <box2d/b2_dynamic_tree.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {
constexpr int kInstances = 10000;
constexpr int kQueries = 1024;
constexpr float kRoomSize = 4000.0f;
constexpr float kBoxSize = 16.0f;
constexpr float kRectangleSize = 40.0f;
constexpr float kLineLength = 200.0f;

DummyConsole g_Silent;

struct Query {
    float x1, y1, x2, y2;
};

struct QueryWorld {
    std::unique_ptr<CRoom> room;
    CInstance* probe = nullptr;
    b2DynamicTree tree;
    std::vector<b2AABB> boxes;
    std::vector<Query> rectangles;
    std::vector<Query> lines;

    QueryWorld()
    {
        DebugConsole = &g_Silent;
        RunnerConsole = &g_Silent;
        StartupConsole = &g_Silent;
        GC_SetMultithreaded(false);
        Variable_ResetNameTables(0, 0);
        GlobalObject_Create(0);
        BuiltinVariable_Init();
        ObjectTable_Add(new CObject(0));
        ObjectTable_Add(new CObject(1));
        g_ObjectCount = 2;
        room = std::make_unique<CRoom>();
        Run_SetCurrentRoom(room.get());
        auto sprite = std::make_unique<CSprite>();
        sprite->width = static_cast<int32_t>(kBoxSize);
        sprite->height = static_cast<int32_t>(kBoxSize);
        sprite->bboxRight = kBoxSize - 1.0f;
        sprite->bboxBottom = kBoxSize - 1.0f;
        sprite->frameCount = 1;
        sprite->collisionKind = 0;
        Sprite_Resize(1);
        Sprite_Install(0, std::move(sprite), "box");
        std::mt19937 random(7);
        std::uniform_real_distribution<float> place(0.0f, kRoomSize);
        for (int i = 0; i < kInstances; ++i) {
            CInstance* instance = CInstance_Create(place(random), place(random), ++g_LastInstanceId, 0, true);
            CInstance_SetSpriteIndex(instance, 0);
            CRoom_AddInstance(room.get(), instance);
            Compute_BoundingBox(instance, false);
            b2AABB box;
            box.lowerBound.Set(instance->i_bbox[BBOX_LEFT], instance->i_bbox[BBOX_TOP]);
            box.upperBound.Set(instance->i_bbox[BBOX_RIGHT], instance->i_bbox[BBOX_BOTTOM]);
            boxes.push_back(box);
            tree.CreateProxy(box, reinterpret_cast<void*>(static_cast<intptr_t>(i)));
        }
        probe = CInstance_Create(0.0f, 0.0f, ++g_LastInstanceId, 1, true);
        CInstance_SetSpriteIndex(probe, 0);
        CRoom_AddInstance(room.get(), probe);
        CollisionTree_PrepareTarget(-3);
        CollisionTree_Flush();
        std::uniform_real_distribution<float> turn(0.0f, 6.2831853f);
        for (int i = 0; i < kQueries; ++i) {
            const float x = place(random), y = place(random);
            rectangles.push_back({x, y, x + kRectangleSize, y + kRectangleSize});
            const float a = turn(random);
            lines.push_back({x, y, x + kLineLength * std::cos(a), y + kLineLength * std::sin(a)});
        }
    }
};

QueryWorld& TheWorld()
{
    static QueryWorld world;
    return world;
}

bool BoxesMeet(const b2AABB& a, const b2AABB& b)
{
    return a.lowerBound.x <= b.upperBound.x && b.lowerBound.x <= a.upperBound.x && a.lowerBound.y <= b.upperBound.y &&
           b.lowerBound.y <= a.upperBound.y;
}

// The first stored box the query box meets (the fat boxes of the tree only
// bring candidates).
// The proxy's own box, by the index stored as its user data.
const b2AABB& BoxOf(const b2DynamicTree& tree, const std::vector<b2AABB>& boxes, int32 proxyId)
{
    return boxes[static_cast<size_t>(reinterpret_cast<intptr_t>(tree.GetUserData(proxyId)))];
}

struct FirstBoxHit {
    const b2DynamicTree* tree;
    const std::vector<b2AABB>* boxes;
    b2AABB query;
    int32_t hit = -1;
    bool QueryCallback(int32 proxyId)
    {
        if (!BoxesMeet(BoxOf(*tree, *boxes, proxyId), query))
            return true;
        hit = proxyId;
        return false;
    }
};

struct FirstRayHit {
    const b2DynamicTree* tree;
    const std::vector<b2AABB>* boxes;
    int32_t hit = -1;
    float RayCastCallback(const b2RayCastInput& input, int32 proxyId)
    {
        b2RayCastOutput output;
        if (!BoxOf(*tree, *boxes, proxyId).RayCast(&output, input))
            return input.maxFraction;
        hit = proxyId;
        return 0.0f;
    }
};

b2AABB AabbOf(const Query& q)
{
    b2AABB box;
    box.lowerBound.Set(std::min(q.x1, q.x2), std::min(q.y1, q.y2));
    box.upperBound.Set(std::max(q.x1, q.x2), std::max(q.y1, q.y2));
    return box;
}

void Finish(benchmark::State& state, int hits)
{
    state.SetItemsProcessed(state.iterations() * kQueries);
    state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations() * kQueries);
}

void BM_KavoCollisionRectangle(benchmark::State& state)
{
    QueryWorld& world = TheWorld();
    int hits = 0;
    for (auto _ : state) {
        for (const Query& q : world.rectangles)
            hits += Command_CollisionRectangle(nullptr, q.x1, q.y1, q.x2, q.y2, -3, false, false, nullptr) != nullptr;
        benchmark::DoNotOptimize(hits);
    }
    Finish(state, hits);
}

void BM_Box2DQueryRectangle(benchmark::State& state)
{
    QueryWorld& world = TheWorld();
    int hits = 0;
    for (auto _ : state) {
        for (const Query& q : world.rectangles) {
            FirstBoxHit callback{&world.tree, &world.boxes, AabbOf(q)};
            world.tree.Query(&callback, callback.query);
            hits += callback.hit >= 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    Finish(state, hits);
}

void BM_KavoInstancePlace(benchmark::State& state)
{
    QueryWorld& world = TheWorld();
    int hits = 0;
    for (auto _ : state) {
        for (const Query& q : world.rectangles)
            hits += CInstance_InstancePlace(world.probe, q.x1, q.y1, -3, nullptr) != nullptr;
        benchmark::DoNotOptimize(hits);
    }
    Finish(state, hits);
}

void BM_Box2DQueryPlace(benchmark::State& state)
{
    QueryWorld& world = TheWorld();
    int hits = 0;
    for (auto _ : state) {
        for (const Query& q : world.rectangles) {
            FirstBoxHit callback{&world.tree, &world.boxes, AabbOf({q.x1, q.y1, q.x1 + kBoxSize, q.y1 + kBoxSize})};
            world.tree.Query(&callback, callback.query);
            hits += callback.hit >= 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    Finish(state, hits);
}

void BM_KavoCollisionLine(benchmark::State& state)
{
    QueryWorld& world = TheWorld();
    int hits = 0;
    for (auto _ : state) {
        for (const Query& q : world.lines)
            hits += Command_CollisionLine(nullptr, q.x1, q.y1, q.x2, q.y2, -3, false, false, nullptr) != nullptr;
        benchmark::DoNotOptimize(hits);
    }
    Finish(state, hits);
}

void BM_Box2DRayCast(benchmark::State& state)
{
    QueryWorld& world = TheWorld();
    int hits = 0;
    for (auto _ : state) {
        for (const Query& q : world.lines) {
            FirstRayHit callback{&world.tree, &world.boxes};
            b2RayCastInput input;
            input.p1.Set(q.x1, q.y1);
            input.p2.Set(q.x2, q.y2);
            input.maxFraction = 1.0f;
            world.tree.RayCast(&callback, input);
            hits += callback.hit >= 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    Finish(state, hits);
}

BENCHMARK(BM_KavoCollisionRectangle);
BENCHMARK(BM_Box2DQueryRectangle);
BENCHMARK(BM_KavoInstancePlace);
BENCHMARK(BM_Box2DQueryPlace);
BENCHMARK(BM_KavoCollisionLine);
BENCHMARK(BM_Box2DRayCast);

}  // namespace

int main(int argc, char** argv)
{
    Engine_InstallHooks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("collision_rectangle time vs b2DynamicTree::Query", "BM_KavoCollisionRectangle",
                        "BM_Box2DQueryRectangle");
    reporter.PrintRatio("instance_place time vs b2DynamicTree::Query", "BM_KavoInstancePlace", "BM_Box2DQueryPlace");
    reporter.PrintRatio("collision_line time vs b2DynamicTree::RayCast", "BM_KavoCollisionLine", "BM_Box2DRayCast");
    benchmark::Shutdown();
    return 0;
}

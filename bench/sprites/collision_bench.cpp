// Instance-against-instance collision: Collision_Instance per pair against
// Box2D 2.4's b2TestOverlap on two b2PolygonShape boxes at the same
// transforms, for axis-aligned rectangle masks and for rotated-rectangle
// masks (kind 2); precise 32 x 32 masks (a disc each) beside them. The same
// 4,096 random pairs, about half of them overlapping, feed both sides; the
// program prints our time per pair over Box2D's.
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
#include "engine/world/instance.h"
#include "engine/world/instance_geometry.h"
#include "engine/world/objects.h"
#include "engine/world/room.h"

#include <box2d/b2_collision.h>
#include <box2d/b2_polygon_shape.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {
constexpr int kPairs = 4096;
constexpr int32_t kSize = 32;

DummyConsole g_Quiet;

int32_t AddSprite(int32_t kind)
{
    auto sprite = std::make_unique<CSprite>();
    sprite->width = kSize;
    sprite->height = kSize;
    sprite->xOrigin = kSize / 2;
    sprite->yOrigin = kSize / 2;
    sprite->bboxRight = kSize - 1;
    sprite->bboxBottom = kSize - 1;
    sprite->frameCount = 1;
    sprite->collisionKind = kind;
    if (kind == kCollisionKindPrecise) {
        SpriteMask mask;
        mask.size = kSize * sprite->MaskRowBytes();
        mask.bits.assign(static_cast<size_t>(mask.size), 0);
        for (int32_t y = 0; y < kSize; ++y)
            for (int32_t x = 0; x < kSize; ++x) {
                const float dx = x + 0.5f - kSize / 2.0f;
                const float dy = y + 0.5f - kSize / 2.0f;
                if (dx * dx + dy * dy <= kSize * kSize / 4.0f)
                    mask.bits[static_cast<size_t>(y * sprite->MaskRowBytes() + x / 8)] |=
                        static_cast<uint8_t>(0x80u >> (x % 8));
            }
        sprite->masks.push_back(std::move(mask));
        sprite->maskCount = 1;
    }
    const int32_t index = Sprite_Count();
    Sprite_Resize(index + 1);
    Sprite_Install(index, std::move(sprite), ("bench" + std::to_string(index)).c_str());
    return index;
}

struct Scene {
    std::vector<CInstance*> a;
    std::vector<CInstance*> b;
    std::vector<b2Transform> ta;
    std::vector<b2Transform> tb;
};

struct World {
    std::unique_ptr<CRoom> room;
    b2PolygonShape box;
    Scene rectangles;
    Scene rotated;
    Scene precise;

    World()
    {
        DebugConsole = &g_Quiet;
        RunnerConsole = &g_Quiet;
        StartupConsole = &g_Quiet;
        GC_SetMultithreaded(false);
        Variable_ResetNameTables(0, 0);
        GlobalObject_Create(0);
        BuiltinVariable_Init();
        ObjectTable_Add(new CObject(0));
        room = std::make_unique<CRoom>();
        Run_SetCurrentRoom(room.get());
        box.SetAsBox(kSize / 2.0f, kSize / 2.0f);
        Fill(rectangles, AddSprite(0), false);
        Fill(rotated, AddSprite(kCollisionKindRotatedRect), true);
        Fill(precise, AddSprite(kCollisionKindPrecise), false);
    }

    static void Fill(Scene& scene, int32_t sprite, bool turn)
    {
        std::mt19937 random(42);
        std::uniform_real_distribution<float> place(0.0f, 56.0f);
        std::uniform_real_distribution<float> angle(0.0f, 360.0f);
        int32_t id = 200000 + static_cast<int32_t>(scene.a.size());
        for (int i = 0; i < kPairs; ++i) {
            for (auto* side : {&scene.a, &scene.b}) {
                CInstance* instance = CInstance_Create(place(random), place(random), ++id, 0, false);
                GC_AddRoot(instance);
                CInstance_SetSpriteIndex(instance, sprite);
                if (turn)
                    CInstance_SetImageAngle(instance, angle(random));
                Compute_BoundingBox(instance, false);
                side->push_back(instance);
                // Box2D turns counter-clockwise in y-up space: the same
                // picture as a clockwise angle in our y-down room.
                const float radians = -instance->i_imageangle * 3.14159265f / 180.0f;
                (side == &scene.a ? scene.ta : scene.tb).emplace_back(b2Vec2(instance->i_x, instance->i_y), b2Rot(radians));
            }
        }
    }
};

World& TheWorld()
{
    static World world;
    return world;
}

void RunOurs(benchmark::State& state, Scene& scene)
{
    int hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i)
            hits += Collision_Instance(scene.a[static_cast<size_t>(i)], scene.b[static_cast<size_t>(i)], false) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
    state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations() * kPairs);
}

void RunBox2D(benchmark::State& state, Scene& scene)
{
    const b2PolygonShape& box = TheWorld().box;
    int hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i)
            hits += b2TestOverlap(&box, 0, &box, 0, scene.ta[static_cast<size_t>(i)], scene.tb[static_cast<size_t>(i)]) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kPairs);
    state.counters["hit share"] = static_cast<double>(hits) / static_cast<double>(state.iterations() * kPairs);
}

void BM_KavoRectangles(benchmark::State& state) { RunOurs(state, TheWorld().rectangles); }
void BM_Box2DRectangles(benchmark::State& state) { RunBox2D(state, TheWorld().rectangles); }
void BM_KavoRotated(benchmark::State& state) { RunOurs(state, TheWorld().rotated); }
void BM_Box2DRotated(benchmark::State& state) { RunBox2D(state, TheWorld().rotated); }
void BM_KavoPrecise32(benchmark::State& state) { RunOurs(state, TheWorld().precise); }
BENCHMARK(BM_KavoRectangles);
BENCHMARK(BM_Box2DRectangles);
BENCHMARK(BM_KavoRotated);
BENCHMARK(BM_Box2DRotated);
BENCHMARK(BM_KavoPrecise32);

}  // namespace

int main(int argc, char** argv)
{
    Engine_InstallHooks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("axis-aligned rectangles, Collision_Instance time vs b2TestOverlap", "BM_KavoRectangles",
                        "BM_Box2DRectangles");
    reporter.PrintRatio("rotated rectangles, Collision_Instance time vs b2TestOverlap", "BM_KavoRotated",
                        "BM_Box2DRotated");
    reporter.PrintRatio("precise 32 x 32 discs vs b2TestOverlap on axis-aligned boxes", "BM_KavoPrecise32",
                        "BM_Box2DRectangles");
    benchmark::Shutdown();
    return 0;
}

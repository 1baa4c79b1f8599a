// A 256 x 256 tile map of 16 x 16 tiles drawn every frame into a 640 x 480
// view scrolled one pixel per frame: the tile-map fast path (six vertices per
// visible cell straight into the batch, whole columns and rows culled)
// against the same visible cells drawn one by one through the tile set's
// own part drawing (what the per-cell path does), in the same run. Each
// frame ends with the GPU's work finished (glFinish). Reports nanoseconds
// per visible cell and the time ratio (below 1: the fast path is faster).
// The hand-run peer bench/render/love_tilemap draws the same map with
// LOVE 11.4's SpriteBatch.
#include "bench/support/ratio_reporter.h"
#include "engine/draw/tilemap_draw.h"
#include "engine/render/display.h"
#include "engine/render/draw_state.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/graphics.h"
#include "engine/render/render_state.h"
#include "engine/render/texture_table.h"
#include "engine/render/vertex_batch.h"
#include "engine/runner/engine_hooks.h"
#include "engine/runner/window.h"
#include "engine/sprites/background_table.h"
#include "engine/world/room_layer_pools.h"
#include "engine/world/room_layer_records.h"
#include "os/os_window.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kMap = 256;
constexpr int32_t kTile = 16;
constexpr int32_t kBorder = 1;
constexpr int32_t kColumns = 4;
constexpr int32_t kTiles = 16;
constexpr int32_t kSetSide = kColumns * (kTile + 2 * kBorder);

int32_t NoWait() { return 2; }
float Sixty() { return 60.0f; }
int32_t One() { return 1; }
int32_t Zero() { return 0; }

// Headless graphics, the tile set (a texture of 4 x 4 bordered tiles) and
// the map: cell i shows tile (i x 7 + 3) % 15 + 1, as the LOVE script.
struct Scene {
    bool ready = false;
    int32_t texture = -1;
    CRoomLayerTilemapElement map;

    Scene()
    {
        static const DisplayPacingSource pacing{NoWait, Sixty, One, Zero};
        Display_SetPacingSource(&pacing);
        Window_SetHeadless(true);
        if (!Win32_CreateMainWindow(kWidth, kHeight) || !Runner_InitGraphics())
            return;
        std::vector<uint32_t> pixels(static_cast<size_t>(kSetSide) * kSetSide);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
        texture = Texture_CreateFromPixels(kSetSide, kSetSide, pixels.data(), pixels.size() * 4, kFormatRGBA8);
        auto set = std::make_unique<CBackground>();
        set->tileWidth = kTile;
        set->tileHeight = kTile;
        set->hSeparator = kBorder;
        set->vSeparator = kBorder;
        set->tileColumns = kColumns;
        set->framesPerTile = 1;
        set->tileCount = kTiles;
        std::vector<int32_t> ids(kTiles);
        for (int32_t t = 0; t < kTiles; ++t)
            ids[static_cast<size_t>(t)] = t;
        set->SetTileIds(std::move(ids));
        Background_Install(0, std::move(set), "bench");
        Background_Get(0)->textureId = texture;
        auto words = std::make_unique<uint32_t[]>(static_cast<size_t>(kMap) * kMap);
        for (size_t i = 0; i < static_cast<size_t>(kMap) * kMap; ++i)
            words[i] = static_cast<uint32_t>((i * 7 + 3) % 15 + 1);
        map.tileset = 0;
        map.SetOwnedTiles(std::move(words), kMap, kMap);
        ready = texture >= 0;
    }
    ~Scene()
    {
        Background_FreeAll();
        if (texture >= 0)
            Texture_Free(texture);
        Runner_ShutdownGraphics();
        Win32_DestroyMainWindow();
        Display_SetPacingSource(nullptr);
    }
};

// The cells of a frame scrolled by `scroll` pixels: 41 x 31 (edges included).
int64_t VisibleCells(int32_t scroll)
{
    const int32_t first = scroll / kTile;
    const int32_t end = std::min((scroll + kWidth + kTile) / kTile, kMap);
    const int32_t rows = std::min((kHeight + kTile) / kTile, kMap);
    return static_cast<int64_t>(end - first) * rows;
}

template <typename DrawFrame>
void RunFrames(benchmark::State& state, DrawFrame draw)
{
    Scene scene;
    if (!scene.ready) {
        state.SkipWithError("no graphics");
        return;
    }
    int32_t frame = 0;
    int64_t cells = 0;
    for (auto _ : state) {
        const int32_t scroll = frame++ % (kMap * kTile - kWidth);
        Start_Frame();
        Graphics_SetView2D(static_cast<float>(scroll), 0.0f, kWidth, kHeight, 0.0f);
        const CullRectangle cull{static_cast<float>(scroll), 0.0f, static_cast<float>(scroll + kWidth),
                                 static_cast<float>(kHeight)};
        draw(scene, cull, scroll);
        End_Frame(false);
        glFinish();
        cells += VisibleCells(scroll);
    }
    // Seconds per visible cell (printed with its unit prefix, "n" for ns).
    state.counters["time_per_visible_cell"] =
        benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(cells);
}

void BM_TilemapFastPath(benchmark::State& state)
{
    RunFrames(state, [](Scene& scene, const CullRectangle& cull, int32_t) {
        Tilemap_Draw(cull, nullptr, &scene.map, 0.0f, 0.0f, 0.0f);
    });
}

void BM_TilesOneDrawEach(benchmark::State& state)
{
    RunFrames(state, [](Scene& scene, const CullRectangle&, int32_t scroll) {
        const CBackground* set = Background_Get(0);
        const int32_t first = scroll / kTile;
        const int32_t end = std::min((scroll + kWidth + kTile) / kTile, kMap);
        const int32_t rows = std::min((kHeight + kTile) / kTile, kMap);
        for (int32_t row = 0; row < rows; ++row) {
            for (int32_t column = first; column < end; ++column) {
                const int32_t tile = static_cast<int32_t>(scene.map.tiles[row * kMap + column]);
                const float left = static_cast<float>(kBorder + (tile % kColumns) * (kTile + 2 * kBorder));
                const float top = static_cast<float>(kBorder + (tile / kColumns) * (kTile + 2 * kBorder));
                set->DrawGeneral(left, top, kTile, kTile, static_cast<float>(column * kTile),
                                 static_cast<float>(row * kTile), 1.0f, 1.0f, 0.0f, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                 0xFFFFFF, 1.0f);
            }
        }
    });
}

BENCHMARK(BM_TilemapFastPath)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TilesOneDrawEach)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Engine_InstallHooks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("Time per frame of a 256 x 256 tile map: fast path vs one draw per visible cell",
                        "BM_TilemapFastPath", "BM_TilesOneDrawEach");
    benchmark::Shutdown();
    OS_Video_Quit();
    return 0;
}

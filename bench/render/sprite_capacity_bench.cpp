// Sprites per frame: 16 x 16 sprites of one frame drawn with SpriteDraw at
// fixed pseudo-random places of a 640 x 480 window, each frame presented
// with vertical sync off and finished on the GPU. As a benchmark it times
// frames of 1,000 and 10,000 sprites. With --capacity it instead searches
// the most sprites a frame can hold at 60 frames per second and prints
// "kavo: N sprites per frame at 60 fps" (bench/render/sprites_at_60fps.sh
// runs it beside LOVE 11.4's bench/render/love_sprites under xvfb-run and
// prints the ratio).
#include "engine/render/display.h"
#include "engine/render/draw_state.h"
#include "engine/render/graphics.h"
#include "engine/render/render_state.h"
#include "engine/render/texture_page_entry.h"
#include "engine/render/texture_table.h"
#include "engine/render/vertex_batch.h"
#include "engine/runner/engine_hooks.h"
#include "engine/runner/window.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/sprite_draw.h"
#include "engine/sprites/sprite_table.h"
#include "engine/platform/timing.h"
#include "os/os_window.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kSide = 16;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

int32_t NoWait() { return 2; }
float Sixty() { return 60.0f; }
int32_t Zero() { return 0; }

// The window, the graphics and sprite 0: one 16 x 16 frame of a texture.
class SpriteScene {
public:
    SpriteScene(bool visible)
    {
        static const DisplayPacingSource pacing{NoWait, Sixty, Zero, Zero};
        Display_SetPacingSource(&pacing);
        Window_SetHeadless(!visible);
        m_ready = Win32_CreateMainWindow(kWidth, kHeight) && Runner_InitGraphics();
        if (!m_ready)
            return;
        Display_SetVsync(false);
        std::vector<uint8_t> pixels(kSide * kSide * 4);
        for (int32_t y = 0; y < kSide; ++y) {
            for (int32_t x = 0; x < kSide; ++x) {
                uint8_t* p = &pixels[static_cast<size_t>(y * kSide + x) * 4];
                const int32_t dx = x * 2 - 15;
                const int32_t dy = y * 2 - 15;
                const bool inside = dx * dx + dy * dy <= 15 * 15;
                p[0] = static_cast<uint8_t>(x * 16);
                p[1] = static_cast<uint8_t>(y * 16);
                p[2] = 200;
                p[3] = inside ? 255 : 0;
            }
        }
        const int32_t texture = Texture_CreateFromPixels(kSide, kSide, pixels.data(), pixels.size(), 6);
        m_entry = TexturePageEntry{0, 0, kSide, kSide, 0, 0, kSide, kSide, kSide, kSide, static_cast<int16_t>(texture)};
        TexturePageEntry_Register(&m_entry);
        auto sprite = std::make_unique<CSprite>();
        sprite->width = kSide;
        sprite->height = kSide;
        sprite->xOrigin = kSide / 2;
        sprite->yOrigin = kSide / 2;
        sprite->frameCount = 1;
        sprite->frames.push_back(&m_entry);
        Sprite_ResetTable();
        Sprite_Resize(1);
        Sprite_Install(0, std::move(sprite), "sprBench");
        m_sprite = Sprite_Get(0);
    }

    ~SpriteScene()
    {
        Sprite_FreeAll();
        TexturePageEntry_Unregister(&m_entry);
        if (m_ready)
            Runner_ShutdownGraphics();
        Win32_DestroyMainWindow();
        Display_SetPacingSource(nullptr);
    }

    bool Ready() const { return m_ready; }

    // One presented frame of count sprites, finished on the GPU.
    void Frame(int32_t count)
    {
        Start_Frame();
        Graphics_SetView2D(0, 0, kWidth, kHeight, 0);
        Graphics_Clear(0xFF000000u, 1.0f, 3);
        uint32_t seed = 5;
        for (int32_t i = 0; i < count; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const float x = static_cast<float>((seed >> 8) % (kWidth - kSide)) + kSide / 2.0f;
            seed = seed * 1664525u + 1013904223u;
            const float y = static_cast<float>((seed >> 8) % (kHeight - kSide)) + kSide / 2.0f;
            SpriteDraw(m_sprite, 0.0f, x, y, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
        }
        End_Frame(true);
        glFinish();
    }

    // Mean milliseconds per frame of count sprites.
    double MeanFrameMs(int32_t count)
    {
        for (int32_t i = 0; i < 5; ++i)
            Frame(count);
        constexpr int32_t kFrames = 30;
        const int64_t start = Timing_GetMicroseconds();
        for (int32_t i = 0; i < kFrames; ++i)
            Frame(count);
        return static_cast<double>(Timing_GetMicroseconds() - start) / 1000.0 / kFrames;
    }

private:
    bool m_ready = false;
    TexturePageEntry m_entry{};
    CSprite* m_sprite = nullptr;
};

// Doubles the count while a frame fits the budget, then halves the gap.
int32_t SearchCapacity(SpriteScene& scene)
{
    int32_t low = 0;
    int32_t high = 256;
    while (scene.MeanFrameMs(high) <= kFrameBudgetMs && high < (1 << 24)) {
        low = high;
        high *= 2;
    }
    while (high - low > std::max(low / 50, 16)) {
        const int32_t middle = low + (high - low) / 2;
        if (scene.MeanFrameMs(middle) <= kFrameBudgetMs)
            low = middle;
        else
            high = middle;
    }
    return low;
}

void BM_SpriteFrame(benchmark::State& state)
{
    SpriteScene scene(false);
    if (!scene.Ready()) {
        state.SkipWithError("no graphics");
        return;
    }
    const int32_t count = static_cast<int32_t>(state.range(0));
    for (auto _ : state)
        scene.Frame(count);
    state.SetItemsProcessed(state.iterations() * count);
}

BENCHMARK(BM_SpriteFrame)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    Engine_InstallHooks();
    if (argc > 1 && std::strcmp(argv[1], "--capacity") == 0) {
        int32_t capacity = 0;
        {
            SpriteScene scene(true);
            if (!scene.Ready()) {
                std::fprintf(stderr, "kavo: no graphics\n");
                return 1;
            }
            capacity = SearchCapacity(scene);
        }
        std::printf("kavo: %d sprites per frame at 60 fps\n", capacity);
        OS_Video_Quit();
        return 0;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    OS_Video_Quit();
    return 0;
}

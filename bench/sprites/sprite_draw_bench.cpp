// Sprite frames per frame: 5,000 frames of a 4-frame 16 x 16 sprite, all in
// view, drawn with SpriteDraw (frame selection, the sphere cull, the drawer
// by kind) against the same quads handed straight to the page-entry emitter,
// into the screen texture through the vertex batch. Each frame ends with
// the GPU's work finished. The last line prints the time ratio: what frame
// selection and culling add to the quads.
#include "bench/support/ratio_reporter.h"
#include "engine/render/display.h"
#include "engine/render/draw_state.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/graphics.h"
#include "engine/render/quad_emitters.h"
#include "engine/render/render_state.h"
#include "engine/render/texture_page_entry.h"
#include "engine/render/texture_table.h"
#include "engine/runner/engine_hooks.h"
#include "engine/runner/window.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/sprite_draw.h"
#include "os/os_window.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kSprites = 5000;

struct Placed {
    float x, y, frame;
};

const std::vector<Placed>& Placement()
{
    static const std::vector<Placed> placed = [] {
        std::mt19937 random(11);
        std::vector<Placed> made(kSprites);
        for (Placed& p : made)
            p = {8.0f + static_cast<float>(random() % (kWidth - 16)), 8.0f + static_cast<float>(random() % (kHeight - 16)),
                 static_cast<float>(random() % 40) / 10.0f};
        return made;
    }();
    return placed;
}

int32_t NoWait() { return 2; }
float Sixty() { return 60.0f; }
int32_t One() { return 1; }
int32_t Zero() { return 0; }

// Graphics, a 64 x 16 page of four frames and a sprite over it, for one run.
class Scene {
public:
    Scene()
    {
        static const DisplayPacingSource pacing{NoWait, Sixty, One, Zero};
        Display_SetPacingSource(&pacing);
        Window_SetHeadless(true);
        if (!Win32_CreateMainWindow(kWidth, kHeight) || !Runner_InitGraphics())
            return;
        std::vector<uint32_t> pixels(64 * 16, 0xFF80C0FFu);
        m_page = Texture_CreateFromPixels(64, 16, pixels.data(), pixels.size() * 4, kFormatRGBA8);
        for (int32_t i = 0; i < 4; ++i) {
            m_entries[i] = TexturePageEntry{static_cast<int16_t>(16 * i), 0, 16, 16, 0, 0, 16, 16, 16, 16,
                                            static_cast<int16_t>(m_page)};
            m_sprite.frames.push_back(&m_entries[i]);
        }
        m_sprite.frameCount = 4;
        m_sprite.width = 16;
        m_sprite.height = 16;
        m_sprite.xOrigin = 8;
        m_sprite.yOrigin = 8;
        m_sprite.cullRadius = 12;
        Draw_SetColourWord(0xFFFFFFFFu);
        m_ready = m_page >= 0;
    }
    ~Scene()
    {
        m_sprite.frames.clear();
        if (m_page >= 0)
            Texture_Free(m_page);
        Runner_ShutdownGraphics();
        Win32_DestroyMainWindow();
        Display_SetPacingSource(nullptr);
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    bool Ready() const { return m_ready; }
    CSprite* Sprite() { return &m_sprite; }
    TexturePageEntry* Entry(int32_t frame) { return &m_entries[frame]; }

private:
    bool m_ready = false;
    int32_t m_page = -1;
    TexturePageEntry m_entries[4] = {};
    CSprite m_sprite;
};

// One scene for both benchmarks, so neither pays for a second device.
Scene* g_scene = nullptr;

template <typename DrawOne>
void RunFrames(benchmark::State& state, DrawOne drawOne)
{
    Scene& scene = *g_scene;
    if (!scene.Ready()) {
        state.SkipWithError("no graphics");
        return;
    }
    for (auto _ : state) {
        Start_Frame();
        Graphics_SetView2D(0, 0, kWidth, kHeight, 0);
        for (const Placed& p : Placement())
            drawOne(scene, p);
        End_Frame(false);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}

void BM_SpriteDraw(benchmark::State& state)
{
    RunFrames(state, [](Scene& scene, const Placed& p) {
        SpriteDraw(scene.Sprite(), p.frame, p.x, p.y, 1.0f, 1.0f, 0.0f, 0xFFFFFF, 1.0f);
    });
}

void BM_PageEntryDrawExt(benchmark::State& state)
{
    RunFrames(state, [](Scene& scene, const Placed& p) {
        TexturePageEntry_DrawExt(scene.Entry(static_cast<int32_t>(p.frame)), 8.0f, 8.0f, p.x, p.y, 1.0f, 1.0f, 0.0f,
                                 0xFFFFFF, 1.0f);
    });
}

BENCHMARK(BM_SpriteDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageEntryDrawExt)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Engine_InstallHooks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    {
        Scene scene;
        g_scene = &scene;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        g_scene = nullptr;
    }
    reporter.PrintRatio("SpriteDraw time per frame of 5,000 sprites vs the bare page-entry emitter", "BM_SpriteDraw",
                        "BM_PageEntryDrawExt");
    benchmark::Shutdown();
    OS_Video_Quit();
    return 0;
}

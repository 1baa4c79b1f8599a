// Filled circles per frame: 2,000 circles of radius 8 at the start-up
// precision of 24 segments, drawn with the engine's shape call through the
// vertex batch into its screen texture, against SDL2's SDL_RenderGeometry
// drawing the same triangles (centre and two rim points per segment, from
// the same tables) into a target texture of the same size with SDL's OpenGL
// renderer, on the same driver in the same run. Each frame ends with the
// GPU's work finished. The last line prints the time ratio (below 1 means
// the batch is faster). bench/render/love_circles is the hand-run peer in
// LOVE 11.4.
#include "bench/support/ratio_reporter.h"
#include "engine/draw/circle_tables.h"
#include "engine/draw/shapes.h"
#include "engine/render/display.h"
#include "engine/render/draw_state.h"
#include "engine/render/graphics.h"
#include "engine/render/render_state.h"
#include "engine/runner/engine_hooks.h"
#include "engine/runner/window.h"
#include "os/os_window.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kCircles = 2000;
constexpr float kRadius = 8.0f;

struct Centre {
    float x, y;
};

const std::vector<Centre>& Centres()
{
    static const std::vector<Centre> centres = [] {
        std::mt19937 random(7);
        std::vector<Centre> made(kCircles);
        for (Centre& c : made)
            c = {kRadius + static_cast<float>(random() % (kWidth - 16)),
                 kRadius + static_cast<float>(random() % (kHeight - 16))};
        return made;
    }();
    return centres;
}

int32_t NoWait() { return 2; }
float Sixty() { return 60.0f; }
int32_t One() { return 1; }
int32_t Zero() { return 0; }

void BM_BatchCircles(benchmark::State& state)
{
    static const DisplayPacingSource pacing{NoWait, Sixty, One, Zero};
    Display_SetPacingSource(&pacing);
    Window_SetHeadless(true);
    if (!Win32_CreateMainWindow(kWidth, kHeight) || !Runner_InitGraphics()) {
        state.SkipWithError("no graphics");
        return;
    }
    Draw_InitCircleTables();
    Draw_SetColourWord(0xFFFFFFFFu);
    for (auto _ : state) {
        Start_Frame();
        Graphics_SetView2D(0, 0, kWidth, kHeight, 0);
        for (const Centre& c : Centres())
            Draw_Circle(c.x, c.y, kRadius, false);
        End_Frame(false);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kCircles);
    Runner_ShutdownGraphics();
    Win32_DestroyMainWindow();
    Display_SetPacingSource(nullptr);
}

void BM_SdlRenderGeometryCircles(benchmark::State& state)
{
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_Window* window = SDL_CreateWindow("peer", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer =
        window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE)
                          : nullptr;
    if (renderer == nullptr) {
        state.SkipWithError(SDL_GetError());
        if (window != nullptr)
            SDL_DestroyWindow(window);
        return;
    }
    SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, kWidth, kHeight);
    Draw_InitCircleTables();
    const CircleTables& t = Draw_GetCircleTables();
    const int32_t n = t.precision;
    std::vector<SDL_Vertex> vertices(static_cast<size_t>(kCircles) * 3 * n);
    const SDL_Color white{255, 255, 255, 255};
    for (auto _ : state) {
        SDL_SetRenderTarget(renderer, target);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        size_t at = 0;
        for (const Centre& c : Centres()) {
            for (int32_t k = 0; k < n; ++k) {
                vertices[at++] = {{c.x, c.y}, white, {0, 0}};
                vertices[at++] = {{c.x + kRadius * t.cosine[k], c.y + kRadius * t.sine[k]}, white, {0, 0}};
                vertices[at++] = {{c.x + kRadius * t.cosine[k + 1], c.y + kRadius * t.sine[k + 1]}, white, {0, 0}};
            }
        }
        SDL_RenderGeometry(renderer, nullptr, vertices.data(), static_cast<int>(vertices.size()), nullptr, 0);
        uint32_t pixel = 0;
        const SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ABGR8888, &pixel, 4);
    }
    state.SetItemsProcessed(state.iterations() * kCircles);
    SDL_DestroyTexture(target);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
}

BENCHMARK(BM_BatchCircles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlRenderGeometryCircles)->Unit(benchmark::kMillisecond);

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
    reporter.PrintRatio("Batch time per frame of 2,000 filled circles vs SDL_RenderGeometry", "BM_BatchCircles",
                        "BM_SdlRenderGeometryCircles");
    benchmark::Shutdown();
    OS_Video_Quit();
    return 0;
}

// Textured quads per frame: 10,000 16 x 16 quads of one 32 x 32 texture,
// drawn through the engine's vertex batch into its screen texture, against
// SDL2's SDL_RenderGeometry drawing the same quads into a target texture of
// the same size with SDL's OpenGL renderer, on the same driver in the same
// run. Each frame ends with the GPU's work finished (glFinish, or a
// one-pixel read-back for SDL). The last line prints the time ratio (below
// 1 means the batch is faster).
#include "bench/support/ratio_reporter.h"
#include "engine/render/display.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/graphics.h"
#include "engine/render/render_state.h"
#include "engine/render/vertex_batch.h"
#include "engine/runner/engine_hooks.h"
#include "engine/runner/window.h"
#include "os/os_window.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kQuads = 10000;
constexpr float kSide = 16.0f;

struct QuadPosition {
    float x, y;
};

const std::vector<QuadPosition>& Positions()
{
    static const std::vector<QuadPosition> positions = [] {
        std::mt19937 random(5);
        std::vector<QuadPosition> made(kQuads);
        for (QuadPosition& p : made)
            p = {static_cast<float>(random() % (kWidth - 16)), static_cast<float>(random() % (kHeight - 16))};
        return made;
    }();
    return positions;
}

std::vector<uint8_t> TexturePixels()
{
    std::vector<uint8_t> pixels(32 * 32 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 7);
    return pixels;
}

int32_t NoWait() { return 2; }
float Sixty() { return 60.0f; }
int32_t One() { return 1; }
int32_t Zero() { return 0; }

void BM_BatchQuads(benchmark::State& state)
{
    static const DisplayPacingSource pacing{NoWait, Sixty, One, Zero};
    Display_SetPacingSource(&pacing);
    Window_SetHeadless(true);
    if (!Win32_CreateMainWindow(kWidth, kHeight) || !Runner_InitGraphics()) {
        state.SkipWithError("no graphics");
        return;
    }
    const std::vector<uint8_t> pixels = TexturePixels();
    GPUTexture* texture = GPUTexture_CreateFromPixels(pixels.data(), pixels.size(), 32, 32, nullptr, kFormatRGBA8);
    struct Vertex {
        float u, v;
        uint32_t colour;
        float x, y, z;
    };
    for (auto _ : state) {
        Start_Frame();
        Graphics_SetView2D(0, 0, kWidth, kHeight, 0);
        for (const QuadPosition& p : Positions()) {
            auto* v = static_cast<Vertex*>(VertexBatch_Reserve(kPrimTriangles, texture, 24, 6));
            const float x1 = p.x + kSide;
            const float y1 = p.y + kSide;
            v[0] = {0, 0, 0xFFFFFFFF, p.x, p.y, 0};
            v[1] = {1, 0, 0xFFFFFFFF, x1, p.y, 0};
            v[2] = {1, 1, 0xFFFFFFFF, x1, y1, 0};
            v[3] = v[2];
            v[4] = {0, 1, 0xFFFFFFFF, p.x, y1, 0};
            v[5] = v[0];
        }
        End_Frame(false);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    GPUTexture_Delete(texture);
    Runner_ShutdownGraphics();
    Win32_DestroyMainWindow();
    Display_SetPacingSource(nullptr);
}

void BM_SdlRenderGeometryQuads(benchmark::State& state)
{
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_Window* window = SDL_CreateWindow("peer", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer = window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE) : nullptr;
    if (renderer == nullptr) {
        state.SkipWithError(SDL_GetError());
        if (window != nullptr)
            SDL_DestroyWindow(window);
        return;
    }
    SDL_Texture* target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_TARGET, kWidth, kHeight);
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, 32, 32);
    const std::vector<uint8_t> pixels = TexturePixels();
    SDL_UpdateTexture(texture, nullptr, pixels.data(), 32 * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    std::vector<SDL_Vertex> vertices(static_cast<size_t>(kQuads) * 4);
    std::vector<int> indices(static_cast<size_t>(kQuads) * 6);
    const SDL_Color white{255, 255, 255, 255};
    for (auto _ : state) {
        SDL_SetRenderTarget(renderer, target);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        size_t at = 0;
        size_t index = 0;
        for (const QuadPosition& p : Positions()) {
            const float x1 = p.x + kSide;
            const float y1 = p.y + kSide;
            const int base = static_cast<int>(at);
            vertices[at++] = {{p.x, p.y}, white, {0, 0}};
            vertices[at++] = {{x1, p.y}, white, {1, 0}};
            vertices[at++] = {{x1, y1}, white, {1, 1}};
            vertices[at++] = {{p.x, y1}, white, {0, 1}};
            const int quad[6] = {base, base + 1, base + 2, base + 2, base + 3, base};
            std::memcpy(&indices[index], quad, sizeof quad);
            index += 6;
        }
        SDL_RenderGeometry(renderer, texture, vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                           static_cast<int>(indices.size()));
        uint32_t pixel = 0;
        const SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ABGR8888, &pixel, 4);
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
    SDL_DestroyTexture(texture);
    SDL_DestroyTexture(target);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
}

BENCHMARK(BM_BatchQuads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlRenderGeometryQuads)->Unit(benchmark::kMillisecond);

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
    reporter.PrintRatio("Batch time per frame of 10,000 textured quads vs SDL_RenderGeometry", "BM_BatchQuads",
                        "BM_SdlRenderGeometryQuads");
    benchmark::Shutdown();
    OS_Video_Quit();
    return 0;
}

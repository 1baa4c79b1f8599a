// A vertex buffer of 30,000 position-and-colour vertices (10,000 small
// triangles over a 640 x 480 target) submitted 10 times a frame: once frozen
// into a GL buffer (one draw per submission, no copy), once as a CPU buffer
// copied into the vertex batch at each submission, in the same run. Each
// frame ends with the GPU's work finished. The last line prints the time
// ratio of frozen over copied (below 1 means freezing pays).
// bench/render/love_mesh is the hand-run peer in LOVE 11.4 (a Mesh).
#include "bench/support/ratio_reporter.h"
#include "engine/render/display.h"
#include "engine/render/graphics.h"
#include "engine/render/render_state.h"
#include "engine/render/vertex_buffer.h"
#include "engine/render/vertex_format.h"
#include "engine/runner/engine_hooks.h"
#include "engine/runner/window.h"
#include "os/os_window.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kTriangles = 10000;
constexpr int32_t kSubmissionsPerFrame = 10;

struct Vertex {
    float x, y;
    uint32_t colour;
};

std::vector<Vertex> Triangles()
{
    std::mt19937 random(11);
    std::vector<Vertex> vertices;
    vertices.reserve(3 * kTriangles);
    for (int32_t i = 0; i < kTriangles; ++i) {
        const float x = static_cast<float>(random() % (kWidth - 8));
        const float y = static_cast<float>(random() % (kHeight - 8));
        const uint32_t colour = 0xFF000000u | (random() & 0xFFFFFFu);
        vertices.push_back({x, y, colour});
        vertices.push_back({x + 8, y, colour});
        vertices.push_back({x, y + 8, colour});
    }
    return vertices;
}

int32_t NoWait() { return 2; }
float Sixty() { return 60.0f; }
int32_t One() { return 1; }
int32_t Zero() { return 0; }

void RunSubmissions(benchmark::State& state, bool freeze)
{
    static const DisplayPacingSource pacing{NoWait, Sixty, One, Zero};
    Display_SetPacingSource(&pacing);
    Window_SetHeadless(true);
    if (!Win32_CreateMainWindow(kWidth, kHeight) || !Runner_InitGraphics()) {
        state.SkipWithError("no graphics");
        return;
    }
    VertexFormat_Begin();
    VertexFormat_BuilderAdd(kVertexFloat2, kUsagePosition);
    VertexFormat_BuilderAdd(kVertexColour, kUsageColour);
    const VertexFormat* format = VertexFormat_Get(VertexFormat_End());
    const std::vector<Vertex> vertices = Triangles();
    BinarySource source;
    source.data = reinterpret_cast<const uint8_t*>(vertices.data());
    source.usedBytes = static_cast<int64_t>(vertices.size() * sizeof(Vertex));
    source.size = source.usedBytes;
    const int32_t id = VertexBuffer_Create(kVertexBufferMinimumCapacity);
    VertexBuffer_FillFromBuffer(VertexBuffer_Get(id), source, format, 0, -1);
    if (freeze && VertexBuffer_Freeze(VertexBuffer_Get(id)) != 0) {
        state.SkipWithError("freeze failed");
        return;
    }
    const auto frame = [id] {
        Start_Frame();
        Graphics_SetView2D(0, 0, kWidth, kHeight, 0);
        for (int32_t i = 0; i < kSubmissionsPerFrame; ++i)
            VertexBuffer_Submit(id, kPrimTriangles, -1, 0, -1);
        End_Frame(false);
        glFinish();
    };
    // The software rasteriser compiles its shader variants at first use.
    for (int32_t i = 0; i < 3; ++i)
        frame();
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * kSubmissionsPerFrame * 3 * kTriangles);
    VertexBuffers_FreeAll();
    VertexFormat_FreeAll();
    Runner_ShutdownGraphics();
    Win32_DestroyMainWindow();
    Display_SetPacingSource(nullptr);
}

void BM_FrozenSubmission(benchmark::State& state) { RunSubmissions(state, true); }
void BM_CopiedSubmission(benchmark::State& state) { RunSubmissions(state, false); }

BENCHMARK(BM_FrozenSubmission)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopiedSubmission)->Unit(benchmark::kMillisecond);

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
    reporter.PrintRatio("Frozen vs copied submission of a 30,000-vertex buffer, 10 times a frame",
                        "BM_FrozenSubmission", "BM_CopiedSubmission");
    benchmark::Shutdown();
    OS_Video_Quit();
    return 0;
}

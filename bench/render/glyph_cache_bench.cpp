// Glyph-cache misses: the 95 printable ASCII characters of DejaVu Sans at
// 16 points rasterised into a FreeType font's glyph cache (each a load, a
// render, a copy into the cell and its upload to the GL texture), with the
// cache emptied before every pass, against FreeType's own FT_Load_Char with
// FT_LOAD_RENDER of the same characters at the same size, in the same run.
// The last line prints the time ratio (above 1: what the cache adds).
// BM_DrawTextFrame draws 200 lines of 40 characters a frame through the
// cache (hits) with draw_text's core, finishing the GPU's work each frame;
// bench/render/love_text is its hand-run peer in LOVE 11.4.
#include "bench/support/ratio_reporter.h"
#include "engine/draw/font.h"
#include "engine/draw/font_table.h"
#include "engine/draw/text.h"
#include "engine/render/draw_state.h"
#include "engine/render/display.h"
#include "engine/render/graphics.h"
#include "engine/render/render_state.h"
#include "engine/runner/engine_hooks.h"
#include "engine/runner/window.h"
#include "os/os_window.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdlib>

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kPoints = 16.0f;

int32_t NoWait() { return 2; }
float Sixty() { return 60.0f; }
int32_t One() { return 1; }
int32_t Zero() { return 0; }

void BM_GlyphCacheMisses(benchmark::State& state)
{
    static const DisplayPacingSource pacing{NoWait, Sixty, One, Zero};
    Display_SetPacingSource(&pacing);
    Window_SetHeadless(true);
    if (!Win32_CreateMainWindow(256, 256) || !Runner_InitGraphics()) {
        state.SkipWithError("no graphics");
        return;
    }
    const int32_t id = Font_AddFreeType("DejaVuSans.ttf", kPoints, false, false, 32, 127);
    CFontGM* font = Font_Get(id);
    if (font == nullptr) {
        state.SkipWithError("DejaVuSans.ttf not found");
    } else {
        Start_Frame();
        for (auto _ : state) {
            font->m_cache.Layout();
            for (uint32_t c = 32; c < 127; ++c)
                benchmark::DoNotOptimize(font->GetGlyph(c));
        }
        End_Frame(false);
        state.SetItemsProcessed(state.iterations() * 95);
    }
    Font_FreeAll();
    Runner_ShutdownGraphics();
    Win32_DestroyMainWindow();
    Display_SetPacingSource(nullptr);
}

void BM_DrawTextFrame(benchmark::State& state)
{
    static const DisplayPacingSource pacing{NoWait, Sixty, One, Zero};
    Display_SetPacingSource(&pacing);
    Window_SetHeadless(true);
    if (!Win32_CreateMainWindow(640, 480) || !Runner_InitGraphics()) {
        state.SkipWithError("no graphics");
        return;
    }
    const int32_t id = Font_AddFreeType("DejaVuSans.ttf", kPoints, false, false, 32, 127);
    if (id < 0) {
        state.SkipWithError("DejaVuSans.ttf not found");
    } else {
        Font_SetCurrent(id);
        Draw_SetColourWord(0xFFFFFFFFu);
        for (auto _ : state) {
            Start_Frame();
            Graphics_SetView2D(0, 0, 640, 480, 0);
            for (int32_t i = 0; i < 200; ++i)
                Text_Draw(static_cast<float>((i * 37) % 200), static_cast<float>((i * 2) % 460),
                          "The quick brown fox jumps over 13 dogs.", -1, -1);
            End_Frame(false);
            glFinish();
        }
        state.SetItemsProcessed(state.iterations() * 200);
    }
    Font_FreeAll();
    Text_Shutdown();
    Runner_ShutdownGraphics();
    Win32_DestroyMainWindow();
    Display_SetPacingSource(nullptr);
}

void BM_FreeTypeLoadCharRender(benchmark::State& state)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kFontPath, 0, &face) != 0 ||
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(kPoints * 64), 96, 96) != 0) {
        state.SkipWithError("DejaVuSans.ttf not found");
    } else {
        for (auto _ : state) {
            for (uint32_t c = 32; c < 127; ++c) {
                FT_Load_Char(face, c, FT_LOAD_RENDER);
                benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
            }
        }
        state.SetItemsProcessed(state.iterations() * 95);
    }
    if (face != nullptr)
        FT_Done_Face(face);
    if (library != nullptr)
        FT_Done_FreeType(library);
}

BENCHMARK(BM_GlyphCacheMisses)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreeTypeLoadCharRender)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawTextFrame)->Unit(benchmark::kMillisecond);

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
    reporter.PrintRatio("Glyph-cache misses (95 glyphs) vs FT_Load_Char with rendering", "BM_GlyphCacheMisses",
                        "BM_FreeTypeLoadCharRender");
    benchmark::Shutdown();
    OS_Video_Quit();
    return 0;
}

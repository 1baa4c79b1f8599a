// libFuzzer target over font_add: every input is written to the save area
// as a font file and added through FreeType at a size its first byte
// chooses, anti-aliased or monochrome; then glyphs are looked up (which
// rasterises them into the glyph cache), measured, and the font deleted. A
// refused font is an ordinary outcome; a crash, sanitizer report or hang is
// a fault of the loader or the cache.
#include "engine/draw/font.h"
#include "engine/draw/font_table.h"
#include "engine/io/whole_files.h"
#include "engine/platform/console.h"
#include "engine/runtime/builtin_variables.h"
#include "fuzz/files_fuzz_checks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DummyConsole quiet;
    static const bool ready = [] {
        FilesFuzz_Setup();
        return true;
    }();
    (void)ready;
    DebugConsole = &quiet;
    if (size < 2 || !LoadSave_WriteSaveFile("fuzz_font.ttf", data + 1, static_cast<int32_t>(size - 1)))
        return 0;
    g_FontTexturePageSize = 64 << (data[0] & 3);
    Font_SetAddAntialias((data[0] & 4) != 0);
    const float points = 4.0f + static_cast<float>(data[0] >> 3) * 2.0f;
    const int32_t id = Font_AddFreeType("fuzz_font.ttf", points, false, false, 32, 127);
    if (CFontGM* font = Font_Get(id)) {
        const uint32_t codes[] = {'A', 'g', 'W', ' ', 0x25AF, 0xE9, 0x4E00, 0xFFFF};
        for (uint32_t code : codes)
            font->GetGlyph(code);
        for (int32_t i = 0; i < font->GlyphCount() && i < 64; ++i)
            font->GetGlyph(font->GlyphAt(i)->Code());
        const uint32_t line[] = {'A', 'V', 'a', 0};
        font->TextWidth(line, 1.0f);
        Font_Delete(id);
    }
    Font_SetAddAntialias(true);
    g_FontTexturePageSize = 1024;
    return 0;
}

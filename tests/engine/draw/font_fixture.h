// Fonts for the text tests: a small hand-made font (every letter and digit
// 10 pixels wide, the space 5, on a white 64 x 64 page; a few characters
// with kerning or no advance) installed as font 0 of the table, drawing on
// headless graphics with every flushed batch recorded (draw_fixture.h).
#pragma once

#include "engine/draw/font.h"
#include "engine/draw/font_loaders.h"
#include "engine/draw/font_table.h"
#include "engine/draw/text.h"
#include "engine/platform/console.h"
#include "engine/render/gpu_texture.h"
#include "engine/runtime/strings.h"
#include "engine/render/texture_page_entry.h"
#include "engine/render/texture_table.h"
#include "engine/world/text_line_list.h"
#include "tests/engine/draw/draw_fixture.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

// Characters of the hand-made font with special metrics.
constexpr uint32_t kNoAdvance = '~';  // drawn, but advances 0
constexpr uint32_t kKerned = 'V';     // kerned by -3 after 'A'

inline void AddGlyph(CFontGM* font, uint16_t code, int16_t shift, int16_t width,
                     std::vector<std::pair<uint16_t, int16_t>> kerning = {})
{
    auto record = Glyph_Allocate(static_cast<int32_t>(kerning.size()));
    const int16_t fields[] = {static_cast<int16_t>(code), 1, 1, width, 10, shift, 0};
    std::copy(std::begin(fields), std::end(fields), record.get());
    for (size_t i = 0; i < kerning.size(); ++i) {
        record[8 + 2 * i] = static_cast<int16_t>(kerning[i].first);
        record[9 + 2 * i] = kerning[i].second;
    }
    font->m_glyphs.push_back(reinterpret_cast<FontGlyph*>(record.get()));
    font->m_ownedGlyphs.push_back(std::move(record));
}

inline std::unique_ptr<CFontGM> MakeTestFont(const TexturePageEntry* entry, int32_t lineHeight)
{
    auto font = std::make_unique<CFontGM>();
    font->m_name = "test";
    font->m_pageEntry = entry;
    AddGlyph(font.get(), ' ', 5, 0);
    AddGlyph(font.get(), '\t', 5, 0);
    for (uint16_t c = '0'; c <= 'z'; ++c) {
        if (c == kKerned)
            AddGlyph(font.get(), c, 10, 8, {{'A', -3}});
        else if (std::isalnum(c))
            AddGlyph(font.get(), c, 10, 8);
    }
    AddGlyph(font.get(), static_cast<uint16_t>(kNoAdvance), 0, 8);
    std::sort(font->m_glyphs.begin(), font->m_glyphs.end(),
              [](const FontGlyph* a, const FontGlyph* b) { return a->Code() < b->Code(); });
    font->m_lineHeight = lineHeight;
    return font;
}

class FontTest : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        const std::vector<uint32_t> white(64 * 64, 0xFFFFFFFFu);
        m_page = Texture_CreateFromPixels(64, 64, white.data(), white.size() * 4, kFormatRGBA8);
        ASSERT_GE(m_page, 0);
        m_entry = TexturePageEntry{0, 0, 64, 64, 0, 0, 64, 64, 64, 64, static_cast<int16_t>(m_page)};
        TexturePageEntry_Register(&m_entry);
        std::vector<std::unique_ptr<CFontGM>> fonts;
        fonts.push_back(MakeTestFont(&m_entry, 20));
        FontTable_SetLoaded(std::move(fonts), {"fnt_test"});
        Font_SetCurrent(0);
        Text_SetHAlign(0);
        Text_SetVAlign(0);
    }
    void TearDown() override
    {
        VertexBatch_Flush();
        Font_FreeAll();
        Text_Shutdown();
        TexturePageEntry_Unregister(&m_entry);
        Texture_Free(m_page);
        DrawTest::TearDown();
    }

    // The lines of a split as text (ASCII).
    static std::vector<std::string> Split(const char* text, int32_t limit)
    {
        TextLineList list;
        Text_SplitLines(text, limit, &list);
        std::vector<std::string> lines;
        for (const TextLine* line = list.m_first; line != nullptr; line = line->next) {
            std::string shown;
            for (const uint32_t* p = line->start; *p != 0; ++p)
                shown += static_cast<char>(*p);
            lines.push_back(shown);
        }
        return lines;
    }

    static RValue String(const char* text)
    {
        RValue value;
        value.flags = 0;
        RValue_InitStringCopy(&value, text);
        return value;
    }
    // Console lines while a test captures them.
    static inline std::string* s_output = nullptr;
    static void Capture(const char* text)
    {
        if (s_output != nullptr)
            *s_output += text;
    }

    int32_t m_page = -1;
    TexturePageEntry m_entry{};
};

// Fonts added from TrueType files (DejaVu Sans from the system's font
// folders): lookup with the U+25AF substitute, the kerning range held to
// 255, the glyph cache recycling slots within one frame (flushing before
// each), a taller glyph re-laying the cache, a glyph too large for its cache
// drawing nothing, and metrics beyond 16 bits failing the add.
#include "engine/runtime/builtin_variables.h"
#include "tests/engine/draw/font_fixture.h"

namespace {

constexpr const char* kSans = "DejaVuSans.ttf";

class FreeTypeFont : public FontTest {
protected:
    void TearDown() override
    {
        g_FontTexturePageSize = 1024;
        FontTest::TearDown();
    }
    static int32_t QuadCount(const std::vector<RecordedBatch>& batches)
    {
        int64_t vertices = 0;
        for (const RecordedBatch& batch : batches)
            vertices += batch.Count();
        return static_cast<int32_t>(vertices / 6);
    }
};

TEST_F(FreeTypeFont, FindsSystemFontsAndNamesNewFontsByTheirId)
{
    const int32_t id = Font_AddFreeType(kSans, 12, false, false, 32, 300);
    ASSERT_EQ(id, 1);  // after the loaded font 0
    EXPECT_STREQ(Font_GetName(id), "__newfont1");
    EXPECT_EQ(Font_FindByName("__newfont1"), id);
    CFontGM* font = Font_Get(id);
    EXPECT_TRUE(font->IsFreeType());
    EXPECT_EQ(font->m_first, 32u);
    EXPECT_EQ(font->m_last, 255u);  // kerning range only
    ASSERT_NE(font->GetGlyph(0x0100), nullptr);  // glyphs beyond it still exist
    EXPECT_EQ(font->GetGlyph(0x0100)->Code(), 0x0100);
    // A character the font lacks draws as U+25AF.
    ASSERT_NE(font->GetGlyph(0xE000), nullptr);
    EXPECT_EQ(font->GetGlyph(0xE000)->Code(), kMissingGlyphCode);
    EXPECT_GT(font->LineHeight(), 12);
    std::vector<int32_t> ids;
    Font_CollectIds(&ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(Font_Delete(id));
    EXPECT_FALSE(Font_Exists(id));
    EXPECT_STREQ(Font_GetName(id), "<undefined>");
    EXPECT_EQ(Font_AddFreeType(kSans, 12, false, false, 32, 127), 2);  // ids are not reused
}

TEST_F(FreeTypeFont, MissingFileAndOversizedMetricsFailTheAdd)
{
    std::string output;
    s_output = &output;
    Console_SetOutputCallback(Capture);
    EXPECT_EQ(Font_AddFreeType("no_such_font.ttf", 12, false, false, 32, 127), -1);
    EXPECT_EQ(Font_AddFreeType("../fonts/DejaVuSans.ttf", 12, false, false, 32, 127), -1);
    EXPECT_EQ(Font_AddFreeType(kSans, 30000, false, false, 32, 127), -1);
    Console_SetOutputCallback(nullptr);
    s_output = nullptr;
    EXPECT_NE(output.find("FreeType :: unable to find font file no_such_font.ttf\n"), std::string::npos) << output;
    EXPECT_EQ(Font_Count(), 1);
}

TEST_F(FreeTypeFont, MoreGlyphsInAFrameThanSlotsFlushBeforeEachReuse)
{
    g_FontTexturePageSize = 64;
    const int32_t id = Font_AddFreeType(kSans, 12, false, false, 32, 127);
    ASSERT_GE(id, 0);
    Font_SetCurrent(id);
    const char* text = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    Batches();
    const int32_t drawsBefore = VertexBatch_Stats().drawsThisFrame;
    Text_Draw(0, 20, text, -1, -1);
    VertexBatch_Flush();
    const int32_t draws = VertexBatch_Stats().drawsThisFrame - drawsBefore;
    const GlyphCache& cache = Font_Get(id)->m_cache;
    ASSERT_GT(cache.SlotCount(), 0);
    ASSERT_LT(cache.SlotCount(), 52);
    EXPECT_EQ(QuadCount(Batches()), 52);
    // Every reuse of a slot drawn from in this frame flushed what was pending.
    EXPECT_GE(draws, 52 / cache.SlotCount());
}

TEST_F(FreeTypeFont, ATallerGlyphReLaysTheCache)
{
    const int32_t id = Font_AddFreeType(kSans, 12, false, false, 32, 127);
    ASSERT_GE(id, 0);
    CFontGM* font = Font_Get(id);
    FontGlyph* a = font->GetGlyph('a');
    ASSERT_NE(a->x, -1);
    const int32_t slots = font->m_cache.SlotCount();
    FontGlyph* tall = font->GetGlyph('g');  // reaches further below the line top
    ASSERT_NE(tall->x, -1);
    EXPECT_EQ(a->x, -1);  // evicted by the new layout
    EXPECT_EQ(a->y, -1);
    EXPECT_LT(font->m_cache.SlotCount(), slots);
    EXPECT_NE(font->GetGlyph('a')->x, -1);  // cached again when next used
    // Every cell lies wholly on the texture, margins included.
    const GlyphCache& cache = font->m_cache;
    for (const GlyphCacheSlot& slot : cache.slots) {
        EXPECT_LE(slot.x + cache.largestWidth + cache.marginX, cache.textureWidth);
        EXPECT_LE(slot.y + cache.largestHeight + cache.marginY, cache.textureHeight);
    }
}

TEST_F(FreeTypeFont, AGlyphTooLargeForItsCacheDrawsNothing)
{
    g_FontTexturePageSize = 16;
    const int32_t id = Font_AddFreeType(kSans, 60, false, false, 32, 127);
    ASSERT_GE(id, 0);
    Font_SetCurrent(id);
    std::string output;
    s_output = &output;
    Console_SetOutputCallback(Capture);
    Batches();
    Text_Draw(0, 0, "WM", -1, -1);
    Console_SetOutputCallback(nullptr);
    s_output = nullptr;
    EXPECT_EQ(QuadCount(Batches()), 0);
    EXPECT_NE(output.find("ERROR: Font cache too small for font glyph - cache size is 16x16"), std::string::npos)
        << output;
    EXPECT_GT(Text_Width("WM", -1), 60);  // the glyphs still advance
}

TEST_F(FreeTypeFont, MonochromeRasterisingCoversFullyOrNotAtAll)
{
    Font_SetAddAntialias(false);
    const int32_t id = Font_AddFreeType(kSans, 14, false, false, 32, 127);
    Font_SetAddAntialias(true);
    ASSERT_GE(id, 0);
    CFontGM* font = Font_Get(id);
    const FontGlyph* glyph = font->GetGlyph('O');
    ASSERT_NE(glyph->x, -1);
    const GPUTexture* texture = Texture_Find(font->m_textureId)->texture;
    const auto* pixels = reinterpret_cast<const uint32_t*>(texture->cpuPixels.get());
    int32_t covered = 0;
    for (int32_t y = 0; y < glyph->height; ++y) {
        for (int32_t x = 0; x < glyph->width; ++x) {
            const uint32_t alpha = pixels[(glyph->y + y) * texture->width + glyph->x + x] >> 24;
            EXPECT_TRUE(alpha == 0 || alpha == 255) << alpha;
            covered += alpha == 255 ? 1 : 0;
        }
    }
    EXPECT_GT(covered, 10);
}

} // namespace

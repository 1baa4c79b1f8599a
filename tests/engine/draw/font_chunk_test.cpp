// The FONT chunk read back from what the writer baked, in both record
// layouts: names, sizes (a negative size taken as positive), line heights,
// glyph records and kerning used in place, empty slots; and every broken
// offset, count and kerning run refused as a load error.
#include "engine/world/asset_names.h"
#include "tests/engine/draw/font_data_file.h"
#include "tests/engine/draw/font_fixture.h"

namespace {

class FontChunk : public FontTest {
protected:
    void TearDown() override
    {
        Font_FreeAll();
        TexturePageEntries_Reset();
        TexturePages_Reset();
        g_GameHeader.version = 0;
        FontTest::TearDown();
    }
};

TEST_F(FontChunk, BothLayoutsReadBackWhatWasBaked)
{
    FontBakeOptions options;
    options.size = 12;
    GameDescription game = GameWithBakedFont(options);
    const FontEntry baked = *game.fonts[1];
    game.fonts[1]->size = -12;
    for (int version : {16, 17}) {
        FontDataFile file(game, version);
        ASSERT_TRUE(file.Load()) << version << FontDataFile::Messages();
        EXPECT_EQ(Font_Count(), 2);
        EXPECT_FALSE(Font_Exists(0));
        EXPECT_STREQ(Font_GetName(0), "<undefined>");
        EXPECT_STREQ(Font_GetName(1), "fnt_body");
        EXPECT_EQ(Font_FindByName("fnt_body"), 1);
        CFontGM* font = Font_Get(1);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->m_name, "DejaVu Sans");
        EXPECT_FLOAT_EQ(font->m_size, 12.0f) << version;
        EXPECT_EQ(font->m_antialias, 3);
        EXPECT_EQ(font->GlyphCount(), static_cast<int32_t>(baked.glyphs.size()));
        EXPECT_EQ(font->LineHeight(), version >= 17 ? baked.lineHeight : font->LargestGlyphHeight()) << version;
        const FontGlyph* a = font->GetGlyph('A');
        ASSERT_NE(a, nullptr);
        const FontGlyphEntry& written = baked.glyphs['A' - 32];
        EXPECT_EQ(a->x, written.x);
        EXPECT_EQ(a->y, written.y);
        EXPECT_EQ(a->width, written.width);
        EXPECT_EQ(a->shift, written.shift);
        for (const FontGlyphEntry& glyph : baked.glyphs) {
            for (const auto& [other, amount] : glyph.kerning) {
                const FontKerning* pair = CFontGM::FindKerning(font->GetGlyph(glyph.code), other);
                ASSERT_NE(pair, nullptr);
                EXPECT_EQ(pair->amount, amount);
            }
        }
        // No U+25AF in the baked range: a missing character has no glyph.
        EXPECT_EQ(font->GetGlyph(0x3000), nullptr);
    }
}

TEST_F(FontChunk, BrokenOffsetsCountsAndKerningRunsAreLoadErrors)
{
    FontBakeOptions options;
    const GameDescription game = GameWithBakedFont(options);
    struct Fault {
        const char* name;
        void (*patch)(FontDataFile& file, size_t record, size_t glyph);
    };
    const Fault faults[] = {
        {"font count past the chunk", [](FontDataFile& f, size_t, size_t) { f.Patch(f.Payload("FONT"), 1u << 28); }},
        {"record outside the file",
         [](FontDataFile& f, size_t, size_t) { f.Patch(f.Payload("FONT") + 8, static_cast<uint32_t>(f.Size())); }},
        {"record cut by the file's end",
         [](FontDataFile& f, size_t, size_t) { f.Patch(f.Payload("FONT") + 8, static_cast<uint32_t>(f.Size() - 8)); }},
        {"family name outside the file",
         [](FontDataFile& f, size_t r, size_t) { f.Patch(r + 4, static_cast<uint32_t>(f.Size() + 16)); }},
        {"page entry outside the file",
         [](FontDataFile& f, size_t r, size_t) { f.Patch(r + 28, static_cast<uint32_t>(f.Size())); }},
        {"page entry at an odd offset", [](FontDataFile& f, size_t r, size_t) { f.Patch(r + 28, f.Word(r + 28) + 1); }},
        {"glyph count past the file", [](FontDataFile& f, size_t r, size_t) { f.Patch(r + 56, 1u << 30); }},
        {"glyph outside the file",
         [](FontDataFile& f, size_t r, size_t) { f.Patch(r + 60, static_cast<uint32_t>(f.Size() - 4)); }},
        {"glyph at an odd offset", [](FontDataFile& f, size_t r, size_t) { f.Patch(r + 60, f.Word(r + 60) + 1); }},
        {"kerning run past the file", [](FontDataFile& f, size_t, size_t g) { f.Patch16(g + 14, 0x7FFF); }},
        {"negative kerning count", [](FontDataFile& f, size_t, size_t g) { f.Patch16(g + 14, 0x8000); }},
    };
    for (const Fault& fault : faults) {
        FontDataFile file(game, 17);
        const size_t record = file.Listed("FONT", 1);
        fault.patch(file, record, file.Word(record + 60 + 4 * (game.fonts[1]->glyphs.size() - 1)));
        EXPECT_FALSE(file.Load()) << fault.name;
        EXPECT_NE(FontDataFile::Messages().find("in chunk \"FONT\""), std::string::npos)
            << fault.name << ": " << FontDataFile::Messages();
    }
}

TEST_F(FontChunk, FontsAreNamedAssetsOnlyWhileTheyExist)
{
    Font_InstallChunkReader();
    FontBakeOptions options;
    FontDataFile file(GameWithBakedFont(options), 17);
    ASSERT_TRUE(file.Load());
    struct Lookup {
        int32_t index;
        int32_t kind;
        const char* name;  // null: names nothing
    };
    const Lookup lookups[] = {
        {1, ASSET_FONT, "fnt_body"}, {0, ASSET_FONT, nullptr},     {2, ASSET_FONT, nullptr},
        {-1, ASSET_FONT, nullptr},   {1, ASSET_SHADER, nullptr},   {1, 14, nullptr},
        {1, -1, nullptr},
    };
    for (const Lookup& lookup : lookups) {
        const char* name = Asset_GetName(lookup.index, lookup.kind);
        if (lookup.name == nullptr)
            EXPECT_EQ(name, nullptr) << lookup.index << " of kind " << lookup.kind;
        else
            EXPECT_STREQ(name, lookup.name);
    }
    Font_Delete(1);
    EXPECT_EQ(Asset_GetName(1, ASSET_FONT), nullptr);
}

} // namespace

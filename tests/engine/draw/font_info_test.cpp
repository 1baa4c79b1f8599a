// font_get_info read back as a game reads it (the built-in variable table
// registered, so "x" and "y" are built-in variable names), for a font of the
// data file and for a font added from a TrueType file: the font's settings,
// its effect settings, and one member per glyph with the page offset added.
#include "tests/engine/draw/font_call_fixture.h"
#include "tests/engine/draw/font_data_file.h"

namespace {

class FontInfo : public FontCallTest {};

TEST_F(FontInfo, DescribesDataFileAndAddedFontsAndEveryGlyph)
{
    FontBakeOptions options;
    FontDataFile file(GameWithBakedFont(options), 17);
    ASSERT_TRUE(file.Load());
    const int32_t added = Font_AddFreeType("DejaVuSans.ttf", 14, false, true, 32, 127);
    ASSERT_EQ(added, 2);
    ASSERT_NE(Font_Get(added)->GetGlyph('A'), nullptr);  // cached: x and y are its cell
    struct Case {
        int32_t id;
        const char* name;
        double size;
        bool freetype;
        bool italic;
    };
    const Case cases[] = {
        {1, "DejaVu Sans", 12.0, false, false},
        {added, "DejaVuSans.ttf", 14.0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome info = Invoke("font_get_info", {Real(c.id)});
        ASSERT_EQ(RValue_GetKind(&info.result), VALUE_OBJECT);
        GCOwnerScope owner(info.result.obj);
        KZObjectBase* o = info.result.obj;
        const CFontGM* font = Font_Get(c.id);
        EXPECT_EQ(MemberReal(o, "size"), c.size);
        const RValue* name = Member(o, "name");
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(RValue_StringText(name), c.name);
        EXPECT_EQ(MemberReal(o, "spriteIndex"), -1.0);
        EXPECT_EQ(MemberReal(o, "ascenderOffset"), font->m_ascenderOffset);
        EXPECT_EQ(MemberReal(o, "ascender"), font->m_ascender);
        EXPECT_EQ(MemberReal(o, "texture"),
                  font->m_pageEntry != nullptr ? font->m_pageEntry->texturePage : font->m_textureId);
        EXPECT_EQ(MemberBool(o, "bold"), 0);
        EXPECT_EQ(MemberBool(o, "italic"), c.italic ? 1 : 0);
        EXPECT_EQ(MemberBool(o, "freetype"), c.freetype ? 1 : 0);
        EXPECT_EQ(MemberBool(o, "sdfEnabled"), 0);
        EXPECT_EQ(MemberBool(o, "effectsEnabled"), 0);
        EXPECT_EQ(MemberReal(o, "sdfSpread"), font->m_sdfSpread);

        KZObjectBase* effects = MemberObject(o, "effectParams");
        ASSERT_NE(effects, nullptr);
        EXPECT_EQ(MemberReal(effects, "glowEnd"), 32.0);
        EXPECT_EQ(MemberReal(effects, "dropShadowColour"), 4278190080.0);  // 0xFF000000, unsigned
        EXPECT_EQ(MemberBool(effects, "outlineEnable"), 0);

        KZObjectBase* glyphs = MemberObject(o, "glyphs");
        ASSERT_NE(glyphs, nullptr);
        const int32_t originX = font->m_pageEntry != nullptr ? font->m_pageEntry->sourceX : 0;
        const int32_t originY = font->m_pageEntry != nullptr ? font->m_pageEntry->sourceY : 0;
        int32_t kerned = 0;
        for (int32_t i = 0; i < font->GlyphCount(); ++i) {
            const FontGlyph* glyph = font->GlyphAt(i);
            if (glyph->Code() >= 128)
                continue;  // keyed by its UTF-8 text; the ASCII ones suffice here
            // A FreeType font's table starts with a made space before the
            // file's own: the member holds the last record of a code.
            if (i + 1 < font->GlyphCount() && font->GlyphAt(i + 1)->Code() == glyph->Code())
                continue;
            const char key[2] = {static_cast<char>(glyph->Code()), 0};
            KZObjectBase* g = MemberObject(glyphs, key);
            ASSERT_NE(g, nullptr) << key;
            SCOPED_TRACE(glyph->Code());
            EXPECT_EQ(MemberReal(g, "char"), glyph->Code());
            EXPECT_EQ(MemberReal(g, "x"), glyph->x + originX) << key;
            EXPECT_EQ(MemberReal(g, "y"), glyph->y + originY) << key;
            EXPECT_EQ(MemberReal(g, "w"), glyph->width) << key;
            EXPECT_EQ(MemberReal(g, "h"), glyph->height) << key;
            EXPECT_EQ(MemberReal(g, "shift"), glyph->shift) << key;
            EXPECT_EQ(MemberReal(g, "offset"), glyph->offset) << key;
            EXPECT_EQ(KZObjectBase_HasMember(g, "kerning"), glyph->kerningCount > 0) << key;
            kerned += glyph->kerningCount > 0 ? 1 : 0;
        }
        if (!c.freetype) {
            EXPECT_GT(kerned, 0);  // DejaVu Sans kerns, e.g. "AV"
        }
        RValue_Release(&info.result);
    }
}

} // namespace

// Sprite fonts over the four-frame test sprite (8 x 8 frames, origin 4, 4):
// letters mapped to frames, proportional widths from the frames' page
// entries, the space added with the widest letter's advance, invalid
// sprites refused, replacement keeping the slot, and the frames the text
// draws (a golden of every text form).
#include "engine/draw/font.h"
#include "engine/draw/font_table.h"
#include "engine/draw/text.h"
#include "engine/render/vertex_batch.h"
#include "tests/engine/draw/sprite_draw_fixture.h"

#include <string>
#include <vector>

namespace {

class SpriteFont : public SpriteDrawTest {
protected:
    void TearDown() override
    {
        VertexBatch_Flush();
        Font_FreeAll();
        Text_Shutdown();
        SpriteDrawTest::TearDown();
    }
};

struct GlyphWant {
    uint16_t code;
    int16_t frame;
    int16_t shift;
    int16_t offset;
};

TEST_F(SpriteFont, LettersMapToFramesAndTheSpaceAdvancesAsTheWidestLetter)
{
    struct Case {
        const char* name;
        const char* letters;  // null: first 'A', one letter per frame
        int32_t proportional;
        int32_t separation;
        std::vector<GlyphWant> glyphs;  // in code order
        uint32_t last;
    };
    // Frame 1's visible part is x 2 to 6, frame 2's x 1 to 7.
    m_entries[1].targetX = 2;
    m_entries[1].targetWidth = 4;
    m_entries[2].targetX = 1;
    m_entries[2].targetWidth = 6;
    const Case cases[] = {
        {"whole frames, a space added", nullptr, 0, 0,
         {{' ', 4, 8, 0}, {'A', 0, 8, 0}, {'B', 1, 8, 0}, {'C', 2, 8, 0}, {'D', 3, 8, 0}}, 32 + 5},
        {"proportional, with separation", nullptr, 1, 2,
         {{' ', 4, 10, 0}, {'A', 0, 10, 0}, {'B', 1, 6, -2}, {'C', 2, 8, -1}, {'D', 3, 10, 0}}, 32 + 5},
        {"proportional other than 1 measures whole frames", nullptr, 2, 0,
         {{' ', 4, 8, 0}, {'A', 0, 8, 0}, {'B', 1, 8, 0}, {'C', 2, 8, 0}, {'D', 3, 8, 0}}, 32 + 5},
        {"a given space is a frame of its own", "A B", 1, 1, {{' ', 1, 5, -2}, {'A', 0, 9, 0}, {'B', 2, 7, -1}},
         32 + 3},
        {"letters beyond the frames are dropped", "wxyz!?", 0, 0,
         {{' ', 4, 8, 0}, {'w', 0, 8, 0}, {'x', 1, 8, 0}, {'y', 2, 8, 0}, {'z', 3, 8, 0}}, 32 + 5},
        {"no letters: a space that does not advance", "", 0, 0, {{' ', 0, 0, 0}}, 32 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t id = c.letters == nullptr ? Font_AddSprite(m_index, 'A', c.proportional, c.separation)
                                                : Font_AddSpriteExt(m_index, c.letters, c.proportional, c.separation);
        ASSERT_GE(id, 0);
        CFontGM* font = Font_Get(id);
        EXPECT_TRUE(font->IsSprite());
        ASSERT_EQ(font->GlyphCount(), static_cast<int32_t>(c.glyphs.size()));
        for (size_t i = 0; i < c.glyphs.size(); ++i) {
            const FontGlyph* glyph = font->GlyphAt(static_cast<int32_t>(i));
            EXPECT_EQ(glyph->Code(), c.glyphs[i].code) << i;
            EXPECT_EQ(glyph->width, c.glyphs[i].frame) << i;
            EXPECT_EQ(glyph->height, 8) << i;
            EXPECT_EQ(glyph->shift, c.glyphs[i].shift) << i;
            EXPECT_EQ(glyph->offset, c.glyphs[i].offset) << i;
        }
        EXPECT_EQ(font->m_first, 32u);
        EXPECT_EQ(font->m_last, c.last);
        EXPECT_EQ(font->LineHeight(), 8);
    }

    // A sprite that is missing or has no frame page entries makes no font.
    const int32_t count = Font_Count();
    EXPECT_EQ(Font_AddSprite(m_index + 5, 'A', 0, 0), -1);
    EXPECT_EQ(Font_AddSprite(-1, 'A', 0, 0), -1);
    m_sprite->frames[2] = nullptr;
    EXPECT_EQ(Font_AddSpriteExt(m_index, "ABCD", 0, 0), -1);
    m_sprite->frames[2] = &m_entries[2];
    EXPECT_EQ(Font_Count(), count);

    // Replacing takes the slot and keeps its name; a bad sprite or slot is refused.
    const char* name = Font_GetName(0);
    ASSERT_TRUE(Font_ReplaceSpriteExt(0, m_index, "xy", 0, 0));
    EXPECT_STREQ(Font_GetName(0), name);
    EXPECT_NE(Font_Get(0)->GetGlyph('x'), nullptr);
    EXPECT_FALSE(Font_ReplaceSprite(0, m_index + 5, 'A', 0, 0));
    EXPECT_FALSE(Font_ReplaceSprite(count, m_index, 'A', 0, 0));
    EXPECT_NE(Font_Get(0)->GetGlyph('x'), nullptr);
}

TEST_F(SpriteFont, TextDrawsEachLetterAsItsFrameWithTheOriginAtThePen)
{
    const int32_t id = Font_AddSprite(m_index, 'A', 0, 0);
    ASSERT_GE(id, 0);
    Font_SetCurrent(id);
    Batches();
    Text_Draw(10, 10, "AB CZ", -1, -1);  // Z is not in the font: skipped
    const std::vector<RecordedBatch> batches = Batches();
    std::vector<int32_t> frames;
    std::vector<float> lefts;
    for (const RecordedBatch& batch : batches) {
        for (int64_t quad = 0; quad + 5 < batch.Count(); quad += 6) {
            frames.push_back(static_cast<int32_t>(std::lround(batch.V24(quad).u * 32.0f)) / 8);
            lefts.push_back(batch.V24(quad).x);
        }
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(lefts, (std::vector<float>{6, 14, 30}));  // the space advances 8
    EXPECT_EQ(Text_Width("AB C", -1), 32);

    // Once the sprite is gone the font draws nothing.
    Sprite_Delete(m_index);
    Text_Draw(10, 10, "AB", -1, -1);
    EXPECT_TRUE(Batches().empty());
    m_index = Sprite_NewEmpty();  // the fixture's tear-down wants a sprite
    m_sprite = Sprite_Get(m_index);
}

TEST_F(SpriteFont, EveryTextFormGolden)
{
    VertexBatch_SetObserver(nullptr);
    Draw_SetColourWord(0xFFFFFFFFu);
    Graphics_Clear(0xFF302020u, 1.0f, 3);
    m_entries[1].targetX = 2;
    m_entries[1].targetWidth = 4;
    const int32_t id = Font_AddSprite(m_index, 'A', 1, 1);
    ASSERT_GE(id, 0);
    Font_SetCurrent(id);
    Text_Draw(8, 8, "ABCD DCBA", -1, -1);
    Text_DrawColour(8, 24, "ABCD\nDCBA", -1, -1, 0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF, 1.0f);
    Text_DrawTransformed(8, 60, "ABCD", -1, -1, 2.0f, 2.0f, 0.0f);
    Text_DrawTransformed(90, 60, "ABCD", -1, -1, 1.0f, 1.0f, 30.0f);
    Text_DrawTransformedColour(20, 90, "ABCD", -1, -1, 1.5f, 1.5f, -20.0f, 0x0000FF, 0x0000FF, 0xFFFFFF,
                               0xFFFFFF, 1.0f);
    Draw_SetColour(0x00FFFF);
    Text_SetHAlign(2);
    Text_Draw(120, 112, "DC BA", -1, -1);
    VertexBatch_Flush();
    EXPECT_TRUE(Golden_Matches("text_sprite_font", Golden_ReadScreen()));
}

} // namespace

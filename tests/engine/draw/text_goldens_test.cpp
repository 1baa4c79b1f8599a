// Text against golden images: the built-in font in the nine alignments with
// wrapping; gradients and transformed text at 0.0005, 0.002 and 30 degrees;
// DejaVu Sans added from its file, anti-aliased and monochrome; and a font
// baked by the writer and read from a data file.
#include "engine/draw/shapes.h"
#include "tests/engine/draw/font_data_file.h"
#include "tests/engine/draw/font_fixture.h"

namespace {

class TextGolden : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        VertexBatch_SetObserver(nullptr);
        Draw_SetColourWord(0xFFFFFFFFu);
        Graphics_Clear(0xFF402020u, 1.0f, 3);
    }
    void TearDown() override
    {
        VertexBatch_Flush();
        Font_FreeAll();
        TexturePageEntries_Reset();
        TexturePages_Reset();
        g_GameHeader.version = 0;
        FontTest::TearDown();
    }
    static RgbaImage Shot()
    {
        VertexBatch_Flush();
        return Golden_ReadScreen();
    }
};

TEST_F(TextGolden, BuiltinFontInNineAlignmentsWithWrapping)
{
    Font_SetCurrent(-1);
    for (int32_t v = 0; v < 3; ++v) {
        for (int32_t h = 0; h < 3; ++h) {
            const float x = 22.0f + 42.0f * h;
            const float y = 22.0f + 42.0f * v;
            Text_SetHAlign(h);
            Text_SetVAlign(v);
            Draw_SetColour(0x00FFFF);
            Text_Draw(x, y, "ab c", -1, 20);
            Draw_SetColour(0x0000FF);
            Draw_Rectangle(x - 1, y - 1, x, y, false);
        }
    }
    EXPECT_TRUE(Golden_Matches("text_alignments", Shot()));
}

TEST_F(TextGolden, GradientsAndTransformedText)
{
    Font_SetCurrent(-1);
    Text_DrawColour(4, 2, "Gradient", -1, -1, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 1.0f);
    Text_DrawTransformed(4, 24, "0.0005", -1, -1, 1.0f, 1.0f, 0.0005f);
    Text_DrawTransformed(64, 24, "0.002", -1, -1, 1.0f, 1.0f, 0.002f);
    Text_DrawTransformed(10, 100, "30 deg", -1, -1, 1.5f, 1.0f, 30.0f);
    Text_DrawTransformedColour(70, 120, "rot", -1, -1, 1.0f, 2.0f, 90.0f, 0x00FFFF, 0x00FFFF, 0xFF00FF, 0xFF00FF,
                               1.0f);
    EXPECT_TRUE(Golden_Matches("text_gradient_transformed", Shot()));
}

TEST_F(TextGolden, DejaVuSansByFontAddAntialiasedAndMonochrome)
{
    const int32_t smooth = Font_AddFreeType("DejaVuSans.ttf", 12, false, false, 32, 127);
    Font_SetAddAntialias(false);
    const int32_t mono = Font_AddFreeType("DejaVuSans.ttf", 12, false, false, 32, 127);
    Font_SetAddAntialias(true);
    ASSERT_GE(smooth, 0);
    ASSERT_GE(mono, 0);
    Font_SetCurrent(smooth);
    Text_Draw(4, 4, "Kavo AVAWg\nanti-aliased", -1, -1);
    Font_SetCurrent(mono);
    Draw_SetColour(0x80FF80);
    Text_Draw(4, 64, "Kavo AVAWg\nmonochrome", -1, -1);
    EXPECT_TRUE(Golden_Matches("text_dejavu_sans", Shot()));
}

TEST_F(TextGolden, FontBakedIntoTheDataFile)
{
    FontBakeOptions options;
    options.size = 14;
    FontDataFile file(GameWithBakedFont(options), 17);
    ASSERT_TRUE(file.Load()) << FontDataFile::Messages();
    Font_SetCurrent(1);
    Text_Draw(4, 4, "Baked page\nTo AVA", -1, -1);
    Text_DrawColour(4, 64, "gradient", -1, -1, 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 1.0f);
    EXPECT_TRUE(Golden_Matches("text_data_file_font", Shot()));
}

} // namespace

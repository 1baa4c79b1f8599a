// Distance-field text against golden images: a font baked with a spread of
// 4 drawn plain at 1x and 4x, and with an outline, a glow and a drop shadow
// through the SDF shaders the writer emits.
#include "engine/draw/font_sdf.h"
#include "engine/render/shader_state.h"
#include "engine/render/shader_table.h"
#include "tests/engine/draw/font_data_file.h"
#include "tests/engine/draw/font_fixture.h"

namespace {

class SdfTextGolden : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        VertexBatch_SetObserver(nullptr);
        Draw_SetColourWord(0xFFFFFFFFu);
        Graphics_Clear(0xFF402020u, 1.0f, 3);
        FontBakeOptions options;
        options.size = 14;
        options.sdfSpread = 4;
        m_file = std::make_unique<FontDataFile>(GameWithBakedFont(options), 17);
        ASSERT_TRUE(m_file->Load()) << FontDataFile::Messages();
        Font_InitSDFShaders();
        Font_SetCurrent(1);
        m_font = Font_Get(1);
        ASSERT_NE(m_font, nullptr);
    }
    void TearDown() override
    {
        VertexBatch_Flush();
        Shader_Reset();
        Shader_ResetTable();
        Font_InitSDFShaders();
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
    std::unique_ptr<FontDataFile> m_file;
    CFontGM* m_font = nullptr;
};

TEST_F(SdfTextGolden, PlainAtOneAndFourTimes)
{
    Text_Draw(4, 4, "SDF text 1x", -1, -1);
    Draw_SetColour(0x80FFFF);
    Text_DrawTransformed(4, 28, "Ag", -1, -1, 4.0f, 4.0f, 0.0f);
    EXPECT_TRUE(Golden_Matches("text_sdf_plain", Shot()));
}

TEST_F(SdfTextGolden, OutlineGlowAndShadow)
{
    FontEffectParams& effects = m_font->m_effects;
    effects.effectsEnabled = true;
    effects.outlineEnable = true;
    effects.outlineDistance = 1.5f;
    effects.outlineColour = 0x0000FF;  // red
    Text_DrawTransformed(4, 2, "Outline", -1, -1, 2.0f, 2.0f, 0.0f);

    effects.outlineEnable = false;
    effects.glowEnable = true;
    effects.glowStart = 0.0f;
    effects.glowEnd = 3.0f;
    effects.glowColour = 0x00FF00;  // green
    Text_DrawTransformed(4, 44, "Glow", -1, -1, 2.0f, 2.0f, 0.0f);

    effects.glowEnable = false;
    effects.dropShadowEnable = true;
    effects.dropShadowSoftness = 3.0f;
    effects.dropShadowOffsetX = 2.0f;
    effects.dropShadowOffsetY = 2.0f;
    effects.dropShadowColour = 0x000000;
    effects.dropShadowAlpha = 0.8f;
    Text_DrawTransformed(4, 86, "Shadow", -1, -1, 2.0f, 2.0f, 0.0f);
    EXPECT_TRUE(Golden_Matches("text_sdf_effects", Shot()));
}

} // namespace

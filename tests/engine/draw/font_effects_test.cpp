// Distance-field fonts and their effects: settings structs applied with
// their clamps and "Color" keys, the SDF built-ins' ranges and errors, the
// threshold, and the passes text draws in (a shadow pass first, none of the
// font's shaders while a script shader is set).
#include "tests/engine/draw/font_call_fixture.h"

#include "engine/render/shader_table.h"
#include "engine/runtime/object_prototypes.h"

#include <cmath>

namespace {

class FontEffects : public FontCallTest {
protected:
    // A struct with the given real members; the caller releases it.
    static RValue Settings(const std::vector<std::pair<const char*, double>>& members)
    {
        RValue settings;
        JS_NewObject(&settings);
        for (const auto& [name, value] : members)
            KZObjectBase_AddReal(settings.obj, name, value, 0);
        return settings;
    }
    // A data-file font baked with distance fields (font 1), its shaders loaded.
    void LoadSdfFont(int32_t spread)
    {
        FontBakeOptions options;
        options.size = 14;
        options.sdfSpread = spread;
        m_file = std::make_unique<FontDataFile>(GameWithBakedFont(options), 17);
        ASSERT_TRUE(m_file->Load()) << FontDataFile::Messages();
        Font_InitSDFShaders();
        ASSERT_TRUE(Font_Get(1)->m_sdfEnabled);
    }
    std::unique_ptr<FontDataFile> m_file;
};

TEST_F(FontEffects, SettingsAreClampedAndTakeColorKeysWhenColourIsMissing)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, double>> members;
        float FontEffectParams::*field;  // null: a colour, checked below
        float expected;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {"glowEnd held to 64", {{"glowEnd", 100}}, &FontEffectParams::glowEnd, 64.0f},
        {"thickness held to -32", {{"thickness", -40}}, &FontEffectParams::thickness, -32.0f},
        {"thickness not a number", {{"thickness", nan}}, &FontEffectParams::thickness, 32.0f},
        {"alpha held to 1", {{"coreAlpha", 2.5}}, &FontEffectParams::coreAlpha, 1.0f},
        {"alpha held to 0", {{"dropShadowAlpha", -1}}, &FontEffectParams::dropShadowAlpha, 0.0f},
        {"alpha not a number", {{"glowAlpha", nan}}, &FontEffectParams::glowAlpha, 1.0f},
        {"distance held to 0", {{"outlineDistance", -5}}, &FontEffectParams::outlineDistance, 0.0f},
        {"softness not a number", {{"dropShadowSoftness", nan}}, &FontEffectParams::dropShadowSoftness, 64.0f},
        {"offsets unclamped", {{"dropShadowOffsetX", -300}}, &FontEffectParams::dropShadowOffsetX, -300.0f},
        {"a missing key keeps the field", {{"unrelated", 5}}, &FontEffectParams::glowEnd, 32.0f},
    };
    for (const Case& c : cases) {
        Font_Get(0)->m_effects = FontEffectParams{};
        RValue settings = Settings(c.members);
        Invoke("font_enable_effects", {Real(0), Real(1), settings});
        EXPECT_EQ(Font_Get(0)->m_effects.*c.field, c.expected) << c.what;
        EXPECT_TRUE(Font_Get(0)->m_effects.effectsEnabled) << c.what;
    }

    struct ColourCase {
        const char* what;
        std::vector<std::pair<const char*, double>> members;
        uint32_t FontEffectParams::*field;
        uint32_t expected;
    };
    const ColourCase colours[] = {
        {"coreColor alone", {{"coreColor", 0x123456}}, &FontEffectParams::coreColour, 0x123456u},
        {"coreColour wins", {{"coreColor", 0x123456}, {"coreColour", 0xABCDEF}}, &FontEffectParams::coreColour,
         0xABCDEFu},
        {"glowColor", {{"glowColor", 0xFF}}, &FontEffectParams::glowColour, 0xFFu},
        {"outlineColor", {{"outlineColor", 0xFF00}}, &FontEffectParams::outlineColour, 0xFF00u},
        {"dropShadowColor", {{"dropShadowColor", 0xFF0000}}, &FontEffectParams::dropShadowColour, 0xFF0000u},
        {"unsigned colour", {{"glowColour", 4278190335.0}}, &FontEffectParams::glowColour, 0xFF0000FFu},
    };
    for (const ColourCase& c : colours) {
        Font_Get(0)->m_effects = FontEffectParams{};
        RValue settings = Settings(c.members);
        Invoke("font_enable_effects", {Real(0), Real(1), settings});
        EXPECT_EQ(Font_Get(0)->m_effects.*c.field, c.expected) << c.what;
    }

    // Booleans, and font_get_info reporting what was applied in table order.
    RValue settings = Settings({{"outlineEnable", 1}, {"glowStart", 3}});
    Invoke("font_enable_effects", {Real(0), Real(0), settings});
    EXPECT_FALSE(Font_Get(0)->m_effects.effectsEnabled);
    EXPECT_TRUE(Font_Get(0)->m_effects.outlineEnable);
    Outcome info = Invoke("font_get_info", {Real(0)});
    ASSERT_EQ(RValue_GetKind(&info.result), VALUE_OBJECT);
    {
        GCOwnerScope owner(info.result.obj);
        KZObjectBase* effects = MemberObject(info.result.obj, "effectParams");
        EXPECT_EQ(MemberBool(effects, "outlineEnable"), 1);
        EXPECT_EQ(MemberReal(effects, "glowStart"), 3.0);
        EXPECT_EQ(MemberBool(info.result.obj, "effectsEnabled"), 0);
    }
    RValue_Release(&info.result);
}

TEST_F(FontEffects, SdfBuiltinsCheckTheFontKindAndTheSpreadRange)
{
    LoadSdfFont(4);
    const int32_t added = Font_AddFreeType("DejaVuSans.ttf", 12, false, false, 32, 127);
    ASSERT_EQ(added, 2);
    EXPECT_EQ(InvokeReal("font_get_sdf_spread", {Real(added)}), 8.0);  // FreeType's own default
    struct SpreadCase {
        int32_t spread;
        bool accepted;
    };
    for (const SpreadCase& c : {SpreadCase{1, false}, SpreadCase{2, true}, SpreadCase{32, true},
                                SpreadCase{33, false}}) {
        Font_Get(added)->m_sdfSpread = 8;
        Outcome outcome = Invoke("font_sdf_spread", {Real(added), Real(c.spread)});
        EXPECT_EQ(Font_Get(added)->m_sdfSpread, c.accepted ? c.spread : 8) << c.spread;
        const std::string message = "font_sdf_spread() - specified spread value " + std::to_string(c.spread) +
                                    " out of range (must be between 2 and 32)\n";
        EXPECT_EQ(outcome.printed.find(message) != std::string::npos, !c.accepted) << outcome.printed;
        EXPECT_EQ(outcome.error, "");
    }

    struct SdfErrorCase {
        const char* builtin;
        int32_t font;
        const char* error;  // contained in the runtime error
    };
    const SdfErrorCase errors[] = {
        {"font_enable_sdf", 1, "SDF rendering mode can only be dynamically enabled\\disabled for freetype fonts"},
        {"font_sdf_spread", 1, "SDF spread value can only be changed for freetype fonts added using font_add()"},
        {"font_enable_sdf", 7, "font_enable_sdf() - font not found"},
        {"font_get_sdf_enabled", 0, "font_get_sdf_enabled() - font not found"},  // slot 0 is empty
        {"font_get_sdf_spread", -1, "font_get_sdf_spread() - font not found"},
        {"font_enable_effects", 9, "font_enable_effects() - font not found"},
    };
    Outcome tooFew = Invoke("font_enable_effects", {Real(1)});
    EXPECT_NE(tooFew.error.find("font_enable_effects() - takes a font"), std::string::npos) << tooFew.error;
    for (const SdfErrorCase& c : errors) {
        Outcome outcome = Invoke(c.builtin, {Real(c.font), Real(1)});
        EXPECT_NE(outcome.error.find(c.error), std::string::npos) << c.builtin << ": " << outcome.error;
        RValue_Release(&outcome.result);
    }
    EXPECT_TRUE(Font_Get(1)->m_sdfEnabled);  // the data-file font keeps its mode
    EXPECT_EQ(InvokeReal("font_get_sdf_enabled", {Real(1)}), 1.0);
    EXPECT_EQ(InvokeReal("font_get_sdf_spread", {Real(1)}), 4.0);

    // Switching a FreeType font to distance fields re-rasterises its glyphs,
    // now wider by the spread on each side.
    const int32_t plainWidth = Font_Get(added)->GetGlyph('H')->width;
    Invoke("font_sdf_spread", {Real(added), Real(6)});
    Invoke("font_enable_sdf", {Real(added), Real(1)});
    EXPECT_EQ(InvokeReal("font_get_sdf_enabled", {Real(added)}), 1.0);
    Text_SetHAlign(0);
    Font_SetCurrent(added);
    Text_Draw(4, 4, "H", -1, -1);
    EXPECT_EQ(Font_LibrarySpread(), 6);
    EXPECT_EQ(Font_Get(added)->GetGlyph('H')->width, plainWidth + 2 * 6);
}

TEST_F(FontEffects, ThresholdIsTheFieldValueAtADistanceOutsideTheOutline)
{
    struct Case {
        float distance;
        int32_t spread;
        float expected;
    };
    const Case cases[] = {{0, 8, 0.5f}, {8, 8, 0.0f + 0.001f}, {-4, 8, 0.75f}, {4, 8, 0.25f},
                          {-100, 8, 0.9999f}, {2, 2, 0.001f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Font_SDFThreshold(c.distance, c.spread), c.expected) << c.distance << " " << c.spread;
}

TEST_F(FontEffects, DropShadowDrawsAShadowPassFirstUnlessAScriptShaderIsSet)
{
    LoadSdfFont(4);
    Font_SetCurrent(1);
    CFontGM* font = Font_Get(1);
    font->m_effects.effectsEnabled = true;
    font->m_effects.dropShadowEnable = true;
    font->m_effects.dropShadowOffsetX = 3;
    font->m_effects.dropShadowOffsetY = 5;
    Batches();

    // Two quads a pass: the shadow's at the offset, then the text's (the
    // recorder joins the passes' batches).
    Text_Draw(20, 20, "Hi", -1, -1);
    std::vector<RecordedBatch> batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].Count(), 24);
    float sx = 0, sy = 0, tx = 0, ty = 0;
    uint32_t colour = 0;
    batches[0].At(0, &sx, &sy, &colour);
    batches[0].At(12, &tx, &ty, &colour);
    EXPECT_FLOAT_EQ(sx - tx, 3.0f);
    EXPECT_FLOAT_EQ(sy - ty, 5.0f);
    EXPECT_EQ(Shader_Current(), nullptr);
    EXPECT_EQ(Font_ActiveSDFPass(), -1);
    EXPECT_TRUE(Font_NeedsShadowPass(font, nullptr));

    // A script shader takes precedence: one pass, no shadow, the shader stays.
    const int32_t script = Shader_FindByName("__kz_sdf_shader");
    ASSERT_GE(script, 0);
    ASSERT_TRUE(Shader_Set(script));
    Shader_ApplyPending();
    EXPECT_FALSE(Font_NeedsShadowPass(font, nullptr));
    Text_Draw(20, 20, "Hi", -1, -1);
    batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].Count(), 12);
    EXPECT_EQ(Shader_Current(), Shader_Get(script));
    Shader_Reset();

    // Settings given by the caller decide instead of the font's.
    FontEffectParams none;
    EXPECT_FALSE(Font_NeedsShadowPass(font, &none));
}

} // namespace

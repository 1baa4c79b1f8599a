// Signed-distance-field passes, the effect settings and the SDF built-ins.
#include "engine/draw/font_sdf.h"

#include "engine/draw/font.h"
#include "engine/draw/font_table.h"
#include "engine/platform/console.h"
#include "engine/render/render_state.h"
#include "engine/render/shader_state.h"
#include "engine/render/shader_table.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/builtin_args.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kSdfShaderNames[3] = {"__kz_sdf_shader", "__kz_sdf_effect_shader", "__kz_sdf_blur_shader"};

enum SdfPassKind : int32_t { kPassPlain = 0, kPassEffect = 1, kPassShadow = 2 };

enum EffectUniform : int32_t {
    kDrawGlow,
    kGlowMinMax,
    kGlowCol,
    kDrawOutline,
    kOutlineThresh,
    kOutlineCol,
    kCoreThresh,
    kCoreCol,
    kEffectUniformCount
};
constexpr const char* kEffectUniformNames[kEffectUniformCount] = {
    "vn_SDF_DrawGlow",  "vn_SDF_Glow_MinMax",    "vn_SDF_Glow_Col",    "vn_SDF_DrawOutline",
    "vn_SDF_Outline_Thresh", "vn_SDF_Outline_Col", "vn_SDF_Core_Thresh", "vn_SDF_Core_Col"};
enum BlurUniform : int32_t { kBlurMinMax, kBlurCol, kBlurUniformCount };
constexpr const char* kBlurUniformNames[kBlurUniformCount] = {"vn_SDF_Blur_MinMax", "vn_SDF_Blur_Col"};

struct SdfState {
    int32_t shaders[3] = {-1, -1, -1};
    int32_t effectUniforms[kEffectUniformCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t blurUniforms[kBlurUniformCount] = {-1, -1};
    // The program each kind's handles were looked up in (-1: not yet): a
    // shader read before the device existed compiles later.
    int32_t resolvedProgram[3] = {-1, -1, -1};
    int32_t activeKind = -1;
    uint32_t savedMagFilter = 0;
    uint32_t savedMinFilter = 0;
};

SdfState g_sdf;

ShaderRecord* SdfShader(int32_t kind)
{
    return kind >= 0 && kind < 3 && g_sdf.shaders[kind] >= 0 ? Shader_Get(g_sdf.shaders[kind]) : nullptr;
}

// A script colour and an alpha as the four components the shaders take.
void SetColourUniform(int32_t handle, uint32_t colour, float alpha)
{
    Shader_SetUniformFValues(handle, 4, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                             ((colour >> 16) & 0xFF) / 255.0, alpha);
}

void SetEffectUniforms(const FontEffectParams& p, int32_t spread)
{
    const int32_t* u = g_sdf.effectUniforms;
    Shader_SetUniformFValues(u[kDrawGlow], 1, p.glowEnable ? 1.0 : 0.0, 0, 0, 0);
    Shader_SetUniformFValues(u[kGlowMinMax], 2, Font_SDFThreshold(p.thickness + p.glowEnd, spread),
                             Font_SDFThreshold(p.thickness + p.glowStart, spread), 0, 0);
    SetColourUniform(u[kGlowCol], p.glowColour, p.glowAlpha);
    Shader_SetUniformFValues(u[kDrawOutline], 1, p.outlineEnable ? 1.0 : 0.0, 0, 0, 0);
    Shader_SetUniformFValues(u[kOutlineThresh], 1, Font_SDFThreshold(p.thickness + p.outlineDistance, spread), 0, 0,
                             0);
    SetColourUniform(u[kOutlineCol], p.outlineColour, p.outlineAlpha);
    Shader_SetUniformFValues(u[kCoreThresh], 1, Font_SDFThreshold(p.thickness, spread), 0, 0, 0);
    SetColourUniform(u[kCoreCol], p.coreColour, p.coreAlpha);
}

void SetBlurUniforms(const FontEffectParams& p, int32_t spread)
{
    const float half = p.dropShadowSoftness / 2.0f;
    const double upper = 1.0 - ((p.thickness - half) / (2.0 * spread) + 0.5);
    Shader_SetUniformFValues(g_sdf.blurUniforms[kBlurMinMax], 2, Font_SDFThreshold(p.thickness + half, spread), upper,
                             0, 0);
    SetColourUniform(g_sdf.blurUniforms[kBlurCol], p.dropShadowColour, p.dropShadowAlpha);
}

// The font's spread into FreeType's distance-field module when it differs
// from the library's, so glyphs rasterised during this pass take it.
void ApplyFontSpread(const CFontGM* font)
{
    if (!font->IsFreeType() || font->m_sdfSpread == Font_LibrarySpread())
        return;
    FT_Library library = Font_FreeTypeLibrary();
    FT_Int spread = font->m_sdfSpread;
    if (library != nullptr && FT_Property_Set(library, "bsdf", "spread", &spread) == 0) {
        Font_SetLibrarySpread(font->m_sdfSpread);
        return;
    }
    DebugConsole->Output("Could not set spread value of %d for SDF rendering of font %s\n", font->m_sdfSpread,
                         font->m_name.empty() ? "unknown" : font->m_name.c_str());
}

} // namespace

namespace {

// The effect or blur shader's uniform handles, looked up again when its
// program is not the one they were found in.
void ResolveUniforms(int32_t kind)
{
    const ShaderRecord* shader = SdfShader(kind);
    if (shader == nullptr || kind == kPassPlain || g_sdf.resolvedProgram[kind] == shader->program)
        return;
    g_sdf.resolvedProgram[kind] = shader->program;
    if (kind == kPassEffect) {
        for (int32_t i = 0; i < kEffectUniformCount; ++i)
            g_sdf.effectUniforms[i] = Shader_FindUniform(shader, kEffectUniformNames[i]);
    } else {
        for (int32_t i = 0; i < kBlurUniformCount; ++i)
            g_sdf.blurUniforms[i] = Shader_FindUniform(shader, kBlurUniformNames[i]);
    }
}

} // namespace

void Font_InitSDFShaders()
{
    g_sdf = SdfState{};
    for (int32_t kind = 0; kind < 3; ++kind)
        g_sdf.shaders[kind] = Shader_FindByName(kSdfShaderNames[kind]);
    ResolveUniforms(kPassEffect);
    ResolveUniforms(kPassShadow);
}

float Font_SDFThreshold(float distance, int32_t spread)
{
    const float value = 1.0f - (distance / (2.0f * static_cast<float>(spread)) + 0.5f);
    return std::isnan(value) ? 0.001f : std::clamp(value, 0.001f, 0.9999f);
}

const FontEffectParams& Font_PassEffects(const CFontGM* font, const FontEffectParams* params)
{
    return params != nullptr ? *params : font->m_effects;
}

bool Font_NeedsShadowPass(const CFontGM* font, const FontEffectParams* params)
{
    if (font == nullptr || Shader_Current() != nullptr || !font->m_sdfEnabled)
        return false;
    const FontEffectParams& p = Font_PassEffects(font, params);
    return p.effectsEnabled && p.dropShadowEnable;
}

void Font_BeginSDFPass(CFontGM* font, bool shadowPass, const FontEffectParams* params)
{
    if (font == nullptr)
        return;
    ApplyFontSpread(font);
    const FontEffectParams& p = Font_PassEffects(font, params);
    if (Shader_Current() != nullptr)
        return;  // a script's shader draws the text
    int32_t kind = kPassPlain;
    if (p.effectsEnabled)
        kind = shadowPass && p.dropShadowEnable ? kPassShadow : kPassEffect;
    ShaderRecord* shader = SdfShader(kind);
    if (shader == nullptr || g_sdf.activeKind >= 0)
        return;
    Shader_SetPending(shader);
    Shader_ApplyPending();
    ResolveUniforms(kind);
    if (kind == kPassEffect)
        SetEffectUniforms(p, font->m_sdfSpread);
    else if (kind == kPassShadow)
        SetBlurUniforms(p, font->m_sdfSpread);
    const int32_t stage = shader->baseTextureSlot;
    if (stage >= 0) {
        g_sdf.savedMagFilter = g_RenderStates.GetSamplerState(stage, kSsMagFilter);
        g_sdf.savedMinFilter = g_RenderStates.GetSamplerState(stage, kSsMinFilter);
        g_RenderStates.SetSamplerState(stage, kSsMagFilter, 1);
        g_RenderStates.SetSamplerState(stage, kSsMinFilter, 1);
    }
    g_sdf.activeKind = kind;
}

void Font_EndSDFPass()
{
    if (g_sdf.activeKind < 0)
        return;
    if (const ShaderRecord* shader = SdfShader(g_sdf.activeKind); shader != nullptr && shader->baseTextureSlot >= 0) {
        g_RenderStates.SetSamplerState(shader->baseTextureSlot, kSsMagFilter, g_sdf.savedMagFilter);
        g_RenderStates.SetSamplerState(shader->baseTextureSlot, kSsMinFilter, g_sdf.savedMinFilter);
    }
    Shader_SetPending(nullptr);
    Shader_ApplyPending();
    g_sdf.activeKind = -1;
}

int32_t Font_ActiveSDFPass() { return g_sdf.activeKind; }

// ---------------------------------------------------------------------------
// Switching SDF and the spread of FreeType fonts

void CFontGM::SetSDF(bool on)
{
    if (!m_isFreeType)
        return;
    m_sdfEnabled = on;
    if (m_cache.sdf != on) {
        m_cache.sdf = on;
        m_cache.Layout();
    }
}

void CFontGM::SetSDFSpread(int32_t spread)
{
    if (!m_isFreeType)
        return;
    m_sdfSpread = spread;
    if (m_cache.spread != spread) {
        m_cache.spread = spread;
        if (m_cache.sdf)
            m_cache.Layout();
    }
}

// ---------------------------------------------------------------------------
// Effect settings and script structs

namespace {

// The struct's own member of that name, or null.
const RValue* OwnMember(KZObjectBase* settings, const char* name)
{
    if (!KZObjectBase_HasMember(settings, name))
        return nullptr;
    return KZObjectBase_FindMember(settings, name);
}

void ReadNumber(KZObjectBase* settings, const char* name, float low, float high, float* field)
{
    if (const RValue* value = OwnMember(settings, name)) {
        const double number = KZGR(value, 0);
        *field = std::isnan(number) ? high : static_cast<float>(std::clamp(number, double{low}, double{high}));
    }
}

void ReadOffset(KZObjectBase* settings, const char* name, float* field)
{
    if (const RValue* value = OwnMember(settings, name))
        *field = static_cast<float>(KZGR(value, 0));
}

void ReadBool(KZObjectBase* settings, const char* name, bool* field)
{
    if (const RValue* value = OwnMember(settings, name))
        *field = KZGB(value, 0);
}

// "...Colour", else "...Color".
void ReadColour(KZObjectBase* settings, const char* colourKey, const char* colorKey, uint32_t* field)
{
    const RValue* value = OwnMember(settings, colourKey);
    if (value == nullptr)
        value = OwnMember(settings, colorKey);
    if (value != nullptr)
        *field = KZGU32(value, 0);
}

} // namespace

void Font_ApplyEffectParams(CFontGM* font, KZObjectBase* settings)
{
    if (font == nullptr || settings == nullptr)
        return;
    FontEffectParams& p = font->m_effects;
    ReadNumber(settings, "thickness", -32.0f, 32.0f, &p.thickness);
    ReadColour(settings, "coreColour", "coreColor", &p.coreColour);
    ReadNumber(settings, "coreAlpha", 0.0f, 1.0f, &p.coreAlpha);
    ReadBool(settings, "glowEnable", &p.glowEnable);
    ReadNumber(settings, "glowStart", 0.0f, 64.0f, &p.glowStart);
    ReadNumber(settings, "glowEnd", 0.0f, 64.0f, &p.glowEnd);
    ReadColour(settings, "glowColour", "glowColor", &p.glowColour);
    ReadNumber(settings, "glowAlpha", 0.0f, 1.0f, &p.glowAlpha);
    ReadBool(settings, "outlineEnable", &p.outlineEnable);
    ReadNumber(settings, "outlineDistance", 0.0f, 64.0f, &p.outlineDistance);
    ReadColour(settings, "outlineColour", "outlineColor", &p.outlineColour);
    ReadNumber(settings, "outlineAlpha", 0.0f, 1.0f, &p.outlineAlpha);
    ReadBool(settings, "dropShadowEnable", &p.dropShadowEnable);
    ReadNumber(settings, "dropShadowSoftness", 0.0f, 64.0f, &p.dropShadowSoftness);
    ReadOffset(settings, "dropShadowOffsetX", &p.dropShadowOffsetX);
    ReadOffset(settings, "dropShadowOffsetY", &p.dropShadowOffsetY);
    ReadColour(settings, "dropShadowColour", "dropShadowColor", &p.dropShadowColour);
    ReadNumber(settings, "dropShadowAlpha", 0.0f, 1.0f, &p.dropShadowAlpha);
}

void Font_GetEffectParams(const FontEffectParams& p, RValue* result)
{
    JS_NewObject(result);
    GCOwnerScope owner(result->obj);
    KZObjectBase* o = result->obj;
    KZObjectBase_AddReal(o, "thickness", p.thickness, 0);
    KZObjectBase_AddReal(o, "coreColour", p.coreColour, 0);
    KZObjectBase_AddReal(o, "coreAlpha", p.coreAlpha, 0);
    KZObjectBase_AddBool(o, "glowEnable", p.glowEnable, 0);
    KZObjectBase_AddReal(o, "glowStart", p.glowStart, 0);
    KZObjectBase_AddReal(o, "glowEnd", p.glowEnd, 0);
    KZObjectBase_AddReal(o, "glowColour", p.glowColour, 0);
    KZObjectBase_AddReal(o, "glowAlpha", p.glowAlpha, 0);
    KZObjectBase_AddBool(o, "outlineEnable", p.outlineEnable, 0);
    KZObjectBase_AddReal(o, "outlineDistance", p.outlineDistance, 0);
    KZObjectBase_AddReal(o, "outlineColour", p.outlineColour, 0);
    KZObjectBase_AddReal(o, "outlineAlpha", p.outlineAlpha, 0);
    KZObjectBase_AddBool(o, "dropShadowEnable", p.dropShadowEnable, 0);
    KZObjectBase_AddReal(o, "dropShadowSoftness", p.dropShadowSoftness, 0);
    KZObjectBase_AddReal(o, "dropShadowOffsetX", p.dropShadowOffsetX, 0);
    KZObjectBase_AddReal(o, "dropShadowOffsetY", p.dropShadowOffsetY, 0);
    KZObjectBase_AddReal(o, "dropShadowColour", p.dropShadowColour, 0);
    KZObjectBase_AddReal(o, "dropShadowAlpha", p.dropShadowAlpha, 0);
}

// ---------------------------------------------------------------------------
// Built-ins

namespace {

// The font of argument 0, or null after "<name>() - font not found".
CFontGM* SdfFontArgument(const RValue* args, const char* builtin, bool asInteger = false)
{
    const int32_t id = asInteger ? KZGI32(args, 0) : Arg_GetRefIndex(args, 0, kRefTypeFont, true);
    CFontGM* font = Font_Get(id);
    if (font == nullptr)
        ReportRuntimeError("%s() - font not found", builtin);
    return font;
}

void F_FontEnableSdf(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    CFontGM* font = SdfFontArgument(args, "font_enable_sdf");
    if (font == nullptr)
        return;
    if (!font->IsFreeType()) {
        ReportRuntimeErrorText("font_enable_sdf() - SDF rendering mode can only be dynamically enabled\\disabled for "
                               "freetype fonts added using font_add()");
        return;
    }
    font->SetSDF(KZGB(args, 1));
}

void F_FontGetSdfEnabled(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (const CFontGM* font = SdfFontArgument(args, "font_get_sdf_enabled"))
        RValue_InitReal(result, font->m_sdfEnabled ? 1.0 : 0.0);
}

void F_FontSdfSpread(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    CFontGM* font = SdfFontArgument(args, "font_sdf_spread");
    if (font == nullptr)
        return;
    if (!font->IsFreeType()) {
        ReportRuntimeErrorText(
            "font_sdf_spread() - SDF spread value can only be changed for freetype fonts added using font_add()");
        return;
    }
    const int32_t spread = KZGI32(args, 1);
    if (spread < kSdfSpreadMin || spread > kSdfSpreadMax) {
        DebugConsole->Output("font_sdf_spread() - specified spread value %d out of range (must be between %d and %d)\n",
                             spread, kSdfSpreadMin, kSdfSpreadMax);
        return;
    }
    font->SetSDFSpread(spread);
}

void F_FontGetSdfSpread(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (const CFontGM* font = SdfFontArgument(args, "font_get_sdf_spread"))
        RValue_InitReal(result, font->m_sdfSpread);
}

void F_FontEnableEffects(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    // Registered for any number of arguments (the settings are optional).
    if (argc < 2) {
        ReportRuntimeErrorText("font_enable_effects() - takes a font, a flag and an optional settings struct");
        return;
    }
    CFontGM* font = SdfFontArgument(args, "font_enable_effects", true);
    if (font == nullptr)
        return;
    font->m_effects.effectsEnabled = KZGB(args, 1);
    if (argc > 2 && RValue_GetKind(&args[2]) == VALUE_OBJECT && args[2].obj != nullptr)
        Font_ApplyEffectParams(font, args[2].obj);
}

constexpr BuiltinName kFontEffectOrder[] = {
    {"font_enable_sdf", 2, false},
    {"font_get_sdf_enabled", 1, false},
    {"font_sdf_spread", 2, false},
    {"font_get_sdf_spread", 1, false},
    {"font_enable_effects", -1, false},
};

constexpr BuiltinBinding kFontEffectBindings[] = {
    {"font_enable_sdf", F_FontEnableSdf},
    {"font_get_sdf_enabled", F_FontGetSdfEnabled},
    {"font_sdf_spread", F_FontSdfSpread},
    {"font_get_sdf_spread", F_FontGetSdfSpread},
    {"font_enable_effects", F_FontEnableEffects},
};

} // namespace

std::span<const BuiltinName> FontEffect_BuiltinOrder() { return kFontEffectOrder; }

void FontEffectFunctions_Register() { BuiltinFamily_Register(kFontEffectOrder, {kFontEffectBindings}); }

// Signed-distance-field text and its effects: the three distance-field
// shaders of the game data ("__kz_sdf_shader" for a plain edge,
// "__kz_sdf_effect_shader" for core, outline and glow, "__kz_sdf_blur_shader"
// for the drop shadow) and their uniforms, found once per load; the bracket
// around one pass of SDF text (the shader made current, its uniforms set
// from the effect settings, linear filtering on its texture stage); the
// effect settings read from and written to script structs; and the SDF and
// effect built-ins.
// Invariant: at most one pass is active; its saved filter states belong to
// the stage of the active kind's shader.
// Main thread only, inside the frame for the passes.
// May call: the shader state and table, the render states, FreeType, the
// fonts, the script objects, the consoles.
#pragma once

#include <cstdint>

#include "engine/vm/builtin_family.h"

class CFontGM;
class KZObjectBase;
struct FontEffectParams;
struct RValue;

constexpr int32_t kSdfSpreadMin = 2;
constexpr int32_t kSdfSpreadMax = 32;

// After the last chunk of the game data: the three shaders by name and the
// effect and blur shaders' uniform handles (absent ones -1).
void Font_InitSDFShaders();
// The field value d pixels outside the outline of a font with this spread,
// held to 0.001 .. 0.9999.
float Font_SDFThreshold(float distance, int32_t spread);

// Two passes are drawn (the first the shadow) when there is a font, no
// script shader is current, the font uses SDF and the settings (params, else
// the font's) have effects and the drop shadow on.
bool Font_NeedsShadowPass(const CFontGM* font, const FontEffectParams* params);
// The effect settings text passes use: params, else the font's.
const FontEffectParams& Font_PassEffects(const CFontGM* font, const FontEffectParams* params);
void Font_BeginSDFPass(CFontGM* font, bool shadowPass, const FontEffectParams* params);
void Font_EndSDFPass();
// The active pass kind (0 plain, 1 effect, 2 shadow), -1 when none.
int32_t Font_ActiveSDFPass();

// The settings of a script struct into the font's: each key an own member
// of the struct; a missing key leaves its field; clamped as documented.
void Font_ApplyEffectParams(CFontGM* font, KZObjectBase* settings);
// A new plain struct of the eighteen settings into result.
void Font_GetEffectParams(const FontEffectParams& params, RValue* result);

// font_enable_sdf, font_get_sdf_enabled, font_sdf_spread,
// font_get_sdf_spread and font_enable_effects; registered after the
// shaders' family.
void FontEffectFunctions_Register();
std::span<const BuiltinName> FontEffect_BuiltinOrder();

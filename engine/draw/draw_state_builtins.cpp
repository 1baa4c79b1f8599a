// The draw-state built-ins: the draw colour and alpha, the circle precision
// and the drawing switches (corner ids, the Draw event, vector-sprite
// antialiasing, skeleton blend modes).
#include "engine/draw/circle_tables.h"
#include "engine/draw/draw_room.h"
#include "engine/draw/graphics_family.h"
#include "engine/render/draw_state.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/builtin_args.h"

namespace {

void F_DrawSetColour(RValue*, CInstance*, CInstance*, int32_t, RValue* args) { Draw_SetColour(KZGI32(args, 0)); }

void F_DrawGetColour(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(result, Draw_GetColour() & kScriptColourMask);
}

void F_DrawSetAlpha(RValue*, CInstance*, CInstance*, int32_t, RValue* args) { Draw_SetAlpha(KZGF(args, 0)); }

void F_DrawGetAlpha(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(result, Draw_GetAlphaByte() / 255.0);
}

void F_DrawSetCirclePrecision(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Draw_SetCirclePrecision(KZGI32(args, 0));
}

void F_DrawGetCirclePrecision(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(result, Draw_GetCirclePrecision());
}

void F_ShaderEnableCornerId(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Draw_SetCornerIds(KZGB(args, 0));
}

void F_DrawEnableDrawEvent(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_DrawEventEnabled = KZGB(args, 0);
}

void F_DrawEnableSwfAa(RValue*, CInstance*, CInstance*, int32_t, RValue* args) { Draw_SetVectorAntialias(KZGB(args, 0)); }

void F_DrawSetSwfAaLevel(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Draw_SetVectorAntialiasLevel(KZGF(args, 0));
}

void F_DrawGetSwfAaLevel(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(result, DrawState_Get().vectorAntialiasLevel);
}

void F_DrawEnableSkeletonBlendModes(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Draw_SetSkeletonBlendModes(KZGB(args, 0));
    RValue_InitReal(result, -1.0);
}

void F_DrawGetEnableSkeletonBlendModes(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(result, DrawState_Get().skeletonBlendModes ? 1.0 : 0.0);
}

constexpr BuiltinBinding kDrawStateBindings[] = {
    {"draw_set_colour", F_DrawSetColour},
    {"draw_set_color", F_DrawSetColour},
    {"draw_get_colour", F_DrawGetColour},
    {"draw_get_color", F_DrawGetColour},
    {"draw_set_alpha", F_DrawSetAlpha},
    {"draw_get_alpha", F_DrawGetAlpha},
    {"draw_set_circle_precision", F_DrawSetCirclePrecision},
    {"draw_get_circle_precision", F_DrawGetCirclePrecision},
    {"shader_enable_corner_id", F_ShaderEnableCornerId},
    {"draw_enable_drawevent", F_DrawEnableDrawEvent},
    {"draw_enable_swf_aa", F_DrawEnableSwfAa},
    {"draw_set_swf_aa_level", F_DrawSetSwfAaLevel},
    {"draw_get_swf_aa_level", F_DrawGetSwfAaLevel},
    {"draw_enable_skeleton_blendmodes", F_DrawEnableSkeletonBlendModes},
    {"draw_get_enable_skeleton_blendmodes", F_DrawGetEnableSkeletonBlendModes},
};

} // namespace

BuiltinBindings DrawStateBuiltins_Bindings() { return kDrawStateBindings; }

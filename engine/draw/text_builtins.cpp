// The text built-ins of the graphics family: the current font and the
// alignments, the draw_text family and the string measures.
#include "engine/draw/font_table.h"
#include "engine/draw/graphics_family.h"
#include "engine/draw/text.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/builtin_args.h"

#include <algorithm>
#include <cmath>

namespace {

// sep and w of the string measures: reals held to int32 and rounded halves
// away from zero.
int32_t RoundedInt(const RValue* args, int32_t n)
{
    const double value = KZGR(args, n);
    if (std::isnan(value))
        return 0;
    return static_cast<int32_t>(std::round(std::clamp(value, -2147483648.0, 2147483647.0)));
}

void F_DrawSetFont(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Font_SetCurrent(Arg_GetRefIndex(args, 0, kRefTypeFont, true));
}

void F_DrawGetFont(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(result, Font_GetCurrent());
}

void F_DrawSetHAlign(RValue*, CInstance*, CInstance*, int32_t, RValue* args) { Text_SetHAlign(KZGI32(args, 0)); }
void F_DrawGetHAlign(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(result, Text_GetHAlign());
}
void F_DrawSetVAlign(RValue*, CInstance*, CInstance*, int32_t, RValue* args) { Text_SetVAlign(KZGI32(args, 0)); }
void F_DrawGetVAlign(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitReal(result, Text_GetVAlign());
}

void F_DrawText(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text_Draw(KZGF(args, 0), KZGF(args, 1), KZGS(args, 2), -1, -1);
}

void F_DrawTextExt(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text_Draw(KZGF(args, 0), KZGF(args, 1), KZGS(args, 2), KZGI32(args, 3), KZGI32(args, 4));
}

void F_DrawTextColour(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text_DrawColour(KZGF(args, 0), KZGF(args, 1), KZGS(args, 2), -1, -1, KZGU32(args, 3), KZGU32(args, 4),
                    KZGU32(args, 5), KZGU32(args, 6), KZGF(args, 7));
}

void F_DrawTextExtColour(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text_DrawColour(KZGF(args, 0), KZGF(args, 1), KZGS(args, 2), KZGI32(args, 3), KZGI32(args, 4), KZGU32(args, 5),
                    KZGU32(args, 6), KZGU32(args, 7), KZGU32(args, 8), KZGF(args, 9));
}

void F_DrawTextTransformed(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text_DrawTransformed(KZGF(args, 0), KZGF(args, 1), KZGS(args, 2), -1, -1, KZGF(args, 3), KZGF(args, 4),
                         KZGF(args, 5));
}

void F_DrawTextExtTransformed(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text_DrawTransformed(KZGF(args, 0), KZGF(args, 1), KZGS(args, 2), KZGI32(args, 3), KZGI32(args, 4),
                         KZGF(args, 5), KZGF(args, 6), KZGF(args, 7));
}

void F_DrawTextTransformedColour(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text_DrawTransformedColour(KZGF(args, 0), KZGF(args, 1), KZGS(args, 2), -1, -1, KZGF(args, 3), KZGF(args, 4),
                               KZGF(args, 5), KZGU32(args, 6), KZGU32(args, 7), KZGU32(args, 8), KZGU32(args, 9),
                               KZGF(args, 10));
}

void F_DrawTextExtTransformedColour(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Text_DrawTransformedColour(KZGF(args, 0), KZGF(args, 1), KZGS(args, 2), KZGI32(args, 3), KZGI32(args, 4),
                               KZGF(args, 5), KZGF(args, 6), KZGF(args, 7), KZGU32(args, 8), KZGU32(args, 9),
                               KZGU32(args, 10), KZGU32(args, 11), KZGF(args, 12));
}

void F_StringWidth(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(result, Text_Width(KZGS(args, 0), -1));
}

void F_StringHeight(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(result, Text_Height(KZGS(args, 0), -1, -1));
}

void F_StringWidthExt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RoundedInt(args, 1);  // read, not used
    RValue_InitReal(result, Text_Width(KZGS(args, 0), RoundedInt(args, 2)));
}

void F_StringHeightExt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(result, Text_Height(KZGS(args, 0), RoundedInt(args, 1), RoundedInt(args, 2)));
}

constexpr BuiltinBinding kTextBindings[] = {
    {"draw_set_font", F_DrawSetFont},
    {"draw_get_font", F_DrawGetFont},
    {"draw_set_halign", F_DrawSetHAlign},
    {"draw_get_halign", F_DrawGetHAlign},
    {"draw_set_valign", F_DrawSetVAlign},
    {"draw_get_valign", F_DrawGetVAlign},
    {"draw_text", F_DrawText},
    {"draw_text_ext", F_DrawTextExt},
    {"draw_text_colour", F_DrawTextColour},
    {"draw_text_color", F_DrawTextColour},
    {"draw_text_ext_colour", F_DrawTextExtColour},
    {"draw_text_ext_color", F_DrawTextExtColour},
    {"draw_text_transformed", F_DrawTextTransformed},
    {"draw_text_ext_transformed", F_DrawTextExtTransformed},
    {"draw_text_transformed_colour", F_DrawTextTransformedColour},
    {"draw_text_transformed_color", F_DrawTextTransformedColour},
    {"draw_text_ext_transformed_colour", F_DrawTextExtTransformedColour},
    {"draw_text_ext_transformed_color", F_DrawTextExtTransformedColour},
    {"string_width", F_StringWidth},
    {"string_height", F_StringHeight},
    {"string_width_ext", F_StringWidthExt},
    {"string_height_ext", F_StringHeightExt},
};

} // namespace

BuiltinBindings TextBuiltins_Bindings() { return kTextBindings; }

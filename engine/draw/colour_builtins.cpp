// The colour built-ins: channels, hue, saturation and value, colours made
// from channels and blends.
#include "engine/draw/colours.h"
#include "engine/draw/graphics_family.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/builtin_args.h"

namespace {

uint32_t ColourArgument(const RValue* args, int32_t n) { return static_cast<uint32_t>(KZGI32(args, n)); }

void F_ColourGetRed(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(result, Colour_GetRed(KZGI32(args, 0)));
}

void F_ColourGetGreen(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(result, Colour_GetGreen(KZGI32(args, 0)));
}

void F_ColourGetBlue(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(result, Colour_GetBlue(KZGI32(args, 0)));
}

void F_ColourGetHue(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(result, Colour_ToHSV(ColourArgument(args, 0)).hue);
}

void F_ColourGetSaturation(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(result, Colour_ToHSV(ColourArgument(args, 0)).saturation);
}

void F_ColourGetValue(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(result, Colour_ToHSV(ColourArgument(args, 0)).value);
}

void F_MakeColourRGB(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(result, static_cast<double>(Colour_MakeRGB(KZGI32(args, 0), KZGI32(args, 1), KZGI32(args, 2))));
}

void F_MakeColourHSV(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(result, HSV_ToColour(HSV_Make(KZGF(args, 0), KZGF(args, 1), KZGF(args, 2))));
}

void F_MergeColour(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(result, Colour_Merge(ColourArgument(args, 0), ColourArgument(args, 1), KZGF(args, 2)));
}

constexpr BuiltinBinding kColourBindings[] = {
    {"colour_get_red", F_ColourGetRed},
    {"color_get_red", F_ColourGetRed},
    {"colour_get_green", F_ColourGetGreen},
    {"color_get_green", F_ColourGetGreen},
    {"colour_get_blue", F_ColourGetBlue},
    {"color_get_blue", F_ColourGetBlue},
    {"colour_get_hue", F_ColourGetHue},
    {"color_get_hue", F_ColourGetHue},
    {"colour_get_saturation", F_ColourGetSaturation},
    {"color_get_saturation", F_ColourGetSaturation},
    {"colour_get_value", F_ColourGetValue},
    {"color_get_value", F_ColourGetValue},
    {"make_colour_rgb", F_MakeColourRGB},
    {"make_color_rgb", F_MakeColourRGB},
    {"make_colour_hsv", F_MakeColourHSV},
    {"make_color_hsv", F_MakeColourHSV},
    {"merge_colour", F_MergeColour},
    {"merge_color", F_MergeColour},
};

} // namespace

BuiltinBindings ColourBuiltins_Bindings() { return kColourBindings; }

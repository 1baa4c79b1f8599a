// draw_getpixel and draw_getpixel_ext: one pixel of the screen under a room
// position, mapped through the view being drawn, as the value its format
// gives (engine/render/pixel_value.h); draw_getpixel keeps a colour's low
// 24 bits and an array's first three elements. A failed read gives 0.
#include "engine/world/room_views.h"
#include "engine/draw/array_from_reals.h"
#include "engine/draw/graphics_family.h"
#include "engine/render/read_back.h"
#include "engine/render/view_mapping.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/builtin_variables_access.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/builtin_args.h"

#include <algorithm>

namespace {

// The view whose mapping the read goes through: the room drawing's current
// view once it keeps one (0 outside the view passes).
int32_t CurrentView() { return g_ViewCurrent; }

// The screen pixel under room position (x, y) into result; false (result
// the real 0) when nothing could be read.
bool ReadPixelAt(RValue* result, float x, float y)
{
    int32_t windowX = 0;
    int32_t windowY = 0;
    View_RoomToWindow(CurrentView(), x, y, &windowX, &windowY);
    RValue pixel{};
    RValue_InitReal(&pixel, 0.0);
    if (!Graphics_GetScreenPixel(windowX, windowY, &pixel)) {
        RValue_Release(&pixel);
        BuiltinAccess::SetReal(result, 0.0);
        return false;
    }
    *result = pixel;
    return true;
}

void F_DrawGetPixelExt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    ReadPixelAt(result, KZGF(args, 0), KZGF(args, 1));
}

void F_DrawGetPixel(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (!ReadPixelAt(result, KZGF(args, 0), KZGF(args, 1)))
        return;
    if (RValue_GetKind(result) == VALUE_REAL) {
        result->real = static_cast<double>(static_cast<uint32_t>(result->real) & 0xFFFFFFu);
        return;
    }
    if (RValue_GetKind(result) != VALUE_ARRAY || result->arr == nullptr)
        return;
    double channels[3] = {0.0, 0.0, 0.0};
    const int32_t count = std::min(result->arr->length, 3);
    for (int32_t i = 0; i < count; ++i)
        channels[i] = result->arr->items[i].real;
    RValue_Release(result);
    Array_FromReals(result, channels, count);
}

constexpr BuiltinBinding kReadBackBindings[] = {
    {"draw_getpixel", F_DrawGetPixel},
    {"draw_getpixel_ext", F_DrawGetPixelExt},
};

} // namespace

BuiltinBindings ReadBackBuiltins_Bindings() { return kReadBackBindings; }

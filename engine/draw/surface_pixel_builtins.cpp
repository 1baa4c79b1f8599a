// The surface built-ins that move pixels: surface_getpixel and its _ext
// form, surface_copy and surface_copy_part, surface_save and
// surface_save_part, screen_save and screen_save_part.
#include "engine/draw/array_from_reals.h"
#include "engine/draw/graphics_family.h"
#include "engine/io/png_writer.h"
#include "engine/render/display.h"
#include "engine/render/pixel_value.h"
#include "engine/render/read_back.h"
#include "engine/render/render_state.h"
#include "engine/render/surface.h"
#include "engine/render/surface_stack.h"
#include "engine/render/view_mapping.h"
#include "engine/render/window_state.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/builtin_variables_access.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/builtin_args.h"

#include <algorithm>

namespace {

int32_t PixelSurfaceArg(const RValue* args, int32_t n)
{
    return Arg_GetHandleChecked(args, n, kRefTypeSurface, nullptr, true, false);
}

// The pixel at (x, y) of the surface as its format's value into result
// (which starts as the real 0); false when nothing was read.
bool SurfacePixel(RValue* result, const RValue* args)
{
    BuiltinAccess::SetReal(result, 0.0);
    const int32_t id = PixelSurfaceArg(args, 0);
    if (!Surface_Exists(id)) {
        ReportRuntimeErrorText("Trying to use non-existing surface.");
        return false;
    }
    GPUTexture* texture = Surface_GetGPUTexture(id);
    if (texture == nullptr)
        return false;
    const PixelBlock pixel = texture->ReadPixelsEx(KZGI32(args, 1), KZGI32(args, 2), 1, 1);
    if (pixel == nullptr)
        return false;
    if (Pixel_ToValue(result, pixel.get(), texture->format) < 0) {
        ReportRuntimeError("F_SurfaceGetPixelExt trying to get pixel from surface with unsupported format %s",
                           Surface_FormatName(texture->format));
        return false;
    }
    return true;
}

void F_SurfaceGetPixelExt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SurfacePixel(result, args);
}

// A colour keeps its low 24 bits, an array its first three elements.
void F_SurfaceGetPixel(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (!SurfacePixel(result, args))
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

// Draws source's region 1:1 at (x, y) on destination, without blending or
// depth test.
void CopyRegion(const RValue* args, int32_t destinationArg, int32_t sourceArg, int32_t x, int32_t y, int32_t sx,
                int32_t sy, int32_t width, int32_t height, bool wholeSource)
{
    const int32_t destination = PixelSurfaceArg(args, destinationArg);
    const int32_t source = PixelSurfaceArg(args, sourceArg);
    if (!Surface_Exists(destination) || !Surface_Exists(source)) {
        ReportRuntimeErrorText("Trying to use non-existing surface.");
        return;
    }
    if (wholeSource) {
        width = Surface_GetWidth(source);
        height = Surface_GetHeight(source);
    }
    if (!Surface_SetTargetSlot(0, destination))
        return;
    g_RenderStates.PushState();
    g_RenderStates.SetState(kRsBlendEnable, 0);
    g_RenderStates.SetState(kRsZTestEnable, 0);
    GPUTexture_DrawRegion(Surface_GetGPUTexture(destination), x, y, Surface_GetGPUTexture(source), sx, sy, width,
                          height);
    g_RenderStates.PopState(true);
    Surface_ResetTarget();
}

void F_SurfaceCopy(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    CopyRegion(args, 0, 3, KZGI32(args, 1), KZGI32(args, 2), 0, 0, 0, 0, true);
}

void F_SurfaceCopyPart(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    CopyRegion(args, 0, 3, KZGI32(args, 1), KZGI32(args, 2), KZGI32(args, 4), KZGI32(args, 5), KZGI32(args, 6),
               KZGI32(args, 7), false);
}

// Writes the rgba8unorm surface's rectangle as a PNG; other formats report
// with the built-in's message.
void SaveSurface(int32_t id, const char* fileName, int32_t x, int32_t y, int32_t width, int32_t height,
                 const char* formatMessage)
{
    if (!Surface_Exists(id)) {
        ReportRuntimeErrorText("Trying to use non-existing surface.");
        return;
    }
    GPUTexture* texture = Surface_GetGPUTexture(id);
    if (texture == nullptr)
        return;
    if (texture->format != kFormatRGBA8) {
        ReportRuntimeError(formatMessage, Surface_FormatName(texture->format), Surface_FormatName(kFormatRGBA8));
        return;
    }
    const PixelBlock pixels = texture->ReadPixelsEx(x, y, width, height);
    if (pixels != nullptr && fileName != nullptr)
        write_png_file(fileName, pixels.get(), width, height);
}

void F_SurfaceSave(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = PixelSurfaceArg(args, 0);
    SaveSurface(id, KZGS(args, 1), 0, 0, Surface_GetWidth(id), Surface_GetHeight(id),
                "F_SurfaceSave: surface format is %s but must be %s");
}

void F_SurfaceSavePart(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    SaveSurface(PixelSurfaceArg(args, 0), KZGS(args, 1), KZGI32(args, 2), KZGI32(args, 3), KZGI32(args, 4),
                KZGI32(args, 5), "F_SurfaceSavePart: surface format is %s but must be %s");
}

// Writes the window rectangle's pixels, made opaque, as a PNG.
void SaveScreen(const char* fileName, int32_t x, int32_t y, int32_t width, int32_t height, const char* formatMessage)
{
    int32_t format = 0;
    PixelBlock pixels = Graphics_ReadScreenPixels(x, y, width, height, &format);
    if (pixels == nullptr)
        return;
    if (format != kFormatRGBA8) {
        ReportRuntimeError(formatMessage, Surface_FormatName(format));
        return;
    }
    const size_t bytes = ReadBack_ByteSize(width, height, 4);
    for (size_t i = 3; i < bytes; i += 4)
        pixels[i] = 0xFF;
    if (fileName != nullptr)
        write_png_file(fileName, pixels.get(), width, height);
}

void F_ScreenSave(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    AppSurface_GetPosition(&left, &top, &right, &bottom);
    SaveScreen(KZGS(args, 0), left, top, right - left, bottom - top,
               "screen_save() trying to save screen from surface with unsupported format %s");
}

void F_ScreenSavePart(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    int64_t x = KZGI32(args, 1);
    int64_t y = KZGI32(args, 2);
    int64_t width = KZGI32(args, 3);
    int64_t height = KZGI32(args, 4);
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    width = std::min<int64_t>(width, Window_GetClientWidth() - x);
    height = std::min<int64_t>(height, Window_GetClientHeight() - y);
    if (width <= 0 || height <= 0)
        return;
    SaveScreen(KZGS(args, 0), static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(width),
               static_cast<int32_t>(height), "screen_save_part() trying to save screen from surface with unsupported format %s");
}

constexpr BuiltinBinding kSurfacePixelBindings[] = {
    {"screen_save", F_ScreenSave},
    {"screen_save_part", F_ScreenSavePart},
    {"surface_getpixel_ext", F_SurfaceGetPixelExt},
    {"surface_getpixel", F_SurfaceGetPixel},
    {"surface_copy", F_SurfaceCopy},
    {"surface_copy_part", F_SurfaceCopyPart},
    {"surface_save", F_SurfaceSave},
    {"surface_save_part", F_SurfaceSavePart},
};

} // namespace

BuiltinBindings SurfacePixelBuiltins_Bindings() { return kSurfacePixelBindings; }

// The surface built-ins: making, freeing, sizing and querying surfaces,
// the depth switch, and the render targets (surface_set_target and its
// stack). Surface arguments are surface handles (numbers read as ids).
#include "engine/draw/graphics_family.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/read_back.h"
#include "engine/render/surface.h"
#include "engine/render/surface_stack.h"
#include "engine/runtime/builtin_variables_access.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/builtin_args.h"

namespace {

constexpr int32_t kSurfaceLargestResize = 8192;

int32_t SurfaceHandleArg(const RValue* args, int32_t n)
{
    return Arg_GetHandleChecked(args, n, kRefTypeSurface, nullptr, true, false);
}

void F_SurfaceCreate(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const int32_t width = KZGI32(args, 0);
    const int32_t height = KZGI32(args, 1);
    if (width <= 0 || height <= 0) {
        ReportRuntimeErrorText(
            "Can't create a surface with either a width or height with a value less than or equal to zero");
        return;
    }
    int32_t format = kFormatRGBA8;
    if (argc > 2) {
        format = KZGI32(args, 2);
        if (!Surface_IsValidFormat(format)) {
            ReportRuntimeError("Surface can't be created with format %d\n", format);
            return;
        }
        if (!Graphics_IsSurfaceFormatSupported(format)) {
            ReportRuntimeError("Platform doesn't support surface created with format %d\n", format);
            return;
        }
    }
    BuiltinAccess::SetRef(result, kRefTypeSurface, Surface_Create(width, height, -1, format));
}

void F_SurfaceCreateExt(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    ReportRuntimeErrorText("surface_create_ext() not supported");
    BuiltinAccess::SetReal(result, -1.0);
}

void F_SurfaceFree(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = SurfaceHandleArg(args, 0);
    if (id < 0)
        return;
    if (Surface_IsTarget(id)) {
        ReportRuntimeErrorText("Surface in use via surface_set_target(). It can not be freed until it has been "
                               "removed from the surface stack.");
        return;
    }
    Surface_Free(id, false);
}

void F_SurfaceExists(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BuiltinAccess::SetReal(result, Surface_Exists(SurfaceHandleArg(args, 0)) ? 1.0 : 0.0);
}

void F_SurfaceResize(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = SurfaceHandleArg(args, 0);
    const int32_t width = KZGI32(args, 1);
    const int32_t height = KZGI32(args, 2);
    if (width < 1 || height < 1 || width > kSurfaceLargestResize || height > kSurfaceLargestResize) {
        ReportRuntimeErrorText("Invalid surface dimensions");
        return;
    }
    if (id >= 0 && id == g_ApplicationSurface.surfaceId) {
        g_ApplicationSurface.resizePending = true;
        g_ApplicationSurface.pendingWidth = width;
        g_ApplicationSurface.pendingHeight = height;
        BuiltinAccess::SetReal(result, 1.0);
        return;
    }
    if (!Surface_Exists(id)) {
        ReportRuntimeErrorText("Surface does not exist");
        return;
    }
    if (Surface_Resize(id, width, height))
        BuiltinAccess::SetReal(result, 1.0);
}

void F_SurfaceGetWidth(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BuiltinAccess::SetReal(result, Surface_GetWidth(SurfaceHandleArg(args, 0)));
}

void F_SurfaceGetHeight(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BuiltinAccess::SetReal(result, Surface_GetHeight(SurfaceHandleArg(args, 0)));
}

void F_SurfaceGetTexture(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BuiltinAccess::SetInt64(result, Surface_GetTexture(SurfaceHandleArg(args, 0)));
}

void F_SurfaceGetFormat(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BuiltinAccess::SetReal(result, Surface_GetFormat(SurfaceHandleArg(args, 0)));
}

void F_SurfaceFormatIsSupported(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t format = KZGI32(args, 0);
    BuiltinAccess::SetReal(result, Surface_IsValidFormat(format) && Graphics_IsSurfaceFormatSupported(format) ? 1.0 : 0.0);
}

void F_SurfaceGetTarget(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    BuiltinAccess::SetReal(result, Surface_GetTarget());
}

void F_SurfaceGetTargetExt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BuiltinAccess::SetReal(result, Surface_GetTargetSlot(KZGI32(args, 0)));
}

void F_SurfaceSetTarget(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BuiltinAccess::SetReal(result, Surface_SetTargetSlot(0, SurfaceHandleArg(args, 0)) ? 1.0 : 0.0);
}

void F_SurfaceSetTargetExt(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    BuiltinAccess::SetReal(result, Surface_SetTargetSlot(KZGI32(args, 0), SurfaceHandleArg(args, 1)) ? 1.0 : 0.0);
}

void F_SurfaceResetTarget(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    BuiltinAccess::SetReal(result, Surface_ResetTarget() ? 1.0 : 0.0);
}

void F_SurfaceDepthDisable(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Surface_SetDepthEnabled(!KZGB(args, 0));
}

void F_SurfaceGetDepthDisable(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    BuiltinAccess::SetReal(result, Surface_GetDepthEnabled() ? 0.0 : 1.0);
}

constexpr BuiltinBinding kSurfaceBindings[] = {
    {"surface_create", F_SurfaceCreate},
    {"surface_create_ext", F_SurfaceCreateExt},
    {"surface_free", F_SurfaceFree},
    {"surface_exists", F_SurfaceExists},
    {"surface_resize", F_SurfaceResize},
    {"surface_get_width", F_SurfaceGetWidth},
    {"surface_get_height", F_SurfaceGetHeight},
    {"surface_get_texture", F_SurfaceGetTexture},
    {"surface_get_format", F_SurfaceGetFormat},
    {"surface_format_is_supported", F_SurfaceFormatIsSupported},
    {"surface_get_target", F_SurfaceGetTarget},
    {"surface_get_target_ext", F_SurfaceGetTargetExt},
    {"surface_set_target", F_SurfaceSetTarget},
    {"surface_set_target_ext", F_SurfaceSetTargetExt},
    {"surface_reset_target", F_SurfaceResetTarget},
    {"surface_depth_disable", F_SurfaceDepthDisable},
    {"surface_get_depth_disable", F_SurfaceGetDepthDisable},
};

} // namespace

BuiltinBindings SurfaceBuiltins_Bindings() { return kSurfaceBindings; }

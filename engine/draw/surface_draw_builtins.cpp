// The draw_surface built-ins. Each but the two part forms checks the
// surface and reports a missing one; the part forms leave the report to
// the part drawer, so a missing surface is reported once either way.
#include "engine/draw/graphics_family.h"
#include "engine/render/draw_state.h"
#include "engine/render/surface.h"
#include "engine/render/surface_draw.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/builtin_args.h"
#include "engine/world/room.h"

namespace {

constexpr uint32_t kSurfaceWhite = 0xFFFFFFu;

// The surface id of argument 0, or -1 after reporting a missing surface.
int32_t DrawnSurfaceArg(const RValue* args)
{
    const int32_t id = Arg_GetHandleChecked(args, 0, kRefTypeSurface, nullptr, true, false);
    if (!Surface_Exists(id)) {
        ReportRuntimeErrorText("Trying to use non-existing surface.");
        return -1;
    }
    return id;
}

uint32_t SurfaceColourArg(const RValue* args, int32_t n) { return static_cast<uint32_t>(KZGI32(args, n)); }

void F_DrawSurface(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (const int32_t id = DrawnSurfaceArg(args); id >= 0)
        Surface_DrawAt(id, KZGF(args, 1), KZGF(args, 2));
}

void F_DrawSurfaceExt(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (const int32_t id = DrawnSurfaceArg(args); id >= 0)
        Surface_DrawExt(id, KZGF(args, 1), KZGF(args, 2), KZGF(args, 3), KZGF(args, 4), KZGF(args, 5),
                        SurfaceColourArg(args, 6), KZGF(args, 7));
}

void F_DrawSurfaceStretched(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (const int32_t id = DrawnSurfaceArg(args); id >= 0)
        Surface_DrawStretched(id, KZGF(args, 1), KZGF(args, 2), KZGF(args, 3), KZGF(args, 4), kSurfaceWhite,
                              Draw_GetAlpha());
}

void F_DrawSurfaceStretchedExt(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (const int32_t id = DrawnSurfaceArg(args); id >= 0)
        Surface_DrawStretched(id, KZGF(args, 1), KZGF(args, 2), KZGF(args, 3), KZGF(args, 4), SurfaceColourArg(args, 5),
                              KZGF(args, 6));
}

void F_DrawSurfacePart(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Surface_DrawPart(Arg_GetHandleChecked(args, 0, kRefTypeSurface, nullptr, true, false), KZGF(args, 1),
                     KZGF(args, 2), KZGF(args, 3), KZGF(args, 4), KZGF(args, 5), KZGF(args, 6), 1.0f, 1.0f, kSurfaceWhite,
                     Draw_GetAlpha());
}

void F_DrawSurfacePartExt(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Surface_DrawPart(Arg_GetHandleChecked(args, 0, kRefTypeSurface, nullptr, true, false), KZGF(args, 1),
                     KZGF(args, 2), KZGF(args, 3), KZGF(args, 4), KZGF(args, 5), KZGF(args, 6), KZGF(args, 7),
                     KZGF(args, 8), SurfaceColourArg(args, 9), KZGF(args, 10));
}

void F_DrawSurfaceGeneral(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (const int32_t id = DrawnSurfaceArg(args); id >= 0)
        Surface_DrawGeneral(id, KZGF(args, 1), KZGF(args, 2), KZGF(args, 3), KZGF(args, 4), KZGF(args, 5),
                            KZGF(args, 6), KZGF(args, 7), KZGF(args, 8), KZGF(args, 9), SurfaceColourArg(args, 10),
                            SurfaceColourArg(args, 11), SurfaceColourArg(args, 12), SurfaceColourArg(args, 13), KZGF(args, 14));
}

// Tiles over the whole current room; nothing without one.
void DrawSurfaceTiledOverRoom(int32_t id, float x, float y, float xScale, float yScale, uint32_t colour, float alpha)
{
    if (g_CurrentRoom == nullptr)
        return;
    Surface_DrawTiled(id, x, y, xScale, yScale, true, true, 0.0f, 0.0f, static_cast<float>(g_CurrentRoom->m_width),
                      static_cast<float>(g_CurrentRoom->m_height), colour, alpha);
}

void F_DrawSurfaceTiled(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (const int32_t id = DrawnSurfaceArg(args); id >= 0)
        DrawSurfaceTiledOverRoom(id, KZGF(args, 1), KZGF(args, 2), 1.0f, 1.0f, kSurfaceWhite, Draw_GetAlpha());
}

void F_DrawSurfaceTiledExt(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (const int32_t id = DrawnSurfaceArg(args); id >= 0)
        DrawSurfaceTiledOverRoom(id, KZGF(args, 1), KZGF(args, 2), KZGF(args, 3), KZGF(args, 4), SurfaceColourArg(args, 5),
                          KZGF(args, 6));
}

constexpr BuiltinBinding kSurfaceDrawBindings[] = {
    {"draw_surface", F_DrawSurface},
    {"draw_surface_ext", F_DrawSurfaceExt},
    {"draw_surface_stretched", F_DrawSurfaceStretched},
    {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt},
    {"draw_surface_part", F_DrawSurfacePart},
    {"draw_surface_part_ext", F_DrawSurfacePartExt},
    {"draw_surface_general", F_DrawSurfaceGeneral},
    {"draw_surface_tiled", F_DrawSurfaceTiled},
    {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt},
};

} // namespace

BuiltinBindings SurfaceDrawBuiltins_Bindings() { return kSurfaceDrawBindings; }

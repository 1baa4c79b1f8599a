// The shape built-ins: points, lines, arrows, rectangles, rounded
// rectangles, triangles, circles, ellipses, buttons, health bars, paths and
// the clears, with their coloured forms. Numbers are read as floats, colours
// as 32-bit integers, outlines as Booleans unless a built-in says otherwise.
#include "engine/draw/colours.h"
#include "engine/draw/graphics_family.h"
#include "engine/draw/shapes.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/builtin_args.h"

namespace {

uint32_t ShapeColour(const RValue* args, int32_t n) { return static_cast<uint32_t>(KZGI32(args, n)); }

// Two built-ins read more arguments than they are registered with; one the
// caller did not pass counts as 0.
double OptionalReal(int32_t argc, const RValue* args, int32_t n) { return n < argc ? KZGR(args, n) : 0.0; }
float OptionalFloat(int32_t argc, const RValue* args, int32_t n) { return n < argc ? KZGF(args, n) : 0.0f; }
uint32_t OptionalColour(int32_t argc, const RValue* args, int32_t n) { return n < argc ? ShapeColour(args, n) : 0u; }

void F_DrawPoint(RValue*, CInstance*, CInstance*, int32_t, RValue* args) { Draw_Point(KZGF(args, 0), KZGF(args, 1)); }

void F_DrawPointColour(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Draw_PointColour(KZGF(args, 0), KZGF(args, 1), ShapeColour(args, 2));
}

void F_DrawLine(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Draw_Line(KZGF(args, 0), KZGF(args, 1), KZGF(args, 2), KZGF(args, 3));
}

void F_DrawLineColour(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Draw_LineColour(KZGF(args, 0), KZGF(args, 1), KZGF(args, 2), KZGF(args, 3), ShapeColour(args, 4),
                    ShapeColour(args, 5));
}

void F_DrawLineWidth(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Draw_LineWidth(KZGF(args, 0), KZGF(args, 1), KZGF(args, 2), KZGF(args, 3), KZGF(args, 4));
}

void F_DrawLineWidthColour(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Draw_LineWidthColour(KZGF(args, 0), KZGF(args, 1), KZGF(args, 2), KZGF(args, 3), KZGF(args, 4),
                         ShapeColour(args, 5), ShapeColour(args, 6));
}

void F_DrawArrow(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Draw_Arrow(KZGF(args, 0), KZGF(args, 1), KZGF(args, 2), KZGF(args, 3), KZGF(args, 4));
}

void F_DrawRectangle(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Draw_Rectangle(KZGF(args, 0), KZGF(args, 1), KZGF(args, 2), KZGF(args, 3), KZGB(args, 4));
}

void F_DrawRectangleColour(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Draw_RectangleColour(KZGF(args, 0), KZGF(args, 1), KZGF(args, 2), KZGF(args, 3), ShapeColour(args, 4),
                         ShapeColour(args, 5), ShapeColour(args, 6), ShapeColour(args, 7), KZGB(args, 8));
}

void F_DrawRoundRect(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Draw_RoundRectExt(KZGF(args, 0), KZGF(args, 1), KZGF(args, 2), KZGF(args, 3), 10.0f, 10.0f, KZGB(args, 4));
}

void F_DrawRoundRectExt(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Draw_RoundRectExt(OptionalFloat(argc, args, 0), OptionalFloat(argc, args, 1), OptionalFloat(argc, args, 2),
                      OptionalFloat(argc, args, 3), OptionalFloat(argc, args, 4), OptionalFloat(argc, args, 5),
                      OptionalReal(argc, args, 6) > 0.0);
}

void F_DrawRoundRectColour(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Draw_RoundRectColourExt(KZGF(args, 0), KZGF(args, 1), KZGF(args, 2), KZGF(args, 3), 10.0f, 10.0f,
                            ShapeColour(args, 4), ShapeColour(args, 5), KZGB(args, 6));
}

void F_DrawRoundRectColourExt(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Draw_RoundRectColourExt(OptionalFloat(argc, args, 0), OptionalFloat(argc, args, 1), OptionalFloat(argc, args, 2),
                            OptionalFloat(argc, args, 3), OptionalFloat(argc, args, 4), OptionalFloat(argc, args, 5),
                            OptionalColour(argc, args, 6), OptionalColour(argc, args, 7),
                            8 < argc && KZGB(args, 8));
}

void F_DrawTriangle(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Draw_Triangle(KZGF(args, 0), KZGF(args, 1), KZGF(args, 2), KZGF(args, 3), KZGF(args, 4), KZGF(args, 5),
                  KZGR(args, 6) > 0.0);
}

void F_DrawTriangleColour(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Draw_TriangleColour(KZGF(args, 0), KZGF(args, 1), KZGF(args, 2), KZGF(args, 3), KZGF(args, 4), KZGF(args, 5),
                        ShapeColour(args, 6), ShapeColour(args, 7), ShapeColour(args, 8), KZGB(args, 9));
}

void F_DrawCircle(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Draw_Circle(KZGF(args, 0), KZGF(args, 1), KZGF(args, 2), KZGB(args, 3));
}

void F_DrawCircleColour(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Draw_CircleColour(KZGF(args, 0), KZGF(args, 1), KZGF(args, 2), ShapeColour(args, 3), ShapeColour(args, 4),
                      KZGB(args, 5));
}

void F_DrawEllipse(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Draw_Ellipse(KZGF(args, 0), KZGF(args, 1), KZGF(args, 2), KZGF(args, 3), KZGB(args, 4));
}

void F_DrawEllipseColour(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Draw_EllipseColour(KZGF(args, 0), KZGF(args, 1), KZGF(args, 2), KZGF(args, 3), ShapeColour(args, 4),
                       ShapeColour(args, 5), KZGB(args, 6));
}

void F_DrawButton(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Draw_Button(KZGF(args, 0), KZGF(args, 1), KZGF(args, 2), KZGF(args, 3), KZGB(args, 4));
}

void F_DrawHealthBar(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const uint32_t minColour = ShapeColour(args, 6);
    const uint32_t maxColour = ShapeColour(args, 7);
    Draw_HealthBar(KZGF(args, 0), KZGF(args, 1), KZGF(args, 2), KZGF(args, 3), KZGF(args, 4), ShapeColour(args, 5),
                   minColour, Colour_Merge(minColour, maxColour, 0.5f), maxColour, KZGI32(args, 8), KZGB(args, 9),
                   KZGB(args, 10));
}

// No paths are loaded yet, so every index names none.
void F_DrawPath(RValue*, CInstance*, CInstance*, int32_t, RValue*)
{
    ReportRuntimeError("Trying to drawn non-existing path.");
}

void F_DrawClear(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Draw_Clear(ShapeColour(args, 0) | 0xFF000000u);
}

void F_DrawClearAlpha(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Draw_ClearAlpha(ShapeColour(args, 0), KZGF(args, 1));
}

constexpr BuiltinBinding kShapeBindings[] = {
    {"draw_point", F_DrawPoint},
    {"draw_point_colour", F_DrawPointColour},
    {"draw_point_color", F_DrawPointColour},
    {"draw_line", F_DrawLine},
    {"draw_line_colour", F_DrawLineColour},
    {"draw_line_color", F_DrawLineColour},
    {"draw_line_width", F_DrawLineWidth},
    {"draw_line_width_colour", F_DrawLineWidthColour},
    {"draw_line_width_color", F_DrawLineWidthColour},
    {"draw_arrow", F_DrawArrow},
    {"draw_rectangle", F_DrawRectangle},
    {"draw_rectangle_colour", F_DrawRectangleColour},
    {"draw_rectangle_color", F_DrawRectangleColour},
    {"draw_roundrect", F_DrawRoundRect},
    {"draw_roundrect_ext", F_DrawRoundRectExt},
    {"draw_roundrect_colour", F_DrawRoundRectColour},
    {"draw_roundrect_color", F_DrawRoundRectColour},
    {"draw_roundrect_colour_ext", F_DrawRoundRectColourExt},
    {"draw_roundrect_color_ext", F_DrawRoundRectColourExt},
    {"draw_triangle", F_DrawTriangle},
    {"draw_triangle_colour", F_DrawTriangleColour},
    {"draw_triangle_color", F_DrawTriangleColour},
    {"draw_circle", F_DrawCircle},
    {"draw_circle_colour", F_DrawCircleColour},
    {"draw_circle_color", F_DrawCircleColour},
    {"draw_ellipse", F_DrawEllipse},
    {"draw_ellipse_colour", F_DrawEllipseColour},
    {"draw_ellipse_color", F_DrawEllipseColour},
    {"draw_button", F_DrawButton},
    {"draw_healthbar", F_DrawHealthBar},
    {"draw_path", F_DrawPath},
    {"draw_clear", F_DrawClear},
    {"draw_clear_alpha", F_DrawClearAlpha},
};

} // namespace

BuiltinBindings ShapeBuiltins_Bindings() { return kShapeBindings; }

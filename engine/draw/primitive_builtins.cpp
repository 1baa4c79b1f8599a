// The user primitive built-ins: begin (with or without a texture), the
// vertex forms, end.
#include "engine/draw/graphics_family.h"
#include "engine/draw/user_primitive.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/builtin_args.h"

namespace {

void F_DrawPrimitiveBegin(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Primitive_Begin(KZGI32(args, 0), -1);
}

void F_DrawPrimitiveBeginTexture(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t kind = KZGI32(args, 0);
    Primitive_Begin(kind, Arg_GetNumberOrPtr(args, 1));
}

void F_DrawVertex(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Primitive_AddVertex(KZGF(args, 0), KZGF(args, 1));
}

void F_DrawVertexColour(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Primitive_AddVertexColour(KZGF(args, 0), KZGF(args, 1), static_cast<uint32_t>(KZGI32(args, 2)), KZGF(args, 3));
}

void F_DrawVertexTexture(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Primitive_AddVertexTexture(KZGF(args, 0), KZGF(args, 1), KZGF(args, 2), KZGF(args, 3));
}

void F_DrawVertexTextureColour(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    Primitive_AddVertexTextureColour(KZGF(args, 0), KZGF(args, 1), KZGF(args, 2), KZGF(args, 3),
                                     static_cast<uint32_t>(KZGI32(args, 4)), KZGF(args, 5));
}

void F_DrawPrimitiveEnd(RValue*, CInstance*, CInstance*, int32_t, RValue*) { Primitive_End(); }

constexpr BuiltinBinding kPrimitiveBindings[] = {
    {"draw_primitive_begin", F_DrawPrimitiveBegin},
    {"draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture},
    {"draw_vertex", F_DrawVertex},
    {"draw_vertex_colour", F_DrawVertexColour},
    {"draw_vertex_color", F_DrawVertexColour},
    {"draw_vertex_texture", F_DrawVertexTexture},
    {"draw_vertex_texture_colour", F_DrawVertexTextureColour},
    {"draw_vertex_texture_color", F_DrawVertexTextureColour},
    {"draw_primitive_end", F_DrawPrimitiveEnd},
};

} // namespace

BuiltinBindings PrimitiveBuiltins_Bindings() { return kPrimitiveBindings; }

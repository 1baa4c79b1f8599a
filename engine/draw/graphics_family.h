// The graphics family ("Graphic.."): its registrar, its order table (every
// name of the family with its registered argument count, in the order that
// fixes the ids) and the binding tables its source files export.
// Invariant: a name is bound in exactly one table; names without a binding
// yet (display, window, text, sprites, surfaces, skeletons, the debug view)
// are skipped by the registrar until their files exist.
// May call: the built-in function table.
#pragma once

#include <span>

#include "engine/vm/builtin_family.h"

void Graphics_RegisterFunctions();
std::span<const BuiltinName> Graphics_BuiltinOrder();

BuiltinBindings DrawStateBuiltins_Bindings();  // draw colour, alpha, precision and the switches
BuiltinBindings ColourBuiltins_Bindings();     // colour_*, make_colour_*, merge_colour
BuiltinBindings ShapeBuiltins_Bindings();      // the shapes, their coloured forms and the clears
BuiltinBindings PrimitiveBuiltins_Bindings();  // draw_primitive_*, draw_vertex*
BuiltinBindings SpriteTextureBuiltins_Bindings();  // sprite_get_texture

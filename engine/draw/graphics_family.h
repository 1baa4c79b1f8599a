// The graphics family ("Graphic.."): its registrar, its order table (every
// name of the family with its registered argument count, in the order that
// fixes the ids) and the binding tables its source files export.
// Invariant: a name is bound in exactly one table; names without a binding
// yet (display, window, text, surfaces, skeletons, the debug view)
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
BuiltinBindings SurfaceBuiltins_Bindings();        // the other surface_* built-ins
BuiltinBindings SurfaceDrawBuiltins_Bindings();    // draw_surface*
BuiltinBindings SurfacePixelBuiltins_Bindings();   // surface_getpixel*, surface_copy*, surface_save*, screen_save*
BuiltinBindings SpriteDrawBuiltins_Bindings();     // draw_self, draw_sprite*
BuiltinBindings ReadBackBuiltins_Bindings();       // draw_getpixel, draw_getpixel_ext
BuiltinBindings FontBuiltins_Bindings();           // font_cache_glyph, font_get_info, _texture, _uvs
BuiltinBindings TextBuiltins_Bindings();           // draw_set_font, the alignments, draw_text*, string_*

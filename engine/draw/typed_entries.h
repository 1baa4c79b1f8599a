// The typed drawing and colour entries that compiled game code calls in
// place of draw_set_colour, draw_set_alpha, draw_rectangle, colour_get_red,
// _green, _blue, make_colour_rgb, draw_self, draw_sprite, draw_sprite_ext,
// sprite_get_texture, draw_set_font, draw_set_halign, draw_set_valign,
// surface_set_target and window_set_caption: plain
// arguments, no table lookup. Most are the
// engine's own operations (draw_state.h, shapes.h, colours.h), declared
// here once more so that the game-code layer shows game code only these;
// the sprite entries live in sprite_draw_builtins.cpp, the text, surface
// and window ones in typed_entries.cpp.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

void Draw_SetColour(int32_t colour);
void Draw_SetAlpha(float alpha);
void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
int32_t Colour_GetRed(int32_t colour);
int32_t Colour_GetGreen(int32_t colour);
int32_t Colour_GetBlue(int32_t colour);
// r + g x 256 + b x 65536, unmasked.
int64_t Colour_MakeRGB(int32_t red, int32_t green, int32_t blue);

// draw_self for self (nothing without an instance or a sprite).
void Draw_Self(CInstance* self);
// A negative frame draws self's image index truncated towards zero; a
// sprite index that names no sprite writes "Unable to render sprite <n>".
void Draw_Sprite(CInstance* self, int32_t sprite, float frame, float x, float y);
// As Draw_Sprite, scaled, rotated (degrees), in colour (24 bits) and alpha;
// self is the drawing instance while it draws its own sprite_index.
void Draw_SpriteExt(CInstance* self, int32_t sprite, float frame, float x, float y, float xScale, float yScale,
                    float angle, uint32_t colour, float alpha);
// result becomes a pointer value of the frame's page entry; vector and
// skeletal sprites report and still give it; a sprite index that names no
// sprite reports and leaves result alone.
void Sprite_GetTexture(RValue* result, int32_t sprite, int32_t frame);
// draw_set_font (an id that names no font selects the built-in font),
// draw_set_halign (1 centre, 2 right, else left) and draw_set_valign
// (1 middle, 2 bottom, else top).
void Draw_SetFont(int32_t font);
void Draw_SetHAlign(int32_t align);
void Draw_SetVAlign(int32_t align);
// surface_set_target: surface id into target slot 0; false when refused.
bool Surface_SetTarget(int32_t id);
// window_set_caption.
void Window_SetCaptionEntry(const char* caption);

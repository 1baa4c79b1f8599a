// The typed drawing and colour entries that compiled game code calls in
// place of draw_set_colour, draw_set_alpha, draw_rectangle, colour_get_red,
// _green, _blue and make_colour_rgb: plain arguments, no table lookup.
// They are the engine's own operations (draw_state.h, shapes.h,
// colours.h), declared here once more so that the game-code layer shows
// game code only these.
#pragma once

#include <cstdint>

void Draw_SetColour(int32_t colour);
void Draw_SetAlpha(float alpha);
void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
int32_t Colour_GetRed(int32_t colour);
int32_t Colour_GetGreen(int32_t colour);
int32_t Colour_GetBlue(int32_t colour);
// r + g x 256 + b x 65536, unmasked.
int64_t Colour_MakeRGB(int32_t red, int32_t green, int32_t blue);

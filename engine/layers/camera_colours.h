// Small colour helpers the drawing of views and the fog share: a unit float
// to a byte, a colour with an alpha byte, and a per-channel blend.
// May call: nothing.
#pragma once

#include <cstdint>

// x clamped to 0..1, times 255, truncated.
int32_t Colour_UnitToByte(float x);
// alpha << 24 | (colour & 0xFFFFFF).
uint32_t Colour_WithAlpha(uint32_t colour, uint32_t alpha);
// Per channel (0xBBGGRR): a x (1 - t) + b x t, rounded to nearest (ties to
// even), kept to 8 bits; the top byte is 0.
uint32_t Colour_Lerp(uint32_t a, uint32_t b, float t);

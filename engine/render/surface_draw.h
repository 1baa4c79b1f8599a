// Drawing surfaces through the texture quad emitters, and reading a
// rectangle of a surface back into a 32-bit bitmap (sprites made from a
// surface). Angles are degrees; colours are script colours (0x00BBGGRR).
// Unregistered surfaces draw nothing.
// Main thread only.
// May call: the surface registry, the quad emitters, the draw state, the
// read-back, the vertex batch, the consoles, the runtime error report.
#pragma once

#include <cstdint>
#include <memory>

class TBitmap;

bool Surface_DrawAt(int32_t id, float x, float y);
bool Surface_DrawExt(int32_t id, float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                     float alpha);
bool Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, float angle, uint32_t colour1, uint32_t colour2,
                         uint32_t colour3, uint32_t colour4, float alpha);
// Nothing for a width or height that is not positive, or a surface of no size.
bool Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha);
bool Surface_DrawTiled(int32_t id, float x, float y, float xScale, float yScale, bool tileHorizontally,
                       bool tileVertically, float left, float top, float width, float height, uint32_t colour,
                       float alpha);
// Reports "Trying to use non-existing surface." for an unregistered surface.
bool Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y, float xScale,
                      float yScale, uint32_t colour, float alpha);

// A new 32-bit bitmap of width x height from the rgba8unorm surface; the
// part of the rectangle outside the surface reads 0. Null without a device,
// for an unregistered surface or another format, a width or height of 0 or
// less, or when the pixels cannot be held.
std::unique_ptr<TBitmap> GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);

// The textured quad emitters: every 2D draw of a whole texture (surfaces) or
// of a texture page entry (sprite frames, glyphs, backgrounds) ends here.
// Each takes the entry to draw with from the texture table, works out the
// corners of a scaled, rotated, cropped or tiled quad and writes six
// vertices (TL-TR-BR, BR-BL-TL) of the 24-byte layout into the batch at the
// current drawing depth; a tiled texture goes as one 4-vertex fan per tile.
// Angles are radians, counter-clockwise on screen (y grows downwards);
// colours are script colours (0x00BBGGRR), alpha 0..1.
// Results: true when a quad was emitted or the request was valid but empty,
// false when the texture or page entry is missing or cannot be drawn.
// Main thread only.
// May call: the texture table, the vertex batch, the draw state, the view.
#pragma once

#include <cstdint>

struct GPUTexture;
struct TexturePageEntry;

bool Texture_DrawAt(int32_t id, float x, float y);
// An entry of size 0 is made 8 x 8 (sizes and texel factors stored).
bool Texture_DrawExt(int32_t id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                     float angle, uint32_t colour, float alpha);
bool Texture_DrawPartExt(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, float angle, uint32_t colour, float alpha);
// Corner colours: top-left, top-right, bottom-right, bottom-left.
bool Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, float angle, uint32_t colour1, uint32_t colour2,
                         uint32_t colour3, uint32_t colour4, float alpha);
bool Texture_DrawTiled(int32_t id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                       bool tileHorizontally, bool tileVertically, float regionLeft, float regionTop,
                       float regionWidth, float regionHeight, uint32_t colour, float alpha);

// A target size of 0 is made 1 in the page entry itself.
bool TexturePageEntry_DrawAt(TexturePageEntry* entry, float x, float y);
bool TexturePageEntry_DrawExt(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y, float xScale,
                              float yScale, float angle, uint32_t colour, float alpha);
// left, top, width, height in full-frame pixels; clipped to the trimmed image.
bool TexturePageEntry_DrawPartExt(const TexturePageEntry* entry, float left, float top, float width, float height,
                                  float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                                  float alpha);
bool TexturePageEntry_DrawGeneral(const TexturePageEntry* entry, float left, float top, float width, float height,
                                  float x, float y, float xScale, float yScale, float angle, uint32_t colour1,
                                  uint32_t colour2, uint32_t colour3, uint32_t colour4, float alpha);
// The points as top-left, top-right, bottom-right, bottom-left.
bool TexturePageEntry_DrawQuad(const TexturePageEntry* entry, float x1, float y1, float x2, float y2, float x3,
                               float y3, float x4, float y4, uint32_t colour, float alpha);
// Tiles over the current view; the four region values are not used.
bool TexturePageEntry_DrawTiled(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y,
                                float xScale, float yScale, bool tileHorizontally, bool tileVertically, float unused1,
                                float unused2, float unused3, float unused4, uint32_t colour, float alpha);

// Six vertices from four corner positions (top-left, top-right,
// bottom-right, bottom-left) with their uv values and colours.
void Quad_EmitCorners(GPUTexture* texture, const float xs[4], const float ys[4], float uLeft, float vTop,
                      float uRight, float vBottom, const uint32_t colours[4]);

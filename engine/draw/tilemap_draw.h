// Drawing tile maps and single tiles of a tile set. A tile set whose image
// is a ready texture, or an untrimmed entry of a ready texture page, takes
// the fast path: six vertices per visible cell written straight into the
// vertex batch, whole columns and rows outside the cull rectangle skipped.
// Any other image (a trimmed entry, a page still loading) takes the
// per-cell path: each cell drawn as a part of the image, mirrored, flipped
// and turned about the cell's centre.
// Tile words: bits 0-18 the tile (0 empty), 28 mirror, 29 flip, 30 a
// quarter turn; a tile not below the set's tile count draws nothing.
// Main thread only, inside the frame's drawing.
// May call: the background table, the texture table, the vertex batch, the
// draw state.
#pragma once

#include <cstdint>

#include "engine/render/render_state.h"

struct CRoomLayer;
struct CRoomLayerTilemapElement;

// With a layer, the map sits at the element's position plus the layer's
// offsets at the current draw depth; without one, at (x, y, depth).
void Tilemap_Draw(const CullRectangle& cull, const CRoomLayer* layer, const CRoomLayerTilemapElement* element,
                  float x, float y, float depth);
// One tile of a tile set at (x, y, depth) in the draw colour and alpha; the
// frame is taken modulo the set's frames per tile.
void Tile_Draw(const CullRectangle& cull, int32_t tileSet, uint32_t word, int32_t frame, float x, float y,
               float depth);

// Test support: forces the per-cell path even where the fast path could run.
void Tilemap_ForcePerCellPath(bool force);

// Collision against tilemap layer elements: whether a point, a rectangle, an
// ellipse, a line or an instance's mask at another position meets a
// non-empty tile. A cell counts when its word (masked by the element's and
// the global tile mask) has a tile index and the tile set's animation gives
// it an image at the element's frame; a tile set whose collision sprite has
// a usable per-pixel mask lets the tile's pixels decide (through the tile's
// mirror, flip and rotation bits), one without is solid.
// Invariant: each test appends the tilemap's ref to a hit list at most once
// per call; Tilemap_InstancePlace leaves self's x, y and box as they were.
// May call: the tilemap elements and tile sets, the sprite table and its
// tile samplers, the geometry layer, the runtime-error route.
#pragma once

#include <cstdint>

#include "engine/world/collision_queries.h"

class CInstance;

// The cell word's bits.
constexpr uint32_t kTileIndexMask = 0x7FFFF;
constexpr uint32_t kTileMirrorBit = 1u << 28;
constexpr uint32_t kTileFlipBit = 1u << 29;
constexpr int32_t kTileRotationShift = 30;

bool Tilemap_PointPlace(float x, float y, int64_t tilemapRef, CollisionHitList* hits);
bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, int64_t tilemapRef, CollisionHitList* hits,
                           bool precise);
bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, int64_t tilemapRef, CollisionHitList* hits,
                              bool precise);
bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, int64_t tilemapRef, CollisionHitList* hits,
                           bool precise);
bool Tilemap_InstancePlace(CInstance* self, float x, float y, int64_t tilemapRef, CollisionHitList* hits,
                           bool precise);

// The corners p0 (left, top), p1, p2, p3 (x, y pairs) of image n's
// rectangle in the collision mask, turned by the cell word's bits.
void Tile_SourceCorners(float corners[8], int32_t imageRow, int32_t imageColumn, int32_t tileWidth,
                        int32_t tileHeight, uint32_t cellWord);

// The position of a live tilemap element of the target room (ordered hit
// lists); false when the ref names none.
bool Tilemap_ElementPosition(int64_t tilemapRef, float* x, float* y);

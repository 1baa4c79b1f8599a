#include "engine/world/tilemap_collision.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/runtime/ref_types.h"
#include "engine/runtime/runtime_error.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/sprite_table.h"
#include "engine/world/instance.h"
#include "engine/world/instance_geometry.h"
#include "engine/sprites/background_table.h"
#include "engine/world/room_layer_lookups.h"
#include "engine/world/room_layer_pools.h"

namespace {

// What every test reads of one tilemap, checked once.
struct OpenedMap {
    const CRoomLayerTilemapElement* element = nullptr;
    const CBackground* tileset = nullptr;
    const CSprite* sprite = nullptr;
    float originX = 0.0f;
    float originY = 0.0f;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    int32_t frame = 0;
    uint32_t wordMask = 0;
    // The tile set's per-pixel mask; bits null when tiles are solid.
    TileMaskView mask;
    int32_t imageColumns = 0;
};

bool OpenMap(int64_t ref, const char* who, OpenedMap* map)
{
    CRoomLayer* layer = nullptr;
    const CRoomLayerTilemapElement* element =
        RoomLayers_AsTilemap(RoomLayers_ElementById(RoomLayers_TargetRoom(), RefValue_Index(ref), &layer));
    // Words inside the game data are still run-length encoded (a room
    // definition's map): only decoded, owned words are cells.
    if (element == nullptr || layer == nullptr || element->width <= 0 || element->height <= 0 ||
        element->ownedTiles == nullptr)
        return false;
    const CBackground* tileset = Background_Get(element->tileset);
    if (tileset == nullptr) {
        ReportRuntimeError("%s - could not find tileset for this map", who);
        return false;
    }
    const CSprite* sprite = Sprite_Get(tileset->collisionSpriteIndex);
    if (sprite == nullptr || sprite->frameCount <= 0)
        return false;
    map->element = element;
    map->tileset = tileset;
    map->sprite = sprite;
    map->originX = element->x + layer->x;
    map->originY = element->y + layer->y;
    map->tileWidth = tileset->tileWidth;
    map->tileHeight = tileset->tileHeight;
    const float frame = std::trunc(element->frame);
    map->frame = frame >= 0.0f && frame < 2147483647.0f ? static_cast<int32_t>(frame) : 0;
    map->wordMask = element->tileMask & g_TilemapGlobalMask;
    // A tile set whose tiles are not whole columns of the mask (a tile width
    // of 0, a mask narrower than a tile) samples no mask: solid.
    const uint8_t* bits = sprite->collisionKind == kCollisionKindPrecise ? sprite->FrameCollisionMask(0) : nullptr;
    if (bits != nullptr && map->tileWidth > 0 && map->tileHeight > 0 && sprite->width >= map->tileWidth) {
        map->mask.bits = bits;
        map->mask.rowBytes = sprite->MaskRowBytes();
        map->mask.width = sprite->width;
        map->mask.height = sprite->height;
        map->imageColumns = sprite->width / map->tileWidth;
    }
    return true;
}

bool PerPixel(const OpenedMap& map) { return map.mask.bits != nullptr; }

// The image number the cell shows now, 0 when it shows none.
int32_t CellImage(const OpenedMap& map, int32_t column, int32_t row, uint32_t* wordOut)
{
    const size_t at = static_cast<size_t>(row) * static_cast<size_t>(map.element->width) + static_cast<size_t>(column);
    const uint32_t word = map.element->tiles[at] & map.wordMask;
    *wordOut = word;
    const int64_t tile = word & kTileIndexMask;
    if (tile == 0)
        return 0;
    const int64_t frames = std::max(map.tileset->framesPerTile, 1);
    return map.tileset->TileId(tile * frames + std::min<int64_t>(map.frame, frames - 1));
}

// Cells from lo to hi (in cell units, either order): false when none.
bool CellRange(float lo, float hi, int32_t count, int32_t* first, int32_t* last)
{
    if (std::isnan(lo) || std::isnan(hi))
        return false;
    if (lo > hi)
        std::swap(lo, hi);
    if (hi < 0.0f || lo > static_cast<float>(count - 1))
        return false;
    hi = std::min(hi, static_cast<float>(count - 1));
    lo = std::max(lo, 0.0f);
    *first = static_cast<int32_t>(lo);
    *last = static_cast<int32_t>(std::floor(hi));
    return *first <= *last;
}

struct CellRect {
    float left, top, right, bottom;
};

CellRect CellAt(const OpenedMap& map, int32_t column, int32_t row)
{
    const float left = static_cast<float>(column) * static_cast<float>(map.tileWidth) + map.originX;
    const float top = static_cast<float>(row) * static_cast<float>(map.tileHeight) + map.originY;
    return CellRect{left, top, left + static_cast<float>(map.tileWidth), top + static_cast<float>(map.tileHeight)};
}

TileQuad QuadOf(const OpenedMap& map, const CellRect& cell, int32_t image, uint32_t word)
{
    TileQuad quad{};
    quad.roomX[0] = cell.left, quad.roomX[1] = cell.right, quad.roomX[2] = cell.right, quad.roomX[3] = cell.left;
    quad.roomY[0] = cell.top, quad.roomY[1] = cell.top, quad.roomY[2] = cell.bottom, quad.roomY[3] = cell.bottom;
    float corners[8];
    Tile_SourceCorners(corners, image / map.imageColumns, image % map.imageColumns, map.tileWidth, map.tileHeight, word);
    for (int32_t i = 0; i < 4; ++i) {
        quad.maskX[i] = corners[2 * i];
        quad.maskY[i] = corners[2 * i + 1];
    }
    return quad;
}

bool Hit(int64_t ref, CollisionHitList* hits)
{
    if (hits != nullptr) {
        CollisionHit hit;
        hit.tilemapRef = ref;
        hit.isTilemap = true;
        hits->push_back(hit);
    }
    return true;
}

// Visits the counting cells over the x and y extents (room units) until
// test answers true.
template <typename Test>
bool AnyCell(const OpenedMap& map, float x1, float x2, float y1, float y2, Test&& test)
{
    const float tw = static_cast<float>(map.tileWidth), th = static_cast<float>(map.tileHeight);
    int32_t c0 = 0, c1 = -1, r0 = 0, r1 = -1;
    if (!CellRange((x1 - map.originX) / tw, (x2 - map.originX) / tw, map.element->width, &c0, &c1) ||
        !CellRange((y1 - map.originY) / th, (y2 - map.originY) / th, map.element->height, &r0, &r1))
        return false;
    for (int32_t row = r0; row <= r1; ++row) {
        for (int32_t column = c0; column <= c1; ++column) {
            uint32_t word = 0;
            const int32_t image = CellImage(map, column, row, &word);
            if (image != 0 && test(CellAt(map, column, row), image, word))
                return true;
        }
    }
    return false;
}

bool OutsideCell(const CellRect& cell, float minX, float minY, float maxX, float maxY)
{
    return cell.right <= minX || cell.left > maxX || cell.bottom <= minY || cell.top > maxY;
}

float TileCoordinate(float room, float origin, float size)
{
    return size > 0.0f ? (room - origin) / size : (room < origin ? -INFINITY : INFINITY);
}

} // namespace

void Tile_SourceCorners(float corners[8], int32_t imageRow, int32_t imageColumn, int32_t tileWidth,
                        int32_t tileHeight, uint32_t cellWord)
{
    const float left = static_cast<float>(static_cast<int64_t>(imageColumn) * tileWidth);
    const float top = static_cast<float>(static_cast<int64_t>(imageRow) * tileHeight);
    const float right = left + static_cast<float>(tileWidth);
    const float bottom = top + static_cast<float>(tileHeight);
    float p[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    // Only bits 28 to 30 decide whether the corners turn at all.
    if ((cellWord & (kTileMirrorBit | kTileFlipBit | (1u << kTileRotationShift))) != 0) {
        if ((cellWord & kTileMirrorBit) != 0) {
            std::swap(p[0], p[1]);
            std::swap(p[3], p[2]);
        }
        if ((cellWord & kTileFlipBit) != 0) {
            std::swap(p[0], p[3]);
            std::swap(p[1], p[2]);
        }
        const int32_t r = static_cast<int32_t>(cellWord >> kTileRotationShift);
        float turned[4][2];
        for (int32_t i = 0; i < 4; ++i) {
            turned[i][0] = p[(i + 4 - r) % 4][0];
            turned[i][1] = p[(i + 4 - r) % 4][1];
        }
        std::copy(&turned[0][0], &turned[0][0] + 8, &p[0][0]);
    }
    std::copy(&p[0][0], &p[0][0] + 8, corners);
}

bool Tilemap_PointPlace(float x, float y, int64_t tilemapRef, CollisionHitList* hits)
{
    OpenedMap map;
    if (!OpenMap(tilemapRef, "Tilemap_PointPlace()", &map) || std::isnan(x) || std::isnan(y))
        return false;
    const float tw = static_cast<float>(map.tileWidth), th = static_cast<float>(map.tileHeight);
    // A point outside the map tests the nearest edge cell.
    auto cellOf = [](float at, int32_t count) {
        at = std::min(at, static_cast<float>(count - 1));
        return at > 0.0f ? static_cast<int32_t>(at) : 0;
    };
    const int32_t column = cellOf(TileCoordinate(x, map.originX, tw), map.element->width);
    const int32_t row = cellOf(TileCoordinate(y, map.originY, th), map.element->height);
    uint32_t word = 0;
    const int32_t image = CellImage(map, column, row, &word);
    if (image == 0)
        return false;
    if (PerPixel(map)) {
        const CellRect cell = CellAt(map, column, row);
        float p[8];
        Tile_SourceCorners(p, image / map.imageColumns, image % map.imageColumns, map.tileWidth, map.tileHeight, word);
        const double u = (static_cast<double>(x) + 0.5 - cell.left) / tw;
        const double v = (static_cast<double>(y) + 0.5 - cell.top) / th;
        const double mx = std::trunc(p[0] + u * (p[2] - p[0]) + v * (p[6] - p[0]));
        const double my = std::trunc(p[1] + u * (p[3] - p[1]) + v * (p[7] - p[1]));
        if (!(mx >= 0.0 && mx < map.mask.width && my >= 0.0 && my < map.mask.height))
            return false;
        if (!map.sprite->MaskPixelSolid(static_cast<int32_t>(mx), static_cast<int32_t>(my), map.mask.bits))
            return false;
    }
    return Hit(tilemapRef, hits);
}

bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, int64_t tilemapRef, CollisionHitList* hits,
                           bool precise)
{
    OpenedMap map;
    if (!OpenMap(tilemapRef, "Tilemap_CollisionRect()", &map))
        return false;
    const float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
    const bool perPixel = precise && PerPixel(map);
    const bool hit = AnyCell(map, x1, x2, y1, y2, [&](const CellRect& cell, int32_t image, uint32_t word) {
        if (!perPixel)
            return true;
        if (OutsideCell(cell, minX, minY, maxX, maxY))
            return false;
        return CSprite::TileMaskHitsRect(minX, minY, maxX, maxY, QuadOf(map, cell, image, word), map.mask);
    });
    return hit && Hit(tilemapRef, hits);
}

bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, int64_t tilemapRef, CollisionHitList* hits,
                              bool precise)
{
    OpenedMap map;
    if (!OpenMap(tilemapRef, "Tilemap_CollisionRect()", &map))
        return false;
    const float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
    const bool perPixel = precise && PerPixel(map);
    const bool hit = AnyCell(map, x1, x2, y1, y2, [&](const CellRect& cell, int32_t image, uint32_t word) {
        if (!perPixel) {
            const float corners[8] = {cell.left, cell.top, cell.right, cell.top,
                                      cell.right, cell.bottom, cell.left, cell.bottom};
            return TileCell_EllipseOverlap(corners, minX, minY, maxX, maxY);
        }
        if (OutsideCell(cell, minX, minY, maxX, maxY))
            return false;
        return CSprite::TileMaskHitsEllipse(minX, minY, maxX, maxY, QuadOf(map, cell, image, word), map.mask);
    });
    return hit && Hit(tilemapRef, hits);
}

bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, int64_t tilemapRef, CollisionHitList* hits,
                           bool precise)
{
    OpenedMap map;
    if (!OpenMap(tilemapRef, "Tilemap_CollisionLine()", &map))
        return false;
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const float minY = std::min(y1, y2), maxY = std::max(y1, y2);
    const bool perPixel = precise && PerPixel(map);
    const bool hit = AnyCell(map, x1, x2, y1, y2, [&](const CellRect& cell, int32_t image, uint32_t word) {
        if (!perPixel) {
            const float corners[8] = {cell.left, cell.top, cell.right, cell.top,
                                      cell.right, cell.bottom, cell.left, cell.bottom};
            return TileCell_LineOverlap(corners, x1, y1, x2, y2);
        }
        if (OutsideCell(cell, x1, minY, x2, maxY))
            return false;
        float sx = x1, sy = y1, ex = x2, ey = y2;
        if (x1 != x2) {
            const float slope = (y2 - y1) / (x2 - x1);
            if (x1 < cell.left) {
                sx = cell.left;
                sy = y1 + (cell.left - x1) * slope;
            }
            if (x2 > cell.right) {
                ex = cell.right;
                ey = y1 + (cell.right - x1) * slope;
            }
            if ((sy < cell.top && ey < cell.top) || (sy >= cell.bottom && ey >= cell.bottom))
                return false;
        }
        return CSprite::TileMaskHitsLine(sx, sy, ex, ey, QuadOf(map, cell, image, word), map.mask);
    });
    return hit && Hit(tilemapRef, hits);
}

bool Tilemap_InstancePlace(CInstance* self, float x, float y, int64_t tilemapRef, CollisionHitList* hits,
                           bool precise)
{
    OpenedMap map;
    if (self == nullptr || !OpenMap(tilemapRef, "Tilemap_InstancePlace()", &map))
        return false;
    CInstance_UpdateBoundingBox(self, true);
    const float savedX = self->i_x, savedY = self->i_y;
    float savedBox[4];
    std::copy(self->i_bbox, self->i_bbox + 4, savedBox);
    const uint32_t savedDirty = self->m_Instflags & kInstFlagBBoxDirty;
    self->i_x = x;
    self->i_y = y;
    Compute_BoundingBox(self, false);
    bool hit = false;
    const CSprite* own = CInstance_MaskSprite(self);
    if (own != nullptr && own->frameCount > 0) {
        const float* box = self->i_bbox;
        const float mapRight = map.originX + static_cast<float>(map.element->width) * static_cast<float>(map.tileWidth);
        const float mapBottom =
            map.originY + static_cast<float>(map.element->height) * static_cast<float>(map.tileHeight);
        const bool perPixel = precise && (map.sprite->collisionKind == kCollisionKindPrecise ||
                                          own->collisionKind == kCollisionKindPrecise);
        SpritePlacement at;
        const int32_t frames = own->frameCount;
        const double index = std::floor(static_cast<double>(self->i_imageindex));
        at.frame = std::isfinite(index) ? static_cast<int32_t>(std::fmod(std::fmod(index, frames) + frames, frames)) : 0;
        at.box = box;
        at.x = self->i_x;
        at.y = self->i_y;
        at.xscale = self->i_imagescalex;
        at.yscale = self->i_imagescaley;
        at.angle = self->i_imageangle;
        const float left = std::max(box[BBOX_LEFT], map.originX), right = std::min(box[BBOX_RIGHT], mapRight);
        const float top = std::max(box[BBOX_TOP], map.originY), bottom = std::min(box[BBOX_BOTTOM], mapBottom);
        if (left <= right && top <= bottom) {
            hit = AnyCell(map, left, right, top, bottom, [&](const CellRect& cell, int32_t image, uint32_t word) {
                if (perPixel) {
                    TileQuad quad{};
                    if (PerPixel(map)) {
                        quad = QuadOf(map, cell, image, word);
                    } else {
                        quad.roomX[0] = cell.left, quad.roomX[1] = cell.right;
                        quad.roomX[2] = cell.right, quad.roomX[3] = cell.left;
                        quad.roomY[0] = cell.top, quad.roomY[1] = cell.top;
                        quad.roomY[2] = cell.bottom, quad.roomY[3] = cell.bottom;
                    }
                    return own->TileMaskHitsSprite(at, quad, map.mask);
                }
                return std::floor(std::max(box[BBOX_LEFT], cell.left) + 0.49999f) !=
                           std::floor(std::min(box[BBOX_RIGHT], cell.right) + 0.5f) &&
                       std::floor(std::max(box[BBOX_TOP], cell.top) + 0.49999f) !=
                           std::floor(std::min(box[BBOX_BOTTOM], cell.bottom) + 0.5f);
            });
        }
    }
    self->i_x = savedX;
    self->i_y = savedY;
    std::copy(savedBox, savedBox + 4, self->i_bbox);
    self->m_Instflags = (self->m_Instflags & ~kInstFlagBBoxDirty) | savedDirty;
    return hit && Hit(tilemapRef, hits);
}

bool Tilemap_ElementPosition(int64_t tilemapRef, float* x, float* y)
{
    const CRoomLayerTilemapElement* element =
        RoomLayers_AsTilemap(RoomLayers_ElementById(RoomLayers_TargetRoom(), RefValue_Index(tilemapRef), nullptr));
    if (element == nullptr)
        return false;
    *x = element->x;
    *y = element->y;
    return true;
}

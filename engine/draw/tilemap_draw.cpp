#include "engine/draw/tilemap_draw.h"

#include <algorithm>
#include <cmath>

#include "engine/render/batch_vertices.h"
#include "engine/render/draw_state.h"
#include "engine/render/texture_page_entry.h"
#include "engine/render/texture_table.h"
#include "engine/render/vertex_batch.h"
#include "engine/sprites/background_table.h"
#include "engine/world/room_layer_records.h"
#include "engine/world/tilemap_collision.h"
#include "engine/world/room_layer_pools.h"

namespace {

constexpr uint32_t kTileRotateBit = 1u << kTileRotationShift;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

bool g_ForcePerCell = false;

// Where tiles lie in the texture, in u, v units.
struct TileUV {
    GPUTexture* texture = nullptr;
    float left = 0.0f;   // u of the first tile's left edge
    float top = 0.0f;    // v of the first tile's top edge
    float uStep = 0.0f;  // from one tile column to the next
    float vStep = 0.0f;
    float uSize = 0.0f;  // one tile's width
    float vSize = 0.0f;
};

// The tile set's geometry, read once per map.
struct OpenedSet {
    const CBackground* set = nullptr;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
};

bool OpenSet(int32_t index, OpenedSet* out)
{
    const CBackground* set = Background_Get(index);
    // Without a tile size or columns no cell has a place in the image.
    if (set == nullptr || set->tileWidth <= 0 || set->tileHeight <= 0 || set->tileColumns <= 0)
        return false;
    *out = OpenedSet{set, set->tileWidth, set->tileHeight};
    return true;
}

bool Untrimmed(const TexturePageEntry& entry)
{
    return entry.targetX == 0 && entry.targetY == 0 && entry.targetWidth == entry.boundingWidth &&
           entry.targetHeight == entry.boundingHeight && entry.targetWidth > 0 && entry.targetHeight > 0;
}

// The fast path's u, v layout; false when the per-cell path must draw.
bool FastPathUV(const CBackground& set, TileUV* uv)
{
    if (g_ForcePerCell)
        return false;
    const float hs = static_cast<float>(set.hSeparator);
    const float vs = static_cast<float>(set.vSeparator);
    const float tw = static_cast<float>(set.tileWidth);
    const float th = static_cast<float>(set.tileHeight);
    const TexturePageEntry* entry = set.GetTexture();
    if (entry == nullptr) {
        if (set.textureId < 0 || !Texture_EnsureLoaded(set.textureId, false, false, false, true))
            return false;
        const TextureEntry* texture = Texture_Find(set.textureId);
        if (texture == nullptr || texture->texture == nullptr || texture->width <= 0 || texture->height <= 0)
            return false;
        const float iw = static_cast<float>(texture->width);
        const float ih = static_cast<float>(texture->height);
        *uv = TileUV{texture->texture, hs / iw, vs / ih, (2.0f * hs + tw) / iw, (2.0f * vs + th) / ih, tw / iw,
                     th / ih};
        return true;
    }
    if (!Untrimmed(*entry) || !Texture_EnsureLoaded(entry->texturePage, false, false, false, true))
        return false;
    const TextureEntry* page = Texture_Find(entry->texturePage);
    if (page == nullptr || page->texture == nullptr)
        return false;
    const float xScale = static_cast<float>(entry->sourceWidth) / static_cast<float>(entry->targetWidth);
    const float yScale = static_cast<float>(entry->sourceHeight) / static_cast<float>(entry->targetHeight);
    const float texelU = page->texelWidth;
    const float texelV = page->texelHeight;
    *uv = TileUV{page->texture,
                 entry->sourceX * texelU + hs * texelU * xScale,
                 entry->sourceY * texelV + vs * texelV * yScale,
                 (2.0f * hs + tw) * texelU * xScale,
                 (2.0f * vs + th) * texelV * yScale,
                 tw * texelU * xScale,
                 th * texelV * yScale};
    return true;
}

// Six vertices of one tile (TL, TR, BL, BL, TR, BR) at (x0, y0).
void WriteTile(BatchVertex24* v, const TileUV& uv, int32_t columns, int32_t tile, uint32_t word, float x0, float y0,
               float tw, float th, float z, uint32_t colour)
{
    const float column = static_cast<float>(tile % columns);
    const float row = static_cast<float>(tile / columns);
    float uL = uv.left + column * uv.uStep;
    float uR = uL + uv.uSize;
    float vT = uv.top + row * uv.vStep;
    float vB = vT + uv.vSize;
    if ((word & kTileMirrorBit) != 0)
        std::swap(uL, uR);
    if ((word & kTileFlipBit) != 0)
        std::swap(vT, vB);
    // Corner u, v: top-left, top-right, bottom-left, bottom-right.
    float u[4] = {uL, uR, uL, uR};
    float w[4] = {vT, vT, vB, vB};
    if ((word & kTileRotateBit) != 0) {
        const float ru[4] = {uL, uL, uR, uR};
        const float rv[4] = {vB, vT, vB, vT};
        std::copy(ru, ru + 4, u);
        std::copy(rv, rv + 4, w);
    }
    const float x1 = x0 + tw;
    const float y1 = y0 + th;
    v[0] = BatchVertex24{u[0], w[0], colour, x0, y0, z};
    v[1] = BatchVertex24{u[1], w[1], colour, x1, y0, z};
    v[2] = BatchVertex24{u[2], w[2], colour, x0, y1, z};
    v[3] = v[2];
    v[4] = v[1];
    v[5] = BatchVertex24{u[3], w[3], colour, x1, y1, z};
}

// One cell through the tile set's own drawing: the tile's part of the image
// scaled by -1 for mirror and flip and turned -90 degrees for rotate, about
// the cell's centre.
void DrawCellPart(const OpenedSet& opened, int32_t tile, uint32_t word, float x0, float y0, uint32_t colour,
                  float alpha)
{
    const CBackground& set = *opened.set;
    const float tw = static_cast<float>(opened.tileWidth);
    const float th = static_cast<float>(opened.tileHeight);
    const int32_t column = tile % set.tileColumns;
    const int32_t row = tile / set.tileColumns;
    const float left = static_cast<float>(set.hSeparator + column * (2 * set.hSeparator + opened.tileWidth));
    const float top = static_cast<float>(set.vSeparator + row * (2 * set.vSeparator + opened.tileHeight));
    const float xScale = (word & kTileMirrorBit) != 0 ? -1.0f : 1.0f;
    const float yScale = (word & kTileFlipBit) != 0 ? -1.0f : 1.0f;
    const bool rotated = (word & kTileRotateBit) != 0;
    const float angle = rotated ? -90.0f : 0.0f;
    // The part's centre, scaled and turned as the drawing will, lands on
    // the cell's centre.
    const float cx = xScale * tw * 0.5f;
    const float cy = yScale * th * 0.5f;
    const float c = rotated ? 0.0f : 1.0f;
    const float s = rotated ? -1.0f : 0.0f;
    const float anchorX = x0 + tw * 0.5f - (cx * c + cy * s);
    const float anchorY = y0 + th * 0.5f - (-cx * s + cy * c);
    set.DrawGeneral(left, top, tw, th, anchorX, anchorY, xScale, yScale, angle, colour, colour, colour, colour, alpha);
}

// Index of a whole-number division of a float position, held to 0..limit.
int32_t CellBound(float value, int32_t size, int32_t limit)
{
    const float cells = std::trunc(value / static_cast<float>(size));
    if (!(cells > 0.0f))
        return 0;
    return cells >= static_cast<float>(limit) ? limit : static_cast<int32_t>(cells);
}

void DrawFast(const CullRectangle& cull, const OpenedSet& opened, const TileUV& uv,
              const CRoomLayerTilemapElement& map, uint32_t mask, int32_t frame, float x, float y, float z)
{
    const int32_t tw = opened.tileWidth;
    const int32_t th = opened.tileHeight;
    const auto ix = static_cast<float>(static_cast<int64_t>(x));
    const auto iy = static_cast<float>(static_cast<int64_t>(y));
    const int32_t firstColumn = CellBound(cull.left - ix, tw, map.width);
    const int32_t endColumn = CellBound(cull.right - ix + static_cast<float>(tw), tw, map.width);
    const int32_t firstRow = CellBound(cull.top - iy, th, map.height);
    const int32_t endRow = CellBound(cull.bottom - iy + static_cast<float>(th), th, map.height);
    if (firstColumn >= endColumn || firstRow >= endRow)
        return;
    const int64_t perRow = endColumn - firstColumn;
    int64_t toVisit = perRow * (endRow - firstRow);
    const int32_t maxCells = std::max(VertexBatch_MaxVertices() / 6, 1);
    BatchVertex24* out = nullptr;
    int32_t reservedLeft = 0;
    const float ftw = static_cast<float>(tw);
    const float fth = static_cast<float>(th);
    for (int32_t row = firstRow; row < endRow; ++row) {
        const uint32_t* words = map.tiles + static_cast<size_t>(row) * static_cast<size_t>(map.width);
        const float y0 = y + static_cast<float>(row) * fth;
        for (int32_t column = firstColumn; column < endColumn; ++column, --toVisit) {
            const uint32_t word = words[column] & mask;
            const int32_t index = static_cast<int32_t>(word & kTileIndexMask);
            if (index == 0)
                continue;
            const int32_t tile = opened.set->FrameTile(index, frame);
            if (tile == 0)
                continue;
            if (reservedLeft == 0) {
                reservedLeft = static_cast<int32_t>(std::min<int64_t>(toVisit, maxCells));
                out = static_cast<BatchVertex24*>(
                    VertexBatch_Reserve(kPrimTriangles, uv.texture, kBatchLayout24, reservedLeft * 6));
            }
            WriteTile(out, uv, opened.set->tileColumns, tile, word, x + static_cast<float>(column) * ftw, y0, ftw, fth,
                      z, kOpaqueWhite);
            out += 6;
            --reservedLeft;
        }
    }
    if (reservedLeft > 0)
        VertexBatch_Unreserve(reservedLeft * 6);
}

void DrawPerCell(const OpenedSet& opened, const CRoomLayerTilemapElement& map, uint32_t mask, int32_t frame, float x,
                 float y)
{
    const float tw = static_cast<float>(opened.tileWidth);
    const float th = static_cast<float>(opened.tileHeight);
    for (int32_t row = 0; row < map.height; ++row) {
        const uint32_t* words = map.tiles + static_cast<size_t>(row) * static_cast<size_t>(map.width);
        for (int32_t column = 0; column < map.width; ++column) {
            const uint32_t word = words[column] & mask;
            const int32_t index = static_cast<int32_t>(word & kTileIndexMask);
            if (index == 0)
                continue;
            const int32_t tile = opened.set->FrameTile(index, frame);
            if (tile == 0)
                continue;
            DrawCellPart(opened, tile, word, x + static_cast<float>(column) * tw, y + static_cast<float>(row) * th,
                         0xFFFFFFu, 1.0f);
        }
    }
}

int32_t TileFrameOf(float frame)
{
    const float whole = std::trunc(frame);
    return whole >= 0.0f && whole < 2147483647.0f ? static_cast<int32_t>(whole) : 0;
}

} // namespace

void Tilemap_ForcePerCellPath(bool force) { g_ForcePerCell = force; }

void Tilemap_Draw(const CullRectangle& cull, const CRoomLayer* layer, const CRoomLayerTilemapElement* element,
                  float x, float y, float depth)
{
    OpenedSet opened;
    if (element == nullptr || element->tiles == nullptr || element->width <= 0 || element->height <= 0 ||
        !OpenSet(element->tileset, &opened))
        return;
    float z = depth;
    if (layer != nullptr) {
        x = element->x + layer->x;
        y = element->y + layer->y;
        z = Draw_GetCurrentDepth();
    }
    const uint32_t mask = element->tileMask & g_TilemapGlobalMask;
    const int32_t frame = TileFrameOf(element->frame);
    TileUV uv;
    if (FastPathUV(*opened.set, &uv)) {
        DrawFast(cull, opened, uv, *element, mask, frame, x, y, z);
        return;
    }
    const float savedDepth = Draw_GetCurrentDepth();
    Draw_SetCurrentDepth(z);
    DrawPerCell(opened, *element, mask, frame, x, y);
    Draw_SetCurrentDepth(savedDepth);
}

void Tile_Draw(const CullRectangle&, int32_t tileSet, uint32_t word, int32_t frame, float x, float y, float depth)
{
    OpenedSet opened;
    if (!OpenSet(tileSet, &opened))
        return;
    word &= g_TilemapGlobalMask;
    const int32_t index = static_cast<int32_t>(word & kTileIndexMask);
    const int32_t tile = index == 0 ? 0 : opened.set->FrameTile(index, frame);
    if (tile == 0)
        return;
    TileUV uv;
    if (FastPathUV(*opened.set, &uv)) {
        auto* out = static_cast<BatchVertex24*>(VertexBatch_Reserve(kPrimTriangles, uv.texture, kBatchLayout24, 6));
        WriteTile(out, uv, opened.set->tileColumns, tile, word, x, y, static_cast<float>(opened.tileWidth),
                  static_cast<float>(opened.tileHeight), depth, Colour_WithDrawAlpha(Draw_GetColour()));
        return;
    }
    const float savedDepth = Draw_GetCurrentDepth();
    Draw_SetCurrentDepth(depth);
    DrawCellPart(opened, tile, word, x, y, Draw_GetColour() & 0xFFFFFFu, Draw_GetAlpha());
    Draw_SetCurrentDepth(savedDepth);
}

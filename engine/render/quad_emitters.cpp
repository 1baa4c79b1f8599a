#include "engine/render/quad_emitters.h"

#include "engine/render/batch_vertices.h"
#include "engine/render/draw_state.h"
#include "engine/render/render_state.h"
#include "engine/render/texture_page_entry.h"
#include "engine/render/texture_table.h"
#include "engine/render/vertex_batch.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kSpriteAngleThreshold = 0.001f;
constexpr float kGeneralAngleThreshold = 0.0001f;
constexpr float kTinyScale = 0.0001f;
constexpr uint32_t kQuadWhite = 0xFFFFFFu;
constexpr int32_t kEmptyTextureSize = 8;
// Texture_DrawTiled draws one batch per tile; a region asking for more is
// refused rather than looped over.
constexpr double kTiledTextureMaxTiles = 1 << 20;

TextureEntry* EntryForId(int32_t id)
{
    if (!Texture_EnsureLoaded(id, false, false, false, true))
        return nullptr;
    return Texture_GetEntry(id, false, false, false, true);
}

// The placeholder or fallback stands in while a page loads.
TextureEntry* EntryForPage(const TexturePageEntry* entry)
{
    if (entry == nullptr)
        return nullptr;
    return Texture_GetEntry(entry->texturePage, false, false, false, true);
}

// alpha x 255 truncated, held to 0..255, on top of the colour's 24 bits.
uint32_t TruncatedAlphaWord(uint32_t colour, float alpha)
{
    const float scaled = alpha * 255.0f;
    int32_t byte = 0;
    if (scaled >= 255.0f)
        byte = 255;
    else if (scaled > 0.0f)
        byte = static_cast<int32_t>(scaled);
    return static_cast<uint32_t>(byte) << 24 | (colour & kScriptColourMask);
}

// alpha x 255 clamped to 0..255 and rounded to nearest.
uint32_t RoundedAlphaByte(float alpha)
{
    const float scaled = std::isnan(alpha) ? 0.0f : std::clamp(alpha * 255.0f, 0.0f, 255.0f);
    return static_cast<uint32_t>(std::lround(scaled));
}

// Local offsets (left, top, right, bottom) from the anchor placed as the
// quad's corners TL, TR, BR, BL, rotated when the angle reaches the threshold.
void PlaceCorners(float x, float y, float left, float top, float right, float bottom, float angle, float threshold,
                  float xs[4], float ys[4])
{
    const float dx[4] = {left, right, right, left};
    const float dy[4] = {top, top, bottom, bottom};
    if (!(std::fabs(angle) >= threshold)) {
        for (int32_t i = 0; i < 4; ++i) {
            xs[i] = x + dx[i];
            ys[i] = y + dy[i];
        }
        return;
    }
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    for (int32_t i = 0; i < 4; ++i) {
        xs[i] = x + dx[i] * c + dy[i] * s;
        ys[i] = y - dx[i] * s + dy[i] * c;
    }
}

void EmitOneColour(GPUTexture* texture, const float xs[4], const float ys[4], float uLeft, float vTop, float uRight,
                   float vBottom, uint32_t word)
{
    const uint32_t colours[4] = {word, word, word, word};
    Quad_EmitCorners(texture, xs, ys, uLeft, vTop, uRight, vBottom, colours);
}

void FixEmptyTarget(TexturePageEntry* entry)
{
    if (entry->targetWidth == 0)
        entry->targetWidth = 1;
    if (entry->targetHeight == 0)
        entry->targetHeight = 1;
}

struct SourceUV {
    float left, top, right, bottom;
};

SourceUV SourceRectangle(const TexturePageEntry& p, const TextureEntry& t)
{
    return SourceUV{p.sourceX * t.texelWidth, p.sourceY * t.texelHeight, (p.sourceX + p.sourceWidth) * t.texelWidth,
                    (p.sourceY + p.sourceHeight) * t.texelHeight};
}

// A part of the full frame clipped to the trimmed image: where it starts
// inside the image, its size, and the anchor moved along the rotated axes.
struct ClippedPart {
    float insideLeft, insideTop, width, height, x, y;
};

ClippedPart ClipToImage(const TexturePageEntry& p, float left, float top, float width, float height, float x, float y,
                        float xScale, float yScale, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    ClippedPart part{0.0f, 0.0f, width, height, x, y};
    if (p.targetX > left) {
        const float d = p.targetX - left;
        part.width -= d;
        part.x += d * c * xScale;
        part.y -= d * s * xScale;
    } else {
        part.insideLeft = left - p.targetX;
    }
    if (p.targetY > top) {
        const float d = p.targetY - top;
        part.height -= d;
        part.x += d * s * yScale;
        part.y += d * c * yScale;
    } else {
        part.insideTop = top - p.targetY;
    }
    return part;
}

// Whole tiles covering the extent with one to spare on either side; 1
// when not tiled.
double TileSpanCount(double extent, double size, bool tiled)
{
    if (!tiled)
        return 1.0;
    const double span = std::trunc(((extent + (size - 1.0)) / size + 2.0)) * size;
    return std::trunc(span / size);
}

} // namespace

void Quad_EmitCorners(GPUTexture* texture, const float xs[4], const float ys[4], float uLeft, float vTop,
                      float uRight, float vBottom, const uint32_t colours[4])
{
    auto* v = static_cast<BatchVertex24*>(VertexBatch_Reserve(kPrimTriangles, texture, kBatchLayout24, 6));
    const float z = Draw_GetCurrentDepth();
    const BatchVertex24 tl{uLeft, vTop, colours[0], xs[0], ys[0], z};
    const BatchVertex24 tr{uRight, vTop, colours[1], xs[1], ys[1], z};
    const BatchVertex24 br{uRight, vBottom, colours[2], xs[2], ys[2], z};
    const BatchVertex24 bl{uLeft, vBottom, colours[3], xs[3], ys[3], z};
    v[0] = tl;
    v[1] = tr;
    v[2] = br;
    v[3] = br;
    v[4] = bl;
    v[5] = tl;
}

bool Texture_DrawAt(int32_t id, float x, float y)
{
    const TextureEntry* t = EntryForId(id);
    if (t == nullptr)
        return false;
    float xs[4], ys[4];
    PlaceCorners(x, y, 0.0f, 0.0f, t->width, t->height, 0.0f, 1.0f, xs, ys);
    Quad_EmitCorners(t->texture, xs, ys, 0.0f, 0.0f, t->width * t->texelWidth, t->height * t->texelHeight,
                     Draw_CornerColours(kQuadWhite, Draw_GetAlpha()));
    return true;
}

bool Texture_DrawExt(int32_t id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                     float angle, uint32_t colour, float alpha)
{
    TextureEntry* t = EntryForId(id);
    if (t == nullptr)
        return false;
    if (t->width == 0 || t->height == 0) {
        t->width = t->height = kEmptyTextureSize;
        t->textureWidth = t->textureHeight = kEmptyTextureSize;
        t->texelWidth = t->texelHeight = 1.0f / kEmptyTextureSize;
    }
    float xs[4], ys[4];
    PlaceCorners(x, y, -xOrigin * xScale, -yOrigin * yScale, (t->width - xOrigin) * xScale,
                 (t->height - yOrigin) * yScale, angle, kSpriteAngleThreshold, xs, ys);
    EmitOneColour(t->texture, xs, ys, 0.0f, 0.0f, t->width * t->texelWidth, t->height * t->texelHeight,
                  TruncatedAlphaWord(colour, alpha));
    return true;
}

bool Texture_DrawPartExt(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, float angle, uint32_t colour, float alpha)
{
    const TextureEntry* t = EntryForId(id);
    if (t == nullptr)
        return false;
    float xs[4], ys[4];
    PlaceCorners(x, y, 0.0f, 0.0f, width * xScale, height * yScale, angle, kSpriteAngleThreshold, xs, ys);
    EmitOneColour(t->texture, xs, ys, left * t->texelWidth, top * t->texelHeight, (left + width) * t->texelWidth,
                  (top + height) * t->texelHeight, TruncatedAlphaWord(colour, alpha));
    return true;
}

bool Texture_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, float angle, uint32_t colour1, uint32_t colour2,
                         uint32_t colour3, uint32_t colour4, float alpha)
{
    const TextureEntry* t = EntryForId(id);
    if (t == nullptr)
        return false;
    float xs[4], ys[4];
    PlaceCorners(x, y, 0.0f, 0.0f, width * xScale, height * yScale, angle, kGeneralAngleThreshold, xs, ys);
    const uint32_t top8 = TruncatedAlphaWord(0, alpha);
    const uint32_t colours[4] = {top8 | (colour1 & kScriptColourMask), top8 | (colour2 & kScriptColourMask),
                                 top8 | (colour3 & kScriptColourMask), top8 | (colour4 & kScriptColourMask)};
    Quad_EmitCorners(t->texture, xs, ys, left * t->texelWidth, top * t->texelHeight, (left + width) * t->texelWidth,
                     (top + height) * t->texelHeight, colours);
    return true;
}

bool Texture_DrawTiled(int32_t id, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                       bool tileHorizontally, bool tileVertically, float regionLeft, float regionTop,
                       float regionWidth, float regionHeight, uint32_t colour, float alpha)
{
    const TextureEntry* t = EntryForId(id);
    if (t == nullptr)
        return false;
    const double tileW = std::trunc(static_cast<double>(t->width) * xScale);
    const double tileH = std::trunc(static_cast<double>(t->height) * yScale);
    if (!(tileW > 0.0) || !(tileH > 0.0))
        return false;
    const double columns = tileHorizontally ? std::ceil(regionWidth / tileW) + 2.0 : 1.0;
    const double rows = tileVertically ? std::ceil(regionHeight / tileH) + 2.0 : 1.0;
    if (!(columns * rows <= kTiledTextureMaxTiles) || !std::isfinite(x) || !std::isfinite(y))
        return false;
    const uint32_t word = RoundedAlphaByte(alpha) << 24 | (colour & kScriptColourMask);
    const uint32_t colours[4] = {word, word, word, word};
    // Starts in (-tile, 0] from the anchor, then skips whole tiles before the region.
    auto firstStart = [](double anchor, double tile, bool tiled, double regionStart) {
        double start = std::nearbyint(anchor);
        if (!tiled)
            return start;
        double r = std::fmod(start, tile);
        if (r > 0.0)
            r -= tile;
        start = r;
        if (regionStart > start + tile) {
            // Far regions are reached in one jump, the last tiles stepped.
            const double skip = std::floor((regionStart - start) / tile) - 1.0;
            if (skip > 0.0)
                start += skip * tile;
            while (regionStart > start + tile)
                start += tile;
        }
        return start;
    };
    const double startX = firstStart(x, tileW, tileHorizontally, regionLeft);
    const double startY = firstStart(y, tileH, tileVertically, regionTop);
    const float quadW = t->width * xScale;
    const float quadH = t->height * yScale;
    const float uRight = t->width * t->texelWidth;
    const float vBottom = t->height * t->texelHeight;
    const float z = Draw_GetCurrentDepth();
    for (double row = startY; regionTop + regionHeight > row; row += tileH) {
        for (double column = startX; regionLeft + regionWidth > column; column += tileW) {
            const float x0 = static_cast<float>(column) - xOrigin * xScale;
            const float y0 = static_cast<float>(row) - yOrigin * yScale;
            auto* v = static_cast<BatchVertex24*>(VertexBatch_Reserve(kPrimTriangleFan, t->texture, kBatchLayout24, 4));
            v[0] = BatchVertex24{0.0f, 0.0f, colours[0], x0, y0, z};
            v[1] = BatchVertex24{uRight, 0.0f, colours[1], x0 + quadW, y0, z};
            v[2] = BatchVertex24{uRight, vBottom, colours[2], x0 + quadW, y0 + quadH, z};
            v[3] = BatchVertex24{0.0f, vBottom, colours[3], x0, y0 + quadH, z};
            if (!tileHorizontally)
                break;
        }
        if (!tileVertically)
            break;
    }
    return true;
}

bool TexturePageEntry_DrawAt(TexturePageEntry* entry, float x, float y)
{
    const TextureEntry* t = EntryForPage(entry);
    if (t == nullptr)
        return false;
    FixEmptyTarget(entry);
    const SourceUV uv = SourceRectangle(*entry, *t);
    float xs[4], ys[4];
    const float left = x + entry->targetX;
    const float top = y + entry->targetY;
    PlaceCorners(left, top, 0.0f, 0.0f, entry->targetWidth, entry->targetHeight, 0.0f, 1.0f, xs, ys);
    Quad_EmitCorners(t->texture, xs, ys, uv.left, uv.top, uv.right, uv.bottom,
                     Draw_CornerColours(kQuadWhite, Draw_GetAlpha()));
    return true;
}

bool TexturePageEntry_DrawExt(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y, float xScale,
                              float yScale, float angle, uint32_t colour, float alpha)
{
    const TextureEntry* t = EntryForPage(entry);
    if (t == nullptr)
        return false;
    FixEmptyTarget(entry);
    const SourceUV uv = SourceRectangle(*entry, *t);
    float xs[4], ys[4];
    PlaceCorners(x, y, (entry->targetX - xOrigin) * xScale, (entry->targetY - yOrigin) * yScale,
                 (entry->targetX - xOrigin + entry->targetWidth) * xScale,
                 (entry->targetY - yOrigin + entry->targetHeight) * yScale, angle, kSpriteAngleThreshold, xs, ys);
    Quad_EmitCorners(t->texture, xs, ys, uv.left, uv.top, uv.right, uv.bottom, Draw_CornerColours(colour, alpha));
    return true;
}

bool TexturePageEntry_DrawPartExt(const TexturePageEntry* entry, float left, float top, float width, float height,
                                  float x, float y, float xScale, float yScale, float angle, uint32_t colour,
                                  float alpha)
{
    const TextureEntry* t = EntryForPage(entry);
    if (t == nullptr)
        return false;
    ClippedPart part = ClipToImage(*entry, left, top, width, height, x, y, xScale, yScale, angle);
    if (part.insideLeft + part.width > entry->targetWidth)
        part.width = entry->targetWidth - part.insideLeft;
    if (part.insideTop + part.height > entry->targetHeight)
        part.height = entry->targetHeight - part.insideTop;
    if (!(part.width > 0.0f) || !(part.height > 0.0f))
        return true;
    // Target pixels map to source pixels, for images stored at another size.
    const float kx = static_cast<float>(entry->sourceWidth) / entry->targetWidth;
    const float ky = static_cast<float>(entry->sourceHeight) / entry->targetHeight;
    float xs[4], ys[4];
    PlaceCorners(part.x, part.y, 0.0f, 0.0f, part.width * xScale, part.height * yScale, angle, kSpriteAngleThreshold,
                 xs, ys);
    Quad_EmitCorners(t->texture, xs, ys, (entry->sourceX + part.insideLeft * kx) * t->texelWidth,
                     (entry->sourceY + part.insideTop * ky) * t->texelHeight,
                     (entry->sourceX + (part.insideLeft + part.width) * kx) * t->texelWidth,
                     (entry->sourceY + (part.insideTop + part.height) * ky) * t->texelHeight,
                     Draw_CornerColours(colour, alpha));
    return true;
}

bool TexturePageEntry_DrawGeneral(const TexturePageEntry* entry, float left, float top, float width, float height,
                                  float x, float y, float xScale, float yScale, float angle, uint32_t colour1,
                                  uint32_t colour2, uint32_t colour3, uint32_t colour4, float alpha)
{
    const TextureEntry* t = EntryForPage(entry);
    if (t == nullptr)
        return false;
    ClippedPart part = ClipToImage(*entry, left, top, width, height, x, y, xScale, yScale, angle);
    part.width = std::min<float>(part.width, entry->targetWidth);
    part.height = std::min<float>(part.height, entry->targetHeight);
    float xs[4], ys[4];
    PlaceCorners(part.x, part.y, 0.0f, 0.0f, part.width * xScale, part.height * yScale, angle, kGeneralAngleThreshold,
                 xs, ys);
    const uint32_t top8 = RoundedAlphaByte(alpha) << 24;
    uint32_t colours[4] = {top8 | (colour1 & kScriptColourMask), top8 | (colour2 & kScriptColourMask),
                           top8 | (colour3 & kScriptColourMask), top8 | (colour4 & kScriptColourMask)};
    if (Draw_CornerIdsEnabled()) {
        colours[0] &= 0xFFFEFFFEu;
        colours[1] = (colours[1] & 0xFFFEFFFEu) | 1u;
        colours[2] = (colours[2] & 0xFFFEFFFEu) | 0x10000u;
        colours[3] = (colours[3] & 0xFFFEFFFEu) | 0x10001u;
    }
    Quad_EmitCorners(t->texture, xs, ys, (entry->sourceX + part.insideLeft) * t->texelWidth,
                     (entry->sourceY + part.insideTop) * t->texelHeight,
                     (entry->sourceX + part.insideLeft + part.width) * t->texelWidth,
                     (entry->sourceY + part.insideTop + part.height) * t->texelHeight, colours);
    return true;
}

bool TexturePageEntry_DrawQuad(const TexturePageEntry* entry, float x1, float y1, float x2, float y2, float x3,
                               float y3, float x4, float y4, uint32_t colour, float alpha)
{
    const TextureEntry* t = EntryForPage(entry);
    if (t == nullptr)
        return false;
    const SourceUV uv = SourceRectangle(*entry, *t);
    const float xs[4] = {x1, x2, x3, x4};
    const float ys[4] = {y1, y2, y3, y4};
    Quad_EmitCorners(t->texture, xs, ys, uv.left, uv.top, uv.right, uv.bottom, Draw_CornerColours(colour, alpha));
    return true;
}

bool TexturePageEntry_DrawTiled(TexturePageEntry* entry, float xOrigin, float yOrigin, float x, float y,
                                float xScale, float yScale, bool tileHorizontally, bool tileVertically, float,
                                float, float, float, uint32_t colour, float alpha)
{
    if (!(std::fabs(xScale) >= kTinyScale) || !(std::fabs(yScale) >= kTinyScale))
        return false;
    const TextureEntry* t = EntryForPage(entry);
    if (t == nullptr)
        return false;
    // The camera counts as a simple 2D one; untiled is one plain copy.
    if (!tileHorizontally && !tileVertically) {
        TexturePageEntry_DrawExt(entry, xOrigin, yOrigin, x, y, xScale, yScale, 0.0f, colour, alpha);
        return true;
    }
    const ViewArea view = View_GetArea();
    const double left = view.x;
    const double top = view.y;
    const double right = view.x + view.width;
    const double bottom = view.y + view.height;
    const double sx = entry->boundingWidth * std::fabs(static_cast<double>(xScale));
    const double sy = entry->boundingHeight * std::fabs(static_cast<double>(yScale));
    // A bounding size of 0 has no tile to step by.
    if (!(sx > 0.0) || !(sy > 0.0))
        return false;
    const double columns = TileSpanCount(right - left, sx, tileHorizontally);
    const double rows = TileSpanCount(bottom - top, sy, tileVertically);
    const double startX = tileHorizontally ? std::fmod(x - left, sx) + left - sx : x;
    const double startY = tileVertically ? std::fmod(y - top, sy) + top - sy : y;
    // More tiles than the view has pixels (tiny scales) are not drawn.
    const double viewPixels = std::max(1.0, std::fabs(right - left)) * std::max(1.0, std::fabs(bottom - top));
    if (!(columns * rows <= viewPixels) || !std::isfinite(startX) || !std::isfinite(startY))
        return false;
    const auto columnCount = static_cast<int64_t>(columns);
    const auto rowCount = static_cast<int64_t>(rows);
    const uint32_t* corners = Draw_CornerColours(colour, alpha);
    const uint32_t c[4] = {corners[0], corners[1], corners[2], corners[3]};
    const SourceUV uv = SourceRectangle(*entry, *t);
    const float z = Draw_GetCurrentDepth();
    const double offsetX = entry->targetX * std::fabs(static_cast<double>(xScale));
    const double offsetY = entry->targetY * std::fabs(static_cast<double>(yScale));
    const float quadW = entry->targetWidth * xScale;
    const float quadH = entry->targetHeight * yScale;
    int64_t remaining = columnCount * rowCount * 6;
    BatchVertex24* v = nullptr;
    int64_t room = 0;
    for (int64_t row = 0; row < rowCount; ++row) {
        for (int64_t column = 0; column < columnCount; ++column) {
            if (room == 0) {
                int64_t chunk = std::min<int64_t>(remaining, VertexBatch_MaxVertices());
                if (chunk > 6)
                    chunk -= chunk % 6;
                v = static_cast<BatchVertex24*>(
                    VertexBatch_Reserve(kPrimTriangles, t->texture, kBatchLayout24, static_cast<int32_t>(chunk)));
                room = chunk;
            }
            const auto x0 = static_cast<float>(startX + column * sx + offsetX);
            const auto y0 = static_cast<float>(startY + row * sy + offsetY);
            const float x1 = x0 + quadW;
            const float y1 = y0 + quadH;
            // Written from the bottom-left, each vertex with its own corner's colour.
            const BatchVertex24 bl{uv.left, uv.bottom, c[3], x0, y1, z};
            const BatchVertex24 tl{uv.left, uv.top, c[0], x0, y0, z};
            const BatchVertex24 tr{uv.right, uv.top, c[1], x1, y0, z};
            const BatchVertex24 br{uv.right, uv.bottom, c[2], x1, y1, z};
            v[0] = bl;
            v[1] = tl;
            v[2] = tr;
            v[3] = tr;
            v[4] = br;
            v[5] = bl;
            v += 6;
            room -= 6;
            remaining -= 6;
        }
    }
    return true;
}

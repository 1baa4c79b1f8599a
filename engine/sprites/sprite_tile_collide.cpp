// Shapes against one tile of a tile map: room positions over the tile's quad
// map affinely into the tileset's mask. A mask point counts only when it lies
// both in the box the tile's four mask points span and inside the mask
// itself, so a tile whose points lie past the mask (a large image number)
// reads no bits outside it. Every pixel range is clamped before it becomes an
// integer; non-finite shapes meet nothing.
#include <algorithm>
#include <cmath>

#include "engine/sprites/sprite.h"

namespace {

constexpr double kTilePixelLimit = 1 << 30;

double ClampPixel(double value)
{
    if (!(value > -kTilePixelLimit))
        return -kTilePixelLimit;
    if (!(value < kTilePixelLimit))
        return kTilePixelLimit;
    return value;
}

struct TileMap {
    const TileQuad& tile;
    const TileMaskView& mask;
    double left, top, right, bottom;          // the quad's room edges
    double pointLeft, pointTop, pointRight, pointBottom;  // the mask points' box

    TileMap(const TileQuad& quad, const TileMaskView& view) : tile(quad), mask(view)
    {
        left = *std::min_element(quad.roomX, quad.roomX + 4);
        right = *std::max_element(quad.roomX, quad.roomX + 4);
        top = *std::min_element(quad.roomY, quad.roomY + 4);
        bottom = *std::max_element(quad.roomY, quad.roomY + 4);
        pointLeft = *std::min_element(quad.maskX, quad.maskX + 4);
        pointRight = *std::max_element(quad.maskX, quad.maskX + 4);
        pointTop = *std::min_element(quad.maskY, quad.maskY + 4);
        pointBottom = *std::max_element(quad.maskY, quad.maskY + 4);
    }

    bool Usable() const
    {
        return std::isfinite(left + right + top + bottom) && right > left && bottom > top;
    }

    // Whether the room position (x, y) falls on a set bit of the tile mask.
    bool Hits(double x, double y) const
    {
        if (mask.bits == nullptr)
            return true;
        const double u = (x - left) / (right - left);
        const double v = (y - top) / (bottom - top);
        const double mx = tile.maskX[0] + u * (tile.maskX[1] - tile.maskX[0]) + v * (tile.maskX[3] - tile.maskX[0]);
        const double my = tile.maskY[0] + u * (tile.maskY[1] - tile.maskY[0]) + v * (tile.maskY[3] - tile.maskY[0]);
        if (!(mx >= pointLeft && mx < pointRight && my >= pointTop && my < pointBottom))
            return false;
        if (!(mx >= 0.0 && my >= 0.0 && mx < mask.width && my < mask.height))
            return false;
        const auto px = static_cast<int32_t>(mx);
        const auto py = static_cast<int32_t>(my);
        return (mask.bits[static_cast<size_t>(py) * static_cast<size_t>(mask.rowBytes) + static_cast<size_t>(px / 8)] &
                (0x80u >> (px % 8))) != 0;
    }
};

bool FiniteShape(float a, float b, float c, float d)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// Pixel centres over the overlap of [left, right) x [top, bottom) and the
// tile; true at the first that `hits`.
template <typename Hits>
bool SampleCentres(const TileMap& map, double left, double top, double right, double bottom, Hits hits)
{
    const double x0 = std::floor(ClampPixel(std::max(left, map.left))) + 0.5;
    const double xEnd = std::ceil(ClampPixel(std::min(right, map.right)));
    const double y0 = std::floor(ClampPixel(std::max(top, map.top))) + 0.5;
    const double yEnd = std::ceil(ClampPixel(std::min(bottom, map.bottom)));
    for (double y = y0; y < yEnd; y += 1.0)
        for (double x = x0; x < xEnd; x += 1.0)
            if (hits(x, y))
                return true;
    return false;
}

}  // namespace

bool CSprite::TileMaskHitsRect(float left, float top, float right, float bottom, const TileQuad& tile,
                               const TileMaskView& mask)
{
    const TileMap map(tile, mask);
    if (!map.Usable() || !FiniteShape(left, top, right, bottom))
        return false;
    return SampleCentres(map, left, top, right, bottom, [&](double x, double y) { return map.Hits(x, y); });
}

bool CSprite::TileMaskHitsEllipse(float left, float top, float right, float bottom, const TileQuad& tile,
                                  const TileMaskView& mask)
{
    const TileMap map(tile, mask);
    if (!map.Usable() || !FiniteShape(left, top, right, bottom))
        return false;
    const double cx = (static_cast<double>(left) + right) / 2.0;
    const double cy = (static_cast<double>(top) + bottom) / 2.0;
    const double rx = (static_cast<double>(right) - left) / 2.0;
    const double ry = (static_cast<double>(bottom) - top) / 2.0;
    const double x0 = std::floor(ClampPixel(std::max<double>(left, map.left)));
    const double x1 = std::ceil(ClampPixel(std::min<double>(right, map.right)));
    const double y0 = std::floor(ClampPixel(std::max<double>(top, map.top)));
    const double y1 = std::ceil(ClampPixel(std::min<double>(bottom, map.bottom)));
    for (double y = y0; y <= y1; y += 1.0)
        for (double x = x0; x <= x1; x += 1.0) {
            const double ex = (x - cx) / rx;
            const double ey = (y - cy) / ry;
            if (ex * ex + ey * ey <= 1.0 && map.Hits(x, y + 0.5))
                return true;
        }
    return false;
}

bool CSprite::TileMaskHitsLine(float x1, float y1, float x2, float y2, const TileQuad& tile, const TileMaskView& mask)
{
    const TileMap map(tile, mask);
    if (!map.Usable() || !FiniteShape(x1, y1, x2, y2))
        return false;
    if (x1 == x2 && y1 == y2)
        return map.Hits(x1, y1);
    const double dx = static_cast<double>(x2) - x1;
    const double dy = static_cast<double>(y2) - y1;
    if (std::fabs(dx) >= std::fabs(dy)) {
        const double from = std::trunc(ClampPixel(std::max<double>(map.left, x1)));
        const double to = std::trunc(ClampPixel(std::min<double>(map.right, x2)));
        for (double x = from; x <= to; x += 1.0)
            if (map.Hits(x, y1 + (x - x1) * dy / dx))
                return true;
        return false;
    }
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const double from = std::trunc(ClampPixel(std::max<double>(map.top, y1)));
    const double to = std::trunc(ClampPixel(std::min<double>(map.bottom, y2)));
    for (double y = from; y <= to; y += 1.0)
        if (map.Hits(x1 + (y - y1) * (static_cast<double>(x2) - x1) / (static_cast<double>(y2) - y1), y))
            return true;
    return false;
}

bool CSprite::TileMaskHitsSprite(const SpritePlacement& at, const TileQuad& tile, const TileMaskView& mask) const
{
    const TileMap map(tile, mask);
    if (!map.Usable() || at.box == nullptr || !FiniteShape(at.box[0], at.box[1], at.box[2], at.box[3]) ||
        !FiniteShape(at.x, at.y, at.xscale, at.yscale) || !std::isfinite(at.angle) || frameCount <= 0)
        return false;
    const uint8_t* own = FrameCollisionMask(at.frame);
    const double theta = -static_cast<double>(at.angle) * 3.1415927 / 180.0;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    double localLeft = bboxLeft, localTop = bboxTop, localRight = bboxRight + 1.0, localBottom = bboxBottom + 1.0;
    if (collisionKind == kCollisionKindPrecise) {
        localLeft = std::max(localLeft, 0.0);
        localTop = std::max(localTop, 0.0);
        localRight = std::min(localRight, static_cast<double>(width));
        localBottom = std::min(localBottom, static_cast<double>(height));
    }
    return SampleCentres(map, at.box[0], at.box[1], at.box[2], at.box[3], [&](double x, double y) {
        const double dx = x - at.x;
        const double dy = y - at.y;
        const double fx = (dy * s + dx * c) / at.xscale + xOrigin;
        const double fy = (dy * c - dx * s) / at.yscale + yOrigin;
        if (!(fx >= localLeft && fx < localRight && fy >= localTop && fy < localBottom))
            return false;
        if (own != nullptr) {
            const auto mx = static_cast<int32_t>(fx);
            const auto my = static_cast<int32_t>(fy);
            if (mx < 0 || my < 0 || mx >= width || my >= height || !MaskPixelSolid(mx, my, own))
                return false;
        }
        return map.Hits(x, y);
    });
}

bool TileCell_EllipseOverlap(const float corners[8], float a, float b, float c, float d)
{
    const double left = corners[0], top = corners[1], right = corners[4], bottom = corners[5];
    if (!FiniteShape(a, b, c, d) || c == a || d == b)
        return false;
    const double cx = (static_cast<double>(a) + c) / 2.0, cy = (static_cast<double>(b) + d) / 2.0;
    const double rx = (static_cast<double>(c) - a) / 2.0, ry = (static_cast<double>(d) - b) / 2.0;
    const double xEnd = std::ceil(ClampPixel(std::min<double>(c, right)));
    const double yEnd = std::ceil(ClampPixel(std::min<double>(d, bottom)));
    for (double x = std::floor(ClampPixel(std::max<double>(a, left))) + 0.5; x <= xEnd; x += 1.0)
        for (double y = std::floor(ClampPixel(std::max<double>(b, top))) + 0.5; y <= yEnd; y += 1.0) {
            const double ex = (x - cx) / rx;
            const double ey = (y - cy) / ry;
            if (ex * ex + ey * ey <= 1.0)
                return true;
        }
    return false;
}

bool TileCell_LineOverlap(const float corners[8], float a, float b, float c, float d)
{
    const double left = corners[0], top = corners[1], right = corners[2], bottom = corners[5];
    if (!FiniteShape(a, b, c, d))
        return false;
    const auto inside = [&](double x, double y) { return x >= left && x < right && y >= top && y < bottom; };
    if (a == c && b == d)
        return inside(a, d);
    const double dx = static_cast<double>(c) - a;
    const double dy = static_cast<double>(d) - b;
    if (std::fabs(dx) >= std::fabs(dy)) {
        const double from = std::floor(ClampPixel(std::max<double>(left, a)));
        const double to = std::floor(ClampPixel(std::min<double>(right, c)));
        for (double x = from; x <= to; x += 1.0)
            if (inside(x, b + (x - a) * dy / dx))
                return true;
        return false;
    }
    double x0 = a, y0 = b, x1 = c, y1 = d;
    if (y0 > y1) {
        x0 = std::trunc(static_cast<double>(c));
        y0 = std::trunc(static_cast<double>(d));
        x1 = a;
        y1 = b;
    }
    const double from = std::floor(ClampPixel(std::max(top, y0)));
    const double to = std::floor(ClampPixel(std::min(bottom, y1)));
    for (double y = from; y <= to; y += 1.0)
        if (inside(x0 + (y - y0) * (x1 - x0) / (y1 - y0), y))
            return true;
    return false;
}

// Pixel-level collision tests of a sprite's frame: room positions are taken
// into mask pixels (origin, scale, rotation) and the frame's bit mask read.
// Only the overlap of the boxes is scanned, and the first set pixel answers.
// Non-finite boxes, positions or scales meet nothing, and every pixel range
// is clamped before it becomes an integer.
#include <algorithm>
#include <cmath>

#include "engine/runtime/value_compare.h"
#include "engine/sprites/sprite.h"

namespace {

constexpr double kMaskDegreesToRadians = 3.1415927 / 180.0;
constexpr float kUnrotated = 0.0001f;
// Pixel loops never run past this many pixels from the origin.
constexpr double kPixelLimit = 1 << 30;

int32_t ToPixel(double value)
{
    if (!(value > -kPixelLimit))
        return static_cast<int32_t>(-kPixelLimit);
    if (!(value < kPixelLimit))
        return static_cast<int32_t>(kPixelLimit);
    return static_cast<int32_t>(value);
}

bool Finite(const SpritePlacement& at)
{
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.xscale) || !std::isfinite(at.yscale) ||
        !std::isfinite(at.angle))
        return false;
    if (at.box != nullptr)
        for (int i = 0; i < 4; ++i)
            if (!std::isfinite(at.box[i]))
                return false;
    return true;
}

bool FiniteRect(float a, float b, float c, float d)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// The mask bit of (mx, my), false outside the frame; a null mask is solid.
bool Solid(const CSprite& sprite, const uint8_t* mask, int32_t mx, int32_t my)
{
    if (mx < 0 || my < 0 || mx >= sprite.width || my >= sprite.height)
        return false;
    return sprite.MaskPixelSolid(mx, my, mask);
}

// The room-to-mask transform of the instance tests; (ix, iy) the rounded
// instance position.
struct MaskTransform {
    double c = 1.0, s = 0.0;
    double ix = 0.0, iy = 0.0;
    double xs = 1.0, ys = 1.0;
    double xo = 0.0, yo = 0.0;

    MaskTransform(const CSprite& sprite, const SpritePlacement& at)
    {
        const double theta = -static_cast<double>(at.angle) * kMaskDegreesToRadians;
        c = std::cos(theta);
        s = std::sin(theta);
        ix = std::round(at.x);
        iy = std::round(at.y);
        xs = at.xscale;
        ys = at.yscale;
        xo = sprite.xOrigin;
        yo = sprite.yOrigin;
    }
    void Rotated(double px, double py, int32_t* mx, int32_t* my) const
    {
        const double dx = px - (ix - 0.5);
        const double dy = py - (iy - 0.5);
        *mx = ToPixel(std::floor((dy * s + dx * c) / xs + xo));
        *my = ToPixel(std::floor((dy * c - dx * s) / ys + yo));
    }
};

bool Plain(const SpritePlacement& at)
{
    return at.xscale == 1.0f && at.yscale == 1.0f && std::fabs(at.angle) < kUnrotated;
}

// A sprite's placement in the sprite-against-sprite tests.
struct SampleFrame {
    const CSprite& sprite;
    const SpritePlacement& at;
    const uint8_t* mask;
    double left, top, right, bottom;  // local box, right and bottom exclusive
    bool rotated;
    double c, s;

    SampleFrame(const CSprite& spr, const SpritePlacement& placement)
        : sprite(spr), at(placement), mask(spr.FrameCollisionMask(placement.frame))
    {
        left = spr.bboxLeft;
        top = spr.bboxTop;
        right = spr.bboxRight + 1.0;
        bottom = spr.bboxBottom + 1.0;
        if (spr.collisionKind == kCollisionKindPrecise) {
            left = std::max(left, 0.0);
            top = std::max(top, 0.0);
            right = std::min(right, static_cast<double>(spr.width));
            bottom = std::min(bottom, static_cast<double>(spr.height));
        }
        rotated = at.angle > g_MathEpsilon || at.angle < -g_MathEpsilon;
        const double theta = -static_cast<double>(at.angle) * kMaskDegreesToRadians;
        c = std::cos(theta);
        s = std::sin(theta);
    }

    bool Hits(double x, double y) const
    {
        const double dx = x - at.x;
        const double dy = y - at.y;
        double fx = 0.0, fy = 0.0;
        if (rotated) {
            fx = (dy * s + dx * c) / at.xscale + sprite.xOrigin;
            fy = (dy * c - dx * s) / at.yscale + sprite.yOrigin;
        } else {
            fx = dx * (1.0 / at.xscale) + sprite.xOrigin;
            fy = dy * (1.0 / at.yscale) + sprite.yOrigin;
        }
        if (fx < left || fx >= right)
            return false;
        if (mask == nullptr && !rotated)
            return true;  // no mask: the row test is skipped as well
        if (fy < top || fy >= bottom)
            return false;
        if (mask == nullptr)
            return true;
        return Solid(sprite, mask, ToPixel(fx), ToPixel(fy));
    }
};

}  // namespace

bool CSprite::CollidePoint(const SpritePlacement& at, int32_t px, int32_t py) const
{
    if (frameCount <= 0 || !Finite(at))
        return false;
    const MaskTransform transform(*this, at);
    int32_t mx = 0;
    int32_t my = 0;
    if (std::fabs(at.angle) < kUnrotated) {
        mx = ToPixel(std::floor((px - (transform.ix - 0.5)) / at.xscale + xOrigin));
        my = ToPixel(std::floor((py - (transform.iy - 0.5)) / at.yscale + yOrigin));
    } else {
        transform.Rotated(px, py, &mx, &my);
    }
    if (mx < 0 || my < 0 || mx >= width || my >= height)
        return false;
    return MaskPixelSolid(mx, my, FrameCollisionMask(at.frame));
}

bool CSprite::CollideRect(const SpritePlacement& at, float left, float top, float right, float bottom) const
{
    const uint8_t* mask = FrameCollisionMask(at.frame);
    if (mask == nullptr)
        return true;
    if (frameCount <= 0 || !Finite(at) || at.box == nullptr || !FiniteRect(left, top, right, bottom))
        return false;
    const MaskTransform transform(*this, at);
    const bool plain = Plain(at);
    const int32_t x0 = ToPixel(std::max(at.box[0], left));
    const int32_t x1 = ToPixel(std::min(at.box[2], right));
    const int32_t y0 = ToPixel(std::max(at.box[1], top));
    const int32_t y1 = ToPixel(std::min(at.box[3], bottom));
    for (int32_t py = y0; py <= y1; ++py)
        for (int32_t px = x0; px <= x1; ++px) {
            int32_t mx = 0;
            int32_t my = 0;
            if (plain) {
                mx = ToPixel(px - (transform.ix - 0.5) + xOrigin);
                my = ToPixel(py - (transform.iy - 0.5) + yOrigin);
            } else {
                transform.Rotated(px, py, &mx, &my);
            }
            if (Solid(*this, mask, mx, my))
                return true;
        }
    return false;
}

bool CSprite::CollideEllipse(const SpritePlacement& at, float left, float top, float right, float bottom) const
{
    const uint8_t* mask = FrameCollisionMask(at.frame);
    if (mask == nullptr)
        return true;
    if (frameCount <= 0 || !Finite(at) || at.box == nullptr || !FiniteRect(left, top, right, bottom))
        return false;
    const MaskTransform transform(*this, at);
    const bool plain = Plain(at);
    const double cx = (static_cast<double>(left) + right) / 2.0;
    const double cy = (static_cast<double>(top) + bottom) / 2.0;
    const double rx = (static_cast<double>(right) - left) / 2.0;
    const double ry = (static_cast<double>(bottom) - top) / 2.0;
    const int32_t x0 = ToPixel(std::max(at.box[0], left));
    const int32_t x1 = ToPixel(std::min(at.box[2], right));
    const int32_t y0 = ToPixel(std::max(at.box[1], top));
    const int32_t y1 = ToPixel(std::min(at.box[3], bottom));
    for (int32_t py = y0; py <= y1; ++py)
        for (int32_t px = x0; px <= x1; ++px) {
            const double ex = (px - cx) / rx;
            const double ey = (py - cy) / ry;
            if (!(ex * ex + ey * ey <= 1.0))
                continue;
            int32_t mx = 0;
            int32_t my = 0;
            if (plain) {
                mx = ToPixel(px + xOrigin - transform.ix);
                my = ToPixel(py + yOrigin - transform.iy);
            } else {
                transform.Rotated(px, py, &mx, &my);
            }
            if (Solid(*this, mask, mx, my))
                return true;
        }
    return false;
}

bool CSprite::CollideLine(const SpritePlacement& at, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    const uint8_t* mask = FrameCollisionMask(at.frame);
    if (mask == nullptr)
        return true;
    if (frameCount <= 0 || !Finite(at) || at.box == nullptr)
        return false;
    if (x1 == x2 || y1 == y2)
        return CollideRect(at, static_cast<float>(x1), static_cast<float>(std::min(y1, y2)), static_cast<float>(x2),
                           static_cast<float>(std::max(y1, y2)));
    const MaskTransform transform(*this, at);
    const double dx = static_cast<double>(x2) - x1;
    const double dy = static_cast<double>(y2) - y1;
    if (std::fabs(dx) < std::fabs(dy)) {
        // Steep: step over rows from the lower end.
        const int32_t lowY = std::min(y1, y2);
        const int32_t highY = std::max(y1, y2);
        const double startX = y1 < y2 ? x1 : x2;
        const int32_t from = std::max(ToPixel(at.box[1]), lowY);
        const int32_t to = std::min(ToPixel(at.box[3]), highY);
        for (int32_t py = from; py <= to; ++py) {
            const double px = startX + (py - lowY) * (dx / dy);
            int32_t mx = 0, my = 0;
            transform.Rotated(px, py, &mx, &my);
            if (Solid(*this, mask, mx, my))
                return true;
        }
        return false;
    }
    const int32_t from = std::max(ToPixel(at.box[0]), x1);
    const int32_t to = std::min(ToPixel(at.box[2]), x2);
    for (int32_t px = from; px <= to; ++px) {
        const double py = y1 + (px - x1) * (dy / dx);
        int32_t mx = 0, my = 0;
        transform.Rotated(px, py, &mx, &my);
        if (Solid(*this, mask, mx, my))
            return true;
    }
    return false;
}

bool CSprite::CollideSprite(const SpritePlacement& at, const CSprite& other, const SpritePlacement& otherAt) const
{
    if (!Finite(at) || !Finite(otherAt) || at.box == nullptr || otherAt.box == nullptr)
        return false;
    const SampleFrame a(*this, at);
    const SampleFrame b(other, otherAt);
    const double x0 = std::floor(std::max(at.box[0], otherAt.box[0])) + 0.5;
    const double xEnd = std::ceil(std::min(at.box[2], otherAt.box[2]));
    const double y0 = std::floor(std::max(at.box[1], otherAt.box[1])) + 0.5;
    const double yEnd = std::ceil(std::min(at.box[3], otherAt.box[3]));
    for (double y = y0; y < yEnd; y += 1.0)
        for (double x = x0; x < xEnd; x += 1.0)
            if (a.Hits(x, y) && b.Hits(x, y))
                return true;
    return false;
}

namespace {

bool NearOne(float scale) { return scale >= 1.0 - g_MathEpsilon && scale <= 1.0 + g_MathEpsilon; }
bool Turned(float angle) { return angle > g_MathEpsilon || angle < -g_MathEpsilon; }

// The mask pixel of room pixel (px, py) for the integral test.
void IntegralPixel(const CSprite& sprite, const SpritePlacement& at, bool plain, int32_t px, int32_t py, int32_t* mx,
                   int32_t* my)
{
    if (plain) {
        *mx = ToPixel(px + sprite.xOrigin - std::nearbyint(static_cast<double>(at.x)));
        *my = ToPixel(py + sprite.yOrigin - std::nearbyint(static_cast<double>(at.y)));
        return;
    }
    const double x = at.xscale < 0.0f ? at.x - 1.0 : at.x;
    const double y = at.yscale < 0.0f ? at.y - 1.0 : at.y;
    const double dx = px - x;
    const double dy = py - y;
    const double theta = -static_cast<double>(at.angle) * kMaskDegreesToRadians;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    *mx = ToPixel((dy * s + dx * c) / at.xscale + sprite.xOrigin);
    *my = ToPixel((dy * c - dx * s) / at.yscale + sprite.yOrigin);
}

}  // namespace

bool CSprite::CollideSpriteIntegral(const SpritePlacement& at, const CSprite& other,
                                    const SpritePlacement& otherAt) const
{
    if (frameCount <= 0 || other.frameCount <= 0 || !Finite(at) || !Finite(otherAt) || at.box == nullptr ||
        otherAt.box == nullptr)
        return false;
    if (at.xscale == 0.0f || at.yscale == 0.0f || otherAt.xscale == 0.0f || otherAt.yscale == 0.0f)
        return false;
    const bool plain = NearOne(at.xscale) && NearOne(at.yscale) && NearOne(otherAt.xscale) &&
                       NearOne(otherAt.yscale) && !Turned(at.angle) && !Turned(otherAt.angle);
    const uint8_t* maskA = FrameCollisionMask(at.frame);
    const uint8_t* maskB = other.FrameCollisionMask(otherAt.frame);
    const int32_t x0 = ToPixel(std::max(at.box[0], otherAt.box[0]));
    const int32_t x1 = ToPixel(std::min(at.box[2], otherAt.box[2]));
    const int32_t y0 = ToPixel(std::max(at.box[1], otherAt.box[1]));
    const int32_t y1 = ToPixel(std::min(at.box[3], otherAt.box[3]));
    for (int32_t py = y0; py <= y1; ++py)
        for (int32_t px = x0; px <= x1; ++px) {
            int32_t ax = 0, ay = 0, bx = 0, by = 0;
            IntegralPixel(*this, at, plain, px, py, &ax, &ay);
            if (!Solid(*this, maskA, ax, ay))
                continue;
            IntegralPixel(other, otherAt, plain, px, py, &bx, &by);
            if (Solid(other, maskB, bx, by))
                return true;
        }
    return false;
}

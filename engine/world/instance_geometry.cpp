#include "engine/world/instance_geometry.h"

#include <algorithm>
#include <cmath>

#include "engine/sprites/sprite.h"
#include "engine/sprites/sprite_table.h"
#include "engine/world/collision_tree.h"
#include "engine/world/instance.h"
#include "engine/world/room.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Boxes and points compared against a continuous box's right and bottom
// edges: a point on the edge lies outside.
constexpr float kContinuousPointTolerance = -0.00001f;

bool BoxFinite(const float* box)
{
    return std::isfinite(box[0]) && std::isfinite(box[1]) && std::isfinite(box[2]) && std::isfinite(box[3]);
}

bool HasFrames(const CSprite* sprite) { return sprite != nullptr && sprite->frameCount > 0; }

float PointTolerance() { return g_IntegerCollisionBoxes ? 1.0f : kContinuousPointTolerance; }
float BoxTolerance() { return g_IntegerCollisionBoxes ? 1.0f : 0.0f; }

int32_t FrameOf(const CInstance* instance)
{
    const double index = std::floor(static_cast<double>(instance->i_imageindex));
    if (!(index > -2147483648.0 && index < 2147483647.0))
        return 0;
    return static_cast<int32_t>(index);
}

int32_t RoundToPixel(float value)
{
    const double rounded = std::round(static_cast<double>(value));
    if (!(rounded > -1073741824.0))
        return -1073741824;
    if (!(rounded < 1073741824.0))
        return 1073741824;
    return static_cast<int32_t>(rounded);
}

SpritePlacement PlacementOf(const CInstance* instance)
{
    SpritePlacement at;
    at.frame = FrameOf(instance);
    at.box = instance->i_bbox;
    at.x = instance->i_x;
    at.y = instance->i_y;
    at.xscale = instance->i_imagescalex;
    at.yscale = instance->i_imagescaley;
    at.angle = instance->i_imageangle;
    return at;
}

// The box relative to the origin, scaled: the sprite's scaled box when it
// carries per-frame mask data, else the box from its edges and origin.
SpriteRect LocalBox(const CSprite& sprite, float sx, float sy)
{
    if (sprite.perFrameMasks)
        return sprite.ScaledBoundingBox(sx, sy);
    const float ox = static_cast<float>(sprite.xOrigin);
    const float oy = static_cast<float>(sprite.yOrigin);
    SpriteRect local;
    local.left = (std::min(sprite.bboxLeft, sprite.bboxRight) - ox) * sx;
    local.right = (std::max(sprite.bboxLeft, sprite.bboxRight) - ox + 1.0f) * sx;
    local.top = (std::min(sprite.bboxTop, sprite.bboxBottom) - oy) * sy;
    local.bottom = (std::max(sprite.bboxTop, sprite.bboxBottom) - oy + 1.0f) * sy;
    return local;
}

void ComputeBox(CInstance* instance, const CSprite& sprite)
{
    const float x = instance->i_x;
    const float y = instance->i_y;
    const float sx = instance->i_imagescalex;
    const float sy = instance->i_imagescaley;
    const bool whole = g_IntegerCollisionBoxes;
    float* box = instance->i_bbox;
    if (instance->i_imageangle != 0.0f) {
        SpriteRect local = LocalBox(sprite, sx, sy);
        if (sprite.perFrameMasks && whole) {
            local.right += 1.0f;
            local.bottom += 1.0f;
        }
        const double radians = static_cast<double>(instance->i_imageangle) * kPi / 180.0;
        const float c = static_cast<float>(std::cos(radians));
        const float s = static_cast<float>(std::sin(radians));
        box[BBOX_LEFT] = x + std::min(c * local.left, c * local.right) + std::min(s * local.top, s * local.bottom);
        box[BBOX_RIGHT] = x + std::max(c * local.left, c * local.right) + std::max(s * local.top, s * local.bottom);
        box[BBOX_TOP] = y + std::min(c * local.top, c * local.bottom) - std::max(s * local.right, s * local.left);
        box[BBOX_BOTTOM] = y + std::max(c * local.top, c * local.bottom) - std::min(s * local.right, s * local.left);
        if (whole) {
            box[BBOX_LEFT] = std::round(box[BBOX_LEFT]);
            box[BBOX_TOP] = std::round(box[BBOX_TOP]);
            box[BBOX_RIGHT] = std::round(box[BBOX_RIGHT]) - 1.0f;
            box[BBOX_BOTTOM] = std::round(box[BBOX_BOTTOM]) - 1.0f;
        }
    } else if (sprite.perFrameMasks) {
        // The scaled box already has its edge option applied.
        const SpriteRect local = sprite.ScaledBoundingBox(sx, sy);
        box[BBOX_LEFT] = local.left + x;
        box[BBOX_TOP] = local.top + y;
        box[BBOX_RIGHT] = local.right + x;
        box[BBOX_BOTTOM] = local.bottom + y;
        if (whole)
            for (int edge = 0; edge < 4; ++edge)
                box[edge] = std::round(box[edge]);
    } else {
        const float ox = static_cast<float>(sprite.xOrigin);
        const float oy = static_cast<float>(sprite.yOrigin);
        float left = (sprite.bboxLeft - ox) * sx + x;
        float right = left + sx * (sprite.bboxRight - sprite.bboxLeft + 1.0f);
        float top = (sprite.bboxTop - oy) * sy + y;
        float bottom = top + sy * (sprite.bboxBottom - sprite.bboxTop + 1.0f);
        if (whole) {
            left = std::round(left);
            right = std::round(right);
            top = std::round(top);
            bottom = std::round(bottom);
        }
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
        if (whole) {
            right -= 1.0f;
            bottom -= 1.0f;
        }
        box[BBOX_LEFT] = left;
        box[BBOX_TOP] = top;
        box[BBOX_RIGHT] = right;
        box[BBOX_BOTTOM] = bottom;
    }
    if (sprite.collisionKind == kCollisionKindPrecise)
        instance->m_Instflags |= kInstFlagPreciseMask;
    else
        instance->m_Instflags &= ~kInstFlagPreciseMask;
}

// Projections of four corners onto the axis (nx, ny).
void Project(const float* xs, const float* ys, int count, float nx, float ny, float* low, float* high)
{
    *low = *high = xs[0] * nx + ys[0] * ny;
    for (int i = 1; i < count; ++i) {
        const float p = xs[i] * nx + ys[i] * ny;
        *low = std::min(*low, p);
        *high = std::max(*high, p);
    }
}

// The unit normal of the edge from corner i to corner j.
void EdgeNormal(const OrientedBox& box, int i, int j, float* nx, float* ny)
{
    const float ex = box.x[j] - box.x[i];
    const float ey = box.y[j] - box.y[i];
    const float length = std::sqrt(ex * ex + ey * ey);
    *nx = length > 0.0f ? -ey / length : 0.0f;
    *ny = length > 0.0f ? ex / length : 0.0f;
}

bool RejectedByBoxes(const CInstance* a, const CInstance* b, float t)
{
    const float* ab = a->i_bbox;
    const float* bb = b->i_bbox;
    return bb[BBOX_LEFT] >= ab[BBOX_RIGHT] + t || ab[BBOX_LEFT] >= bb[BBOX_RIGHT] + t ||
           bb[BBOX_TOP] >= ab[BBOX_BOTTOM] + t || ab[BBOX_TOP] >= bb[BBOX_BOTTOM] + t;
}

OrientedBox RectCorners(float x1, float y1, float x2, float y2)
{
    return OrientedBox{{x1, x2, x2, x1}, {y1, y1, y2, y2}};
}

}  // namespace

CSprite* CInstance_MaskSprite(const CInstance* instance)
{
    return Sprite_Get(instance->i_maskindex >= 0 ? instance->i_maskindex : instance->i_spriteindex);
}

bool CInstance_UsesSkeletalCollision(const CInstance*) { return false; }

void Compute_BoundingBox(CInstance* instance, bool updateTree)
{
    float previous[4];
    std::copy(std::begin(instance->i_bbox), std::end(instance->i_bbox), previous);
    const CSprite* sprite = CInstance_MaskSprite(instance);
    if (sprite == nullptr) {
        float* box = instance->i_bbox;
        box[BBOX_LEFT] = box[BBOX_RIGHT] = instance->i_x;
        box[BBOX_TOP] = box[BBOX_BOTTOM] = instance->i_y;
        instance->m_Instflags &= ~(kInstFlagBBoxDirty | kInstFlagPreciseMask);
        return;
    }
    ComputeBox(instance, *sprite);
    instance->m_Instflags &= ~kInstFlagBBoxDirty;
    if (updateTree)
        CollisionTree_UpdateInstance(instance, previous);
}

void CInstance_UpdateBoundingBox(CInstance* instance, bool updateTree)
{
    if (instance->HasFlag(kInstFlagBBoxDirty))
        Compute_BoundingBox(instance, updateTree);
}

bool Collision_Instance(CInstance* a, CInstance* b, bool refresh)
{
    if (a == nullptr || b == nullptr || a == b || a->IsGone() || b->IsGone())
        return false;
    if (refresh) {
        CInstance_UpdateBoundingBox(b, true);
        CInstance_UpdateBoundingBox(a, true);
    }
    if (!BoxFinite(a->i_bbox) || !BoxFinite(b->i_bbox) || RejectedByBoxes(a, b, BoxTolerance()))
        return false;
    const CSprite* sa = CInstance_MaskSprite(a);
    const CSprite* sb = CInstance_MaskSprite(b);
    if (!HasFrames(sa) || !HasFrames(sb))
        return false;
    const int32_t ka = sa->collisionKind;
    const int32_t kb = sb->collisionKind;
    const bool precise = ka == kCollisionKindPrecise || kb == kCollisionKindPrecise;
    const bool turned = a->i_imageangle != 0.0f || b->i_imageangle != 0.0f;
    if (ka == kCollisionKindRotatedRect || kb == kCollisionKindRotatedRect || (precise && turned)) {
        if (!OrientedBox_Overlaps(CInstance_OrientedBox(a), CInstance_OrientedBox(b)))
            return false;
    }
    if (precise) {
        const SpritePlacement atA = PlacementOf(a);
        const SpritePlacement atB = PlacementOf(b);
        return g_IntegerCollisionBoxes ? sa->CollideSpriteIntegral(atA, *sb, atB) : sa->CollideSprite(atA, *sb, atB);
    }
    if (g_IntegerCollisionBoxes)
        return true;
    // Outside whole-number boxes the overlap must survive rounding.
    const float* ab = a->i_bbox;
    const float* bb = b->i_bbox;
    const float l = std::floor(std::max(ab[BBOX_LEFT], bb[BBOX_LEFT]) + 0.49999f);
    const float r = std::floor(std::min(ab[BBOX_RIGHT], bb[BBOX_RIGHT]) + 0.5f);
    const float t = std::floor(std::max(ab[BBOX_TOP], bb[BBOX_TOP]) + 0.49999f);
    const float bottom = std::floor(std::min(ab[BBOX_BOTTOM], bb[BBOX_BOTTOM]) + 0.5f);
    return l != r && t != bottom;
}

bool CInstance_CollidePoint(CInstance* instance, float x, float y, bool precise)
{
    if (instance == nullptr)
        return false;
    CInstance_UpdateBoundingBox(instance, true);
    const float* box = instance->i_bbox;
    const float t = PointTolerance();
    if (!BoxFinite(box) || !(x < box[BBOX_RIGHT] + t) || !(x >= box[BBOX_LEFT]) || !(y < box[BBOX_BOTTOM] + t) ||
        !(y >= box[BBOX_TOP]) || instance->IsGone())
        return false;
    const CSprite* sprite = CInstance_MaskSprite(instance);
    if (!HasFrames(sprite))
        return false;
    if (sprite->collisionKind == kCollisionKindRotatedRect)
        return OrientedBox_ContainsPoint(CInstance_OrientedBox(instance), x, y);
    if (!precise || sprite->collisionKind != kCollisionKindPrecise)
        return true;
    return sprite->CollidePoint(PlacementOf(instance), RoundToPixel(x), RoundToPixel(y));
}

bool CInstance_CollideRect(CInstance* instance, float x1, float y1, float x2, float y2, bool precise)
{
    if (instance == nullptr)
        return false;
    CInstance_UpdateBoundingBox(instance, true);
    const float* box = instance->i_bbox;
    const float t = BoxTolerance();
    const float minX = std::min(x1, x2), maxX = std::max(x1, x2);
    const float minY = std::min(y1, y2), maxY = std::max(y1, y2);
    if (!BoxFinite(box) || !std::isfinite(minX + maxX + minY + maxY) || minX >= box[BBOX_RIGHT] + t ||
        box[BBOX_LEFT] > maxX || minY >= box[BBOX_BOTTOM] + t || box[BBOX_TOP] > maxY || instance->IsGone())
        return false;
    const CSprite* sprite = CInstance_MaskSprite(instance);
    if (!HasFrames(sprite))
        return false;
    if (sprite->collisionKind == kCollisionKindRotatedRect &&
        !OrientedBox_Overlaps(CInstance_OrientedBox(instance), RectCorners(x1, y1, x2, y2)))
        return false;
    if (precise && instance->HasFlag(kInstFlagPreciseMask)) {
        if (g_IntegerCollisionBoxes)
            return sprite->CollideRect(PlacementOf(instance), static_cast<float>(RoundToPixel(minX)),
                                       static_cast<float>(RoundToPixel(minY)), static_cast<float>(RoundToPixel(maxX)),
                                       static_cast<float>(RoundToPixel(maxY)));
        return sprite->CollideRect(PlacementOf(instance), minX, minY, maxX, maxY);
    }
    if (g_IntegerCollisionBoxes)
        return true;
    return std::floor(std::max(minX, box[BBOX_LEFT]) + 0.5f) != std::floor(std::min(maxX, box[BBOX_RIGHT]) + 0.5f) &&
           std::floor(std::max(minY, box[BBOX_TOP]) + 0.5f) != std::floor(std::min(maxY, box[BBOX_BOTTOM]) + 0.5f);
}

bool CInstance_CollideLine(CInstance* instance, float x1, float y1, float x2, float y2, bool precise)
{
    if (instance == nullptr)
        return false;
    CInstance_UpdateBoundingBox(instance, true);
    const float* box = instance->i_bbox;
    const float t = PointTolerance();
    if (!BoxFinite(box) || !std::isfinite(x1 + y1 + x2 + y2) || instance->IsGone())
        return false;
    if (std::min(x1, x2) >= box[BBOX_RIGHT] + t || std::max(x1, x2) < box[BBOX_LEFT] ||
        std::min(y1, y2) >= box[BBOX_BOTTOM] + t || std::max(y1, y2) < box[BBOX_TOP])
        return false;
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const float slope = x2 != x1 ? (y2 - y1) / (x2 - x1) : 0.0f;
    if (x1 < box[BBOX_LEFT]) {
        y1 += (box[BBOX_LEFT] - x1) * slope;
        x1 = box[BBOX_LEFT];
    }
    const float endX = std::min(x2, box[BBOX_RIGHT] + t);
    if (x2 != endX) {
        y2 = y1 + (endX - x1) * slope;
        x2 = endX;
    }
    if ((y1 < box[BBOX_TOP] && y2 < box[BBOX_TOP]) ||
        (y1 >= box[BBOX_BOTTOM] + t && y2 >= box[BBOX_BOTTOM] + t))
        return false;
    const CSprite* sprite = CInstance_MaskSprite(instance);
    if (!HasFrames(sprite))
        return false;
    if (sprite->collisionKind == kCollisionKindRotatedRect &&
        !OrientedBox_OverlapsLine(CInstance_OrientedBox(instance), x1, y1, x2, y2))
        return false;
    if (!precise || !instance->HasFlag(kInstFlagPreciseMask))
        return true;
    return sprite->CollideLine(PlacementOf(instance), RoundToPixel(x1), RoundToPixel(y1), RoundToPixel(x2),
                               RoundToPixel(y2));
}

bool CInstance_CollideEllipse(CInstance* instance, float x1, float y1, float x2, float y2, bool precise)
{
    if (instance == nullptr)
        return false;
    CInstance_UpdateBoundingBox(instance, true);
    const float* box = instance->i_bbox;
    const float t = BoxTolerance();
    const float minX = std::min(x1, x2), maxX = std::max(x1, x2);
    const float minY = std::min(y1, y2), maxY = std::max(y1, y2);
    if (!BoxFinite(box) || !std::isfinite(minX + maxX + minY + maxY) || minX >= box[BBOX_RIGHT] + t ||
        box[BBOX_LEFT] > maxX || minY >= box[BBOX_BOTTOM] + t || box[BBOX_TOP] > maxY || instance->IsGone())
        return false;
    const float gx = std::round(minX), lx = std::round(maxX);
    const float gy = std::round(minY), ly = std::round(maxY);
    if (gx == lx || gy == ly)
        return CInstance_CollideRect(instance, x1, y1, x2, y2, precise);
    const float cx = (lx + gx) / 2.0f, cy = (ly + gy) / 2.0f;
    const float rx = (lx - gx) / 2.0f, ry = (ly - gy) / 2.0f;
    const float fcx = (x1 + x2) / 2.0f, fcy = (y1 + y2) / 2.0f;
    const bool outsideX = fcx < box[BBOX_LEFT] || fcx > box[BBOX_RIGHT];
    const bool outsideY = fcy < box[BBOX_TOP] || fcy > box[BBOX_BOTTOM];
    if (outsideX && outsideY) {
        const float corners[4][2] = {{box[BBOX_LEFT], box[BBOX_TOP]},
                                     {box[BBOX_LEFT], box[BBOX_BOTTOM]},
                                     {box[BBOX_RIGHT], box[BBOX_TOP]},
                                     {box[BBOX_RIGHT], box[BBOX_BOTTOM]}};
        bool inside = false;
        for (const auto& corner : corners) {
            const float dx = (corner[0] - cx) / rx;
            const float dy = (corner[1] - cy) / ry;
            inside = inside || dx * dx + dy * dy <= 1.0f;
        }
        if (!inside)
            return false;
    }
    const CSprite* sprite = CInstance_MaskSprite(instance);
    if (!HasFrames(sprite))
        return false;
    if (sprite->collisionKind == kCollisionKindRotatedRect &&
        !OrientedBox_OverlapsEllipse(CInstance_OrientedBox(instance), fcx, fcy, std::fabs(x1 - x2) / 2.0f,
                                     std::fabs(y2 - y1) / 2.0f))
        return false;
    if (!precise || !instance->HasFlag(kInstFlagPreciseMask))
        return true;
    return sprite->CollideEllipse(PlacementOf(instance), gx, gy, lx, ly);
}

OrientedBox CInstance_OrientedBox(CInstance* instance)
{
    OrientedBox result{};
    const CSprite* sprite = CInstance_MaskSprite(instance);
    if (sprite == nullptr) {
        for (int i = 0; i < 4; ++i) {
            result.x[i] = instance->i_x;
            result.y[i] = instance->i_y;
        }
        return result;
    }
    const SpriteRect local = LocalBox(*sprite, instance->i_imagescalex, instance->i_imagescaley);
    const double theta = -static_cast<double>(instance->i_imageangle) * kPi / 180.0;
    const float c = static_cast<float>(std::cos(theta));
    const float s = static_cast<float>(std::sin(theta));
    const float x0 = instance->i_x - 0.5f;
    const float y0 = instance->i_y - 0.5f;
    const float px[4] = {local.left, local.right, local.right, local.left};
    const float py[4] = {local.top, local.top, local.bottom, local.bottom};
    for (int i = 0; i < 4; ++i) {
        result.x[i] = x0 + px[i] * c - py[i] * s;
        result.y[i] = y0 + py[i] * c + px[i] * s;
    }
    return result;
}

bool OrientedBox_Overlaps(const OrientedBox& a, const OrientedBox& b)
{
    // Separation along an axis does not depend on its length: the edge's
    // perpendicular serves unnormalised.
    const OrientedBox* owners[2] = {&a, &b};
    for (const OrientedBox* owner : owners)
        for (int edge = 0; edge < 2; ++edge) {
            const float nx = -(owner->y[edge + 1] - owner->y[edge]);
            const float ny = owner->x[edge + 1] - owner->x[edge];
            float aLow, aHigh, bLow, bHigh;
            Project(a.x, a.y, 4, nx, ny, &aLow, &aHigh);
            Project(b.x, b.y, 4, nx, ny, &bLow, &bHigh);
            if (aHigh <= bLow || aLow >= bHigh)
                return false;
        }
    return true;
}

bool OrientedBox_OverlapsEllipse(const OrientedBox& a, float cx, float cy, float rx, float ry)
{
    if (rx == 0.0f)
        return false;
    // Stretch x so that the ellipse becomes a circle of radius |ry|.
    const float stretch = std::fabs(ry / rx);
    OrientedBox stretched = a;
    for (float& x : stretched.x)
        x *= stretch;
    const float radius = std::fabs(ry);
    for (int edge = 0; edge < 2; ++edge) {
        float nx = 0.0f, ny = 0.0f;
        EdgeNormal(stretched, edge, edge + 1, &nx, &ny);
        float low, high;
        Project(stretched.x, stretched.y, 4, nx, ny, &low, &high);
        const float centre = cx * stretch * nx + cy * ny;
        if (centre - radius >= high || centre + radius <= low)
            return false;
    }
    return true;
}

bool OrientedBox_OverlapsLine(const OrientedBox& a, float x1, float y1, float x2, float y2)
{
    const float lx[2] = {x1, x2};
    const float ly[2] = {y1, y2};
    float normals[3][2];
    EdgeNormal(a, 0, 1, &normals[0][0], &normals[0][1]);
    EdgeNormal(a, 1, 2, &normals[1][0], &normals[1][1]);
    const float ex = x2 - x1, ey = y2 - y1;
    const float length = std::sqrt(ex * ex + ey * ey);
    normals[2][0] = length > 0.0f ? -ey / length : 0.0f;
    normals[2][1] = length > 0.0f ? ex / length : 0.0f;
    for (const auto& n : normals) {
        if (n[0] == 0.0f && n[1] == 0.0f)
            continue;
        float aLow, aHigh, lLow, lHigh;
        Project(a.x, a.y, 4, n[0], n[1], &aLow, &aHigh);
        Project(lx, ly, 2, n[0], n[1], &lLow, &lHigh);
        if (aHigh <= lLow || lHigh <= aLow)
            return false;
    }
    return true;
}

bool OrientedBox_ContainsPoint(const OrientedBox& a, float x, float y)
{
    for (int edge = 0; edge < 2; ++edge) {
        float nx = 0.0f, ny = 0.0f;
        EdgeNormal(a, edge, edge + 1, &nx, &ny);
        float low, high;
        Project(a.x, a.y, 4, nx, ny, &low, &high);
        const float p = x * nx + y * ny;
        if (p >= high || p <= low)
            return false;
    }
    return true;
}

void Sprite_MarkInstancesDirty(int32_t spriteIndex)
{
    if (g_CurrentRoom == nullptr)
        return;
    for (const RoomInstanceList* list : {&g_CurrentRoom->m_Active, &g_CurrentRoom->m_Deactive})
        for (CInstance* instance = list->m_pFirst; instance != nullptr; instance = instance->m_pNext)
            if (instance->i_spriteindex == spriteIndex) {
                instance->m_Instflags |= kInstFlagBBoxDirty;
                CollisionTree_MarkDirty(instance);
            }
}

bool CInstance_AdvancePath(CInstance* instance)
{
    (void)instance;
    return false;
}

float CInstance_GetImageIndex(CInstance* instance) { return instance->i_imageindex; }

float CInstance_GetImageNumber(CInstance* instance)
{
    const CSprite* sprite = Sprite_Get(instance->i_spriteindex);
    return sprite == nullptr ? 0.0f : static_cast<float>(sprite->frameCount);
}

void CInstance_CreatePhysicsObject(CInstance*, CRoom*) {}

void CInstance_DestroyPhysicsObject(CInstance* instance) { instance->m_pPhysicsObject = nullptr; }

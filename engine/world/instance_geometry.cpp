#include "engine/world/instance_geometry.h"

#include <algorithm>
#include <cmath>

#include "engine/world/collision_tree.h"
#include "engine/world/instance.h"
#include "engine/sprites/sprite_table.h"

namespace {

const CSprite* MaskSprite(const CInstance* instance)
{
    const int32_t index = instance->i_maskindex >= 0 ? instance->i_maskindex : instance->i_spriteindex;
    return Sprite_Get(index);
}

}  // namespace

namespace {

void ComputeBox(CInstance* instance)
{
    const CSprite* sprite = MaskSprite(instance);
    const float x = instance->i_x;
    const float y = instance->i_y;
    float* box = instance->i_bbox;
    if (sprite == nullptr) {
        // Without a mask sprite the box is left as it stands: whoever set it
        // (rooms built in code, tests) decides the instance's extent.
        instance->m_Instflags &= ~(kInstFlagBBoxDirty | kInstFlagPreciseMask);
        return;
    }
    const float sx = instance->i_imagescalex;
    const float sy = instance->i_imagescaley;
    const float ox = static_cast<float>(sprite->m_xOrigin);
    const float oy = static_cast<float>(sprite->m_yOrigin);
    const float spriteLeft = static_cast<float>(sprite->m_bbox[0]);
    const float spriteTop = static_cast<float>(sprite->m_bbox[1]);
    const float spriteRight = static_cast<float>(sprite->m_bbox[2]);
    const float spriteBottom = static_cast<float>(sprite->m_bbox[3]);
    if (instance->i_imageangle != 0.0f) {
        const float left = (std::min(spriteLeft, spriteRight) - ox) * sx;
        const float right = (std::max(spriteLeft, spriteRight) - ox + 1.0f) * sx;
        const float top = (std::min(spriteTop, spriteBottom) - oy) * sy;
        const float bottom = (std::max(spriteTop, spriteBottom) - oy + 1.0f) * sy;
        const double radians = instance->i_imageangle * M_PI / 180.0;
        const float c = static_cast<float>(std::cos(radians));
        const float s = static_cast<float>(std::sin(radians));
        box[BBOX_LEFT] = x + std::min(c * left, c * right) + std::min(s * top, s * bottom);
        box[BBOX_RIGHT] = x + std::max(c * left, c * right) + std::max(s * top, s * bottom);
        box[BBOX_TOP] = y + std::min(c * top, c * bottom) - std::max(s * right, s * left);
        box[BBOX_BOTTOM] = y + std::max(c * top, c * bottom) - std::min(s * right, s * left);
    } else {
        float left = (spriteLeft - ox) * sx + x;
        float right = left + sx * (spriteRight - spriteLeft + 1.0f);
        float top = (spriteTop - oy) * sy + y;
        float bottom = top + sy * (spriteBottom - spriteTop + 1.0f);
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
        box[BBOX_LEFT] = left;
        box[BBOX_RIGHT] = right;
        box[BBOX_TOP] = top;
        box[BBOX_BOTTOM] = bottom;
    }
    if (sprite->m_collisionKind == 1)
        instance->m_Instflags |= kInstFlagPreciseMask;
    else
        instance->m_Instflags &= ~kInstFlagPreciseMask;
    instance->m_Instflags &= ~kInstFlagBBoxDirty;
}

}  // namespace

void Compute_BoundingBox(CInstance* instance, bool updateTree)
{
    float previous[4];
    std::copy(std::begin(instance->i_bbox), std::end(instance->i_bbox), previous);
    ComputeBox(instance);
    if (updateTree)
        CollisionTree_UpdateInstance(instance, previous);
}

bool Collision_Instance(CInstance* a, CInstance* b, bool refresh)
{
    if (a == nullptr || b == nullptr || a == b || a->IsGone() || b->IsGone())
        return false;
    if (refresh) {
        CInstance_UpdateBoundingBox(a, true);
        CInstance_UpdateBoundingBox(b, true);
    }
    // Mask shapes (precise, rotated rectangle, ellipse) come with the
    // collision geometry; until then no two shapes meet.
    return false;
}

bool CInstance_CollidePoint(CInstance* instance, float x, float y, bool precise)
{
    // Until the mask shapes exist, a mask sprite's shape is its box, and an
    // instance without one has no shape at all.
    (void)precise;
    if (instance == nullptr || MaskSprite(instance) == nullptr)
        return false;
    CInstance_UpdateBoundingBox(instance, true);
    const float* box = instance->i_bbox;
    return x >= std::min(box[BBOX_LEFT], box[BBOX_RIGHT]) && x <= std::max(box[BBOX_LEFT], box[BBOX_RIGHT]) &&
           y >= std::min(box[BBOX_TOP], box[BBOX_BOTTOM]) && y <= std::max(box[BBOX_TOP], box[BBOX_BOTTOM]);
}

bool CInstance_AdvancePath(CInstance* instance)
{
    (void)instance;
    return false;
}

void CInstance_UpdateBoundingBox(CInstance* instance, bool updateTree)
{
    if (instance->HasFlag(kInstFlagBBoxDirty))
        Compute_BoundingBox(instance, updateTree);
}

float CInstance_GetImageIndex(CInstance* instance) { return instance->i_imageindex; }

float CInstance_GetImageNumber(CInstance* instance)
{
    const CSprite* sprite = Sprite_Get(instance->i_spriteindex);
    return sprite == nullptr ? 0.0f : static_cast<float>(sprite->m_numb);
}

void CInstance_CreatePhysicsObject(CInstance*, CRoom*) {}

void CInstance_DestroyPhysicsObject(CInstance* instance) { instance->m_pPhysicsObject = nullptr; }

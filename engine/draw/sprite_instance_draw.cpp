// The default draw of an instance's own sprite: CSprite's instance draws,
// built here because they read the instance (the sprite layer below may
// not). Both clear the instance's pending image add (the carry of a wrapped
// image_index); a skeletal sprite also draws it, with the instance as the
// drawing instance for the call.
#include <cmath>

#include "engine/sprites/sprite.h"
#include "engine/sprites/sprite_draw.h"
#include "engine/world/instance.h"
#include "engine/world/instance_geometry.h"

namespace {

void DrawInstanceFrame(CSprite* sprite, CInstance* instance, bool transformed)
{
    if (instance == nullptr || sprite->frameCount <= 0)
        return;
    const float imageIndex = CInstance_GetImageIndex(instance);
    const float carry = instance->m_pendingImageAdd;
    instance->m_pendingImageAdd = 0.0f;
    const float x = instance->i_x;
    const float y = instance->i_y;
    if (sprite->kind != kSpriteKindSkeletal) {
        const float radius = static_cast<float>(sprite->cullRadius);
        const float scaled = transformed ? std::fmax(std::fabs(radius * instance->i_imagescalex),
                                                     std::fabs(radius * instance->i_imagescaley))
                                         : radius;
        if (!Sprite_ShouldDraw(x, y, scaled))
            return;
    }
    SpriteWholeFrame draw;
    draw.index = SpriteFrame_Wrap(SpriteFrame_Truncate(imageIndex), sprite->frameCount);
    draw.skeletalFrame = imageIndex + carry;
    draw.x = x;
    draw.y = y;
    draw.transformed = transformed;
    if (transformed) {
        draw.xScale = instance->i_imagescalex;
        draw.yScale = instance->i_imagescaley;
        draw.angle = instance->i_imageangle;
        draw.colour = instance->i_imageblend;
        draw.alpha = instance->i_imagealpha;
        draw.pageEntryError = 3;
        draw.textureError = 4;
    } else {
        draw.pageEntryError = 9;
        draw.textureError = 8;
    }
    if (sprite->kind == kSpriteKindSkeletal) {
        CurrentDrawInstance = instance;
        Sprite_DrawWholeFrame(sprite, draw);
        CurrentDrawInstance = nullptr;
        return;
    }
    Sprite_DrawWholeFrame(sprite, draw);
}

} // namespace

void CSprite::DrawForInstance(CInstance* instance) { DrawInstanceFrame(this, instance, false); }

void CSprite::DrawForInstanceExt(CInstance* instance) { DrawInstanceFrame(this, instance, true); }

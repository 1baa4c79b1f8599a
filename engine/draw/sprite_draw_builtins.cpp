// The sprite drawing built-ins (draw_self, draw_sprite and its part, pos,
// general, stretched and tiled forms) and their typed entries for compiled
// game code. They read the sprite and frame, refuse what the sprite cannot
// draw, and hand the rest to the sprite's draws (sprite_draw.h).
// Frame arguments follow three rules, by entry: near -1 (within the math
// epsilon) draws the caller's fractional image index (draw_sprite,
// draw_sprite_ext); -1 as an integer draws its floor (the part, general,
// stretched and tiled forms); any negative frame draws it truncated (the
// typed entries). draw_sprite_pos passes its frame unchanged.
#include <cmath>

#include "engine/draw/graphics_family.h"
#include "engine/draw/typed_entries.h"
#include "engine/platform/console.h"
#include "engine/render/draw_state.h"
#include "engine/render/texture_value.h"
#include "engine/runtime/builtin_variables_access.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/value_compare.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/sprite_draw.h"
#include "engine/sprites/sprite_table.h"
#include "engine/vm/builtin_args.h"
#include "engine/world/instance.h"
#include "engine/world/instance_geometry.h"
#include "engine/world/room.h"

namespace {

constexpr uint32_t kWhite24 = 0xFFFFFF;

// Built-ins receive any self object through the instance pointer.
CInstance* SpriteDrawSelfInstance(CInstance* self)
{
    const auto* object = reinterpret_cast<const KZObjectBase*>(self);
    return object != nullptr && object->m_kind == OBJECT_KIND_INSTANCE ? self : nullptr;
}

// Rule of draw_sprite and draw_sprite_ext.
float FrameNearMinusOne(CInstance* self, const RValue* args, int32_t n)
{
    const double frame = KZGR(args, n);
    CInstance* instance = SpriteDrawSelfInstance(self);
    if (instance != nullptr && std::fabs(frame + 1.0) <= g_MathEpsilon)
        return CInstance_GetImageIndex(instance);
    return static_cast<float>(frame);
}

// Rule of the part, general, stretched and tiled forms.
int32_t FrameIntMinusOne(CInstance* self, const RValue* args, int32_t n)
{
    const int32_t frame = KZGI32(args, n);
    CInstance* instance = SpriteDrawSelfInstance(self);
    if (frame == -1 && instance != nullptr)
        return SpriteFrame_Floor(CInstance_GetImageIndex(instance));
    return frame;
}

// The sprite argument as a sprite handle; null after the report.
CSprite* HandleSprite(const RValue* args)
{
    const int32_t index = Arg_GetRefIndex(args, 0, kRefTypeSprite, true);
    if (!Sprite_IsValid(index)) {
        ReportRuntimeErrorText("Trying to draw non-existing sprite.");
        return nullptr;
    }
    return Sprite_Get(index);
}

// A valid index whose sprite cannot be had: a console line, not an error.
void ReportUnableToRender(int32_t index) { DebugConsole->Output("Unable to render sprite %d\n", index); }

// The sprite argument read as a number; null after the report.
CSprite* NumberSprite(int32_t index)
{
    if (!Sprite_IsValid(index)) {
        ReportRuntimeErrorText("Trying to draw non-existing sprite.");
        return nullptr;
    }
    CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr)
        ReportUnableToRender(index);
    return sprite;
}

// The vector and skeleton refusals of the part, general and pos forms.
bool RefusedKind(const CSprite* sprite, const char* builtin)
{
    if (sprite->kind == kSpriteKindVector) {
        ReportRuntimeError("%s: not supported for vector sprites", builtin);
        return true;
    }
    if (sprite->kind == kSpriteKindSkeletal) {
        ReportRuntimeError("%s: not supported for skeleton based sprites", builtin);
        return true;
    }
    return false;
}

// The stretched and tiled forms report skeleton sprites and draw them anyway.
void ReportSkeleton(const CSprite* sprite, const char* builtin)
{
    if (sprite->kind == kSpriteKindSkeletal)
        ReportRuntimeError("%s: not supported for skeleton based sprites", builtin);
}

// draw_sprite_ext and its entry: the caller draws as itself only when the
// sprite is its own.
void DrawSpriteExtAs(CInstance* self, int32_t index, CSprite* sprite, float frame, float x, float y, float xScale,
                     float yScale, float angle, uint32_t colour, float alpha)
{
    CInstance* const saved = CurrentDrawInstance;
    CInstance* instance = SpriteDrawSelfInstance(self);
    CurrentDrawInstance = instance != nullptr && instance->i_spriteindex == index ? instance : nullptr;
    SpriteDraw(sprite, frame, x, y, xScale, yScale, angle, colour, alpha);
    CurrentDrawInstance = saved;
}

void F_DrawSelf(RValue*, CInstance* self, CInstance*, int32_t, RValue*) { Draw_Self(SpriteDrawSelfInstance(self)); }

void F_DrawSprite(RValue*, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const float frame = FrameNearMinusOne(self, args, 1);
    const int32_t index = KZGI32(args, 0);
    if (CSprite* sprite = NumberSprite(index); sprite != nullptr)
        SpriteDrawSimple(sprite, frame, KZGF(args, 2), KZGF(args, 3));
}

void F_DrawSpriteExt(RValue*, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const float frame = FrameNearMinusOne(self, args, 1);
    const int32_t index = KZGI32(args, 0);
    CSprite* sprite = NumberSprite(index);
    if (sprite == nullptr)
        return;
    DrawSpriteExtAs(self, index, sprite, frame, KZGF(args, 2), KZGF(args, 3), KZGF(args, 4), KZGF(args, 5),
                    KZGF(args, 6), KZGU32(args, 7), KZGF(args, 8));
}

void F_DrawSpriteGeneral(RValue*, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const int32_t frame = FrameIntMinusOne(self, args, 1);
    CSprite* sprite = HandleSprite(args);
    if (sprite == nullptr || RefusedKind(sprite, "draw_sprite_general"))
        return;
    sprite->DrawFrameGeneral(frame, KZGF(args, 2), KZGF(args, 3), KZGF(args, 4), KZGF(args, 5), KZGF(args, 6),
                             KZGF(args, 7), KZGF(args, 8), KZGF(args, 9), KZGF(args, 10), KZGU32(args, 11),
                             KZGU32(args, 12), KZGU32(args, 13), KZGU32(args, 14), KZGF(args, 15));
}

void F_DrawSpritePart(RValue*, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const int32_t frame = FrameIntMinusOne(self, args, 1);
    CSprite* sprite = HandleSprite(args);
    if (sprite == nullptr || RefusedKind(sprite, "draw_sprite_part"))
        return;
    sprite->DrawFramePart(frame, KZGF(args, 2), KZGF(args, 3), KZGF(args, 4), KZGF(args, 5), KZGF(args, 6),
                          KZGF(args, 7), 1.0f, 1.0f, kWhite24, Draw_GetAlpha());
}

void F_DrawSpritePartExt(RValue*, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const int32_t frame = FrameIntMinusOne(self, args, 1);
    CSprite* sprite = HandleSprite(args);
    if (sprite == nullptr || RefusedKind(sprite, "draw_sprite_part_ext"))
        return;
    sprite->DrawFramePart(frame, KZGF(args, 2), KZGF(args, 3), KZGF(args, 4), KZGF(args, 5), KZGF(args, 6),
                          KZGF(args, 7), KZGF(args, 8), KZGF(args, 9), KZGU32(args, 10), KZGF(args, 11));
}

void F_DrawSpritePos(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t frame = KZGI32(args, 1);
    CSprite* sprite = HandleSprite(args);
    if (sprite == nullptr || RefusedKind(sprite, "draw_sprite_pos"))
        return;
    sprite->DrawFramePos(frame, KZGF(args, 2), KZGF(args, 3), KZGF(args, 4), KZGF(args, 5), KZGF(args, 6),
                         KZGF(args, 7), KZGF(args, 8), KZGF(args, 9), 0xFFFFFFFFu, KZGF(args, 10));
}

// The stretched and tiled forms: a valid index whose sprite is gone.
CSprite* RenderableHandleSprite(const RValue* args)
{
    const int32_t index = Arg_GetRefIndex(args, 0, kRefTypeSprite, true);
    return NumberSprite(index);
}

void F_DrawSpriteStretched(RValue*, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const int32_t frame = FrameIntMinusOne(self, args, 1);
    CSprite* sprite = RenderableHandleSprite(args);
    if (sprite == nullptr)
        return;
    ReportSkeleton(sprite, "draw_sprite_stretched");
    sprite->DrawFrameStretched(frame, KZGF(args, 2), KZGF(args, 3), KZGF(args, 4), KZGF(args, 5), kWhite24,
                               Draw_GetAlpha());
}

void F_DrawSpriteStretchedExt(RValue*, CInstance* self, CInstance*, int32_t, RValue* args)
{
    const int32_t frame = FrameIntMinusOne(self, args, 1);
    CSprite* sprite = RenderableHandleSprite(args);
    if (sprite == nullptr)
        return;
    ReportSkeleton(sprite, "draw_sprite_stretched_ext");
    sprite->DrawFrameStretched(frame, KZGF(args, 2), KZGF(args, 3), KZGF(args, 4), KZGF(args, 5), KZGU32(args, 6),
                               KZGF(args, 7));
}

void DrawTiled(CInstance* self, RValue* args, const char* builtin, bool ext)
{
    if (g_CurrentRoom == nullptr)
        return;
    const int32_t frame = FrameIntMinusOne(self, args, 1);
    CSprite* sprite = RenderableHandleSprite(args);
    if (sprite == nullptr)
        return;
    ReportSkeleton(sprite, builtin);
    const float xScale = ext ? KZGF(args, 4) : 1.0f;
    const float yScale = ext ? KZGF(args, 5) : 1.0f;
    const uint32_t colour = ext ? KZGU32(args, 6) : kWhite24;
    const float alpha = ext ? KZGF(args, 7) : Draw_GetAlpha();
    sprite->DrawFrameTiled(frame, KZGF(args, 2), KZGF(args, 3), xScale, yScale, true, true, 0.0f, 0.0f,
                           static_cast<float>(g_CurrentRoom->m_width), static_cast<float>(g_CurrentRoom->m_height),
                           colour, alpha);
}

void F_DrawSpriteTiled(RValue*, CInstance* self, CInstance*, int32_t, RValue* args)
{
    DrawTiled(self, args, "draw_sprite_tiled", false);
}

void F_DrawSpriteTiledExt(RValue*, CInstance* self, CInstance*, int32_t, RValue* args)
{
    DrawTiled(self, args, "draw_sprite_tiled_ext", true);
}

// Rule of the typed entries.
float TypedFrame(CInstance* self, float frame)
{
    if (frame < 0.0f && self != nullptr)
        return std::trunc(CInstance_GetImageIndex(self));
    return frame;
}

constexpr BuiltinBinding kSpriteDrawBindings[] = {
    {"draw_self", F_DrawSelf},
    {"draw_sprite", F_DrawSprite},
    {"draw_sprite_ext", F_DrawSpriteExt},
    {"draw_sprite_general", F_DrawSpriteGeneral},
    {"draw_sprite_part", F_DrawSpritePart},
    {"draw_sprite_part_ext", F_DrawSpritePartExt},
    {"draw_sprite_pos", F_DrawSpritePos},
    {"draw_sprite_stretched", F_DrawSpriteStretched},
    {"draw_sprite_stretched_ext", F_DrawSpriteStretchedExt},
    {"draw_sprite_tiled", F_DrawSpriteTiled},
    {"draw_sprite_tiled_ext", F_DrawSpriteTiledExt},
};

} // namespace

BuiltinBindings SpriteDrawBuiltins_Bindings() { return kSpriteDrawBindings; }

void Draw_Self(CInstance* self)
{
    if (self == nullptr)
        return;
    CSprite* sprite = Sprite_Get(self->i_spriteindex);
    if (sprite == nullptr)
        return;
    const float frame = CInstance_GetImageIndex(self) + self->m_pendingImageAdd;
    self->m_pendingImageAdd = 0.0f;
    CurrentDrawInstance = self;
    SpriteDraw(sprite, frame, self->i_x, self->i_y, self->i_imagescalex, self->i_imagescaley, self->i_imageangle,
               self->i_imageblend, self->i_imagealpha);
    CurrentDrawInstance = nullptr;
}

void Draw_Sprite(CInstance* self, int32_t sprite, float frame, float x, float y)
{
    CSprite* record = Sprite_Get(sprite);
    if (record == nullptr) {
        ReportUnableToRender(sprite);
        return;
    }
    SpriteDrawSimple(record, TypedFrame(self, frame), x, y);
}

void Draw_SpriteExt(CInstance* self, int32_t sprite, float frame, float x, float y, float xScale, float yScale,
                    float angle, uint32_t colour, float alpha)
{
    CSprite* record = Sprite_Get(sprite);
    if (record == nullptr) {
        ReportUnableToRender(sprite);
        return;
    }
    DrawSpriteExtAs(self, sprite, record, TypedFrame(self, frame), x, y, xScale, yScale, angle,
                    colour & kScriptColourMask, alpha);
}

void Sprite_GetTexture(RValue* result, int32_t sprite, int32_t frame)
{
    const CSprite* record = Sprite_Get(sprite);
    if (record == nullptr) {
        ReportRuntimeErrorText("Trying to get texture from non-existing sprite.");
        return;
    }
    // The entry is the result even when the kind is reported (a report
    // inside a try block does not come back).
    BuiltinAccess::SetPointer(result, TextureValue_FromPageEntry(record->FrameTexture(frame)));
    if (record->kind == kSpriteKindVector)
        ReportRuntimeErrorText("sprite_get_texture: not supported for vector sprites");
    else if (record->kind == kSpriteKindSkeletal)
        ReportRuntimeErrorText("sprite_get_texture: not supported for skeleton based sprites");
}

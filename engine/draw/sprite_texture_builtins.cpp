// sprite_get_texture: the texture value of a sprite frame's page entry, which
// the textured drawing built-ins (draw_primitive_begin_texture and the like)
// take. The rest of the sprite drawing built-ins come with sprite drawing.
#include "engine/draw/graphics_family.h"
#include "engine/render/texture_value.h"
#include "engine/runtime/builtin_variables_access.h"
#include "engine/runtime/runtime_error.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/sprite_table.h"
#include "engine/vm/builtin_args.h"

namespace {

void F_SpriteGetTexture(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const CSprite* sprite = Sprite_Get(KZGI32(args, 0));
    if (sprite == nullptr) {
        ReportRuntimeErrorText("Trying to get texture from non-existing sprite.");
        return;
    }
    if (sprite->kind == kSpriteKindVector || sprite->kind == kSpriteKindSkeletal) {
        BuiltinAccess::SetReal(result, -1.0);
        ReportRuntimeErrorText(sprite->kind == kSpriteKindVector
                                   ? "sprite_get_texture: not supported for vector sprites"
                                   : "sprite_get_texture: not supported for skeleton based sprites");
        return;
    }
    BuiltinAccess::SetPointer(result, TextureValue_FromPageEntry(sprite->FrameTexture(KZGI32(args, 1))));
}

constexpr BuiltinBinding kSpriteTextureBindings[] = {
    {"sprite_get_texture", F_SpriteGetTexture},
};

} // namespace

BuiltinBindings SpriteTextureBuiltins_Bindings() { return kSpriteTextureBindings; }

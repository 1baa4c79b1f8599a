// sprite_get_texture: a frame's page entry as the texture value the textured
// built-ins take (frame wrapped into the frame count), -1 with the error for
// vector and skeletal sprites, the error alone for a missing sprite.
#include "engine/render/texture_page_entry.h"
#include "engine/render/texture_value.h"
#include "engine/runtime/runtime_error.h"
#include "engine/sprites/sprite.h"
#include "engine/sprites/sprite_table.h"
#include "engine/vm/builtin_registry.h"
#include "tests/engine/draw/draw_fixture.h"

namespace {

class SpriteTexture : public DrawTest {
protected:
    // The raw result of sprite_get_texture(sprite, frame).
    RValue Get(int32_t sprite, int32_t frame)
    {
        RValue args[2] = {MakeReal(sprite), MakeReal(frame)};
        RValue* pointers[2] = {&args[0], &args[1]};
        RValue result = MakeReal(77);
        Error_ClearLast();
        testing::internal::CaptureStdout();
        CallBuiltinByIndex(nullptr, nullptr, &result, 2, BuiltinFunction_FindIndex("sprite_get_texture"), pointers);
        testing::internal::GetCapturedStdout();
        return result;
    }
    static RValue MakeReal(double value)
    {
        RValue v = Undefined();
        v.kind = VALUE_REAL;
        v.real = value;
        return v;
    }
};

TEST_F(SpriteTexture, FramesGiveTheirPageEntriesAndOtherKindsReport)
{
    TexturePageEntry entries[2] = {};
    const int32_t index = Sprite_NewEmpty();
    CSprite* sprite = Sprite_Get(index);
    ASSERT_NE(sprite, nullptr);
    sprite->frames = {&entries[0], &entries[1]};
    sprite->frameCount = 2;

    const RValue third = Get(index, 3);
    EXPECT_EQ(RValue_GetKind(&third), VALUE_PTR);
    EXPECT_EQ(third.i64, TextureValue_FromPageEntry(&entries[1]));

    const RValue missing = Get(index + 100, 0);
    EXPECT_NE(RValue_GetKind(&missing), VALUE_PTR);
    EXPECT_STREQ(Error_GetLastText(), "Trying to get texture from non-existing sprite.");

    sprite->kind = kSpriteKindVector;
    EXPECT_EQ(Get(index, 0).real, -1.0);
    EXPECT_STREQ(Error_GetLastText(), "sprite_get_texture: not supported for vector sprites");
    sprite->kind = kSpriteKindSkeletal;
    EXPECT_EQ(Get(index, 0).real, -1.0);
    EXPECT_STREQ(Error_GetLastText(), "sprite_get_texture: not supported for skeleton based sprites");
    Sprite_Delete(index);
}

} // namespace

// The sprite drawing built-ins and typed entries: their three frame rules
// against the caller's image index, the carry draw_self adds, the sprite
// and kind refusals, the tiled forms without a room, and who the drawing
// instance is while draw_sprite_ext draws.
#include "engine/draw/typed_entries.h"
#include "engine/runtime/runtime_error.h"
#include "engine/world/room.h"
#include "tests/engine/draw/sprite_draw_fixture.h"

#include <string>
#include <vector>

namespace {

struct RuleCase {
    const char* what;
    float imageIndex;
    const char* builtin;  // null: the typed entry Draw_Sprite
    std::vector<double> args;
    int32_t expected;
};

TEST_F(SpriteDrawTest, BuiltinsReadTheirFramesByTheirRules)
{
    const double s = m_index;
    CRoom room;
    g_CurrentRoom = &room;
    const RuleCase cases[] = {
        {"draw_sprite -1: the image index", 2.7f, "draw_sprite", {s, -1, 64, 64}, 2},
        {"draw_sprite -1 keeps the fraction (truncated there)", -0.5f, "draw_sprite", {s, -1, 64, 64}, 0},
        {"-0.999995 is -1 under the default epsilon", 2.7f, "draw_sprite", {s, -0.999995, 64, 64}, 2},
        {"-0.99 is passed on and wrapped", 2.7f, "draw_sprite", {s, -0.99, 64, 64}, 0},
        {"draw_sprite_ext -1 floors the image index there", 2.7f, "draw_sprite_ext",
         {s, -1, 64, 64, 1, 1, 0, 0xFFFFFF, 1}, 2},
        {"draw_sprite_ext -1.5 is passed on", 2.7f, "draw_sprite_ext", {s, -1.5, 64, 64, 1, 1, 0, 0xFFFFFF, 1}, 2},
        {"draw_sprite_part -1: floor of the image index", -0.5f, "draw_sprite_part", {s, -1, 0, 0, 8, 8, 64, 64}, 3},
        {"draw_sprite_part -1.5 reads as -1", 2.7f, "draw_sprite_part", {s, -1.5, 0, 0, 8, 8, 64, 64}, 2},
        {"draw_sprite_part -2 is passed on", 2.7f, "draw_sprite_part", {s, -2, 0, 0, 8, 8, 64, 64}, 2},
        {"draw_sprite_part_ext -1", 1.2f, "draw_sprite_part_ext", {s, -1, 0, 0, 8, 8, 64, 64, 1, 1, 0xFFFFFF, 1}, 1},
        {"draw_sprite_general -1", 1.2f, "draw_sprite_general",
         {s, -1, 0, 0, 8, 8, 64, 64, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1}, 1},
        {"draw_sprite_stretched -1", 1.2f, "draw_sprite_stretched", {s, -1, 64, 64, 8, 8}, 1},
        {"draw_sprite_stretched_ext -1", 1.2f, "draw_sprite_stretched_ext", {s, -1, 64, 64, 8, 8, 0xFFFFFF, 1}, 1},
        {"draw_sprite_pos -1 goes to the sprite", 2.7f, "draw_sprite_pos", {s, -1, 0, 0, 8, 0, 8, 8, 0, 8, 1}, 3},
        {"Draw_Sprite: any negative frame truncates the image index", 2.7f, nullptr, {s, -5, 64, 64}, 2},
        {"Draw_Sprite: a frame of 0 is frame 0", 2.7f, nullptr, {s, 0, 64, 64}, 0},
    };
    for (const RuleCase& c : cases) {
        m_instance->i_imageindex = c.imageIndex;
        if (c.builtin != nullptr)
            CallAs(m_instance, c.builtin, c.args);
        else
            Draw_Sprite(m_instance, static_cast<int32_t>(c.args[0]), static_cast<float>(c.args[1]),
                        static_cast<float>(c.args[2]), static_cast<float>(c.args[3]));
        const std::vector<int32_t> frames = DrawnFrames();
        ASSERT_FALSE(frames.empty()) << c.what;
        EXPECT_EQ(frames.front(), c.expected) << c.what;
    }
    // The tiled form covers the view with the frame the rule picks.
    m_instance->i_imageindex = 1.9f;
    CallAs(m_instance, "draw_sprite_tiled", {s, -1, 0, 0});
    const std::vector<int32_t> tiles = DrawnFrames();
    EXPECT_GE(tiles.size(), 16u * 16u) << "8 x 8 tiles over the 128 x 128 view";
    EXPECT_EQ(tiles.front(), 1);
    g_CurrentRoom = nullptr;
}

TEST_F(SpriteDrawTest, DrawSelfAddsAndClearsTheCarry)
{
    m_instance->i_imageindex = 1.0f;
    m_instance->m_pendingImageAdd = 2.0f;
    m_instance->i_imagescalex = 2.0f;
    m_instance->i_imageblend = 0x0000FF;
    m_instance->i_imagealpha = 1.0f;
    CallAs(m_instance, "draw_self", {});
    EXPECT_EQ(m_instance->m_pendingImageAdd, 0.0f);
    std::vector<RecordedBatch> batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    ASSERT_EQ(batches[0].Count(), 6);
    EXPECT_EQ(static_cast<int32_t>(batches[0].V24(0).u * 32.0f + 0.5f) / 8, 3);
    EXPECT_FLOAT_EQ(batches[0].V24(0).x, 64.0f - 8.0f);
    EXPECT_EQ(batches[0].V24(0).colour, 0xFF0000FFu);
    EXPECT_EQ(CurrentDrawInstance, nullptr);

    // The typed entry, the same; an instance without a sprite draws nothing.
    m_instance->m_pendingImageAdd = -1.0f;
    Draw_Self(m_instance);
    EXPECT_EQ(DrawnFrames(), std::vector<int32_t>{0});
    m_instance->i_spriteindex = -1;
    Error_ClearLast();
    CallAs(m_instance, "draw_self", {});
    Draw_Self(nullptr);
    EXPECT_EQ(QuadCount(), 0);
    EXPECT_STREQ(Error_GetLastText(), "");
}

struct RefusalCase {
    const char* builtin;
    int32_t kind;
    std::vector<double> args;  // after the sprite
    const char* error;         // "" for none
    bool draws;
};

TEST_F(SpriteDrawTest, BuiltinsRefuseMissingSpritesAndOtherKinds)
{
    const double s = m_index;
    CRoom room;
    g_CurrentRoom = &room;
    const std::vector<double> part = {0, 0, 0, 8, 8, 64, 64};
    const std::vector<double> pos = {0, 0, 0, 8, 0, 8, 8, 0, 8, 1};
    const std::vector<double> general = {0, 0, 0, 8, 8, 64, 64, 1, 1, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1};
    const std::vector<double> stretched = {0, 64, 64, 8, 8};
    const RefusalCase cases[] = {
        {"draw_sprite_part", kSpriteKindVector, part, "draw_sprite_part: not supported for vector sprites", false},
        {"draw_sprite_part", kSpriteKindSkeletal, part, "draw_sprite_part: not supported for skeleton based sprites",
         false},
        {"draw_sprite_part_ext", kSpriteKindVector, {0, 0, 0, 8, 8, 64, 64, 1, 1, 0xFFFFFF, 1},
         "draw_sprite_part_ext: not supported for vector sprites", false},
        {"draw_sprite_pos", kSpriteKindVector, pos, "draw_sprite_pos: not supported for vector sprites", false},
        {"draw_sprite_pos", kSpriteKindSkeletal, pos, "draw_sprite_pos: not supported for skeleton based sprites",
         false},
        {"draw_sprite_general", kSpriteKindSkeletal, general,
         "draw_sprite_general: not supported for skeleton based sprites", false},
        {"draw_sprite_general", kSpriteKindVector, general, "draw_sprite_general: not supported for vector sprites",
         false},
        // Reported, then drawn as a bitmap.
        {"draw_sprite_stretched", kSpriteKindSkeletal, stretched,
         "draw_sprite_stretched: not supported for skeleton based sprites", true},
        {"draw_sprite_stretched_ext", kSpriteKindSkeletal, {0, 64, 64, 8, 8, 0xFFFFFF, 1},
         "draw_sprite_stretched_ext: not supported for skeleton based sprites", true},
        {"draw_sprite_tiled_ext", kSpriteKindSkeletal, {0, 0, 0, 1, 1, 0xFFFFFF, 1},
         "draw_sprite_tiled_ext: not supported for skeleton based sprites", true},
        // Vector sprites go to their own drawer, quietly.
        {"draw_sprite_stretched", kSpriteKindVector, stretched, "", false},
        {"draw_sprite", kSpriteKindVector, {0, 64, 64}, "", false},
    };
    for (const RefusalCase& c : cases) {
        m_sprite->kind = c.kind;
        std::vector<double> args = {s};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Error_ClearLast();
        testing::internal::CaptureStdout();
        CallAs(m_instance, c.builtin, args);
        testing::internal::GetCapturedStdout();
        EXPECT_STREQ(Error_GetLastText(), c.error) << c.builtin << " kind " << c.kind;
        EXPECT_EQ(QuadCount() > 0, c.draws) << c.builtin << " kind " << c.kind;
    }
    m_sprite->kind = kSpriteKindBitmap;

    // A sprite that does not exist, by every form.
    const char* forms[] = {"draw_sprite", "draw_sprite_ext", "draw_sprite_part", "draw_sprite_pos",
                           "draw_sprite_stretched", "draw_sprite_tiled", "draw_sprite_general"};
    for (const char* form : forms) {
        Error_ClearLast();
        testing::internal::CaptureStdout();
        CallAs(m_instance, form, std::vector<double>(16, 0.0) = {s + 50, 0, 0, 0, 8, 8, 8, 8, 1, 1, 0, 0, 0, 0, 0, 1});
        testing::internal::GetCapturedStdout();
        EXPECT_STREQ(Error_GetLastText(), "Trying to draw non-existing sprite.") << form;
    }
    EXPECT_EQ(QuadCount(), 0);

    // The typed entries write a console line instead.
    testing::internal::CaptureStdout();
    Draw_Sprite(m_instance, m_index + 50, 0, 0, 0);
    Draw_SpriteExt(m_instance, -3, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Unable to render sprite " + std::to_string(m_index + 50) + "\nUnable to render sprite -3\n");
    g_CurrentRoom = nullptr;
}

TEST_F(SpriteDrawTest, TiledFormsDoNothingWithoutARoom)
{
    g_CurrentRoom = nullptr;
    m_sprite->kind = kSpriteKindSkeletal;
    Error_ClearLast();
    CallAs(m_instance, "draw_sprite_tiled", {static_cast<double>(m_index), 0, 0, 0});
    CallAs(m_instance, "draw_sprite_tiled_ext", {static_cast<double>(m_index), 0, 0, 0, 1, 1, 0xFFFFFF, 1});
    CallAs(m_instance, "draw_sprite_tiled", {static_cast<double>(m_index + 50), 0, 0, 0});
    EXPECT_STREQ(Error_GetLastText(), "");
    EXPECT_EQ(QuadCount(), 0);
}

TEST_F(SpriteDrawTest, DrawSpriteExtRestoresTheDrawingInstance)
{
    CInstance* outer = CInstance_Create(0, 0, 100002, -1, false);
    GC_AddRoot(outer);
    CurrentDrawInstance = outer;
    CallAs(m_instance, "draw_sprite_ext", {static_cast<double>(m_index), 0, 64, 64, 1, 1, 0, 0xFFFFFF, 1});
    EXPECT_EQ(CurrentDrawInstance, outer);
    Draw_SpriteExt(m_instance, m_index, 0, 64, 64, 1, 1, 0, 0x12FFFFFF, 1);
    EXPECT_EQ(CurrentDrawInstance, outer);
    const std::vector<RecordedBatch> batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].V24(6).colour, 0xFFFFFFFFu) << "the entry's colour keeps 24 bits";
    CurrentDrawInstance = nullptr;
}

} // namespace

// Masks and boxes of a sprite: the bit layout, the frame's mask, masks from
// runs, the clamped manual box and the box scaled for an instance.
#include <gtest/gtest.h>

#include "engine/sprites/sprite.h"

namespace {

TEST(SpriteMaskTest, PixelBitsFollowTheRowLayout)
{
    CSprite sprite;
    sprite.width = 10;
    sprite.height = 4;
    std::vector<uint8_t> mask(8, 0);
    mask[7] = 0x40;  // bit 6 of byte 7
    EXPECT_EQ(sprite.MaskRowBytes(), 2);
    EXPECT_TRUE(sprite.MaskPixelSolid(9, 3, mask.data()));
    EXPECT_FALSE(sprite.MaskPixelSolid(8, 3, mask.data()));
    EXPECT_FALSE(sprite.MaskPixelSolid(9, 2, mask.data()));
    EXPECT_TRUE(sprite.MaskPixelSolid(0, 0, nullptr)) << "no mask is solid";
}

TEST(SpriteMaskTest, FramesWrapIntoTheMasks)
{
    std::vector<uint8_t> file(3 * 4, 0);
    CSprite sprite;
    sprite.width = 8;
    sprite.height = 4;
    sprite.fileMasks = file.data();
    sprite.fileMaskCount = 3;
    EXPECT_EQ(sprite.FrameCollisionMask(4), file.data() + 4);
    EXPECT_EQ(sprite.FrameCollisionMask(-1), file.data() + 8);
    sprite.perFrameMasks = false;
    EXPECT_EQ(sprite.FrameCollisionMask(2), file.data());
    sprite.fileMasks = nullptr;
    EXPECT_EQ(sprite.FrameCollisionMask(0), nullptr);
}

TEST(SpriteMaskTest, RunsDecodeRowAfterRow)
{
    CSprite sprite;
    sprite.width = 5;
    sprite.height = 2;
    const uint8_t runs[] = {0x85, 0x00, 0x81};  // six solid (into row 1), one clear, two solid
    const uint8_t* lists[] = {runs};
    const int32_t lengths[] = {3};
    sprite.BuildMasksFromRuns(lists, lengths, 1);
    ASSERT_EQ(sprite.maskCount, 1);
    const uint8_t* mask = sprite.FrameCollisionMask(0);
    std::string pixels;
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 5; ++x)
            pixels += sprite.MaskPixelSolid(x, y, mask) ? '#' : '.';
    EXPECT_EQ(pixels, "######.##.");
}

TEST(SpriteMaskTest, AManualCollisionBoxIsClampedToTheFrame)
{
    CSprite sprite;
    sprite.width = 32;
    sprite.height = 32;
    sprite.frameCount = 1;
    sprite.SetCollisionMask(true, 2, SpriteRect{-5, 2, 100, 3}, 1, 0);
    EXPECT_EQ((std::vector<float>{sprite.bboxLeft, sprite.bboxTop, sprite.bboxRight, sprite.bboxBottom}),
              (std::vector<float>{0, 2, 31, 3}));
    EXPECT_EQ(sprite.maskCount, 0) << "the rectangle shape has no masks";
}

TEST(SpriteMaskTest, TheScaledBoxMirrorsAndKeepsItsEdges)
{
    CSprite sprite;
    sprite.width = 16;
    sprite.height = 16;
    sprite.bboxRight = 15;
    sprite.bboxBottom = 15;
    sprite.xOrigin = 8;
    sprite.yOrigin = 8;
    const SpriteRect box = sprite.ScaledBoundingBox(2.0f, -1.0f);
    EXPECT_EQ((std::vector<float>{box.left, box.top, box.right, box.bottom}), (std::vector<float>{-16, -8, 16, 8}));
    g_IntegerCollisionBoxes = true;
    const SpriteRect whole = sprite.ScaledBoundingBox(2.0f, -1.0f);
    g_IntegerCollisionBoxes = false;
    EXPECT_EQ((std::vector<float>{whole.left, whole.top, whole.right, whole.bottom}),
              (std::vector<float>{-16, -8, 15, 7}));
}

TEST(SpriteMaskTest, CullRadiusAndWrapFloat)
{
    CSprite sprite;
    sprite.width = 10;
    sprite.height = 10;
    sprite.ComputeCullRadius();
    EXPECT_EQ(sprite.cullRadius, 15);
    sprite.xOrigin = 5;
    sprite.yOrigin = 5;
    sprite.ComputeCullRadius();
    EXPECT_EQ(sprite.cullRadius, 8);
    // Corners past 2^31 away (a data file's values as they stand) give the
    // largest radius, not an out-of-range conversion.
    sprite.width = INT32_MAX;
    sprite.height = INT32_MAX;
    sprite.xOrigin = INT32_MIN;
    sprite.yOrigin = INT32_MIN;
    sprite.ComputeCullRadius();
    EXPECT_EQ(sprite.cullRadius, INT32_MAX);
    EXPECT_FLOAT_EQ(WrapFloat(-0.5f, 4.0f), 3.5f);
    EXPECT_FLOAT_EQ(WrapFloat(5.0f, 0.0f), 5.0f);
}

}  // namespace

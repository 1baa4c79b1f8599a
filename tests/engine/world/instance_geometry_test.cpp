// Instance boxes from their mask sprites and the shape tests between
// instances, points and rectangles.
#include <random>

#include "tests/engine/world/shape_fixture.h"

namespace {

class InstanceGeometryTest : public ShapeTest {
protected:
    void SetUp() override
    {
        ShapeTest::SetUp();
        AddObject(0);
        Prepare();
    }
};

struct BoxCase {
    const char* what;
    bool integer;
    bool perFrameMasks;
    float x;
    float xscale;
    float angle;
    std::vector<float> box;
};

TEST_F(InstanceGeometryTest, BoxesFollowOriginScaleAngleAndTheIntegerOption)
{
    const BoxCase cases[] = {
        {"continuous", false, true, 100, 1, 0, {84, 84, 116, 116}},
        {"continuous, box from the edges", false, false, 100, 1, 0, {84, 84, 116, 116}},
        {"integer", true, true, 100, 1, 0, {84, 84, 115, 115}},
        {"integer, box from the edges", true, false, 100, 1, 0, {84, 84, 115, 115}},
        {"mirrored", false, true, 100, -1, 0, {84, 84, 116, 116}},
        {"mirrored, box from the edges", false, false, 100, -1, 0, {84, 84, 116, 116}},
        {"fraction below a half, integer", true, true, 100.4f, 1, 0, {84, 84, 115, 115}},
        {"fraction above a half, integer", true, true, 100.6f, 1, 0, {85, 84, 116, 115}},
        {"fraction, integer, box from the edges", true, false, 100.6f, 1, 0, {85, 84, 116, 115}},
        {"45 degrees, integer", true, true, 100, 1, 45, {77, 77, 122, 122}},
    };
    const int32_t sprite = SolidSprite(32, 32, 0, 16, 16);
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.what);
        g_IntegerCollisionBoxes = c.integer;
        Sprite_Get(sprite)->perFrameMasks = c.perFrameMasks;
        CInstance* instance = Shape(0, sprite, c.x, 100);
        CInstance_SetImageXScale(instance, c.xscale);
        CInstance_SetImageAngle(instance, c.angle);
        EXPECT_EQ(Box(instance), c.box);
    }
}

TEST_F(InstanceGeometryTest, ARotatedBoxHoldsItsCornersContinuously)
{
    CInstance* instance = Shape(0, SolidSprite(32, 32, 0, 16, 16), 100, 100);
    CInstance_SetImageAngle(instance, 45);
    const std::vector<float> box = Box(instance);
    EXPECT_NEAR(box[0], 100 - 16 * std::sqrt(2.0f), 1e-3);
    EXPECT_NEAR(box[2], 100 + 16 * std::sqrt(2.0f), 1e-3);
}

TEST_F(InstanceGeometryTest, WithoutAMaskSpriteTheBoxIsThePoint)
{
    CInstance* instance = NewInstance(0, 12, 34);
    instance->i_bbox[2] = 99;
    Compute_BoundingBox(instance, false);
    EXPECT_EQ(Box(instance), (std::vector<float>{12, 34, 12, 34}));
    CInstance* other = Shape(0, SolidSprite(64, 64, 0), 0, 0);
    EXPECT_FALSE(Collision_Instance(instance, other, true));
    EXPECT_FALSE(CInstance_CollidePoint(instance, 12, 34, false));
}

TEST_F(InstanceGeometryTest, RectanglesMeetOnlyByMoreThanAnEdgeOrAHalfPixel)
{
    const int32_t square = SolidSprite(10, 10, 0);
    CInstance* a = Shape(0, square, 0, 0);
    CInstance* b = Shape(0, square, 10, 0);
    EXPECT_FALSE(Collision_Instance(a, b, true)) << "sharing an edge";
    g_IntegerCollisionBoxes = true;
    CInstance_MarkBBoxDirty(a);
    CInstance_MarkBBoxDirty(b);
    EXPECT_FALSE(Collision_Instance(a, b, true)) << "sharing an edge, integer";
    CInstance_SetPosition(b, 9, 0);
    EXPECT_TRUE(Collision_Instance(a, b, true)) << "sharing a column, integer";
    g_IntegerCollisionBoxes = false;
    CInstance_MarkBBoxDirty(a);
    CInstance_SetPosition(b, 9.6f, 0);
    EXPECT_FALSE(Collision_Instance(a, b, true)) << "0.4 of a pixel rounds to nothing";
    CInstance_SetPosition(b, 9.4f, 0);
    EXPECT_TRUE(Collision_Instance(a, b, true)) << "0.6 of a pixel";
}

TEST_F(InstanceGeometryTest, PreciseMasksMeetOnlyWhereTheirPixelsDo)
{
    const int32_t ell = DrawnSprite({"#...", "#...", "#...", "####"});
    const int32_t hook = DrawnSprite({"####", "...#", "...#", "...#"});
    for (const bool integer : {false, true}) {
        SCOPED_TRACE(integer ? "integer" : "continuous");
        g_IntegerCollisionBoxes = integer;
        CInstance* a = Shape(0, ell, 0, 0);
        CInstance* b = Shape(0, hook, 1, -1);
        EXPECT_FALSE(Collision_Instance(a, b, true)) << "boxes overlap, pixels do not";
        EXPECT_FALSE(Collision_Instance(b, a, true));
        CInstance_SetPosition(b, 0, 0);
        EXPECT_TRUE(Collision_Instance(a, b, true)) << "the corner pixel (3, 3)";
    }
}

TEST_F(InstanceGeometryTest, PixelCentresSkipASharedEdgeThatWholePixelsCount)
{
    const int32_t index = SolidSprite(4, 4, kCollisionKindPrecise);
    const CSprite& sprite = *Sprite_Get(index);
    const float boxA[4] = {0, 0, 3, 3};
    const float boxB[4] = {3, 0, 6, 3};
    SpritePlacement a;
    a.box = boxA;
    SpritePlacement b;
    b.box = boxB;
    b.x = 3;
    EXPECT_FALSE(sprite.CollideSprite(a, sprite, b));
    EXPECT_TRUE(sprite.CollideSpriteIntegral(a, sprite, b));
}

TEST_F(InstanceGeometryTest, PointsMeetBoxesShapesAndMasks)
{
    CInstance* square = Shape(0, SolidSprite(32, 32, 0, 16, 16), 100, 100);
    EXPECT_TRUE(CInstance_CollidePoint(square, 84, 84, true));
    EXPECT_FALSE(CInstance_CollidePoint(square, 116, 100, true)) << "the continuous right edge";
    g_IntegerCollisionBoxes = true;
    CInstance_MarkBBoxDirty(square);
    EXPECT_TRUE(CInstance_CollidePoint(square, 115.5f, 100, true)) << "right + 0.5, integer";
    EXPECT_FALSE(CInstance_CollidePoint(square, 116, 100, true));
    g_IntegerCollisionBoxes = false;

    CInstance* diamond = Shape(0, SolidSprite(32, 32, kCollisionKindRotatedRect, 16, 16), 300, 300);
    CInstance_SetImageAngle(diamond, 45);
    EXPECT_FALSE(CInstance_CollidePoint(diamond, 280, 280, false)) << "a corner of the box, outside the shape";
    EXPECT_TRUE(CInstance_CollidePoint(diamond, 300, 280, false));

    CInstance* ring = Shape(0, DrawnSprite({"###", "#.#", "###"}), 10, 10);
    EXPECT_TRUE(CInstance_CollidePoint(ring, 10, 10, true));
    EXPECT_FALSE(CInstance_CollidePoint(ring, 11, 11, true)) << "the hole";
    EXPECT_TRUE(CInstance_CollidePoint(ring, 11, 11, false)) << "not precise: the box";
    EXPECT_FALSE(CInstance_CollideRect(ring, 11.2f, 11.2f, 11.8f, 11.8f, true));
    EXPECT_TRUE(CInstance_CollideRect(ring, 11.2f, 11.2f, 12.5f, 11.8f, true));
}

TEST_F(InstanceGeometryTest, LinesAndEllipsesMeetShapesAndMasks)
{
    // A 5 x 5 ring at (10, 10): solid border, clear 3 x 3 inside.
    CInstance* ring = Shape(0, DrawnSprite({"#####", "#...#", "#...#", "#...#", "#####"}), 10, 10);
    EXPECT_TRUE(CInstance_CollideLine(ring, 0, 12, 30, 12, false)) << "the box";
    EXPECT_TRUE(CInstance_CollideLine(ring, 0, 12, 30, 12, true)) << "crosses the border";
    EXPECT_FALSE(CInstance_CollideLine(ring, 11, 11, 13, 13, true)) << "inside the hole";
    EXPECT_FALSE(CInstance_CollideLine(ring, 0, 0, 9, 30, true)) << "left of the box";
    EXPECT_TRUE(CInstance_CollideEllipse(ring, 5, 5, 11, 11, true)) << "covers the corner";
    EXPECT_FALSE(CInstance_CollideEllipse(ring, 11.2f, 11.2f, 13.8f, 13.8f, true)) << "inside the hole";
    EXPECT_FALSE(CInstance_CollideEllipse(ring, 0, 0, 10.5f, 10.5f, false))
        << "centre diagonally outside, no box corner inside";

    CInstance* diamond = Shape(0, SolidSprite(32, 32, kCollisionKindRotatedRect, 16, 16), 300, 300);
    CInstance_SetImageAngle(diamond, 45);
    EXPECT_FALSE(CInstance_CollideLine(diamond, 270, 285, 285, 270, false)) << "across a corner of the box";
    EXPECT_TRUE(CInstance_CollideLine(diamond, 270, 300, 330, 300, false));
    EXPECT_FALSE(CInstance_CollideRect(diamond, 278, 278, 282, 282, false));
    EXPECT_TRUE(CInstance_CollideRect(diamond, 296, 296, 304, 304, false));
}

TEST_F(InstanceGeometryTest, ChangingASpriteMarksItsInstancesDirty)
{
    const int32_t square = SolidSprite(8, 8, 0);
    CInstance* shown = Shape(0, square, 0, 0);
    CInstance* masked = Shape(0, SolidSprite(4, 4, 0), 0, 0);
    CInstance_SetMaskIndex(masked, square);
    Compute_BoundingBox(masked, false);
    ASSERT_FALSE(shown->HasFlag(kInstFlagBBoxDirty));
    Sprite_Get(square)->xOrigin = 4;
    Sprite_MarkInstancesDirty(square);
    EXPECT_TRUE(shown->HasFlag(kInstFlagBBoxDirty));
    EXPECT_FALSE(masked->HasFlag(kInstFlagBBoxDirty)) << "the mask index is not looked at";
    EXPECT_EQ(Box(shown), (std::vector<float>{-4, 0, 4, 8}));
}

TEST_F(InstanceGeometryTest, NonFiniteBoxesMeetNothing)
{
    const int32_t square = SolidSprite(8, 8, kCollisionKindPrecise);
    CInstance* a = Shape(0, square, 0, 0);
    CInstance* b = Shape(0, square, 2, 2);
    ASSERT_TRUE(Collision_Instance(a, b, true));
    CInstance_SetImageXScale(b, std::nanf(""));
    EXPECT_FALSE(Collision_Instance(a, b, true));
    EXPECT_FALSE(Collision_Instance(b, a, true));
    EXPECT_FALSE(CInstance_CollidePoint(b, 3, 3, true));
    CInstance_SetImageXScale(b, 1);
    CInstance_SetPosition(b, std::numeric_limits<float>::infinity(), 2);
    EXPECT_FALSE(Collision_Instance(a, b, true));
    CInstance_SetPosition(b, 2, 2);
    CInstance_SetImageXScale(b, 1e30f);
    EXPECT_TRUE(CInstance_CollideRect(b, -1e30f, 0, 1e30f, 4, true)) << "a range past every int, clamped";
}

// Random scenes: the pair test is symmetric, and at whole pixels and scale 1
// an all-solid precise mask answers as the rectangle of its box.
TEST_F(InstanceGeometryTest, RandomScenesAreSymmetricAndSolidMasksActAsRectangles)
{
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> coordinate(0, 40);
    std::uniform_int_distribution<int> size(1, 12);
    std::uniform_int_distribution<int> kind(0, 2);
    std::uniform_real_distribution<float> turn(-180, 180);
    std::uniform_real_distribution<float> scale(-2, 2);
    for (int scene = 0; scene < 300; ++scene) {
        g_IntegerCollisionBoxes = scene % 2 == 1;
        const int w1 = size(random), h1 = size(random), w2 = size(random), h2 = size(random);
        CInstance* a = Shape(0, SolidSprite(w1, h1, kind(random), w1 / 2, h1 / 2),
                             static_cast<float>(coordinate(random)), static_cast<float>(coordinate(random)));
        CInstance* b = Shape(0, DrawnSprite({std::string(static_cast<size_t>(w2), '#'), std::string(static_cast<size_t>(w2), '.')},
                                            kind(random)),
                             static_cast<float>(coordinate(random)) + 0.25f, static_cast<float>(coordinate(random)));
        if (scene % 3 == 0) {
            CInstance_SetImageAngle(a, turn(random));
            CInstance_SetImageXScale(b, scale(random));
        }
        EXPECT_EQ(Collision_Instance(a, b, true), Collision_Instance(b, a, true)) << "scene " << scene;

        const float x1 = static_cast<float>(coordinate(random)), y1 = static_cast<float>(coordinate(random));
        const float x2 = static_cast<float>(coordinate(random)), y2 = static_cast<float>(coordinate(random));
        CInstance* precise = Shape(0, SolidSprite(w1, h1, kCollisionKindPrecise), x1, y1);
        CInstance* rect = Shape(0, SolidSprite(w1, h1, 0), x1, y1);
        CInstance* other = Shape(0, SolidSprite(w2, h2, 0), x2, y2);
        EXPECT_EQ(Collision_Instance(precise, other, true), Collision_Instance(rect, other, true))
            << "scene " << scene << ": " << w1 << "x" << h1 << " at " << x1 << "," << y1 << " against " << w2 << "x"
            << h2 << " at " << x2 << "," << y2;
    }
}

}  // namespace

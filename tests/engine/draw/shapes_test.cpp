// The shapes as scripts draw them: what each writes into the batch (kind,
// layout, vertex count, positions and colours), the argument rules of the
// built-ins, and the edge cases of rectangles, arrows, triangles, health
// bars and rounded rectangles.
#include "engine/draw/shapes.h"
#include "tests/engine/draw/draw_fixture.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace {

struct ExpectedBatch {
    int32_t kind;
    uint32_t format;
    int64_t count;
};

struct ShapeCase {
    const char* label;
    const char* builtin;
    std::vector<double> arguments;
    std::vector<ExpectedBatch> batches;
};

constexpr int32_t kPoints = 1, kLines = 2, kStrip = 3, kTriangles = 4;

// Precision 24 throughout.
const ShapeCase kShapeCases[] = {
    {"point", "draw_point", {5, 5}, {{kPoints, 16, 1}}},
    {"coloured point", "draw_point_colour", {5, 5, 255}, {{kPoints, 16, 1}}},
    {"line", "draw_line", {0, 0, 10, 10}, {{kLines, 16, 2}}},
    {"wide line", "draw_line_width", {0, 0, 10, 0, 4}, {{kTriangles, 16, 6}}},
    {"wide line of no length", "draw_line_width", {3, 3, 3, 3, 4}, {}},
    {"arrow", "draw_arrow", {0, 0, 20, 0, 5}, {{kLines, 16, 2}, {kTriangles, 24, 3}}},
    {"arrow with equal ends", "draw_arrow", {7, 7, 7, 7, 5}, {}},
    {"filled rectangle", "draw_rectangle", {0, 0, 10, 10, 0}, {{kTriangles, 24, 6}}},
    {"outlined rectangle", "draw_rectangle", {0, 0, 10, 10, 1}, {{kStrip, 24, 5}, {kPoints, 24, 4}}},
    {"filled rounded rectangle", "draw_roundrect", {0, 0, 40, 20, 0}, {{kTriangles, 24, 3 * 28}}},
    {"outlined rounded rectangle", "draw_roundrect", {0, 0, 40, 20, 1}, {{kStrip, 24, 29}}},
    {"triangle outlined by 0.3", "draw_triangle", {0, 0, 10, 0, 0, 10, 0.3}, {{kStrip, 24, 4}}},
    {"triangle filled by 0", "draw_triangle", {0, 0, 10, 0, 0, 10, 0}, {{kTriangles, 24, 3}}},
    {"coloured triangle filled by 0.3", "draw_triangle_colour", {0, 0, 10, 0, 0, 10, 1, 2, 3, 0.3}, {{kTriangles, 24, 3}}},
    {"filled circle", "draw_circle", {20, 20, 10, 0}, {{kTriangles, 16, 72}}},
    {"outlined circle", "draw_circle", {20, 20, 10, 1}, {{kStrip, 16, 25}}},
    {"outlined ellipse", "draw_ellipse_colour", {0, 0, 30, 10, 255, 65280, 1}, {{kStrip, 16, 25}}},
    {"button", "draw_button", {0, 0, 20, 20, 1}, {{kTriangles, 24, 12}}},
    {"empty health bar with back and border", "draw_healthbar", {0, 0, 50, 8, 0, 0x808080, 255, 65280, 0, 1, 1},
     {{kTriangles, 24, 6}, {kStrip, 24, 5}, {kPoints, 24, 4}}},
    {"empty health bar without back", "draw_healthbar", {0, 0, 50, 8, 0, 0x808080, 255, 65280, 0, 0, 1}, {}},
};

class ShapeBatches : public DrawTest, public testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeBatches, WriteTheirKindLayoutAndCount)
{
    const ShapeCase& c = GetParam();
    Call(c.builtin, c.arguments);
    const std::vector<RecordedBatch> batches = Batches();
    ASSERT_EQ(batches.size(), c.batches.size());
    for (size_t i = 0; i < batches.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(batches[i].kind, c.batches[i].kind);
        EXPECT_EQ(batches[i].format, c.batches[i].format);
        EXPECT_EQ(batches[i].Count(), c.batches[i].count);
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ShapeBatches, testing::ValuesIn(kShapeCases),
                         [](const testing::TestParamInfo<ShapeCase>& info) {
                             std::string name;
                             for (const char* p = info.param.label; *p != '\0'; ++p)
                                 name += (*p == ' ' || *p == '.') ? '_' : *p;
                             return name;
                         });

using ShapeRules = DrawTest;

TEST_F(ShapeRules, RectangleCoversTheSamePixelsWhicheverCornerComesFirst)
{
    Call("draw_rectangle", {0, 0, 10, 10, 0});
    const std::vector<RecordedBatch> forward = Batches();
    Call("draw_rectangle", {10, 10, 0, 0, 0});
    const std::vector<RecordedBatch> backward = Batches();
    ASSERT_EQ(forward.size(), 1u);
    ASSERT_EQ(backward.size(), 1u);
    EXPECT_EQ(forward[0].bytes, backward[0].bytes);
    // The offset moves the larger corner past pixel 10; a whole edge gets a hair more.
    const BatchVertex24 bottomRight = forward[0].V24(2);
    EXPECT_FLOAT_EQ(bottomRight.x, 11.01f);
    EXPECT_FLOAT_EQ(bottomRight.y, 11.01f);
    EXPECT_FLOAT_EQ(forward[0].V24(0).x, 0.0f);

    Call("draw_rectangle", {0, 0, 10, 10, 0});
    const RgbaImage image = Screen();
    EXPECT_EQ(image.At(10, 10)[0], 0) << "black draw colour";
}

TEST_F(ShapeRules, RectangleColoursStayAtTheirCorners)
{
    Call("draw_set_alpha", {0.5});
    Call("draw_rectangle_colour", {10, 10, 0, 0, 1, 2, 3, 4, 0});
    const std::vector<RecordedBatch> batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    const RecordedBatch& b = batches[0];
    // Top-left, top-right, bottom-right, bottom-right, bottom-left, top-left.
    const uint32_t expected[6] = {1, 2, 3, 3, 4, 1};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(b.V24(i).colour, 0x7F000000u | expected[i]) << i;
    EXPECT_FLOAT_EQ(b.V24(0).x, 0.0f);
    EXPECT_FLOAT_EQ(b.V24(0).y, 0.0f);
}

TEST_F(ShapeRules, PointsAndLinesTakeTheOffsetAndTheDrawColour)
{
    Call("draw_set_colour", {0x00FF00});
    Call("draw_point", {5, 6});
    Call("draw_line_colour", {0, 0, 4, 0, 255, 0xFF0000});
    const std::vector<RecordedBatch> batches = Batches();
    ASSERT_EQ(batches.size(), 2u);
    const BatchVertex16 point = batches[0].V16(0);
    EXPECT_EQ(point.x, 6.0f);
    EXPECT_EQ(point.y, 7.0f);
    EXPECT_EQ(point.colour, 0xFF00FF00u);
    EXPECT_EQ(batches[1].V16(0).colour, 0xFF0000FFu);
    EXPECT_EQ(batches[1].V16(1).colour, 0xFFFF0000u);
    EXPECT_EQ(batches[1].V16(1).x, 5.0f);
}

TEST_F(ShapeRules, ShapesTakeTheCurrentDepth)
{
    Draw_SetCurrentDepth(-40.0f);
    Call("draw_circle", {20, 20, 5, 0});
    Call("draw_triangle", {0, 0, 5, 0, 0, 5, 0});
    const std::vector<RecordedBatch> batches = Batches();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].V16(5).z, -40.0f);
    EXPECT_EQ(batches[1].V24(2).z, -40.0f);
}

TEST_F(ShapeRules, ArrowHeadSpansTheWholeLineWhenLargerThanIt)
{
    Call("draw_arrow", {0, 0, 10, 0, 50});
    const std::vector<RecordedBatch> batches = Batches();
    ASSERT_EQ(batches.size(), 2u);
    const RecordedBatch& head = batches[1];
    // Back corners at the line's start (x 0 + offset), a third of the length either side.
    EXPECT_FLOAT_EQ(head.V24(0).x, 1.0f);
    EXPECT_FLOAT_EQ(head.V24(0).y, 1.0f + 10.0f / 3.0f);
    EXPECT_FLOAT_EQ(head.V24(1).x, 11.0f);
    EXPECT_FLOAT_EQ(head.V24(2).y, 1.0f - 10.0f / 3.0f);
}

TEST_F(ShapeRules, RoundRectExtReadsMissingArgumentsAsZero)
{
    // Registered with 5: a caller passing 5 gets corner height 0 and a fill.
    Call("draw_roundrect_ext", {0, 0, 20, 10, 4});
    std::vector<RecordedBatch> batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].kind, kTriangles);
    float x = 0, y = 0;
    uint32_t colour = 0;
    batches[0].At(1, &x, &y, &colour);
    EXPECT_FLOAT_EQ(x, 21.01f);  // the first outline point is the bottom-right corner
    EXPECT_FLOAT_EQ(y, 11.01f);

    Call("draw_roundrect_colour_ext", {0, 0, 20, 10, 4, 4, 255});
    batches = Batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].kind, kTriangles) << "no outline argument: filled";
    EXPECT_EQ(batches[0].V24(0).colour, 0xFF0000FFu) << "centre colour";
    EXPECT_EQ(batches[0].V24(1).colour, 0xFF000000u) << "edge colour not passed: 0";
}

TEST_F(ShapeRules, HealthBarColoursAndDirections)
{
    struct Case {
        double amount;
        double direction;
        uint32_t colour;     // low 24 bits of the bar
        float left, top, right, bottom;  // the bar's box before the offset
    };
    // min red, max blue: mid is their merge at 0.5.
    const Case cases[] = {
        {150, 0, 0xFF0000, 0, 0, 100, 10},
        {50, 0, 0x800080, 0, 0, 50, 10},
        {25, 1, 0x4000C0, 75, 0, 100, 10},
        {50, 2, 0x800080, 0, 0, 100, 5},
        {50, 3, 0x800080, 0, 5, 100, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.amount << " " << c.direction);
        Call("draw_healthbar", {0, 0, 100, 10, c.amount, 0, 0x0000FF, 0xFF0000, c.direction, 0, 0});
        const std::vector<RecordedBatch> batches = Batches();
        ASSERT_EQ(batches.size(), 1u);
        const RecordedBatch& bar = batches[0];
        EXPECT_EQ(bar.V24(0).colour & 0xFFFFFFu, c.colour);
        EXPECT_FLOAT_EQ(bar.V24(0).x, c.left);
        EXPECT_FLOAT_EQ(bar.V24(0).y, c.top);
        EXPECT_NEAR(bar.V24(2).x, c.right + 1.0f, 0.011f);
        EXPECT_NEAR(bar.V24(2).y, c.bottom + 1.0f, 0.011f);
    }
}

TEST_F(ShapeRules, CirclePrecisionSetsTheVertexCount)
{
    const struct {
        double asked;
        int32_t precision;
    } cases[] = {{2, 4}, {4, 4}, {30, 28}, {24, 24}, {64, 64}, {100, 64}};
    for (const auto& c : cases) {
        Call("draw_set_circle_precision", {c.asked});
        EXPECT_EQ(Call("draw_get_circle_precision", {}), c.precision) << c.asked;
        Call("draw_circle", {50, 50, 20, 0});
        const std::vector<RecordedBatch> batches = Batches();
        ASSERT_EQ(batches.size(), 1u);
        EXPECT_EQ(batches[0].Count(), 3 * c.precision);
    }
}

TEST_F(ShapeRules, CircleTablesWalkClockwiseOnScreen)
{
    Draw_SetCirclePrecision(4);
    const CircleTables& t = Draw_GetCircleTables();
    EXPECT_FLOAT_EQ(t.cosine[0], 1.0f);
    EXPECT_NEAR(t.sine[1], 1.0f, 1e-6);  // a quarter turn towards +y
    EXPECT_NEAR(t.cosine[4], 1.0f, 1e-6);
}

TEST_F(ShapeRules, ClearsFillTheTarget)
{
    Call("draw_clear", {0x0000FF});
    EXPECT_EQ(Screen().At(3, 3)[0], 255);
    Call("draw_clear_alpha", {0x00FF00, 0.5});
    const RgbaImage image = Screen();
    EXPECT_EQ(image.At(3, 3)[1], 255);
    EXPECT_NEAR(image.At(3, 3)[3], 127, 1);
}

} // namespace

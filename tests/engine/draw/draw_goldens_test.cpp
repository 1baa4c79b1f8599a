// Drawing against golden images: a sheet of every shape filled and
// outlined, the coloured forms with circle precisions 4, 24 and 64 and
// health bars in the four directions, user primitives of each kind (one
// textured by a page entry), and page-entry quads trimmed, scaled, rotated,
// part-clipped, with corner colours and tiled. Where a picture's meaning
// can be said as pixels it is checked as pixels too.
#include "engine/draw/colours.h"
#include "engine/draw/shapes.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/quad_emitters.h"
#include "engine/render/texture_page_entry.h"
#include "engine/render/texture_table.h"
#include "engine/render/texture_value.h"
#include "tests/engine/draw/draw_fixture.h"

#include <cmath>
#include <vector>

namespace {

class DrawGolden : public DrawTest {
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        VertexBatch_SetObserver(nullptr);
        Draw_SetColourWord(0xFFFFFFFFu);
        Graphics_Clear(0xFF302020u, 1.0f, 3);
        // A 32 x 16 page in four quadrants: red, green / blue, yellow; the
        // image on it is its middle 16 x 8, where the quadrants meet.
        std::vector<uint32_t> pixels(32 * 16);
        for (int32_t y = 0; y < 16; ++y) {
            for (int32_t x = 0; x < 32; ++x) {
                const bool right = x >= 16;
                const bool bottom = y >= 8;
                pixels[y * 32 + x] = bottom ? (right ? 0xFF00FFFFu : 0xFFFF0000u) : (right ? 0xFF00FF00u : 0xFF0000FFu);
            }
        }
        m_page = Texture_CreateFromPixels(32, 16, pixels.data(), pixels.size() * 4, kFormatRGBA8);
        ASSERT_GE(m_page, 0);
        // The 16 x 8 image trimmed out of a 20 x 14 frame at (2, 3).
        m_entry = TexturePageEntry{8, 4, 16, 8, 2, 3, 16, 8, 20, 14, static_cast<int16_t>(m_page)};
        TexturePageEntry_Register(&m_entry);
    }
    void TearDown() override
    {
        TexturePageEntry_Unregister(&m_entry);
        Texture_Free(m_page);
        View_SetArea(ViewArea{0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight), 0.0f});
        DrawTest::TearDown();
    }
    static RgbaImage Shot()
    {
        VertexBatch_Flush();
        return Golden_ReadScreen();
    }
    static void ExpectPixel(const RgbaImage& image, int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b)
    {
        const uint8_t* p = image.At(x, y);
        EXPECT_NEAR(p[0], r, 2) << x << "," << y;
        EXPECT_NEAR(p[1], g, 2) << x << "," << y;
        EXPECT_NEAR(p[2], b, 2) << x << "," << y;
    }

    int32_t m_page = -1;
    TexturePageEntry m_entry{};
};

TEST_F(DrawGolden, EveryShapeFilledAndOutlined)
{
    for (int32_t row = 0; row < 2; ++row) {
        const bool outline = row == 1;
        const float y = row * 64.0f;
        Draw_SetColour(outline ? 0x00FFFF : 0xFFFFFF);
        Draw_Rectangle(2, y + 2, 20, y + 20, outline);
        Draw_RoundRectExt(24, y + 2, 52, y + 20, 10, 10, outline);
        Draw_Triangle(56, y + 20, 66, y + 2, 76, y + 20, outline);
        Draw_Circle(90, y + 11, 9, outline);
        Draw_Ellipse(102, y + 4, 126, y + 18, outline);
        Draw_Point(4, y + 26);
        Draw_Line(10, y + 26, 40, y + 30);
        Draw_LineWidth(44, y + 26, 76, y + 34, 3);
        Draw_Arrow(80, y + 30, 120, y + 30, 8);
        Draw_Button(2, y + 38, 30, y + 58, !outline);
    }
    const RgbaImage image = Shot();
    EXPECT_TRUE(Golden_Matches("draw_shapes_sheet", image));
    ExpectPixel(image, 10, 10, 255, 255, 255);   // inside the filled rectangle
    ExpectPixel(image, 10, 74, 0x20, 0x20, 0x30); // inside the outlined one: background
    ExpectPixel(image, 90, 11, 255, 255, 255);   // the filled circle's centre
}

TEST_F(DrawGolden, ColouredFormsPrecisionsAndHealthBars)
{
    Draw_RectangleColour(2, 2, 30, 20, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, false);
    Draw_TriangleColour(34, 20, 44, 2, 54, 20, 0x0000FF, 0x00FF00, 0xFF0000, false);
    Draw_CircleColour(70, 11, 9, 0xFFFFFF, 0x0000FF, false);
    Draw_EllipseColour(84, 3, 124, 19, 0x00FFFF, 0xFF00FF, false);
    Draw_RoundRectColourExt(2, 24, 40, 44, 12, 12, 0xFFFFFF, 0x008000, false);
    Draw_LineColour(44, 26, 80, 42, 0x0000FF, 0x00FF00);
    Draw_LineWidthColour(84, 26, 124, 42, 5, 0xFF0000, 0xFFFFFF);
    const int32_t precisions[3] = {4, 24, 64};
    for (int32_t i = 0; i < 3; ++i) {
        Draw_SetCirclePrecision(precisions[i]);
        Draw_SetColour(0xFFFFFF);
        Draw_Circle(16.0f + i * 40.0f, 64, 14, false);
        Draw_SetColour(0x0000FF);
        Draw_Circle(16.0f + i * 40.0f, 64, 14, true);
    }
    Draw_SetCirclePrecision(24);
    // Health bars at 70 %: from the left, the right, the top and the bottom.
    for (int32_t direction = 0; direction < 4; ++direction) {
        const float x = 4.0f + direction * 31.0f;
        Draw_HealthBar(x, 84, x + 26, 124, 70, 0x404040, 0x0000FF, Colour_Merge(0x0000FF, 0x00FF00, 0.5f), 0x00FF00,
                       direction, true, true);
    }
    const RgbaImage image = Shot();
    EXPECT_TRUE(Golden_Matches("draw_shapes_coloured", image));
    const uint8_t* corner = image.At(2, 2);  // near the top-left corner: red
    EXPECT_GT(corner[0], 200);
    EXPECT_LT(corner[1], 40);
    EXPECT_LT(corner[2], 40);
}

TEST_F(DrawGolden, UserPrimitivesOfEachKind)
{
    const struct {
        int32_t kind;
        std::vector<float> xy;
    } primitives[] = {
        {1, {4, 4, 8, 4, 12, 4, 16, 4}},
        {2, {20, 2, 40, 12, 20, 12, 40, 2}},
        {3, {44, 2, 52, 14, 60, 2, 68, 14}},
        {4, {2, 20, 30, 20, 16, 40, 34, 40, 62, 40, 48, 20}},
        {5, {66, 20, 66, 40, 86, 20, 86, 40, 106, 22}},
        {6, {30, 70, 30, 48, 50, 60, 40, 84, 10, 80}},
    };
    const uint32_t colours[6] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00};
    for (const auto& p : primitives) {
        Call("draw_primitive_begin", {static_cast<double>(p.kind)});
        for (size_t i = 0; i + 1 < p.xy.size(); i += 2)
            Call("draw_vertex_colour", {p.xy[i], p.xy[i + 1], static_cast<double>(colours[(i / 2) % 6]), 1});
        Call("draw_primitive_end", {});
    }
    // A fan textured by the page entry: its uv 0..1 spans the image's area.
    RValue texture{};
    RValue_InitInt64(&texture, TextureValue_FromPageEntry(&m_entry));
    CallValues("draw_primitive_begin_texture", {Real(6), texture});
    const double quad[4][4] = {{64, 56, 0, 0}, {124, 56, 1, 0}, {124, 86, 1, 1}, {64, 86, 0, 1}};
    for (const auto& v : quad)
        Call("draw_vertex_texture", {v[0], v[1], v[2], v[3]});
    Call("draw_primitive_end", {});
    const RgbaImage image = Shot();
    EXPECT_TRUE(Golden_Matches("draw_user_primitives", image));
    ExpectPixel(image, 70, 60, 255, 0, 0);     // the image's red quadrant
    ExpectPixel(image, 118, 82, 255, 255, 0);  // its yellow quadrant
}

TEST_F(DrawGolden, PageQuadsTrimmedScaledRotatedClippedColouredAndTiled)
{
    // Trimmed, at the frame's origin 0: the image starts 2 across, 3 down.
    TexturePageEntry_DrawExt(&m_entry, 0, 0, 4, 4, 1, 1, 0, 0xFFFFFF, 1);
    // Scaled two by two and rotated a quarter turn.
    TexturePageEntry_DrawExt(&m_entry, 0, 0, 28, 4, 2, 2, 0, 0xFFFFFF, 1);
    TexturePageEntry_DrawExt(&m_entry, 10, 7, 90, 20, 1.5f, 1.5f, static_cast<float>(M_PI / 2), 0xFFFFFF, 1);
    // 0.0005 rad: ignored by the sprite path, applied by the general one
    // (too small a turn to see; the unit tests hold the difference).
    TexturePageEntry_DrawExt(&m_entry, 0, 0, 4, 34, 4, 1, 0.0005f, 0xFFFFFF, 1);
    TexturePageEntry_DrawGeneral(&m_entry, 2, 3, 16, 8, 12, 48, 4, 1, 0.0005f, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                 1);
    // Part clipping: frame columns 10..20 and rows 0..14 keep the image's
    // right half, moved down past the trimmed rows.
    TexturePageEntry_DrawPartExt(&m_entry, 10, 0, 10, 14, 84, 34, 2, 2, 0, 0xFFFFFF, 1);
    // Four corner colours over the image (tinting it).
    TexturePageEntry_DrawGeneral(&m_entry, 2, 3, 16, 8, 4, 62, 3, 3, 0, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 1);
    // A whole texture tiled at half size and half alpha over a region at the right.
    Texture_DrawTiled(m_page, 0, 0, 0, 0, 0.5f, 0.5f, true, true, 68, 60, 56, 28, 0xFFFFFF, 0.5f);
    // A page entry tiled across the view, one row.
    TexturePageEntry_DrawTiled(&m_entry, 0, 0, 5, 100, 1, 1, true, false, 0, 0, 0, 0, 0xFFFFFF, 1);
    const RgbaImage image = Shot();
    EXPECT_TRUE(Golden_Matches("draw_page_quads", image));
    ExpectPixel(image, 6, 7, 255, 0, 0);        // the first image's top-left quadrant
    ExpectPixel(image, 5, 7, 0x20, 0x20, 0x30); // trimmed: nothing left of it
    ExpectPixel(image, 84, 40, 0, 255, 0);      // the clipped part starts at the green quadrant
    ExpectPixel(image, 84, 39, 0x20, 0x20, 0x30);
}

} // namespace

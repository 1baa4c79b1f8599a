// Drawing surfaces: what a surface target receives shows up where the
// draw_surface forms put it, and a missing surface is reported once.
#include "tests/engine/draw/surface_fixture.h"

namespace {

class SurfaceDraw : public SurfaceTest {
protected:
    // An 8 x 8 surface cleared to the colour (0x00BBGGRR).
    int32_t Filled(uint32_t colour)
    {
        const int32_t id = Create({8, 8});
        EXPECT_EQ(Call("surface_set_target", {static_cast<double>(id)}), 1.0);
        Call("draw_clear", {static_cast<double>(colour)});
        EXPECT_EQ(Call("surface_reset_target", {}), 1.0);
        return id;
    }
    static uint32_t Rgb(const RgbaImage& image, int32_t x, int32_t y)
    {
        const uint8_t* p = image.At(x, y);
        return p[0] | (p[1] << 8) | (p[2] << 16);
    }
};

TEST_F(SurfaceDraw, DrawnWhereAndAsLargeAsAsked)
{
    const double id = Filled(0x0000FF);
    struct Case {
        const char* name;
        std::vector<double> arguments;
        int32_t insideX, insideY, outsideX, outsideY;
    };
    const Case cases[] = {
        {"draw_surface", {id, 10, 20}, 17, 27, 18, 28},
        {"draw_surface_stretched", {id, 40, 40, 16, 4}, 55, 43, 56, 44},
        {"draw_surface_ext", {id, 80, 80, 2, 2, 0, 0xFFFFFF, 1}, 95, 95, 96, 96},
        {"draw_surface_part", {id, 0, 0, 4, 4, 100, 10}, 103, 13, 104, 14},
    };
    for (const Case& c : cases) {
        Call("draw_clear", {0});
        Call(c.name, c.arguments);
        VertexBatch_Flush();
        const RgbaImage screen = Screen();
        EXPECT_EQ(Rgb(screen, c.insideX, c.insideY), 0x0000FFu) << c.name;
        EXPECT_EQ(Rgb(screen, c.outsideX, c.outsideY), 0u) << c.name;
    }
}

TEST_F(SurfaceDraw, MissingSurfaceIsReportedAndNothingDrawn)
{
    const char* names[] = {"draw_surface", "draw_surface_stretched", "draw_surface_part", "draw_surface_part_ext",
                           "draw_surface_general", "draw_surface_tiled", "draw_surface_ext"};
    for (const char* name : names) {
        Error_ClearLast();
        Error_ClearHappened();
        Call(name, {7, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
        EXPECT_EQ(TakeError(), "Trying to use non-existing surface.") << name;
    }
    EXPECT_TRUE(Batches().empty());
}

} // namespace

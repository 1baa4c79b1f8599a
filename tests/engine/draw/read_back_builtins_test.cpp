// draw_getpixel and draw_getpixel_ext read the screen under a room position:
// the whole colour word as an unsigned number (white is 4294967295), or
// its low 24 bits.
#include "engine/render/graphics.h"
#include "tests/engine/draw/draw_fixture.h"

namespace {

struct GetPixelCase {
    const char* what;
    uint32_t clear;  // 0xAABBGGRR, as the pixel reads back
    const char* builtin;
    double expected;
};

TEST_F(DrawTest, GetPixelReadsTheScreenUnderARoomPosition)
{
    const GetPixelCase cases[] = {
        {"white, whole word", 0xFFFFFFFFu, "draw_getpixel_ext", 4294967295.0},
        {"white, low 24 bits", 0xFFFFFFFFu, "draw_getpixel", 16777215.0},
        {"a colour, whole word", 0x80112233u, "draw_getpixel_ext", static_cast<double>(0x80112233u)},
        {"a colour, low 24 bits", 0x80112233u, "draw_getpixel", static_cast<double>(0x112233u)},
    };
    for (const GetPixelCase& c : cases) {
        Graphics_Clear(c.clear, 1.0f, 3);
        EXPECT_EQ(Call(c.builtin, {5, 7}), c.expected) << c.what;
    }
    // Outside the screen nothing is read: 0.
    EXPECT_EQ(Call("draw_getpixel_ext", {-50, 7}), 0.0);
    EXPECT_EQ(Call("draw_getpixel", {5000, 7}), 0.0);
}

} // namespace

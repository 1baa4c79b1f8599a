// The colour helpers of view drawing: a unit float to a byte (clamped,
// truncated, NaN to 0), an alpha byte put on top, and a per-channel blend
// that rounds halves to even and drops the top byte.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/layers/camera_colours.h"

namespace {

TEST(CameraColours, UnitFloatsBecomeBytes)
{
    const struct {
        float x;
        int32_t expected;
    } cases[] = {{-1.0f, 0}, {0.0f, 0}, {0.5f, 127}, {1.0f, 255}, {7.0f, 255}, {std::nanf(""), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Colour_UnitToByte(c.x), c.expected) << c.x;
}

TEST(CameraColours, AlphaGoesOnTopOfTheLowThreeBytes)
{
    EXPECT_EQ(Colour_WithAlpha(0x12345678u, 0x80u), 0x80345678u);
}

TEST(CameraColours, BlendsRoundHalvesToEvenPerChannel)
{
    const struct {
        uint32_t a, b;
        float t;
        uint32_t expected;
    } cases[] = {
        {0x000000u, 0xFFFFFFu, 0.5f, 0x808080u},  // 127.5 -> 128
        {0x020301u, 0x030402u, 0.5f, 0x020402u},  // 2.5 -> 2, 3.5 -> 4, 1.5 -> 2
        {0xFF102030u, 0x00405060u, 0.0f, 0x102030u},
        {0x102030u, 0x405060u, 1.0f, 0x405060u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Colour_Lerp(c.a, c.b, c.t), c.expected) << std::hex << c.a << " " << c.b;
}

} // namespace

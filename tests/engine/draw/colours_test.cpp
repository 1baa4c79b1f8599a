// Colour arithmetic and the colour built-ins: channels, hue, saturation and
// value, colours made from channels and HSV, blends, products and the
// three-byte record.
#include "engine/draw/colours.h"
#include "tests/engine/draw/draw_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct ColourCall {
    const char* builtin;
    std::vector<double> arguments;
    double expected;
};

const ColourCall kColourCalls[] = {
    {"colour_get_red", {0x123456}, 0x56},
    {"color_get_green", {0x123456}, 0x34},
    {"colour_get_blue", {0x123456}, 0x12},
    {"colour_get_hue", {0x00FF00}, 85},
    {"colour_get_hue", {0xFF0000}, 170},
    {"colour_get_hue", {0x808080}, 0},
    {"colour_get_saturation", {0x808080}, 0},
    {"colour_get_value", {0x808080}, 128},
    {"colour_get_saturation", {0x0000FF}, 255},
    {"make_colour_rgb", {256, 0, 0}, 256},
    {"make_color_rgb", {1, 2, 3}, 1 + 2 * 256 + 3 * 65536},
    {"make_colour_rgb", {-1, 0, 0}, -1},
    {"make_colour_hsv", {255, 255, 255}, 255},
    {"make_colour_hsv", {0, 0, 128}, 0x808080},
    {"make_colour_hsv", {85, 255, 255}, 0x00FF00},
    {"make_colour_hsv", {-20, 300, 999}, 255},
    {"merge_colour", {0, 0xFFFFFF, 0.5}, 0x808080},
    {"merge_color", {0, 0xFFFFFF, 0.498}, 0x7F7F7F},
    {"merge_colour", {0x0000FF, 0xFF0000, 0}, 0x0000FF},
    // Beyond 0..1 each channel wraps within its 8 bits: 255 x 2 = 510 -> 254.
    {"merge_colour", {0, 0x0000FF, 2}, 0xFE},
};

class ColourBuiltins : public DrawTest, public testing::WithParamInterface<ColourCall> {};

TEST_P(ColourBuiltins, GiveTheirResult)
{
    const ColourCall& c = GetParam();
    EXPECT_NEAR(Call(c.builtin, c.arguments), c.expected, 1e-4) << c.builtin;
}

INSTANTIATE_TEST_SUITE_P(Table, ColourBuiltins, testing::ValuesIn(kColourCalls));

TEST(Colours, HueSaturationAndValueAreNotRounded)
{
    const HSVColour hsv = Colour_ToHSV(0x204080);  // red 0x80, green 0x40, blue 0x20
    EXPECT_FLOAT_EQ(hsv.value, 128.0f);
    EXPECT_NEAR(hsv.saturation, 191.25f, 0.01f);
    EXPECT_NEAR(hsv.hue, 20.0f * 255.0f / 360.0f * 1.0f, 0.01f);
    EXPECT_NE(hsv.hue, std::round(hsv.hue));
}

TEST(Colours, MultiplyPerChannel)
{
    EXPECT_EQ(Colour_Multiply(0xFFFFFF, 0x123456), 0x123456u);
    EXPECT_EQ(Colour_Multiply(0x808080, 0x808080), 0x404040u);  // 128 x 128 / 255 = 64.25
    EXPECT_EQ(Colour_Multiply(0, 0xFFFFFF), 0u);
}

TEST(Colours, MergeNeverLeavesTwentyFourBits)
{
    const float amounts[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1e30f,
                             1e30f, 7.25f};
    for (float t : amounts)
        EXPECT_EQ(Colour_Merge(0x123456, 0xABCDEF, t) & 0xFF000000u, 0u) << t;
}

TEST(Colours, ByteRecordsAndMaskedChannels)
{
    RGBBytes record;
    RGBBytes_Set(&record, 0x1FF, 0x102, 3);
    EXPECT_EQ(record.red, 0xFF);
    EXPECT_EQ(record.green, 2);
    EXPECT_EQ(RGBBytes_ToColour(record), 0x0302FFu);
    // The byte form masks each channel; make_colour_rgb's form does not.
    EXPECT_EQ(Colour_FromRGBBytes(256, 1, -1), 0xFF0100u);
    EXPECT_EQ(Colour_MakeRGB(256, 0, 0), 256);
    EXPECT_EQ(Colour_MakeRGB(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF), 0x7FFFFFFFll * 65793);
}

TEST(Colours, HsvOutOfRangeIsClampedBeforeConverting)
{
    const HSVColour hsv = HSV_Make(-5.0f, 400.0f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(hsv.hue, 0.0f);
    EXPECT_EQ(hsv.saturation, 255.0f);
    EXPECT_EQ(hsv.value, 0.0f);
    EXPECT_EQ(HSV_ToColour(HSVColour{1e9f, 255.0f, 255.0f}) & 0xFF000000u, 0u);
}

} // namespace

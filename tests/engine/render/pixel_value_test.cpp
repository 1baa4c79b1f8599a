// One read-back pixel per surface format as the value scripts get: the
// packed words as unsigned reals, the 4-bit channels widened, the float
// formats as four-element arrays with halves widened, the refusals.
#include "engine/render/gpu_texture.h"
#include "engine/render/pixel_value.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/rvalue.h"
#include "tests/engine/runtime/gc_fixture.h"

#include <cstring>
#include <limits>
#include <vector>

namespace {

struct PixelCase {
    const char* what;
    int32_t format;
    std::vector<uint8_t> bytes;
    std::vector<double> expected;  // one element: a real; four: an array
};

std::vector<uint8_t> FloatBytes(std::vector<float> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

TEST_F(CollectorTest, PixelsBecomeValuesByFormat)
{
    const PixelCase cases[] = {
        {"white rgba8 stays positive", kFormatRGBA8, {0xFF, 0xFF, 0xFF, 0xFF}, {4294967295.0}},
        {"rgba8 is 0xAABBGGRR", kFormatRGBA8, {0x11, 0x22, 0x33, 0x80}, {static_cast<double>(0x80332211u)}},
        {"rgba4 widened: r 0xF, g 0x8, b 0x1, a 0x0", kFormatRGBA4, {0x81, 0x0F},
         {static_cast<double>(0x001188FFu)}},
        {"rgba4 white", kFormatRGBA4, {0xFF, 0xFF}, {4294967295.0}},
        {"r8 is its byte", kFormatR8, {200}, {200.0}},
        {"rg8 is its 16-bit word", kFormatRG8, {0x34, 0x12}, {static_cast<double>(0x1234)}},
        {"r32float: red and three zeros", kFormatR32F, FloatBytes({0.25f}), {0.25, 0, 0, 0}},
        {"rgba32float: four channels", kFormatRGBA32F, FloatBytes({1.0f, -2.5f, 0.0f, 0.5f}), {1.0, -2.5, 0, 0.5}},
        // Halves: 0x3C00 1, 0xC000 -2, 0x3555 ~0.3333, 0x0001 the smallest subnormal.
        {"r16float widened", kFormatR16F, {0x00, 0xC0}, {-2.0, 0, 0, 0}},
        {"rgba16float widened", kFormatRGBA16F, {0x00, 0x3C, 0x55, 0x35, 0x01, 0x00, 0x00, 0x7C},
         {1.0, 0.333251953125, 5.9604644775390625e-08, std::numeric_limits<double>::infinity()}},
    };
    for (const PixelCase& c : cases) {
        RValue result{};
        RValue_InitReal(&result, -7.0);
        ASSERT_EQ(Pixel_ToValue(&result, c.bytes.data(), c.format), 1) << c.what;
        if (c.expected.size() == 1) {
            ASSERT_EQ(RValue_GetKind(&result), VALUE_REAL) << c.what;
            EXPECT_EQ(result.real, c.expected[0]) << c.what;
            continue;
        }
        ASSERT_EQ(RValue_GetKind(&result), VALUE_ARRAY) << c.what;
        ASSERT_NE(result.arr, nullptr);
        ASSERT_EQ(result.arr->length, 4) << c.what;
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(result.arr->items[i].real, c.expected[static_cast<size_t>(i)]) << c.what << " " << i;
        RValue_Release(&result);
    }
}

TEST_F(CollectorTest, PixelsOfNoFormatOrNoDataAreRefused)
{
    const uint8_t bytes[16] = {1, 2, 3, 4};
    RValue result{};
    RValue_InitReal(&result, -7.0);
    EXPECT_EQ(Pixel_ToValue(&result, bytes, 7), -1);
    EXPECT_EQ(result.real, 0.0);
    RValue_InitReal(&result, -7.0);
    EXPECT_EQ(Pixel_ToValue(&result, nullptr, kFormatRGBA8), 0);
    EXPECT_EQ(result.real, -7.0);
}

} // namespace

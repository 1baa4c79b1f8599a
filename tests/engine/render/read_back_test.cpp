// Pixels back from the GPU: a rectangle partly off the texture comes back
// with zeros where the texture is not, in every surface format's own bytes;
// writes clip the same way; one screen pixel as a script value; a region
// drawn 1:1; which formats can be targets; and sizes that must not wrap.
#include "engine/render/display.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/graphics.h"
#include "engine/render/read_back.h"
#include "engine/render/render_state.h"
#include "engine/render/vertex_batch.h"
#include "engine/runtime/rvalue.h"
#include "tests/support/golden_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

class ReadBackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_graphics = std::make_unique<HeadlessGraphics>(32, 32);
        ASSERT_TRUE(m_graphics->Ready());
        ASSERT_TRUE(Start_Frame());
    }
    void TearDown() override
    {
        End_Frame(false);
        for (GPUTexture* texture : m_textures)
            GPUTexture_Delete(texture);
        m_graphics.reset();
    }
    // A 4 x 4 texture whose pixel (x, y) has every byte of its bpp bytes = 1 + x + 4y.
    GPUTexture* Numbered(int32_t format)
    {
        const int32_t bpp = Surface_FormatPixelSize(format);
        std::vector<uint8_t> pixels(static_cast<size_t>(16 * bpp));
        for (size_t i = 0; i < 16; ++i)
            std::memset(pixels.data() + i * static_cast<size_t>(bpp), static_cast<int>(1 + i), static_cast<size_t>(bpp));
        GPUTexture* texture = GPUTexture_CreateFromPixels(pixels.data(), pixels.size(), 4, 4, nullptr, format);
        m_textures.push_back(texture);
        return texture;
    }
    std::unique_ptr<HeadlessGraphics> m_graphics;
    std::vector<GPUTexture*> m_textures;
};

TEST(ReadBackClipTest, TheVisiblePartOfARectangle)
{
    struct Case {
        int32_t x, y, w, h;
        int32_t left, top, width, height;
    } const cases[] = {
        {0, 0, 4, 4, 0, 0, 4, 4},
        {-2, -2, 4, 4, 0, 0, 2, 2},
        {2, 3, 4, 4, 2, 3, 2, 1},
        {-10, 0, 4, 4, 0, 0, -6, 4},  // wholly left: nothing
        {5, 0, 4, 4, 5, 0, -1, 4},    // wholly right: nothing
        {std::numeric_limits<int32_t>::max(), 0, std::numeric_limits<int32_t>::max(), 1, std::numeric_limits<int32_t>::max(), 0, -1, 1},
        {std::numeric_limits<int32_t>::min(), 0, std::numeric_limits<int32_t>::max(), 1, 0, 0, -1, 1},
    };
    for (const Case& c : cases) {
        const ReadBackClip clip = ReadBack_Clip(c.x, c.y, c.w, c.h, 4, 4);
        EXPECT_EQ(clip.left, c.left) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        EXPECT_EQ(clip.top, c.top) << c.x << "," << c.y;
        EXPECT_EQ(clip.width <= 0, c.width <= 0) << c.x << "," << c.y;
        if (c.width > 0) {
            EXPECT_EQ(clip.width, c.width) << c.x << "," << c.y;
        }
        EXPECT_EQ(clip.height, c.height) << c.x << "," << c.y;
    }
}

TEST(ReadBackSizeTest, WidthTimesHeightTimesBytesDoesNotWrap)
{
    struct Case {
        int32_t w, h, bpp;
        uint64_t bytes;
    } const cases[] = {
        {4, 4, 4, 64},
        {65536, 65536, 16, uint64_t{1} << 36},  // 2^36: wraps in 32 bits
        {46341, 46341, 1, uint64_t{46341} * 46341},
        {0, 10, 4, 0},
        {-1, 10, 4, 0},
        {10, std::numeric_limits<int32_t>::min(), 4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadBack_ByteSize(c.w, c.h, c.bpp), c.bytes) << c.w << "x" << c.h << "x" << c.bpp;
}

TEST_F(ReadBackTest, ARectanglePartlyOffTheTextureIsZeroWhereTheTextureIsNot)
{
    for (const int32_t format : {kFormatRGBA8, kFormatR16F, kFormatR32F, kFormatRGBA4, kFormatR8, kFormatRG8,
                                 kFormatRGBA16F, kFormatRGBA32F}) {
        GPUTexture* texture = Numbered(format);
        ASSERT_NE(texture, nullptr) << format;
        const auto bpp = static_cast<size_t>(Surface_FormatPixelSize(format));
        const PixelBlock block = texture->ReadPixelsEx(-2, -2, 4, 4);
        ASSERT_NE(block, nullptr) << format;
        for (size_t y = 0; y < 4; ++y) {
            for (size_t x = 0; x < 4; ++x) {
                const uint8_t* pixel = block.get() + (y * 4 + x) * bpp;
                // The lower right 2 x 2 hold the texture's top-left pixels.
                const uint8_t want = (x >= 2 && y >= 2) ? static_cast<uint8_t>(1 + (x - 2) + 4 * (y - 2)) : 0;
                for (size_t b = 0; b < bpp; ++b)
                    ASSERT_EQ(pixel[b], want) << "format " << format << " pixel " << x << "," << y << " byte " << b;
            }
        }
        EXPECT_EQ(texture->ReadPixels(4, 0, 2, 2), nullptr) << "wholly outside: nothing";
        EXPECT_EQ(texture->ReadPixels(0, 0, 0, 2), nullptr) << "no width";
    }
}

TEST_F(ReadBackTest, WritesClipAsReadsDo)
{
    GPUTexture* texture = Numbered(kFormatRGBA8);
    // A 3 x 2 block of 0xAA written at (-1, 3): its right two columns of the
    // first row land on (0, 3) and (1, 3).
    std::vector<uint8_t> block(3 * 2 * 4, 0xAA);
    for (size_t i = 0; i < 4; ++i)
        block[i] = 0x11;  // column 0 of row 0 lies off the texture
    GPUTexture_WritePixels(block.data(), texture, -1, 3, 3, 2);
    const PixelBlock back = texture->ReadPixels(0, 0, 4, 4);
    ASSERT_NE(back, nullptr);
    const auto at = [&](int x, int y) { return back[static_cast<size_t>((y * 4 + x) * 4)]; };
    EXPECT_EQ(at(0, 3), 0xAA);
    EXPECT_EQ(at(1, 3), 0xAA);
    EXPECT_EQ(at(2, 3), 1 + 2 + 12) << "beyond the block";
    EXPECT_EQ(at(0, 2), 1 + 8) << "above the block";

    std::vector<uint8_t> whole(16 * 4, 0x33);
    GPUTexture_WritePixels(whole.data(), texture, 0, 0, 4, 4);
    const PixelBlock again = texture->ReadPixels(0, 0, 4, 4);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(std::memcmp(again.get(), whole.data(), whole.size()), 0);
}

TEST_F(ReadBackTest, AWhiteScreenPixelIsAPositiveColourWord)
{
    Graphics_Clear(0xFFFFFFFFu, 1.0f, 1);
    RValue value;
    ASSERT_TRUE(Graphics_GetScreenPixel(3, 4, &value));
    ASSERT_EQ(value.kind & kRValueKindMask, VALUE_REAL);
    EXPECT_EQ(value.real, 4294967295.0);

    Graphics_Clear(0xFF0000FFu, 1.0f, 1);  // opaque red (0xAABBGGRR)
    ASSERT_TRUE(Graphics_GetScreenPixel(0, 0, &value));
    EXPECT_EQ(value.real, 4278190335.0);

    value.kind = VALUE_UNDEFINED;
    EXPECT_FALSE(Graphics_GetScreenPixel(32, 0, &value)) << "off the screen";
    EXPECT_EQ(value.kind & kRValueKindMask, VALUE_REAL);
    EXPECT_EQ(value.real, 0.0);

    int32_t format = -1;
    const PixelBlock pixels = Graphics_ReadScreenPixels(-1, -1, 2, 2, &format);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(format, kFormatRGBA8);
    EXPECT_EQ(pixels[0], 0) << "off the screen";
    EXPECT_EQ(pixels[12], 0xFF) << "the screen's top-left pixel, red";
}

TEST_F(ReadBackTest, ARegionIsDrawnOneToOneOntoTheTarget)
{
    // Opaque, so that blending keeps the source as it is.
    std::vector<uint8_t> pixels(16 * 4, 0xFF);
    for (size_t i = 0; i < 16; ++i)
        pixels[i * 4] = static_cast<uint8_t>(1 + i);
    GPUTexture* source = GPUTexture_CreateFromPixels(pixels.data(), pixels.size(), 4, 4, nullptr, kFormatRGBA8);
    m_textures.push_back(source);
    GPUTexture* target = GPUTexture_Create(8, 8, 0, kCreateRenderTarget, kFormatRGBA8);
    m_textures.push_back(target);
    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_Set(0, target));
    Graphics_SetViewport(0, 0, 8, 8);  // as setting a surface target does
    Graphics_Clear(0, 1.0f, 1);
    // Source pixels (1, 1)..(2, 2) drawn at (5, 0).
    GPUTexture_DrawRegion(target, 5, 0, source, 1, 1, 2, 2);
    ASSERT_TRUE(RenderTarget_Pop());
    const PixelBlock back = target->ReadPixels(0, 0, 8, 8);
    ASSERT_NE(back, nullptr);
    const auto red = [&](int x, int y) { return back[static_cast<size_t>((y * 8 + x) * 4)]; };
    EXPECT_EQ(red(5, 0), 1 + 1 + 4);
    EXPECT_EQ(red(6, 0), 1 + 2 + 4);
    EXPECT_EQ(red(5, 1), 1 + 1 + 8);
    EXPECT_EQ(red(6, 1), 1 + 2 + 8);
    EXPECT_EQ(red(4, 0), 0);
    EXPECT_EQ(red(7, 0), 0);
    EXPECT_EQ(red(5, 2), 0);
}

TEST_F(ReadBackTest, SurfaceFormatsAreProbedWithADevice)
{
    for (const int32_t format : {kFormatRGBA8, kFormatR16F, kFormatR32F, kFormatR8, kFormatRG8, kFormatRGBA16F,
                                 kFormatRGBA32F})
        EXPECT_TRUE(Graphics_IsSurfaceFormatSupported(format)) << format;
    for (const int32_t format : {0, 5, 7, 16, -1})
        EXPECT_FALSE(Graphics_IsSurfaceFormatSupported(format)) << format;
}

TEST(SurfaceFormatSupport, BeforeTheDeviceTheTableAnswers)
{
    struct Case {
        int32_t format;
        bool supported;
    } const cases[] = {{6, true}, {9, true}, {10, true}, {11, false}, {12, true}, {13, true},
                       {14, true}, {15, true}, {0, false}, {7, false}, {16, false}};
    for (const Case& c : cases)
        EXPECT_EQ(Graphics_IsSurfaceFormatSupported(c.format), c.supported) << c.format;
}

} // namespace

// GPU textures: mip chains, edge extension when copying a smaller block,
// the render-target stack's bounds, and the inputs that must be refused
// without a crash (short RAW blocks, huge sizes, unknown formats).
#include "engine/render/gpu_texture.h"
#include "engine/render/graphics.h"
#include "engine/render/render_state.h"
#include "engine/render/texture_table.h"
#include "tests/engine/render/render_scene.h"
#include "tests/support/golden_image.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class GPUTextureTest : public ::testing::Test {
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
        m_graphics.reset();
    }
    static std::vector<uint8_t> Level(GPUTexture* texture, int32_t level, int32_t width, int32_t height)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        glBindTexture(GL_TEXTURE_2D, texture->device->texture);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    std::unique_ptr<HeadlessGraphics> m_graphics;
};

std::vector<uint8_t> Raw(uint32_t width, uint32_t height, uint32_t kind, size_t pixelBytes)
{
    std::vector<uint8_t> block(16 + pixelBytes, 0x7F);
    std::memcpy(block.data(), "RAW ", 4);
    std::memcpy(block.data() + 4, &width, 4);
    std::memcpy(block.data() + 8, &height, 4);
    std::memcpy(block.data() + 12, &kind, 4);
    return block;
}

TEST_F(GPUTextureTest, AWideTextureMipsPairwiseDownToOnePixel)
{
    std::vector<uint8_t> pixels(4096 * 4);
    for (int32_t x = 0; x < 4096; ++x)
        pixels[x * 4] = static_cast<uint8_t>(x & 1 ? 200 : 100);
    GPUTexture* texture = GPUTexture_CreateFromPixels(pixels.data(), pixels.size(), 4096, 1, nullptr, kFormatRGBA8);
    GPUTexture_EnsureDeviceTexture(texture, true, 1);
    ASSERT_NE(texture->device, nullptr);
    EXPECT_EQ(texture->device->levels, 13);
    EXPECT_EQ(Level(texture, 1, 2048, 1)[0], 150);  // (100 + 200) >> 1
    EXPECT_EQ(Level(texture, 12, 1, 1)[0], 150);
    GPUTexture_Delete(texture);
}

TEST_F(GPUTextureTest, MipLimitsAndModes)
{
    GPUTexture* limited = GPUTexture_Create(1024, 1024, 3, 0, kFormatRGBA8);
    GPUTexture_EnsureDeviceTexture(limited, true, 1);
    EXPECT_EQ(limited->device->levels, 4);

    GPUTexture* plain = GPUTexture_Create(64, 64, 0, 0, kFormatRGBA8);
    GPUTexture_EnsureDeviceTexture(plain, true, 2);  // mode 2: only textures that want mipmaps
    EXPECT_EQ(plain->device->levels, 1);
    GPUTexture_EnsureDeviceTexture(plain, true, 1);  // re-made with the chain
    EXPECT_EQ(plain->device->levels, 7);
    GPUTexture_EnsureDeviceTexture(plain, true, 0);
    EXPECT_EQ(plain->device->levels, 1);

    GPUTexture* wanting = GPUTexture_Create(64, 64, 0, kCreateMipmaps, kFormatRGBA8);
    GPUTexture_EnsureDeviceTexture(wanting, true, 2);
    EXPECT_EQ(wanting->device->levels, 7);
    for (GPUTexture* texture : {limited, plain, wanting})
        GPUTexture_Delete(texture);
}

TEST_F(GPUTextureTest, CopyingASmallerBlockExtendsItsEdgeByOne)
{
    GPUTexture* texture = GPUTexture_Create(16, 16, 0, 0, kFormatRGBA8);
    std::memset(texture->cpuPixels.get(), 0xAA, 16 * 16 * 4);
    std::vector<uint8_t> block(10 * 10 * 4);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i / 4 % 100);  // pixel index as its value
    ASSERT_TRUE(Graphics_CopySurface(texture, 10, 10, block.data(), block.size(), kFormatRGBA8));
    const uint8_t* p = texture->cpuPixels.get();
    auto at = [p](int x, int y) { return p[(y * 16 + x) * 4]; };
    EXPECT_EQ(at(9, 3), 39);
    EXPECT_EQ(at(10, 3), 39);   // column 10 repeats each row's last pixel
    EXPECT_EQ(at(4, 10), 94);   // row 10 repeats the last row
    EXPECT_EQ(at(10, 10), 99);  // the corner is the last pixel
    EXPECT_EQ(at(11, 3), 0xAA);
    EXPECT_EQ(at(3, 11), 0xAA);

    testing::internal::CaptureStdout();
    EXPECT_FALSE(Graphics_CopySurface(texture, 10, 10, block.data(), block.size() - 1, kFormatRGBA8));
    EXPECT_FALSE(Graphics_CopySurface(texture, 10, 10, block.data(), block.size(), kFormatR8));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Graphics::CopySurface - source buffer does not have enough data for specified width/height\n"
              "Graphics::CopySurface - source buffer does not match format of destination texture\n");
    GPUTexture_Delete(texture);
}

TEST_F(GPUTextureTest, RenderTargetStackBounds)
{
    ASSERT_EQ(RenderTarget_Level(), 0);
    for (int32_t level = 1; level <= 8; ++level)
        EXPECT_TRUE(RenderTarget_Push()) << level;
    EXPECT_FALSE(RenderTarget_Push());  // a tenth level
    for (int32_t level = 0; level < 10; ++level)
        EXPECT_TRUE(RenderTarget_Pop());
    EXPECT_EQ(RenderTarget_Level(), 0);
    EXPECT_FALSE(RenderTarget_Set(4, GPUTexture_Screen()));
    ASSERT_TRUE(RenderTarget_Set(0, GPUTexture_Screen()));
    // The screen texture goes even while it is the target.
    EXPECT_TRUE(GPUTexture_Delete(GPUTexture_Screen()));
    GPUTexture_RecreateScreenTexture();
    EXPECT_TRUE(RenderTarget_Set(0, GPUTexture_Screen()));
}

TEST_F(GPUTextureTest, ATargetCannotBeDeletedOrSampledWhileBound)
{
    GPUTexture* surface = GPUTexture_Create(8, 8, 0, kCreateRenderTarget, kFormatRGBA8);
    ASSERT_TRUE(RenderTarget_Push());
    ASSERT_TRUE(RenderTarget_Set(0, surface));
    testing::internal::CaptureStdout();
    Graphics_BindTexture(1, surface, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Trying to set texture that is also bound as depth buffer - bailing...\n");
    EXPECT_EQ(Graphics_StageTexture(1), nullptr);
    ASSERT_TRUE(RenderTarget_Pop());
    EXPECT_TRUE(GPUTexture_Delete(surface));
}

TEST_F(GPUTextureTest, InputsThatMustBeRefusedWithoutACrash)
{
    const int32_t live = GPUTexture_LiveCount();
    testing::internal::CaptureStdout();
    // A RAW header asking for more pixels than the block holds.
    std::vector<uint8_t> shortRaw = Raw(64, 64, 0, 100);
    EXPECT_EQ(GPUTexture_CreateFromImage(shortRaw.data(), shortRaw.size(), nullptr, false), nullptr);
    std::vector<uint8_t> huge = Raw(0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0);
    EXPECT_EQ(GPUTexture_CreateFromImage(huge.data(), huge.size(), nullptr, false), nullptr);
    EXPECT_EQ(GPUTexture_CreateFromImage("RAW 12", 6, nullptr, false), nullptr);
    EXPECT_EQ(GPUTexture_CreateFromImage("BMP!....", 8, nullptr, false), nullptr);
    EXPECT_EQ(GPUTexture_LiveCount(), live);

    // A whole RAW block of kind 1 is a 16-bit texture, drawn like any other.
    std::vector<uint8_t> raw = Raw(4, 2, 1, 4 * 2 * 2);
    TextureDescriptor descriptor;
    GPUTexture* rgba4 = GPUTexture_CreateFromImage(raw.data(), raw.size(), &descriptor, false);
    ASSERT_NE(rgba4, nullptr);
    EXPECT_EQ(rgba4->format, kFormatRGBA4);
    EXPECT_EQ(descriptor.bitsPerPixel, 16);
    EmitQuad(24, rgba4, 0, 0, 8, 8, 0xFFFFFFFF);
    VertexBatch_Flush();
    EXPECT_NE(rgba4->device, nullptr);

    // 20000 x 20000 is clamped to the largest side; wider RAW blocks are
    // refused when the device texture would be made, and draw as white.
    GPUTexture* big = GPUTexture_Create(20000, 20000, 0, 0, kFormatRGBA8);
    EXPECT_EQ(big->width, GPUTexture_MaxSize());
    std::vector<uint8_t> wide = Raw(16385, 1, 0, 16385 * 4);
    GPUTexture* tooWide = GPUTexture_CreateFromImage(wide.data(), wide.size(), nullptr, false);
    ASSERT_NE(tooWide, nullptr);
    EmitQuad(24, tooWide, 0, 0, 8, 8, 0xFFFFFFFF);
    VertexBatch_Flush();
    EXPECT_EQ(tooWide->device, nullptr);

    // A format the renderer does not know makes no device texture.
    GPUTexture* unknown = GPUTexture_Create(4, 4, 0, 0, 7);
    GPUTexture_EnsureDeviceTexture(unknown, true, 0);
    EXPECT_EQ(unknown->device, nullptr);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("in SetupD3DTexture, this is bigger than the maximum allowable dimension"), std::string::npos);
    EXPECT_NE(printed.find("SetupD3DTexture - surface format 7 is not supported"), std::string::npos);
    for (GPUTexture* texture : {rgba4, big, tooWide, unknown})
        GPUTexture_Delete(texture);
    EXPECT_EQ(GPUTexture_LiveCount(), live);
}

TEST_F(GPUTextureTest, BlockCompressedFormatsMakeTextures)
{
    if (!epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc"))
        GTEST_SKIP() << "no S3TC here";
    while (glGetError() != GL_NO_ERROR) {
    }
    for (int32_t format = 1; format <= 5; ++format) {
        SCOPED_TRACE(format);
        GPUTexture* texture = GPUTexture_Create(8, 6, 0, 0, format);  // 6 rows: a partial block row
        std::memset(texture->cpuPixels.get(), 0x55, 8 * 6);
        EmitQuad(24, texture, 0, 0, 8, 8, 0xFFFFFFFF);
        VertexBatch_Flush();
        ASSERT_NE(texture->device, nullptr);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        GPUTexture_Delete(texture);
    }
}

TEST_F(GPUTextureTest, BothWhiteTexturesExist)
{
    ASSERT_NE(GPUTexture_White(), nullptr);
    EXPECT_EQ(GPUTexture_White()->width, 16);
    ASSERT_NE(WhiteTexture_Get(), nullptr);
    EXPECT_EQ(WhiteTexture_Get()->width, 1);
    EXPECT_NE(Texture_Find(WhiteTexture_Id()), nullptr);
    EXPECT_FALSE(BuiltinImages_Contains(WhiteTexture_Get()));
}

} // namespace

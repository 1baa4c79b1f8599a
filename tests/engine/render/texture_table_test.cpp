// The texture table: slot reuse for run-time entries only, the logical size
// kept when pixels must be decoded, alpha-8 textures, the fallback image's
// page lent to a page that cannot be drawn, and the one rule by which a
// script's texture value names a page entry or a texture id.
#include "engine/render/bitmap32.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/graphics.h"
#include "engine/render/texture_page_entry.h"
#include "engine/render/texture_table.h"
#include "engine/render/texture_value.h"
#include "tests/support/golden_image.h"
#include "tools/datafile/qoi_encoder.h"

#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

class TextureTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_graphics = std::make_unique<HeadlessGraphics>(16, 16);
        ASSERT_TRUE(m_graphics->Ready());
    }
    void TearDown() override
    {
        EmbeddedImages_Clear();
        m_graphics.reset();
    }
    static int32_t Solid(int32_t width, int32_t height, uint32_t colour)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, colour);
        return Texture_CreateFromPixels(width, height, pixels.data(), pixels.size() * 4, kFormatRGBA8);
    }
    std::unique_ptr<HeadlessGraphics> m_graphics;
};

TEST(TexturePageEntryTest, TexturePageEntry_IsRegistered)
{
    TexturePageEntry entries[2] = {};
    EXPECT_FALSE(TexturePageEntry_IsRegistered(&entries[0]));
    TexturePageEntry_Register(&entries[0]);
    TexturePageEntry_Register(&entries[0]);
    EXPECT_TRUE(TexturePageEntry_IsRegistered(&entries[0]));
    EXPECT_FALSE(TexturePageEntry_IsRegistered(&entries[1]));
    // An address inside a registered entry is not an entry.
    EXPECT_FALSE(TexturePageEntry_IsRegistered(reinterpret_cast<const char*>(&entries[0]) + 2));
    EXPECT_FALSE(TexturePageEntry_IsRegistered(nullptr));
    TexturePageEntry_Unregister(&entries[0]);
    EXPECT_TRUE(TexturePageEntry_IsRegistered(&entries[0])) << "a second owner still holds it";
    TexturePageEntry_Unregister(&entries[0]);
    EXPECT_FALSE(TexturePageEntry_IsRegistered(&entries[0]));
}

TEST_F(TextureTableTest, FreedRunTimeIdsAreReusedDataFileIdsNever)
{
    const int32_t first = Solid(2, 2, 0xFF0000FFu);
    const int32_t second = Solid(2, 2, 0xFF00FF00u);
    ASSERT_GE(first, 0);
    ASSERT_EQ(second, first + 1);
    Texture_Free(first);
    EXPECT_EQ(Texture_Find(first), nullptr);
    EXPECT_EQ(Solid(2, 2, 0xFFFFFFFFu), first);

    const int32_t page = Texture_CreateFromTXTR(nullptr, 0, false);
    ASSERT_GE(page, 0);
    Texture_Find(page)->dataIndex = 0;
    Texture_Free(page);
    ASSERT_NE(Texture_Find(page), nullptr);
    EXPECT_NE(Solid(1, 1, 0xFFFFFFFFu), page);
}

TEST_F(TextureTableTest, APageWithoutDataIsOneByOneAndNotReady)
{
    const int32_t page = Texture_CreateFromTXTR(nullptr, 0, true);
    const TextureEntry* entry = Texture_Find(page);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->width, 1);
    EXPECT_EQ(entry->textureWidth, 1);
    EXPECT_FLOAT_EQ(entry->texelWidth, 1.0f);
    EXPECT_EQ(entry->texture, nullptr);
    EXPECT_FALSE(Texture_EnsureLoaded(page, false, false, false, true));
    EXPECT_TRUE(Texture_EnsureLoaded(page, true, false, false, true));
    EXPECT_EQ(Texture_GetEntry(page, false, false, false, true), nullptr);
}

TEST_F(TextureTableTest, AnUnloadedPageBorrowsTheFallbackImagesPage)
{
    const int32_t lender = Solid(4, 4, 0xFF00FF00u);
    const int32_t page = Texture_CreateFromTXTR(nullptr, 0, false);
    Texture_Find(page)->dataIndex = 1;
    TexturePageEntry fallbackEntry = {};
    fallbackEntry.texturePage = static_cast<int16_t>(lender);
    EmbeddedImages_Set({{"other", nullptr}, {"the_fallbacktexture_image", &fallbackEntry}});
    EXPECT_EQ(Texture_GetEntry(page, false, false, false, true), nullptr) << "no fallback chosen yet";
    Texture_ChooseFallback();
    ASSERT_NE(FallbackImage_Get(), nullptr);
    TextureEntry* entry = Texture_GetEntry(page, false, false, false, true);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->borrowing, 1);
    EXPECT_EQ(entry->texture, Texture_Find(lender)->texture);
    EXPECT_EQ(Texture_GetResource(page), nullptr);
    // Freeing the borrower leaves the lender's texture alone; freeing the
    // lender takes its texture from the borrower too.
    Texture_Free(page);
    EXPECT_NE(Texture_GetResource(lender), nullptr);
    ASSERT_NE(Texture_GetEntry(page, false, false, false, true), nullptr);
    Texture_Free(lender);
    EXPECT_EQ(Texture_Find(page)->texture, nullptr);
    EXPECT_EQ(Texture_Find(page)->borrowing, 0);
}

TEST_F(TextureTableTest, EmbeddedImagesAreFoundByNameOrPart)
{
    EmbeddedImages_Set({{"alpha", nullptr}, {"alphabet", nullptr}});
    EXPECT_EQ(EmbeddedImage_Find("alphabet", false)->name, "alphabet");
    EXPECT_EQ(EmbeddedImage_Find("alph", true)->name, "alpha");
    EXPECT_EQ(EmbeddedImage_Find("alph", false), nullptr);
    EXPECT_EQ(EmbeddedImage_Find(nullptr, true), nullptr);
}

TEST_F(TextureTableTest, Alpha8TexturesAreWhiteWithTheBitmapAsAlpha)
{
    const uint8_t alpha[] = {0, 128, 255, 7};
    const int32_t id = Texture_CreateFromAlpha8(2, 2, alpha);
    const TextureEntry* entry = Texture_Find(id);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->texture->cpuPixels, nullptr);
    const uint8_t* pixels = entry->texture->cpuPixels.get();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pixels[i * 4], 255);
        EXPECT_EQ(pixels[i * 4 + 3], alpha[i]);
    }
    EXPECT_EQ(Texture_CreateFromAlpha8(0, 2, alpha), -1);
    EXPECT_EQ(Texture_CreateFromAlpha8(2, 2, nullptr), -1);
}

TEST_F(TextureTableTest, TextureValuesNameRegisteredPageEntriesOrTextureIds)
{
    const int32_t id = Solid(8, 4, 0xFFFFFFFFu);
    TexturePageEntry entry = {};
    entry.texturePage = static_cast<int16_t>(id);
    TexturePageEntry_Register(&entry);
    const int64_t address = TextureValue_FromPageEntry(&entry);

    EXPECT_EQ(TextureValue_Resolve(address).kind, TextureValueKind::PageEntry);
    EXPECT_EQ(TextureValue_Resolve(address).pageEntry, &entry);
    EXPECT_EQ(TextureValue_Resolve(id).kind, TextureValueKind::TextureId);
    for (int64_t illegal : {int64_t{12345678}, int64_t{-1}, address + 2, int64_t{INT32_MAX} + 5})
        EXPECT_EQ(TextureValue_Resolve(illegal).kind, TextureValueKind::Illegal) << illegal;

    EXPECT_DOUBLE_EQ(Texture_GetWidth(id), 1.0);
    EXPECT_DOUBLE_EQ(Texture_GetWidth(address), 1.0);
    EXPECT_DOUBLE_EQ(Texture_GetWidth(12345678), 1.0);
    EXPECT_DOUBLE_EQ(Texture_GetHeight(-1), 1.0);
    TexturePageEntry_Unregister(&entry);
    EXPECT_EQ(TextureValue_Resolve(address).kind, TextureValueKind::Illegal);
}

// Encoded images become textures whose device pixels are the decoded ones;
// pixels of the wrong byte count are decoded too, keeping the asked-for size.
TEST_F(TextureTableTest, EncodedImagesDecodeWhenTheDeviceTextureIsMade)
{
    std::vector<uint8_t> rgba(4 * 2 * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>(i * 9);
    const std::vector<uint8_t> image = QOI_EncodeCompressed(rgba.data(), 4, 2);

    const int32_t fromImage = Texture_CreateFromImage(image.data(), image.size());
    const int32_t fromPixels = Texture_CreateFromPixels(10, 12, image.data(), image.size(), kFormatRGBA8);
    for (int32_t id : {fromImage, fromPixels}) {
        const TextureEntry* entry = Texture_Find(id);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->textureWidth, 4);
        EXPECT_EQ(entry->textureHeight, 2);
        EXPECT_FLOAT_EQ(entry->texelWidth, 0.25f);
        GPUTexture_EnsureDeviceTexture(entry->texture, true, 0);
        ASSERT_NE(entry->texture->device, nullptr);
        std::vector<uint8_t> read(rgba.size());
        glBindTexture(GL_TEXTURE_2D, entry->texture->device->texture);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
        EXPECT_EQ(read, rgba);
    }
    EXPECT_EQ(Texture_Find(fromImage)->width, 4);
    EXPECT_EQ(Texture_Find(fromPixels)->width, 10) << "the logical size is the one asked for";
    EXPECT_EQ(Texture_Find(fromPixels)->height, 12);

    // Wider than the largest texture: refused without a device texture.
    const std::vector<uint8_t> wideRow(16385 * 4, 0xFF);
    const std::vector<uint8_t> wide = QOI_EncodePlain(wideRow.data(), 16385, 1);
    const TextureEntry* tooWide = Texture_Find(Texture_CreateFromImage(wide.data(), wide.size()));
    ASSERT_NE(tooWide, nullptr);
    testing::internal::CaptureStdout();
    GPUTexture_EnsureDeviceTexture(tooWide->texture, true, 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(tooWide->texture->device, nullptr);
    EXPECT_NE(printed.find("bigger than the maximum allowable dimension"), std::string::npos) << printed;

    const uint8_t junk[16] = {'j', 'u', 'n', 'k'};
    EXPECT_EQ(Texture_CreateFromImage(junk, sizeof junk), -1);
    EXPECT_EQ(Texture_CreateFromPixels(3, 3, junk, sizeof junk, kFormatRGBA8), -1);
}

TEST_F(TextureTableTest, Bitmap32TexturesHoldTheBitmapsPixels)
{
    const CBitmap32 bitmap(3, 2, 0x00C08040);
    const int32_t id = Texture_CreateFromBitmap32(&bitmap);
    const TextureEntry* entry = Texture_Find(id);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->width, 3);
    ASSERT_NE(entry->texture->cpuPixels, nullptr);
    const uint8_t* pixels = entry->texture->cpuPixels.get();
    EXPECT_EQ(pixels[0], 0x40);
    EXPECT_EQ(pixels[2], 0xC0);
    EXPECT_EQ(pixels[3], 0xFF);
    const CBitmap32 invalid;
    EXPECT_EQ(Texture_CreateFromBitmap32(&invalid), -1);
    EXPECT_EQ(Texture_CreateFromBitmap32(nullptr), -1);
}

} // namespace

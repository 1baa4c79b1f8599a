// The bitmap classes: keying out the background with bleed and smoothing,
// alpha kept or replaced, regions, resizing, opaque bounds, the BMP-style
// blocks of TBitmap and BitmapLoader, and Assign copying any block Lock made.
#include "engine/render/bitmap.h"
#include "engine/render/bitmap32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

namespace {

constexpr uint32_t kKey = 0xFF00FF00u;  // opaque green
constexpr uint32_t kRed = 0xFF0000FFu;

// A 32-bit TBitmap holding the words, rows top first.
std::unique_ptr<TBitmap> Words(int32_t width, int32_t height, const std::vector<uint32_t>& words)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetFormat(7);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    uint8_t* base = bitmap->Lock(0, nullptr, nullptr);
    std::memcpy(base, words.data(), words.size() * 4);
    return bitmap;
}

uint32_t Alpha(uint32_t pixel) { return pixel >> 24; }

struct KeyCase {
    const char* name;
    std::vector<uint32_t> row;  // one row; the bottom-left pixel is the key
    bool removeBackground;
    bool smooth;
    std::vector<uint32_t> want;
};

TEST(Bitmap32Test, KeyingBleedsAndSmoothsAsTheTableSays)
{
    const KeyCase cases[] = {
        {"key, red, key: keyed pixels take red, alpha 0", {kKey, kRed, kKey}, true, false,
         {0x000000FFu, kRed, 0x000000FFu}},
        {"without removal smoothing changes nothing", {kKey, kRed, kKey}, false, true, {kKey, kRed, kKey}},
        {"an opaque pixel between two keyed ones loses 32 twice", {kKey, kRed, kKey}, true, true,
         {0x000000FFu, 0xBF0000FFu, 0x000000FFu}},
        {"alpha below 32 is kept", {kKey, 0x140000FFu, kRed}, true, true, {0x000000FFu, 0x140000FFu, kRed}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = Words(3, 1, c.row);
        const CBitmap32 bitmap = CBitmap32::FromBitmap32(source.get(), c.removeBackground, c.smooth);
        ASSERT_TRUE(bitmap.IsValid());
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(bitmap.Pixel(x, 0), c.want[static_cast<size_t>(x)]) << "pixel " << x;
    }
}

TEST(Bitmap32Test, FromBitmapReplacesAlphaFromBitmap32KeepsIt)
{
    auto source = Words(2, 1, {0x80112233u, 0x00445566u});
    const CBitmap32 opaque = CBitmap32::FromBitmap(source.get(), false, false);
    const CBitmap32 kept = CBitmap32::FromBitmap32(source.get(), false, false);
    EXPECT_EQ(opaque.Pixel(0, 0), 0xFF112233u);
    EXPECT_EQ(opaque.Pixel(1, 0), 0xFF445566u);
    EXPECT_EQ(kept.Pixel(0, 0), 0x80112233u);
    CBitmap32 chosen;
    chosen.FromBitmapEx(source.get(), false, false, true);
    EXPECT_EQ(chosen.Pixel(1, 0), 0x00445566u);

    // 24-bit sources are read three bytes a pixel; other formats are refused by FromBitmap32.
    TBitmap rgb;
    rgb.SetFormat(6);
    rgb.SetWidth(2);
    rgb.SetHeight(1);
    uint8_t* row = rgb.Lock(0, nullptr, nullptr);
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6};
    std::memcpy(row, bytes, 6);
    EXPECT_EQ(CBitmap32::FromBitmap(&rgb, false, false).Pixel(1, 0), 0xFF060504u);
    EXPECT_FALSE(CBitmap32::FromBitmap32(&rgb, false, false).IsValid());
    EXPECT_FALSE(CBitmap32::FromBitmap(nullptr, true, true).IsValid());
}

TEST(Bitmap32Test, ShapesRegionsAndBounds)
{
    const CBitmap32 tiny(0, -5, 0x0000FF);
    EXPECT_EQ(tiny.GetWidth(), 1);
    EXPECT_EQ(tiny.GetHeight(), 1);
    EXPECT_EQ(tiny.Pixel(0, 0), 0xFF0000FFu) << "red first, like every other pixel";

    std::vector<uint32_t> words(16);
    for (uint32_t i = 0; i < 16; ++i)
        words[i] = 0xFF000000u | i;
    auto source = Words(4, 4, words);
    CBitmap32 grid = CBitmap32::FromBitmap32(source.get(), false, false);
    grid.Resize(2, 2);
    EXPECT_EQ(grid.Pixel(0, 0) & 0xFF, 0u);
    EXPECT_EQ(grid.Pixel(1, 0) & 0xFF, 2u);
    EXPECT_EQ(grid.Pixel(0, 1) & 0xFF, 8u);
    EXPECT_EQ(grid.Pixel(1, 1) & 0xFF, 10u);
    EXPECT_EQ(grid.GetData().byteCount, 16u);

    const CBitmap32 ten(10, 10, 0);
    EXPECT_FALSE(CBitmap32::FromRegion(ten, 8, 0, 4, 4).IsValid());
    EXPECT_FALSE(CBitmap32::FromRegion(ten, -1, 0, 2, 2).IsValid());
    EXPECT_FALSE(CBitmap32::FromRegion(ten, 0, 0, 0, 2).IsValid());
    const CBitmap32 part = CBitmap32::FromRegion(ten, 6, 6, 4, 4);
    EXPECT_TRUE(part.IsValid());
    EXPECT_EQ(part.GetWidth(), 4);

    auto clear = Words(10, 5, std::vector<uint32_t>(50, 0x00FFFFFFu));
    const auto empty = CBitmap32::FromBitmap32(clear.get(), false, false).GetOpaqueBounds();
    EXPECT_EQ(empty->left, 9.0f);
    EXPECT_EQ(empty->top, 4.0f);
    EXPECT_EQ(empty->right, 0.0f);
    EXPECT_EQ(empty->bottom, 0.0f);
    std::vector<uint32_t> dots(50, 0);
    dots[2 * 10 + 3] = 0x01000000u;
    dots[4 * 10 + 7] = 0xFF000000u;
    auto dotted = Words(10, 5, dots);
    const auto bounds = CBitmap32::FromBitmap32(dotted.get(), false, false).GetOpaqueBounds();
    EXPECT_EQ(bounds->left, 3.0f);
    EXPECT_EQ(bounds->top, 2.0f);
    EXPECT_EQ(bounds->right, 7.0f);
    EXPECT_EQ(bounds->bottom, 4.0f);
    EXPECT_EQ(CBitmap32().GetOpaqueBounds()->left, 0.0f);
}

TEST(Bitmap32Test, AlphaMaskTakesTheSmallerOfAlphaAndTheMasksGrey)
{
    CBitmap32 image(3, 1, 0xFFFFFF);
    auto maskSource = Words(2, 1, {0xFF0A141Eu, 0xFFFFFFFFu});  // grey (30 + 20 + 10) / 3 = 20
    const CBitmap32 mask = CBitmap32::FromBitmap32(maskSource.get(), false, false);
    image.ApplyAlphaMask(&mask);
    EXPECT_EQ(Alpha(image.Pixel(0, 0)), 20u);
    EXPECT_EQ(Alpha(image.Pixel(1, 0)), 255u);
    EXPECT_EQ(Alpha(image.Pixel(2, 0)), 255u) << "outside the mask";
    image.ApplyAlphaMask(nullptr);
    EXPECT_EQ(image.Pixel(0, 0) & 0xFFFFFFu, 0xFFFFFFu);
}

TEST(Bitmap32Test, CopiesAndTBitmapsCarryTheSameBytes)
{
    CBitmap32 original(2, 2, 0x123456);
    const CBitmap32 copy(original);
    EXPECT_EQ(copy.Pixel(1, 1), original.Pixel(1, 1));
    EXPECT_NE(copy.GetData().pixels, original.GetData().pixels);
    const CBitmap32 invalid;
    const CBitmap32 invalidCopy(invalid);
    EXPECT_FALSE(invalidCopy.IsValid());
    EXPECT_EQ(invalidCopy.GetData().pixels, nullptr);
    EXPECT_EQ(invalid.ToTBitmap(), nullptr);

    const auto bitmap = original.ToTBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetFormat(), 7);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    bitmap->Lock(1, &row, &stride);
    EXPECT_EQ(stride, 8);
    uint32_t word = 0;
    std::memcpy(&word, row + 4, 4);
    EXPECT_EQ(word, original.Pixel(1, 1));
}

TEST(BitmapTest, BlocksAreBMPStyleAndAssignCopiesThem)
{
    TBitmap bitmap;
    EXPECT_EQ(bitmap.ChangeCount(), -1);
    EXPECT_EQ(bitmap.GetFormat(), 7);
    EXPECT_EQ(bitmap.GetExtraData(), nullptr);
    bitmap.SetFormat(6);
    bitmap.SetWidth(3);
    bitmap.SetHeight(2);
    EXPECT_EQ(bitmap.ChangeCount(), 2);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    uint8_t* base = bitmap.Lock(1, &row, &stride);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(stride, 9);
    EXPECT_EQ(row, base + 9);
    EXPECT_EQ(base, bitmap.Block() + kBitmapHeaderSize);
    uint32_t offset = 0;
    std::memcpy(&offset, bitmap.Block() + 8, 4);
    EXPECT_EQ(offset, 52u);
    row[0] = 77;

    TBitmap copy;
    copy.Assign(&bitmap);
    EXPECT_EQ(copy.GetFormat(), 6);
    EXPECT_EQ(copy.GetWidth(), 3);
    EXPECT_EQ(copy.ChangeCount(), 1) << "cleared, then assigned";
    uint8_t* copiedRow = nullptr;
    copy.Lock(1, &copiedRow, &stride);
    EXPECT_EQ(copiedRow[0], 77) << "pixels counted from the block start";

    for (const auto& [format, width, want] : {std::tuple{1, 16, 2}, std::tuple{2, 6, 3}, std::tuple{3, 5, 5},
                                              std::tuple{4, 5, 10}, std::tuple{5, 5, 10}, std::tuple{7, 5, 20}})
        EXPECT_EQ(Bitmap_Stride(format, width), want) << format;
}

TEST(BitmapTest, TheLoaderHandsOutOneImageAsACopy)
{
    const uint32_t pixels[] = {1, 2, 3, 4, 5, 6};
    const BitmapLoader loader(pixels, 3, 2);
    EXPECT_FALSE(loader.HasFrames());
    EXPECT_EQ(loader.GetCount(), 1);
    EXPECT_EQ(loader.GetBitmap(1), nullptr);
    const auto bitmap = loader.GetBitmap(0);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 3);
    EXPECT_EQ(bitmap->GetHeight(), 2);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    bitmap->Lock(1, &row, &stride);
    uint32_t word = 0;
    std::memcpy(&word, row + 8, 4);
    EXPECT_EQ(word, 6u);
    EXPECT_EQ(CBitmap32::FromBitmap32(bitmap.get(), false, false).Pixel(2, 1), 6u);
}

} // namespace

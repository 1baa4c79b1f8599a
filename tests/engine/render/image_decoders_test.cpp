// The image decoders, one table of encoded images with the pixels they must
// give (PNG colour types, GIF transparency and offsets, JPEG colour spaces,
// every "fioq" op, "2zoq"), the asynchronous decodes giving what the
// synchronous ones give, PNG halving by the texture scale, and inputs that
// must fail cleanly: huge headers, lying "2zoq" blocks, cut and empty data.
#include "engine/render/image_decoders.h"
#include "engine/runtime/runtime_error.h"
#include "tests/engine/render/image_samples.h"
#include "tools/datafile/qoi_encoder.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using RGBA = std::array<int, 4>;

struct PixelCheck {
    int32_t x;
    int32_t y;
    RGBA rgba;
};

struct DecodeCase {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
    int32_t width;
    int32_t height;
    std::vector<PixelCheck> checks;
    int tolerance = 0;
    bool bleed = true;
};

RGBA At(const uint8_t* pixels, int32_t width, int32_t x, int32_t y)
{
    const uint8_t* p = pixels + (static_cast<size_t>(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Every op of the format in turn; 44 x 1 pixels.
std::vector<uint8_t> EveryOpImage()
{
    std::vector<uint8_t> image = {'f', 'i', 'o', 'q', 44, 0, 1, 0, 0, 0, 0, 0};
    const uint8_t ops[] = {0x43, 0x80, 0xB5, 0xC3, 0x21, 0xEF, 0x80, 0x1F, 0xFA, 9, 8, 0x3F, 0x00, 0x60, 0x00};
    image.insert(image.end(), std::begin(ops), std::end(ops));
    return image;
}

const std::vector<PixelCheck> kEveryOpPixels = {
    {0, 0, {0, 0, 0, 255}},   {3, 0, {0, 0, 0, 255}},   {4, 0, {0, 0, 0, 255}},    {5, 0, {255, 1, 1, 255}},
    {6, 0, {2, 3, 2, 255}},   {7, 0, {1, 3, 2, 254}},   {8, 0, {9, 3, 8, 254}},    {9, 0, {0, 0, 0, 255}},
    {10, 0, {255, 1, 1, 255}}, {43, 0, {255, 1, 1, 255}},
};

std::vector<uint8_t> SolidJPEG(int components, std::vector<uint8_t> value, int32_t side = 8)
{
    std::vector<uint8_t> pixels;
    for (int32_t i = 0; i < side * side; ++i)
        pixels.insert(pixels.end(), value.begin(), value.end());
    return EncodeJPEG(pixels, side, side, components);
}

// A 3 x 3 GIF of red (index 1) around a centre of index 5.
std::vector<uint8_t> RingGIF()
{
    GIFSample gif;
    gif.screenWidth = gif.screenHeight = gif.width = gif.height = 3;
    gif.indices = {1, 1, 1, 1, 5, 1, 1, 1, 1};
    gif.colours.assign(8 * 3, 0);
    gif.colours[3] = 255;                                  // 1: red
    gif.colours[15] = 7, gif.colours[16] = 8, gif.colours[17] = 9;  // 5
    gif.transparent = 5;
    return EncodeGIF(gif);
}

std::vector<DecodeCase> Cases()
{
    return {
        {"png palette with tRNS",
         [] {
             PNGSample s;
             s.width = 2;
             s.colourType = PNG_COLOR_TYPE_PALETTE;
             s.samples = {0, 1};
             s.palette = {10, 20, 30, 40, 50, 60};
             s.trns = {0x80};
             return EncodePNG(s);
         },
         2, 1, {{0, 0, {10, 20, 30, 128}}, {1, 0, {40, 50, 60, 255}}}},
        {"png grey",
         [] {
             PNGSample s;
             s.width = 2;
             s.colourType = PNG_COLOR_TYPE_GRAY;
             s.samples = {7, 200};
             return EncodePNG(s);
         },
         2, 1, {{0, 0, {7, 7, 7, 255}}, {1, 0, {200, 200, 200, 255}}}},
        {"png interlaced",
         [] {
             PNGSample s;
             s.width = s.height = 3;
             s.interlaced = true;
             for (int i = 0; i < 9; ++i)
                 s.samples.insert(s.samples.end(), {uint8_t(i * 20), uint8_t(i), uint8_t(255 - i), uint8_t(100 + i)});
             return EncodePNG(s);
         },
         3, 3, {{0, 0, {0, 0, 255, 100}}, {2, 1, {100, 5, 250, 105}}, {2, 2, {160, 8, 247, 108}}}},
        {"png 16-bit RGB",
         [] {
             PNGSample s;
             s.colourType = PNG_COLOR_TYPE_RGB;
             s.bitDepth = 16;
             s.samples = {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0xFF};
             return EncodePNG(s);
         },
         1, 1, {{0, 0, {0x12, 0xAB, 0xFF, 255}}}},
        {"gif index 5 transparent, no bleed", RingGIF, 3, 3,
         {{1, 1, {7, 8, 9, 0}}, {0, 0, {255, 0, 0, 255}}}, 0, false},
        {"gif index 5 transparent, bled", RingGIF, 3, 3, {{1, 1, {255, 0, 0, 0}}, {2, 2, {255, 0, 0, 255}}}},
        {"gif first image at an offset",
         [] {
             GIFSample gif;
             gif.screenWidth = gif.screenHeight = 4;
             gif.left = gif.top = 1;
             gif.width = gif.height = 2;
             gif.indices = {1, 1, 1, 1};
             gif.colours = {0, 0, 0, 0, 0, 255};
             return EncodeGIF(gif);
         },
         4, 4, {{0, 0, {0, 0, 0, 0}}, {1, 1, {0, 0, 255, 255}}, {2, 2, {0, 0, 255, 255}}, {3, 3, {0, 0, 0, 0}}}, 0,
         false},
        {"gif interlaced",
         [] {
             GIFSample gif;
             gif.screenWidth = gif.width = 2;
             gif.screenHeight = gif.height = 9;
             for (uint8_t y = 0; y < 9; ++y)
                 gif.indices.insert(gif.indices.end(), {y, y});
             for (int i = 0; i < 16; ++i)
                 gif.colours.insert(gif.colours.end(), {uint8_t(i * 10), uint8_t(i), 0});
             gif.interlaced = true;
             return EncodeGIF(gif);
         },
         2, 9, {{0, 0, {0, 0, 0, 255}}, {1, 5, {50, 5, 0, 255}}, {0, 8, {80, 8, 0, 255}}}},
        {"jpeg grey", [] { return SolidJPEG(1, {100}); }, 8, 8, {{3, 3, {100, 100, 100, 255}}}, 2},
        {"jpeg rgb", [] { return SolidJPEG(3, {200, 50, 10}); }, 8, 8, {{5, 2, {200, 50, 10, 255}}}, 4},
        {"jpeg cmyk kept as it is", [] { return SolidJPEG(4, {10, 20, 30, 40}); }, 8, 8,
         {{0, 0, {10, 20, 30, 40}}}, 3},
        {"jpeg cut in half",
         [] {
             // Blue on top, noise below, so that the scan is most of the file.
             std::vector<uint8_t> pixels(64 * 64 * 3);
             uint32_t seed = 1;
             for (size_t i = 0; i < pixels.size(); ++i) {
                 seed = seed * 1103515245u + 12345u;
                 pixels[i] = i < 64 * 8 * 3 ? (i % 3 == 2 ? 255 : 0) : static_cast<uint8_t>(seed >> 16);
             }
             std::vector<uint8_t> whole = EncodeJPEG(pixels, 64, 64, 3);
             whole.resize(whole.size() / 2);
             return whole;
         },
         64, 64, {{0, 0, {0, 0, 255, 255}}}, 4},
        {"fioq every op", EveryOpImage, 44, 1, kEveryOpPixels},
        {"2zoq",
         [] {
             int32_t w = 0;
             int32_t h = 0;
             const std::vector<uint8_t> plain = EveryOpImage();
             uint8_t* pixels = ReadQOI(plain.data(), plain.size(), &w, &h);
             std::vector<uint8_t> image = QOI_EncodeCompressed(pixels, w, h);
             Image_FreePixels(pixels);
             return image;
         },
         44, 1, kEveryOpPixels},
    };
}

uint8_t* DecodeSync(const std::vector<uint8_t>& bytes, int32_t* w, int32_t* h, bool bleed)
{
    if (Image_FormatOf(bytes.data(), bytes.size()) == ImageFormat::GIF)
        return ReadGIF(bytes.data(), bytes.size(), w, h, false, bleed);
    return Image_Decode(bytes.data(), bytes.size(), w, h);
}

struct AsyncResult {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int calls = 0;
};

void Collect(uint8_t* pixels, int32_t width, int32_t height, void* user)
{
    auto* result = static_cast<AsyncResult*>(user);
    *result = AsyncResult{pixels, width, height, result->calls + 1};
}

bool DecodeAsync(const std::vector<uint8_t>& bytes, AsyncResult* result)
{
    const void* data = bytes.data();
    switch (Image_FormatOf(data, bytes.size())) {
    case ImageFormat::PNG: return ReadPNG_Async(data, bytes.size(), Collect, result, -1, false);
    case ImageFormat::QOI: return ReadQOI_Async(data, bytes.size(), Collect, result, -1, false);
    case ImageFormat::GIF: return ReadGIF_Async(data, bytes.size(), Collect, result, -1, false);
    case ImageFormat::JPEG: return ReadJPEG_Async(data, bytes.size(), Collect, result, -1, false);
    default: return false;
    }
}

TEST(ImageDecoderTest, DecodesEveryCaseOfTheTable)
{
    for (const DecodeCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = c.make();
        ASSERT_FALSE(bytes.empty());
        int32_t w = 0;
        int32_t h = 0;
        ASSERT_TRUE(Image_GetSize(bytes.data(), bytes.size(), &w, &h));
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        uint8_t* pixels = DecodeSync(bytes, &w, &h, c.bleed);
        ASSERT_NE(pixels, nullptr);
        ASSERT_EQ(w, c.width);
        ASSERT_EQ(h, c.height);
        for (const PixelCheck& check : c.checks) {
            const RGBA got = At(pixels, w, check.x, check.y);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(got[k], check.rgba[k], c.tolerance)
                    << "pixel " << check.x << "," << check.y << " channel " << k;
        }
        if (c.bleed) {
            AsyncResult async;
            ASSERT_TRUE(DecodeAsync(bytes, &async));
            EXPECT_EQ(async.calls, 1);
            ASSERT_NE(async.pixels, nullptr);
            EXPECT_EQ(async.width, w);
            EXPECT_EQ(async.height, h);
            EXPECT_EQ(std::memcmp(async.pixels, pixels, static_cast<size_t>(w) * h * 4), 0);
            Image_FreePixels(async.pixels);
        }
        Image_FreePixels(pixels);
    }
}

class PNGScaleTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        g_TextureGlobalScale = 1;
        PNGReader_Free();
    }
};

TEST_F(PNGScaleTest, TheTextureScaleHalvesWhileBothSidesAllow)
{
    struct Case {
        int32_t width, height, scale;
        bool flag;
        int32_t wantWidth, wantHeight;
    };
    const Case cases[] = {{100, 60, 4, true, 25, 15}, {3, 1, 4, true, 3, 1}, {100, 60, 4, false, 100, 60},
                          {5, 9, 2, true, 2, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::vector<uint8_t> rgba(static_cast<size_t>(c.width) * c.height * 4, 0x80);
        const std::vector<uint8_t> png = EncodeRGBAPNG(rgba, c.width, c.height);
        g_TextureGlobalScale = c.scale;
        int32_t w = 0;
        int32_t h = 0;
        ASSERT_NE(ReadPNG_Scaled(png.data(), png.size(), &w, &h, c.flag), nullptr);
        EXPECT_EQ(w, c.wantWidth);
        EXPECT_EQ(h, c.wantHeight);
        PNGReader_Free();
        AsyncResult async;
        ASSERT_TRUE(ReadPNG_Async(png.data(), png.size(), Collect, &async, -1, c.flag));
        EXPECT_EQ(async.width, c.wantWidth);
        Image_FreePixels(async.pixels);
    }
}

TEST_F(PNGScaleTest, TheGlobalReaderKeepsItsImageUntilFreed)
{
    const std::vector<uint8_t> first = EncodeRGBAPNG(std::vector<uint8_t>(4 * 4, 1), 2, 2);
    const std::vector<uint8_t> second = EncodeRGBAPNG(std::vector<uint8_t>(3 * 4, 2), 3, 1);
    int32_t w = 0;
    int32_t h = 0;
    uint8_t* pixels = ReadPNG_Scaled(first.data(), first.size(), &w, &h, false);
    EXPECT_EQ(ReadPNG_Scaled(second.data(), second.size(), &w, &h, false), pixels);
    EXPECT_EQ(w, 2);
    PNGReader_Free();
    ReadPNG_Scaled(second.data(), second.size(), &w, &h, false);
    EXPECT_EQ(w, 3);
}

TEST(ImageDownsampleTest, EachChannelIsTheFlooredMeanOfFour)
{
    uint8_t pixels[2 * 2 * 4] = {0, 10, 255, 1, 1, 10, 255, 2, 2, 10, 255, 3, 3, 11, 254, 4};
    Image_Downsample(1, 1, pixels, 2, 2, pixels);
    EXPECT_EQ(pixels[0], 1);
    EXPECT_EQ(pixels[1], 10);
    EXPECT_EQ(pixels[2], 254);
    EXPECT_EQ(pixels[3], 2);
}

// A 1 x 1 PNG whose header is rewritten to the given size (its CRC renewed).
std::vector<uint8_t> PNGClaiming(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> png = EncodeRGBAPNG({1, 2, 3, 4}, 1, 1);
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
        png[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
    }
    const uLong crc = crc32(0, png.data() + 12, 17);
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
    return png;
}

std::vector<uint8_t> QOIHeader(const char* magic, uint16_t width, uint16_t height, uint32_t word)
{
    std::vector<uint8_t> image(12);
    std::memcpy(image.data(), magic, 4);
    std::memcpy(image.data() + 4, &width, 2);
    std::memcpy(image.data() + 6, &height, 2);
    std::memcpy(image.data() + 8, &word, 4);
    return image;
}

// A "2zoq" whose header is changed after encoding a w x h image.
std::vector<uint8_t> LyingTwoZoq(int32_t w, int32_t h, uint16_t outerWidth, uint32_t blockSize)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 0x55);
    std::vector<uint8_t> image = QOI_EncodeCompressed(rgba.data(), w, h);
    std::memcpy(image.data() + 4, &outerWidth, 2);
    std::memcpy(image.data() + 8, &blockSize, 4);
    return image;
}

TEST(ImageDecoderTest, BadImagesFailWithoutACrash)
{
    const std::vector<uint8_t> jpeg = SolidJPEG(3, {1, 2, 3});
    std::vector<uint8_t> hugeJpeg = jpeg;
    for (size_t i = 2; i + 9 < hugeJpeg.size(); ++i) {
        if (hugeJpeg[i] == 0xFF && hugeJpeg[i + 1] == 0xC0) {  // the frame header: 65500 x 65500
            hugeJpeg[i + 5] = hugeJpeg[i + 7] = 0xFF;
            hugeJpeg[i + 6] = hugeJpeg[i + 8] = 0xDC;
            break;
        }
    }
    GIFSample gif;
    gif.screenWidth = gif.screenHeight = 65535;
    gif.indices = {0};
    gif.colours = {0, 0, 0, 1, 1, 1};
    GIFSample small;
    small.screenWidth = small.screenHeight = small.width = small.height = 2;
    small.indices = {0, 1, 1, 0};
    small.colours = {0, 0, 0, 255, 255, 255};
    std::vector<uint8_t> bigImage = EncodeGIF(small);
    const size_t descriptor = 13 + small.colours.size();
    EXPECT_EQ(bigImage[descriptor], 0x2C);
    for (size_t at : {descriptor + 5, descriptor + 7})
        bigImage[at] = bigImage[at + 1] = 0xFF;  // 65535 x 65535 pixels in a few bytes
    const std::vector<uint8_t> plain = QOI_EncodePlain(std::vector<uint8_t>(16, 9).data(), 2, 2);
    std::vector<uint8_t> cutPlain = plain;
    cutPlain.resize(12);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"png claiming 100000 x 100000", PNGClaiming(100000, 100000)},
        {"png cut after its header",
         [] {
             auto p = EncodeRGBAPNG(std::vector<uint8_t>(64, 7), 4, 4);
             p.resize(40);
             return p;
         }()},
        {"png signature only", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}},
        {"jpeg claiming 65500 x 65500", hugeJpeg},
        {"jpeg start only", {0xFF, 0xD8, 0xFF}},
        {"jpeg start and end only", {0xFF, 0xD8, 0xFF, 0xD9}},
        {"gif screen of 65535 x 65535", EncodeGIF(gif)},
        {"gif header only", {'G', 'I', 'F', '8', '9', 'a'}},
        {"gif image far larger than its data", bigImage},
        {"fioq 65535 x 65535", QOIHeader("fioq", 65535, 65535, 0)},
        {"fioq 0 x 5", QOIHeader("fioq", 0, 5, 0)},
        {"2zoq block smaller than its stream", LyingTwoZoq(8, 8, 8, 13)},
        {"2zoq inner size unlike the outer", LyingTwoZoq(8, 8, 9, 12 + 5 * 9 * 8)},
        {"2zoq block above 12 + 5 x w x h", LyingTwoZoq(8, 8, 8, 12 + 5 * 64 + 1)},
        {"2zoq no stream", QOIHeader("2zoq", 4, 4, 40)},
        {"unknown magic", QOIHeader("abcd", 4, 4, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t w = 0;
        int32_t h = 0;
        uint8_t* pixels = c.bytes.empty() ? nullptr : Image_Decode(c.bytes.data(), c.bytes.size(), &w, &h);
        EXPECT_EQ(pixels, nullptr);
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
    }
    // A "fioq" whose op stream ends early keeps the rest zero.
    int32_t w = 0;
    int32_t h = 0;
    uint8_t* pixels = ReadQOI(cutPlain.data(), cutPlain.size(), &w, &h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(At(pixels, w, 1, 1), (RGBA{0, 0, 0, 0}));
    Image_FreePixels(pixels);
}

TEST(ImageDecoderTest, AsynchronousDecodesRefuseMissingInputsAndReportFailures)
{
    AsyncResult result;
    const uint8_t junk[] = {'f', 'i', 'o', 'q'};
    EXPECT_FALSE(ReadQOI_Async(nullptr, 4, Collect, &result, -1, false));
    EXPECT_FALSE(ReadQOI_Async(junk, 0, Collect, &result, -1, false));
    EXPECT_FALSE(ReadQOI_Async(junk, 4, nullptr, &result, -1, false));
    EXPECT_EQ(result.calls, 0);
    EXPECT_TRUE(ReadQOI_Async(junk, 4, Collect, &result, -1, false));
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.pixels, nullptr);
    EXPECT_EQ(result.width, -1);
}

} // namespace

namespace {

// A fatal library error reaches the run-time error report from a plain
// decode, and only the debug console from a decode job.
TEST(ImageDecoderTest, AFatalJPEGErrorIsReportedOnlyOffTheJobs)
{
    std::vector<uint8_t> jpeg = SolidJPEG(3, {1, 2, 3});
    for (size_t i = 2; i + 4 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 4] = 12;  // a sample precision this build cannot decode
            break;
        }
    }
    Error_ClearLast();
    int32_t w = 0;
    int32_t h = 0;
    EXPECT_EQ(ReadJPEG(jpeg.data(), jpeg.size(), &w, &h), nullptr);
    EXPECT_NE(std::string(Error_GetLastText()).find("precision"), std::string::npos) << Error_GetLastText();
    Error_ClearLast();
    AsyncResult result;
    ASSERT_TRUE(ReadJPEG_Async(jpeg.data(), jpeg.size(), Collect, &result, -1, false));
    EXPECT_EQ(result.pixels, nullptr);
    EXPECT_EQ(result.width, -1);
    EXPECT_STREQ(Error_GetLastText(), "");
}

} // namespace

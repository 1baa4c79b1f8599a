// The picture chunks read back what the writer's packer wrote: every page
// entry field for field (the page index turned into the page's texture id),
// every packed pixel where the entry says, no two images overlapping, the
// embedded images with the fallback; and the load errors and messages of
// bad offsets, sizes, page indices and image formats.
#include "engine/datafile/chunk_table.h"
#include "engine/datafile/data_block.h"
#include "engine/platform/console.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/image_decoders.h"
#include "engine/render/texture_chunks.h"
#include "engine/render/texture_page_entry.h"
#include "engine/render/texture_table.h"
#include "tests/engine/render/image_samples.h"
#include "tests/support/golden_image.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/page_packer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string& LoadMessages()
{
    static std::string messages;
    return messages;
}

// A written game whose picture chunks are read in file order.
class PictureFile {
public:
    explicit PictureFile(const GameDescription& game) : m_bytes(DataFile_Write(game, 17)) {}

    size_t Payload(const char* tag, uint32_t* size = nullptr) const
    {
        for (size_t at = 8; at + 8 <= m_bytes.size(); at += 8 + Word(at + 4)) {
            if (std::memcmp(&m_bytes[at], tag, 4) == 0) {
                if (size != nullptr)
                    *size = Word(at + 4);
                return at + 8;
            }
        }
        return 0;
    }
    uint32_t Word(size_t at) const
    {
        uint32_t word = 0;
        std::memcpy(&word, &m_bytes[at], 4);
        return word;
    }
    void Patch(size_t at, uint32_t word) { std::memcpy(&m_bytes[at], &word, 4); }
    void Patch16(size_t at, uint16_t half) { std::memcpy(&m_bytes[at], &half, 2); }
    size_t Size() const { return m_bytes.size(); }
    // Record i of a chunk that lists offsets after its count.
    size_t Listed(const char* tag, size_t i) const { return Word(Payload(tag) + 4 + 4 * i); }

    bool Load()
    {
        LoadMessages().clear();
        Console_SetOutputCallback([](const char* text) { LoadMessages() += text; });
        TexturePageEntries_Reset();
        TexturePages_Reset();
        EmbeddedImageEntries_Reset();
        const DataBlock block(m_bytes.data(), m_bytes.size());
        bool ok = true;
        struct Reader {
            const char* tag;
            ChunkReader read;
        };
        for (const Reader& reader : {Reader{"TPAG", TPAG_Load}, Reader{"TXTR", TXTR_Load},
                                     Reader{"EMBI", EMBI_Load}}) {
            uint32_t size = 0;
            const size_t payload = Payload(reader.tag, &size);
            if (ok && payload != 0)
                ok = reader.read(block, payload, size);
        }
        Texture_ChooseFallback();
        Console_SetOutputCallback(nullptr);
        return ok;
    }

private:
    std::vector<uint8_t> m_bytes;
};

class TextureChunksTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_graphics = std::make_unique<HeadlessGraphics>(8, 8); }
    static void TearDownTestSuite() { s_graphics.reset(); }
    void SetUp() override { ASSERT_TRUE(s_graphics->Ready()); }
    void TearDown() override
    {
        TexturePageEntries_Reset();
        TexturePages_Reset();
        EmbeddedImageEntries_Reset();
    }
    static std::unique_ptr<HeadlessGraphics> s_graphics;
};
std::unique_ptr<HeadlessGraphics> TextureChunksTest::s_graphics;

PackImage Pixels(const std::string& name, int32_t width, int32_t height, int32_t left, int32_t top, int32_t w,
                 int32_t h, uint8_t seed)
{
    PackImage image;
    image.name = name;
    image.width = width;
    image.height = height;
    image.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    for (int32_t y = top; y < top + h; ++y)
        for (int32_t x = left; x < left + w; ++x)
            for (int c = 0; c < 4; ++c)
                image.rgba[(static_cast<size_t>(y) * width + x) * 4 + c] =
                    static_cast<uint8_t>(seed + x * 7 + y * 3 + c * 50);
    return image;
}

std::vector<PackImage> SampleImages()
{
    PackImage png;
    png.name = "the fallbacktexture";
    png.encoded = EncodeRGBAPNG(std::vector<uint8_t>(3 * 2 * 4, 0xC0), 3, 2);
    png.embedded = true;
    return {Pixels("bordered", 7, 5, 2, 1, 3, 3, 10), Pixels("full", 4, 4, 0, 0, 4, 4, 90),
            Pixels("empty", 2, 2, 0, 0, 0, 0, 0), Pixels("wide", 12, 2, 1, 0, 10, 2, 40), png,
            Pixels("tall", 3, 6, 0, 0, 3, 6, 200)};
}

TEST_F(TextureChunksTest, TheLoaderReadsBackWhatThePackerWrote)
{
    for (PageEncoding encoding : {PageEncoding::Plain, PageEncoding::Compressed}) {
        SCOPED_TRACE(encoding == PageEncoding::Plain ? "fioq" : "2zoq");
        const std::vector<PackImage> images = SampleImages();
        GameDescription game;
        game.general.gameName = "Pictures";
        game.texturePageEntries.resize(1);  // one listed before the packed ones, naming no page
        game.texturePageEntries[0].texturePage = 99;
        PackOptions options;
        options.pageSize = 10;
        options.encoding = encoding;
        std::vector<PackedPage> packed;
        const int32_t first = PackImages(game, images, options, &packed);
        ASSERT_EQ(first, 1);
        ASSERT_GE(game.texturePages.size(), 3u) << "a 10-pixel page cannot hold them all";
        PictureFile file(game);
        ASSERT_TRUE(file.Load()) << LoadMessages();

        const auto& loaded = TexturePageEntries_Get();
        ASSERT_EQ(loaded.size(), game.texturePageEntries.size());
        ASSERT_EQ(TexturePage_Count(), static_cast<int32_t>(game.texturePages.size()));
        for (size_t i = 1; i < loaded.size(); ++i) {
            SCOPED_TRACE(images[i - 1].name);
            const TexturePageEntryDescription& want = game.texturePageEntries[i];
            const TexturePageEntry& got = *loaded[i];
            EXPECT_TRUE(TexturePageEntry_IsRegistered(&got));
            const int16_t fields[] = {got.sourceX, got.sourceY, got.sourceWidth, got.sourceHeight, got.targetX,
                                      got.targetY, got.targetWidth, got.targetHeight, got.boundingWidth,
                                      got.boundingHeight};
            const uint16_t wanted[] = {want.sourceX, want.sourceY, want.sourceWidth, want.sourceHeight, want.targetX,
                                       want.targetY, want.targetWidth, want.targetHeight, want.boundingWidth,
                                       want.boundingHeight};
            for (size_t f = 0; f < 10; ++f)
                EXPECT_EQ(static_cast<uint16_t>(fields[f]), wanted[f]) << "field " << f;
            EXPECT_EQ(got.texturePage, TexturePage_TextureId(want.texturePage));

            // The page's pixels under the entry are the image's inside its frame.
            const TextureEntry* page = Texture_Find(got.texturePage);
            ASSERT_NE(page, nullptr);
            ASSERT_NE(page->texture, nullptr);
            if (!images[i - 1].encoded.empty()) {
                EXPECT_EQ(page->width, 3);
                EXPECT_EQ(got.boundingWidth, 3);
                continue;
            }
            int32_t w = 0;
            int32_t h = 0;
            uint8_t* pixels = Image_Decode(page->texture->sourceImage, page->texture->sourceSize, &w, &h);
            ASSERT_NE(pixels, nullptr);
            EXPECT_EQ(page->width, w);
            EXPECT_EQ(0, std::memcmp(pixels, packed[want.texturePage].rgba.data(), static_cast<size_t>(w) * h * 4))
                << "encoded pixels decode unchanged";
            const PackImage& source = images[i - 1];
            for (int32_t y = 0; y < source.height; ++y) {
                for (int32_t x = 0; x < source.width; ++x) {
                    const uint8_t* in = source.rgba.data() + (static_cast<size_t>(y) * source.width + x) * 4;
                    const int32_t px = x - got.targetX;
                    const int32_t py = y - got.targetY;
                    if (px < 0 || py < 0 || px >= got.sourceWidth || py >= got.sourceHeight) {
                        EXPECT_EQ(in[3], 0) << "trimmed pixel " << x << "," << y << " is transparent";
                        continue;
                    }
                    const uint8_t* out = pixels + (static_cast<size_t>(got.sourceY + py) * w + got.sourceX + px) * 4;
                    ASSERT_EQ(0, std::memcmp(in, out, 4)) << x << "," << y;
                }
            }
            Image_FreePixels(pixels);
        }
        // No two images share a page pixel.
        for (size_t a = 1; a < loaded.size(); ++a) {
            for (size_t b = a + 1; b < loaded.size(); ++b) {
                const TexturePageEntry& p = *loaded[a];
                const TexturePageEntry& q = *loaded[b];
                const bool apart = p.texturePage != q.texturePage || p.sourceX + p.sourceWidth <= q.sourceX ||
                                   q.sourceX + q.sourceWidth <= p.sourceX || p.sourceY + p.sourceHeight <= q.sourceY ||
                                   q.sourceY + q.sourceHeight <= p.sourceY;
                EXPECT_TRUE(apart) << images[a - 1].name << " and " << images[b - 1].name;
            }
        }
        const EmbeddedImage* fallback = FallbackImage_Get();
        ASSERT_NE(fallback, nullptr);
        EXPECT_EQ(fallback->name, "the fallbacktexture");
        EXPECT_EQ(fallback->pageEntry, loaded[5]);
        EXPECT_NE(LoadMessages().find("what!!!!"), std::string::npos);
        EXPECT_EQ(loaded[0]->texturePage, 99);
    }
}

GameDescription OnePageGame()
{
    GameDescription game;
    game.general.gameName = "Pictures";
    PackImages(game, {Pixels("a", 2, 2, 0, 0, 2, 2, 1)}, PackOptions{});
    game.embeddedImages.push_back({"plain", 0});
    return game;
}

struct BadPictureCase {
    const char* what;
    void (*corrupt)(PictureFile& file);
    const char* message;
};

TEST_F(TextureChunksTest, BadOffsetsAndSizesAreLoadErrors)
{
    const BadPictureCase cases[] = {
        {"a page entry outside the file",
         [](PictureFile& f) { f.Patch(f.Payload("TPAG") + 4, static_cast<uint32_t>(f.Size() - 10)); },
         "in chunk \"TPAG\""},
        {"a page entry at an odd offset",
         [](PictureFile& f) { f.Patch(f.Payload("TPAG") + 4, f.Listed("TPAG", 0) + 1); }, "is odd"},
        {"an entry count past the chunk", [](PictureFile& f) { f.Patch(f.Payload("TPAG"), 0x40000000u); },
         "runs past the chunk"},
        {"a page wider than 32767", [](PictureFile& f) { f.Patch(f.Listed("TXTR", 0) + 12, 32768); },
         "above 32767"},
        {"a page taller than 32767", [](PictureFile& f) { f.Patch(f.Listed("TXTR", 0) + 16, 0x10000); },
         "above 32767"},
        {"a page record outside the file", [](PictureFile& f) { f.Patch(f.Payload("TXTR") + 4, 0xFFFFFFF0u); },
         "lies outside the file"},
        {"image data past the file", [](PictureFile& f) { f.Patch(f.Listed("TXTR", 0) + 8, 0x7FFFFFFFu); },
         "lies outside the file"},
        {"an embedded entry at an odd offset",
         [](PictureFile& f) { f.Patch(f.Payload("EMBI") + 12, f.Word(f.Payload("EMBI") + 12) + 1); },
         "in chunk \"EMBI\""},
        {"an embedded name running off the file",
         [](PictureFile& f) { f.Patch(f.Payload("EMBI") + 8, static_cast<uint32_t>(f.Size() + 5)); },
         "lies outside the file"},
    };
    for (const BadPictureCase& c : cases) {
        SCOPED_TRACE(c.what);
        PictureFile file(OnePageGame());
        c.corrupt(file);
        EXPECT_FALSE(file.Load());
        EXPECT_NE(LoadMessages().find(c.message), std::string::npos) << LoadMessages();
    }
}

TEST_F(TextureChunksTest, OddRecordsLoadWithTheirMessage)
{
    {
        SCOPED_TRACE("a page index out of range keeps its value");
        PictureFile file(OnePageGame());
        file.Patch16(file.Listed("TPAG", 0) + 20, 7);
        ASSERT_TRUE(file.Load());
        EXPECT_NE(LoadMessages().find("what!!!!\n"), std::string::npos);
        EXPECT_EQ(TexturePageEntries_Get()[0]->texturePage, 7);
    }
    {
        SCOPED_TRACE("an image in no known format");
        PictureFile file(OnePageGame());
        const size_t image = file.Word(file.Listed("TXTR", 0) + 24);
        file.Patch(image, 0x21212121u);
        ASSERT_TRUE(file.Load());
        EXPECT_NE(LoadMessages().find("TXTR record 0"), std::string::npos) << LoadMessages();
        const TextureEntry* page = Texture_Find(TexturePage_TextureId(0));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->texture, nullptr);
        EXPECT_EQ(page->loadError, -1);
        EXPECT_EQ(page->width, 2);
        EXPECT_EQ(Texture_GetEntry(TexturePage_TextureId(0), false, false, false, true), nullptr);
    }
    {
        SCOPED_TRACE("an embedded-image chunk of another version is ignored");
        PictureFile file(OnePageGame());
        file.Patch(file.Payload("EMBI"), 2);
        ASSERT_TRUE(file.Load());
        EXPECT_EQ(EmbeddedImage_Find("plain", false), nullptr);
    }
    {
        SCOPED_TRACE("a page without data is its record's size and not loaded");
        PictureFile file(OnePageGame());
        file.Patch(file.Listed("TXTR", 0) + 24, 0);
        file.Patch(file.Listed("TXTR", 0) + 12, 300);
        ASSERT_TRUE(file.Load());
        const TextureEntry* page = Texture_Find(TexturePage_TextureId(0));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->width, 300);
        EXPECT_FLOAT_EQ(page->texelWidth, 1.0f / 300);
        EXPECT_EQ(page->dataIndex, 0);
        EXPECT_FALSE(Texture_EnsureLoaded(TexturePage_TextureId(0), false, false, false, true));
    }
}

} // namespace

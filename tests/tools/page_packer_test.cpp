// The writer's page images and packer: encoded pages decode to the pixels
// they were made from, in both encodings; pages, entries and embedded images
// for images of every shape; the faults a description can make; and
// kavo-pack packing the image files a description lists.
#include "engine/render/image_decoders.h"
#include "tools/datafile/data_file_writer.h"
#include "tools/datafile/page_packer.h"
#include "tools/datafile/qoi_encoder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

struct EncodeCase {
    const char* name;
    int32_t width;
    int32_t height;
    uint8_t (*pixel)(int32_t x, int32_t y, int channel);
};

const EncodeCase kEncodeCases[] = {
    {"one pixel", 1, 1, [](int32_t, int32_t, int c) { return static_cast<uint8_t>(c * 60 + 3); }},
    {"flat, longer than the longest run", 300, 40,
     [](int32_t, int32_t, int c) { return static_cast<uint8_t>(c == 3 ? 255 : 17); }},
    {"noise", 37, 23,
     [](int32_t x, int32_t y, int c) { return static_cast<uint8_t>((x * 2654435761u + y * 40503u + c * 977u) >> 13); }},
    {"small steps", 64, 8,
     [](int32_t x, int32_t y, int c) { return static_cast<uint8_t>(c == 3 ? 255 - y : x * (c + 1) / 3); }},
    {"alpha steps and repeats", 16, 16,
     [](int32_t x, int32_t y, int c) { return static_cast<uint8_t>(((x / 3) * 13 + (y % 4) * 7) * (c + 1)); }},
};

TEST(PageImageEncoder, EncodedPagesDecodeUnchanged)
{
    for (const EncodeCase& c : kEncodeCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> rgba(static_cast<size_t>(c.width) * c.height * 4);
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                for (int ch = 0; ch < 4; ++ch)
                    rgba[(static_cast<size_t>(y) * c.width + x) * 4 + ch] = c.pixel(x, y, ch);
        for (bool compressed : {false, true}) {
            const std::vector<uint8_t> image = compressed ? QOI_EncodeCompressed(rgba.data(), c.width, c.height)
                                                          : QOI_EncodePlain(rgba.data(), c.width, c.height);
            EXPECT_EQ(std::memcmp(image.data(), compressed ? "2zoq" : "fioq", 4), 0);
            int32_t w = 0;
            int32_t h = 0;
            uint8_t* pixels = ReadQOI(image.data(), image.size(), &w, &h);
            ASSERT_NE(pixels, nullptr);
            ASSERT_EQ(w, c.width);
            ASSERT_EQ(h, c.height);
            EXPECT_EQ(std::memcmp(pixels, rgba.data(), rgba.size()), 0) << (compressed ? "2zoq" : "fioq");
            Image_FreePixels(pixels);
        }
    }
    EXPECT_THROW(QOI_EncodePlain(nullptr, 0, 4), DataFileError);
    EXPECT_THROW(QOI_EncodePlain(nullptr, 70000, 1), DataFileError);
}

PackImage Filled(const std::string& name, int32_t width, int32_t height, uint8_t alpha)
{
    PackImage image;
    image.name = name;
    image.width = width;
    image.height = height;
    image.rgba.assign(static_cast<size_t>(width) * height * 4, alpha);
    return image;
}

TEST(PagePacker, ImagesOfEveryShapeGetPagesAndEntries)
{
    GameDescription game;
    PackOptions options;
    options.pageSize = 16;
    options.scalable = true;
    PackImage transparent = Filled("clear", 5, 3, 0);
    transparent.embedded = true;
    const std::vector<PackImage> images = {Filled("big", 20, 4, 255), transparent, Filled("small", 3, 3, 255)};
    std::vector<PackedPage> pages;
    EXPECT_EQ(PackImages(game, images, options, &pages), 0);
    ASSERT_EQ(game.texturePageEntries.size(), 3u);
    ASSERT_EQ(game.texturePages.size(), 2u) << "the big image alone on its own page, the others together";
    const TexturePageEntryDescription& big = game.texturePageEntries[0];
    EXPECT_EQ(game.texturePages[big.texturePage].width, 20u);
    EXPECT_EQ(big.sourceWidth, 20);
    const TexturePageEntryDescription& clear = game.texturePageEntries[1];
    EXPECT_EQ(clear.sourceWidth, 1) << "a fully transparent image keeps one pixel";
    EXPECT_EQ(clear.boundingWidth, 5);
    EXPECT_EQ(clear.boundingHeight, 3);
    EXPECT_NE(clear.texturePage, big.texturePage);
    EXPECT_EQ(game.texturePages[0].flags, 1u);
    ASSERT_EQ(game.embeddedImages.size(), 1u);
    EXPECT_EQ(game.embeddedImages[0].name, "clear");
    EXPECT_EQ(game.embeddedImages[0].texturePageEntry, 1);
    EXPECT_NO_THROW(DataFile_Write(game, 17));
}

TEST(PagePacker, FaultsNameTheImage)
{
    PackImage wrongBytes = Filled("short", 4, 4, 255);
    wrongBytes.rgba.resize(10);
    PackImage notAnImage;
    notAnImage.name = "text";
    notAnImage.encoded = {'h', 'e', 'l', 'l', 'o'};
    const struct {
        PackImage image;
        const char* message;
    } cases[] = {
        {Filled("none", 0, 4, 255), "$.images[0]: \"none\" is not 1 to 32767"},
        {Filled("huge", 40000, 1, 255), "is not 1 to 32767"},
        {wrongBytes, "needs width x height x 4 bytes"},
        {notAnImage, "is not a PNG, GIF or JPEG image"},
    };
    for (const auto& c : cases) {
        GameDescription game;
        try {
            PackImages(game, {c.image}, PackOptions{});
            ADD_FAILURE() << c.message;
        } catch (const DataFileError& fault) {
            EXPECT_NE(std::string(fault.what()).find(c.message), std::string::npos) << fault.what();
        }
    }
}

TEST(PagePacker, EncodedImageSizesComeFromTheirHeaders)
{
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 7, 1, 9, 0};
    std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xC2, 0, 11, 8, 0, 40, 1, 44, 3};
    int32_t w = 0;
    int32_t h = 0;
    ASSERT_TRUE(EncodedImage_Size(gif, &w, &h));
    EXPECT_EQ(w, 263);
    EXPECT_EQ(h, 9);
    ASSERT_TRUE(EncodedImage_Size(jpeg, &w, &h));
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 40);
    jpeg.resize(12);
    EXPECT_FALSE(EncodedImage_Size(jpeg, &w, &h));
}

// ---------------------------------------------------------------- kavo-pack

std::filesystem::path PackProgramPath()
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path().parent_path() / "kavo-pack";
}

class KavoPackImages : public testing::Test {
protected:
    void SetUp() override
    {
        m_program = PackProgramPath();
        if (m_program.empty() || !std::filesystem::exists(m_program))
            GTEST_SKIP() << "kavo-pack is not built";
        m_dir = std::filesystem::temp_directory_path() /
                ("kavo_pack_images_" + std::to_string(reinterpret_cast<uintptr_t>(this)) + "_" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        std::filesystem::create_directories(m_dir);
        png_image png{};
        png.version = PNG_IMAGE_VERSION;
        png.width = 6;
        png.height = 4;
        png.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> rgba(6 * 4 * 4, 0);
        for (size_t i = 24 * 1 + 4; i < 24 * 3; ++i)
            rgba[i] = 200;  // rows 1 and 2 (but the first pixel) opaque
        ASSERT_TRUE(png_image_write_to_file(&png, (m_dir / "hero.png").c_str(), 0, rgba.data(), 0, nullptr));
        std::ofstream(m_dir / "notes.txt") << "not an image";
    }
    void TearDown() override
    {
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
    }
    int Pack(const std::string& json)
    {
        std::ofstream(m_dir / "game.json") << json;
        const std::string command = "'" + m_program.string() + "' '" + (m_dir / "game.json").string() + "' '" +
                                    (m_dir / "out.win").string() + "' 2> '" + (m_dir / "errors.txt").string() + "'";
        const int status = std::system(command.c_str());
        std::ifstream errors(m_dir / "errors.txt");
        m_errors.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The tags of the written file's chunks.
    std::vector<std::string> Chunks() const
    {
        std::ifstream file(m_dir / "out.win", std::ios::binary);
        const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(file), {});
        std::vector<std::string> tags;
        for (size_t at = 8; at + 8 <= bytes.size();) {
            uint32_t size = 0;
            std::memcpy(&size, &bytes[at + 4], 4);
            tags.emplace_back(reinterpret_cast<const char*>(&bytes[at]), 4);
            at += 8 + size;
        }
        return tags;
    }

    std::filesystem::path m_program;
    std::filesystem::path m_dir;
    std::string m_errors;
};

TEST_F(KavoPackImages, ImageFilesBecomePagesEntriesAndEmbeddedImages)
{
    ASSERT_EQ(Pack(R"({"version": 17,
                       "images": [{"file": "hero.png"}, {"name": "fallbacktexture", "file": "hero.png",
                                                          "asGiven": true, "embedded": true}],
                       "pages": {"size": 64, "encoding": "2zoq"}})"),
              0)
        << m_errors;
    const std::vector<std::string> tags = Chunks();
    for (const char* tag : {"TPAG", "TXTR", "EMBI"})
        EXPECT_NE(std::find(tags.begin(), tags.end(), tag), tags.end()) << tag;
}

TEST_F(KavoPackImages, BadImageListsAreRefusedWithTheirPath)
{
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"version": 17, "images": [{"file": "missing.png"}]})", "$.images[0]: cannot read"},
        {R"({"version": 17, "images": [{"file": "notes.txt"}]})", "$.images[0]: "},
        {R"({"version": 17, "images": [{"file": "notes.txt", "asGiven": true}]})", "is not a PNG, GIF or JPEG"},
        {R"({"version": 17, "images": [{"name": "x"}]})", "$.images[0]: missing \"file\""},
        {R"({"version": 17, "pages": {"encoding": "png"}})", "$.pages.encoding: \"fioq\" or \"2zoq\""},
        {R"({"version": 17, "pages": {"size": 0}})", "$.pages.size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(Pack(c.json), 1);
        EXPECT_NE(m_errors.find(c.message), std::string::npos) << m_errors;
    }
}

} // namespace

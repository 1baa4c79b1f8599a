// The PNG writer and the save-area mapping under it: files land in the save
// area (folders made on the way), read back pixel for pixel, and names that
// would climb out of the area are refused.
#include "engine/io/png_writer.h"
#include "engine/io/save_paths.h"
#include "engine/datafile/game_header.h"
#include "engine/runner/host.h"
#include "engine/platform/host_state.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class PngWriterTest : public ::testing::Test {
protected:
    TempFolder home;
    std::string area;

    void SetUp() override
    {
        setenv("XDG_DATA_HOME", (home.Path() + "/data").c_str(), 1);
        Host_ResetCachedPaths();
        GameHeader_Reset();
        Host_SetGameIdentity("PngGame", false);
        area = Win32_GetSavePrePend();
        ASSERT_EQ(area, home.Path() + "/data/PngGame/");
    }
    void TearDown() override
    {
        unsetenv("XDG_DATA_HOME");
        Host_ResetCachedPaths();
        GameHeader_Reset();
    }

    // Reads a PNG back as RGBA; empty when it cannot.
    static std::vector<uint8_t> ReadRgba(const std::string& path, uint32_t* width, uint32_t* height)
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str()))
            return {};
        image.format = PNG_FORMAT_RGBA;
        std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
            return {};
        *width = image.width;
        *height = image.height;
        return pixels;
    }
};

TEST_F(PngWriterTest, WritesRgbaTopRowFirstIntoTheSaveArea)
{
    const int32_t width = 3, height = 2;
    std::vector<uint8_t> pixels;
    for (int32_t i = 0; i < width * height; ++i) {
        const uint8_t v = static_cast<uint8_t>(i * 40);
        pixels.insert(pixels.end(), {v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(i), static_cast<uint8_t>(128 + i)});
    }
    ASSERT_TRUE(write_png_file("shots/day1/first.png", pixels.data(), width, height));
    uint32_t w = 0, h = 0;
    const std::vector<uint8_t> back = ReadRgba(area + "shots/day1/first.png", &w, &h);
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(back, pixels);
}

TEST_F(PngWriterTest, RefusesNamesOutsideTheSaveArea)
{
    const uint8_t pixel[4] = {1, 2, 3, 4};
    EXPECT_FALSE(write_png_file("../escape.png", pixel, 1, 1));
    EXPECT_FALSE(write_png_file("a/../../escape.png", pixel, 1, 1));
    EXPECT_FALSE(write_png_file("/tmp/elsewhere.png", pixel, 1, 1));
    EXPECT_FALSE(write_png_file("", pixel, 1, 1));
    EXPECT_FALSE(write_png_file(nullptr, pixel, 1, 1));
    EXPECT_FALSE(std::filesystem::exists(home.Path() + "/data/escape.png"));
    EXPECT_FALSE(write_png_file("empty.png", pixel, 0, 1));
    EXPECT_FALSE(write_png_file("none.png", nullptr, 1, 1));
    // A name with dots that is not a parent step is fine.
    EXPECT_TRUE(write_png_file("..hidden.png", pixel, 1, 1));
}

TEST_F(PngWriterTest, MapsNamesIntoTheArea)
{
    char out[2048];
    ASSERT_TRUE(LoadSave_MapSavePath("a\\b.png", out, sizeof out));
    EXPECT_EQ(std::string(out), area + "a/b.png");
    ASSERT_TRUE(LoadSave_MapSavePath((area + "c.png").c_str(), out, sizeof out));
    EXPECT_EQ(std::string(out), area + "c.png");
    EXPECT_FALSE(LoadSave_MapSavePath("../../escape.png", out, sizeof out));
    EXPECT_STREQ(out, "");
    char small[8];
    EXPECT_FALSE(LoadSave_MapSavePath("long_name.png", small, sizeof small));
}

TEST(PngWriterNoArea, RefusesWithoutASaveArea)
{
    Host_ResetCachedPaths();
    GameHeader_Reset();
    const uint8_t pixel[4] = {1, 2, 3, 4};
    EXPECT_FALSE(write_png_file("nowhere.png", pixel, 1, 1));
}

}  // namespace

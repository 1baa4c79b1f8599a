#include "tests/support/golden_image.h"

#include "engine/render/graphics.h"
#include "engine/runner/window.h"
#include "os/os_window.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kTolerance = 2;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

std::string GoldenPath(const std::string& name) { return std::string(KAVO_GOLDEN_DIR) + "/" + name + ".png"; }

bool UpdateRequested()
{
    const char* update = std::getenv("KAVO_UPDATE_GOLDENS");
    return update != nullptr && update[0] == '1';
}

} // namespace

bool Png_Write(const std::string& path, const RgbaImage& image)
{
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int32_t y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(image.At(0, y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool Png_Read(const std::string& path, RgbaImage* image)
{
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (file == nullptr)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    image->width = static_cast<int32_t>(png_get_image_width(png, info));
    image->height = static_cast<int32_t>(png_get_image_height(png, info));
    image->pixels.assign(static_cast<size_t>(image->width) * image->height * 4, 0);
    for (int32_t y = 0; y < image->height; ++y)
        png_read_row(png, image->pixels.data() + static_cast<size_t>(y) * image->width * 4, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

RgbaImage Golden_ReadScreen()
{
    RgbaImage image;
    Graphics_ReadScreenPixels(&image.pixels, &image.width, &image.height);
    return image;
}

testing::AssertionResult Golden_Matches(const std::string& name, const RgbaImage& actual)
{
    const std::string path = GoldenPath(name);
    if (UpdateRequested()) {
        if (!Png_Write(path, actual))
            return testing::AssertionFailure() << "cannot write " << path;
        return testing::AssertionSuccess();
    }
    RgbaImage golden;
    if (!Png_Read(path, &golden))
        return testing::AssertionFailure() << "no golden image " << path << " (KAVO_UPDATE_GOLDENS=1 makes it)";
    if (golden.width != actual.width || golden.height != actual.height)
        return testing::AssertionFailure() << name << ": " << actual.width << " x " << actual.height
                                           << " against a golden of " << golden.width << " x " << golden.height;
    RgbaImage difference{actual.width, actual.height, std::vector<uint8_t>(actual.pixels.size(), 0)};
    int64_t differing = 0;
    int32_t firstX = -1;
    int32_t firstY = -1;
    for (int32_t y = 0; y < actual.height; ++y) {
        for (int32_t x = 0; x < actual.width; ++x) {
            const uint8_t* a = actual.At(x, y);
            const uint8_t* g = golden.At(x, y);
            bool differs = false;
            for (int c = 0; c < 4; ++c)
                differs = differs || std::abs(a[c] - g[c]) > kTolerance;
            uint8_t* d = difference.pixels.data() + (static_cast<size_t>(y) * actual.width + x) * 4;
            d[0] = differs ? 255 : static_cast<uint8_t>(a[0] / 4);
            d[1] = differs ? 0 : static_cast<uint8_t>(a[1] / 4);
            d[2] = differs ? 0 : static_cast<uint8_t>(a[2] / 4);
            d[3] = 255;
            if (differs && differing++ == 0) {
                firstX = x;
                firstY = y;
            }
        }
    }
    if (differing == 0)
        return testing::AssertionSuccess();
    const std::string actualPath = name + ".actual.png";
    const std::string differencePath = name + ".difference.png";
    Png_Write(actualPath, actual);
    Png_Write(differencePath, difference);
    const uint8_t* a = actual.At(firstX, firstY);
    const uint8_t* g = golden.At(firstX, firstY);
    char first[160];
    std::snprintf(first, sizeof first, "first at (%d, %d): %d,%d,%d,%d against %d,%d,%d,%d", firstX, firstY, a[0], a[1],
                  a[2], a[3], g[0], g[1], g[2], g[3]);
    return testing::AssertionFailure() << name << ": " << differing << " pixels differ; " << first << "; wrote "
                                       << actualPath << " and " << differencePath;
}

HeadlessGraphics::HeadlessGraphics(int32_t width, int32_t height, uint32_t displayFlags)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    Window_SetHeadless(true);
    m_ready = Win32_CreateMainWindow(width, height) && Runner_InitGraphics(displayFlags);
}

HeadlessGraphics::~HeadlessGraphics()
{
    Runner_ShutdownGraphics();
    Win32_DestroyMainWindow();
    OS_Video_Quit();
}

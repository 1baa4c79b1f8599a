// Test support: golden images. A scene is drawn headless (SDL's offscreen
// driver, Mesa's software rasteriser) into the ScreenTexture, read back and
// compared with a PNG under tests/goldens: every channel of every pixel
// within 2. On a mismatch the actual image and a difference image (red where
// pixels differ) are written beside the test's working folder and named in
// the failure. KAVO_UPDATE_GOLDENS=1 in the environment rewrites the goldens
// instead (after a reviewed change of the renderer).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct RgbaImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // RGBA, top row first

    const uint8_t* At(int32_t x, int32_t y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

bool Png_Write(const std::string& path, const RgbaImage& image);
bool Png_Read(const std::string& path, RgbaImage* image);

// The ScreenTexture as it stands now (the batch flushed first).
RgbaImage Golden_ReadScreen();
// Compares with tests/goldens/<name>.png.
testing::AssertionResult Golden_Matches(const std::string& name, const RgbaImage& actual);

// The main window and graphics, headless, for the lifetime of the object.
class HeadlessGraphics {
public:
    // displayFlags: the game's display flags (keep aspect, ...).
    HeadlessGraphics(int32_t width, int32_t height, uint32_t displayFlags = 0);
    ~HeadlessGraphics();
    HeadlessGraphics(const HeadlessGraphics&) = delete;
    HeadlessGraphics& operator=(const HeadlessGraphics&) = delete;
    bool Ready() const { return m_ready; }

private:
    bool m_ready = false;
};

// The room drawing's arithmetic: letterboxing, the GUI transform, the port
// scale and the render size a room asks for.
#include "engine/draw/room_draw_geometry.h"
#include "engine/world/room.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

struct LetterboxCase {
    const char* name;
    int32_t surfaceWidth, surfaceHeight, width, height;
    bool keepAspect;
    PictureRect expected;
};

TEST(RoomDrawGeometry, LetterboxPlacesThePicture)
{
    const LetterboxCase cases[] = {
        {"640x480 in 1920x1080 keeps its aspect", 640, 480, 1920, 1080, true, {240, 0, 1440, 1080}},
        {"640x480 in 960x540 keeps its aspect", 640, 480, 960, 540, true, {120, 0, 720, 540}},
        {"a wide surface gets bars above and below", 800, 200, 400, 400, true, {0, 150, 400, 100}},
        {"the same aspect fills the window", 320, 240, 640, 480, true, {0, 0, 640, 480}},
        {"without keep aspect it stretches", 640, 480, 1920, 1080, false, {0, 0, 1920, 1080}},
        {"an empty surface draws nothing", 0, 480, 1920, 1080, true, {0, 0, 0, 0}},
        {"an empty window draws nothing", 640, 480, 0, 0, true, {0, 0, 0, 0}},
    };
    for (const LetterboxCase& c : cases) {
        const PictureRect p = AppSurface_Letterbox(c.surfaceWidth, c.surfaceHeight, c.width, c.height, c.keepAspect);
        EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.name;
        EXPECT_FLOAT_EQ(p.width, c.expected.width) << c.name;
        EXPECT_FLOAT_EQ(p.height, c.expected.height) << c.name;
    }
}

// Where a GUI point lands in window pixels: the view transform, then the
// projection of the whole window centred on the origin.
float WindowX(const GuiTransform& t, float guiX, int32_t windowWidth)
{
    return guiX * t.scaleX + t.translateX + static_cast<float>(windowWidth) / 2.0f;
}
float WindowY(const GuiTransform& t, float guiY, int32_t windowHeight)
{
    return guiY * t.scaleY + t.translateY + static_cast<float>(windowHeight) / 2.0f;
}

TEST(RoomDrawGeometry, GuiSpaceCoversTheApplicationSurfacesPicture)
{
    // A 640 x 480 GUI on the letterboxed picture (120, 0, 840, 540) of a 960 x 540 window.
    const GuiTransform t = Gui_ComputeTransform(GuiSettings{}, 960, 540, 640, 480, 120, 0, 840, 540);
    EXPECT_FLOAT_EQ(t.scaleX, 720.0f / 640.0f);
    EXPECT_FLOAT_EQ(t.scaleY, 540.0f / 480.0f);
    // The GUI's corners land on the picture's corners.
    EXPECT_FLOAT_EQ(WindowX(t, 0, 960), 120.0f);
    EXPECT_FLOAT_EQ(WindowX(t, 640, 960), 840.0f);
    EXPECT_FLOAT_EQ(WindowY(t, 0, 540), 0.0f);
    EXPECT_FLOAT_EQ(WindowY(t, 480, 540), 540.0f);
    // The inverse takes a window position back to GUI space.
    EXPECT_NEAR(840.0f * t.inverseScaleX + t.inverseTranslateX, 640.0f, 1e-3);
    EXPECT_NEAR(270.0f * t.inverseScaleY + t.inverseTranslateY, 240.0f, 1e-3);
    // The cull rectangle is the GUI space the whole window shows, bars included.
    EXPECT_FLOAT_EQ(t.cullLeft, -107.0f);
    EXPECT_FLOAT_EQ(t.cullRight, 747.0f);
    EXPECT_FLOAT_EQ(t.cullTop, 0.0f);
    EXPECT_FLOAT_EQ(t.cullBottom, 480.0f);
}

TEST(RoomDrawGeometry, GuiSizeSourcesAndMaximise)
{
    struct Case {
        const char* name;
        GuiSettings settings;
        int32_t appWidth, appHeight;
        float scaleX, scaleY, translateX, translateY;
    };
    GuiSettings sized;
    sized.width = 320;
    sized.height = 240;
    GuiSettings zero;
    zero.width = 0;
    zero.height = 0;
    GuiSettings maximised;
    maximised.maximise = true;
    maximised.maximiseScaleX = 2.0f;
    maximised.maximiseScaleY = 3.0f;
    GuiSettings offset = maximised;
    offset.maximiseOffsetX = 10.0f;
    const Case cases[] = {
        {"the GUI size setting wins", sized, 640, 480, 2.0f, 2.0f, -320.0f, -240.0f},
        {"without a surface the window size", GuiSettings{}, -1, -1, 1.0f, 1.0f, -320.0f, -240.0f},
        {"a GUI size of 0 keeps scale 1", zero, 640, 480, 1.0f, 1.0f, -320.0f, -240.0f},
        {"maximise takes its scales about the top-left", maximised, 640, 480, 2.0f, 3.0f, -320.0f, -240.0f},
        {"a maximise offset moves it", offset, 640, 480, 2.0f, 3.0f, -310.0f, -240.0f},
    };
    for (const Case& c : cases) {
        const GuiTransform t = Gui_ComputeTransform(c.settings, 640, 480, c.appWidth, c.appHeight, 0, 0, 640, 480);
        EXPECT_FLOAT_EQ(t.scaleX, c.scaleX) << c.name;
        EXPECT_FLOAT_EQ(t.scaleY, c.scaleY) << c.name;
        EXPECT_FLOAT_EQ(t.translateX, c.translateX) << c.name;
        EXPECT_FLOAT_EQ(t.translateY, c.translateY) << c.name;
        EXPECT_TRUE(std::isfinite(t.inverseScaleX) && std::isfinite(t.cullRight)) << c.name;
    }
}

RoomView View(bool visible, int32_t x, int32_t y, int32_t w, int32_t h)
{
    RoomView v;
    v.visible = visible;
    v.xport = x;
    v.yport = y;
    v.wport = w;
    v.hport = h;
    return v;
}

TEST(RoomDrawGeometry, PortScaleAndRenderSize)
{
    struct Case {
        const char* name;
        std::array<RoomView, 3> views;
        float scaleX, scaleY;
        int32_t renderWidth, renderHeight;
    };
    const Case cases[] = {
        {"two ports side by side fill the surface",
         {View(true, 0, 0, 320, 480), View(true, 320, 0, 320, 480), View(false, 0, 0, 5000, 5000)}, 1.0f, 1.0f, 640,
         480},
        {"ports half the surface's size scale by 2",
         {View(true, 0, 0, 160, 240), View(true, 160, 0, 160, 240), View(false, 0, 0, 0, 0)}, 2.0f, 2.0f, 320, 240},
        {"ports away from the origin measure their extent",
         {View(true, 100, 100, 320, 240), View(false, 0, 0, 0, 0), View(false, 0, 0, 0, 0)}, 2.0f, 2.0f, 420, 340},
        {"no visible view keeps 1 and asks 8 x 8",
         {View(false, 0, 0, 320, 480), View(false, 0, 0, 0, 0), View(false, 0, 0, 0, 0)}, 1.0f, 1.0f, 8, 8},
        {"an empty port keeps 1",
         {View(true, 10, 10, 0, 0), View(false, 0, 0, 0, 0), View(false, 0, 0, 0, 0)}, 1.0f, 1.0f, 10, 10},
        {"the client size limits the render size",
         {View(true, 0, 0, 2000, 2000), View(false, 0, 0, 0, 0), View(false, 0, 0, 0, 0)}, 0.32f, 0.24f, 1000, 800},
    };
    for (const Case& c : cases) {
        const PortScaleXY scale = Views_ComputePortScale(c.views.data(), 3, 640, 480);
        EXPECT_FLOAT_EQ(scale.x, c.scaleX) << c.name;
        EXPECT_FLOAT_EQ(scale.y, c.scaleY) << c.name;
        int32_t w = 0;
        int32_t h = 0;
        Room_WantedRenderSize(true, c.views.data(), 3, 1280, 960, 1000, 800, &w, &h);
        EXPECT_EQ(w, c.renderWidth) << c.name;
        EXPECT_EQ(h, c.renderHeight) << c.name;
    }
    int32_t w = 0;
    int32_t h = 0;
    Room_WantedRenderSize(false, nullptr, 0, 1280, 960, 1000, 800, &w, &h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 800);
}

} // namespace

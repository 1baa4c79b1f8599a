// The frame's room drawing: the application surface's upkeep and its copy
// to the window, the view loop (ports, view surfaces, view_current), the
// clears, the GUI pass and the balance check of the surface stack, drawn
// headless and read back from the window.
#include "engine/draw/app_surface_draw.h"
#include "engine/draw/draw_room.h"
#include "engine/draw/room_draw_hooks.h"
#include "engine/draw/room_draw_state.h"
#include "engine/draw/shapes.h"
#include "engine/draw/view_cameras.h"
#include "engine/layers/camera_registry.h"
#include "engine/layers/room_layers.h"
#include "engine/render/display.h"
#include "engine/render/draw_state.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/graphics.h"
#include "engine/render/surface.h"
#include "engine/render/surface_stack.h"
#include "engine/render/vertex_batch.h"
#include "engine/render/view_mapping.h"
#include "engine/render/batch_vertices.h"
#include "engine/render/window_state.h"
#include "engine/runtime/runtime_error.h"
#include "engine/vm/error_report.h"
#include "engine/world/room_views.h"
#include "tests/engine/runner/event_fixture.h"
#include "tests/support/golden_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kRed = 0x0000FFu;
constexpr uint32_t kGreen = 0x00FF00u;
constexpr uint32_t kBlue = 0xFF0000u;
constexpr uint32_t kWindowColour = 0x102030u;
constexpr int32_t kObject = 0;

class RoomDrawingTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        RoomDraw_InstallHooks();
        Error_SetVariableNamesLoaded(false);
        AddObject(kObject);
    }

    void TearDown() override
    {
        if (m_graphics != nullptr) {
            Surface_FreeAll();
            m_graphics.reset();
        }
        RoomLayers_FreeAll();
        g_CameraRegistry.Reset();
        g_CameraRegistry.SetDefaultCameraId(-1);
        ViewCameraCache_Reset();
        RoomDraw_Reset();
        g_ApplicationSurface = ApplicationSurface{};
        WindowState_Reset();
        EventTest::TearDown();
    }

    // The window, an application surface of its size, the default camera
    // and a room of roomWidth x roomHeight that keeps its display buffer.
    void Start(int32_t width, int32_t height, uint32_t displayFlags = 0)
    {
        m_graphics = std::make_unique<HeadlessGraphics>(width, height, displayFlags);
        ASSERT_TRUE(m_graphics->Ready());
        DrawState_Reset();
        Surface_ResetState();
        g_CameraRegistry.Reset();
        g_CameraRegistry.SetDefaultCameraId(g_CameraRegistry.Create()->Id());
        g_ApplicationSurface = ApplicationSurface{};
        g_ApplicationSurface.width = width;
        g_ApplicationSurface.height = height;
        Window_SetColour(kWindowColour);
        m_room->m_showColour = true;
        m_room->m_colour = kBlue;
        m_room->m_clearDisplayBuffer = true;
    }

    void Frame()
    {
        ASSERT_TRUE(Start_Frame());
        DrawRoom();
        m_screen = Golden_ReadScreen();
        End_Frame(false);
    }

    // 0xBBGGRR of a window pixel of the last frame.
    uint32_t Pixel(int32_t x, int32_t y) const
    {
        const uint8_t* p = m_screen.At(x, y);
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
    }

    void RecordViewCurrent(int32_t number)
    {
        AddEvent(kObject, 8, number, [this, number](CInstance*, CInstance*) {
            m_viewCurrent.push_back(std::to_string(number) + ":" + std::to_string(g_ViewCurrent));
        });
    }

    RoomView& View(int32_t n, float x, float y, float w, float h, int32_t px, int32_t py, int32_t pw, int32_t ph)
    {
        RoomView& view = m_room->m_views[static_cast<size_t>(n)];
        view.visible = true;
        view.xview = x;
        view.yview = y;
        view.wview = w;
        view.hview = h;
        view.xport = px;
        view.yport = py;
        view.wport = pw;
        view.hport = ph;
        view.cameraID = g_CameraRegistry.CreateFromRoomView(view)->Id();
        return view;
    }

    std::unique_ptr<HeadlessGraphics> m_graphics;
    RgbaImage m_screen;
    std::vector<std::string> m_viewCurrent;
};

TEST_F(RoomDrawingTest, WithoutViewsTheRoomFillsTheApplicationSurfaceOnce)
{
    Start(64, 48);
    m_room->m_width = 32;
    m_room->m_height = 24;
    for (int32_t number : {76, 72, 73, 77, 64})
        RecordViewCurrent(number);
    AddEvent(kObject, 8, 0, [this](CInstance*, CInstance*) {
        m_viewCurrent.push_back("0:" + std::to_string(g_ViewCurrent));
        Draw_SetColour(kRed);
        Draw_Rectangle(0, 0, 16, 12, false);
    });
    Prepare();
    RoomLayers_PlaceInstance(m_room.get(), NewInstance(kObject));
    Frame();
    // Room pixels are twice as large on the 64 x 48 surface and window.
    EXPECT_EQ(Pixel(2, 2), kRed);
    EXPECT_EQ(Pixel(30, 22), kRed);
    EXPECT_EQ(Pixel(34, 26), kBlue);
    EXPECT_EQ(Pixel(62, 46), kBlue);
    const std::vector<std::string> once = {"76:0", "72:0", "0:0", "73:0", "77:0", "64:0"};
    EXPECT_EQ(m_viewCurrent, once);
    EXPECT_EQ(SurfaceStack_Depth(), 0);
}

TEST_F(RoomDrawingTest, EachViewDrawsThroughItsOwnPortAndCamera)
{
    Start(64, 32);
    m_room->m_width = 200;
    m_room->m_height = 100;
    m_room->m_enableViews = true;
    View(0, 0, 0, 32, 32, 0, 0, 32, 32);
    View(1, 100, 0, 32, 32, 32, 0, 32, 32);
    for (int32_t number : {76, 72, 73, 77, 74, 64, 75})
        RecordViewCurrent(number);
    AddEvent(kObject, 8, 0, [this](CInstance*, CInstance*) {
        m_viewCurrent.push_back("0:" + std::to_string(g_ViewCurrent));
        Draw_SetColour(kRed);
        Draw_Rectangle(0, 0, 8, 8, false);
        Draw_SetColour(kGreen);
        Draw_Rectangle(100, 0, 108, 8, false);
    });
    Prepare();
    RoomLayers_PlaceInstance(m_room.get(), NewInstance(kObject));
    Frame();
    EXPECT_EQ(Pixel(2, 2), kRed) << "view 0 shows the room's left";
    EXPECT_EQ(Pixel(34, 2), kGreen) << "view 1 shows x 100 in its port";
    EXPECT_EQ(Pixel(20, 20), kBlue);
    const std::vector<std::string> expected = {"76:0", "72:0", "0:0", "73:0", "72:1", "0:1", "73:1",
                                               "77:0", "74:0", "64:0", "75:0"};
    EXPECT_EQ(m_viewCurrent, expected);
}

TEST_F(RoomDrawingTest, ViewsEnabledButNoneVisibleDrawNothingInTheLoop)
{
    Start(32, 32);
    m_room->m_enableViews = true;
    RecordViewCurrent(0);
    Prepare();
    RoomLayers_PlaceInstance(m_room.get(), NewInstance(kObject));
    Frame();
    EXPECT_TRUE(m_viewCurrent.empty());
    EXPECT_EQ(SurfaceStack_Depth(), 0);
}

TEST_F(RoomDrawingTest, AViewWithASurfaceDrawsIntoItAndPopsIt)
{
    Start(32, 32);
    m_room->m_width = 64;
    m_room->m_height = 64;
    m_room->m_enableViews = true;
    const int32_t surface = Surface_Create(16, 16, -1, 6);
    ASSERT_GE(surface, 0);
    RoomView& view = View(0, 0, 0, 16, 16, 0, 0, 32, 32);
    view.reserved = surface;
    int32_t depthDuringDraw = -1;
    AddEvent(kObject, 8, 0, [&](CInstance*, CInstance*) {
        depthDuringDraw = SurfaceStack_Depth();
        Draw_SetColour(kRed);
        Draw_Rectangle(0, 0, 16, 16, false);
    });
    Prepare();
    RoomLayers_PlaceInstance(m_room.get(), NewInstance(kObject));
    Frame();
    EXPECT_EQ(depthDuringDraw, 2) << "the application surface, then the view's surface";
    EXPECT_EQ(SurfaceStack_Depth(), 0);
    EXPECT_NE(Pixel(8, 8), kRed) << "the view drew into its surface, not the application surface";
    GPUTexture* texture = Surface_GetGPUTexture(surface);
    ASSERT_NE(texture, nullptr);
    PixelBlock rgba = texture->ReadPixels(4, 4, 1, 1);
    ASSERT_NE(rgba, nullptr);
    EXPECT_EQ(rgba[0], 0xFF);
    EXPECT_EQ(rgba[1], 0x00);
    EXPECT_EQ(rgba[2], 0x00);
}

TEST_F(RoomDrawingTest, AnUnbalancedDrawSkipsGuiAndCursorOfThatFrameOnly)
{
    Start(32, 32);
    int32_t frame = 0;
    int32_t guiRuns = 0;
    const int32_t surface = Surface_Create(8, 8, -1, 6);
    AddEvent(kObject, 8, 0, [&](CInstance*, CInstance*) {
        if (frame == 1)
            Surface_SetTargetSlot(0, surface);
    });
    AddEvent(kObject, 8, 64, [&](CInstance*, CInstance*) { ++guiRuns; });
    Prepare();
    RoomLayers_PlaceInstance(m_room.get(), NewInstance(kObject));
    std::vector<std::string> errors;
    for (frame = 1; frame <= 3; ++frame) {
        testing::internal::CaptureStdout();
        Frame();
        errors.push_back(testing::internal::GetCapturedStdout());
        EXPECT_EQ(SurfaceStack_Depth(), 0) << "frame " << frame;
    }
    EXPECT_EQ(guiRuns, 2) << "frames 2 and 3 have their GUI pass";
    EXPECT_NE(errors[0].find("Unbalanced surface stack. You MUST use surface_reset_target() for each set."),
              std::string::npos)
        << errors[0];
    EXPECT_EQ(errors[1].find("Unbalanced"), std::string::npos) << errors[1];
    EXPECT_EQ(errors[2].find("Unbalanced"), std::string::npos) << errors[2];
}

struct ClearCase {
    const char* name;
    bool preDrawEvent;
    bool applicationSurface;
};

class RoomDrawingClearTest : public RoomDrawingTest, public testing::WithParamInterface<ClearCase> {};

// Frame 1 leaves red on the window; frame 2 reads the window back in Pre
// Draw (the clear ran just before it) or in Post Draw (the clear waited for
// the application surface's pop, or ran at once without one).
TEST_P(RoomDrawingClearTest, TheWindowIsClearedBeforeThePreDrawOrPostDrawEvents)
{
    const ClearCase& c = GetParam();
    Start(32, 32);
    m_room->m_showColour = false;
    g_ApplicationSurface.enabled = c.applicationSurface;
    g_ApplicationSurface.autoDraw = false;
    uint32_t seen = 0;
    int32_t frame = 1;
    AddEvent(kObject, 8, c.preDrawEvent ? 76 : 77, [&](CInstance*, CInstance*) {
        if (frame == 1) {
            Draw_SetColour(kRed);
            Draw_Rectangle(0, 0, 32, 32, false);
            return;
        }
        RgbaImage screen = Golden_ReadScreen();
        const uint8_t* p = screen.At(4, 4);
        seen = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
    });
    Prepare();
    RoomLayers_PlaceInstance(m_room.get(), NewInstance(kObject));
    Frame();
    frame = 2;
    Frame();
    EXPECT_EQ(seen, kWindowColour) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Clears, RoomDrawingClearTest,
                         testing::Values(ClearCase{"a Pre Draw event clears first", true, true},
                                         ClearCase{"without one the clear waits for the pop", false, true},
                                         ClearCase{"without a surface it clears at once", false, false}));

TEST_F(RoomDrawingTest, KeepAspectLetterboxesTheSurfaceInTheWindow)
{
    // The sample's window: 640 x 480 in 960 x 540 lands at (120, 0, 720, 540).
    Start(960, 540, kDisplayKeepAspect);
    g_ApplicationSurface.width = 640;
    g_ApplicationSurface.height = 480;
    m_room->m_width = 640;
    m_room->m_height = 480;
    m_room->m_colour = kGreen;
    Prepare();
    Frame();
    ASSERT_EQ(m_screen.width, 960);
    EXPECT_EQ(Pixel(119, 270), kWindowColour) << "left bar";
    EXPECT_EQ(Pixel(120, 0), kGreen);
    EXPECT_EQ(Pixel(839, 539), kGreen);
    EXPECT_EQ(Pixel(840, 270), kWindowColour) << "right bar";
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    AppSurface_GetPosition(&x1, &y1, &x2, &y2);
    EXPECT_EQ(x1, 120);
    EXPECT_EQ(y1, 0);
    EXPECT_EQ(x2, 840);
    EXPECT_EQ(y2, 540);
}

// The quad the copy to a 1920 x 1080 window puts in the batch (the test's
// window is smaller than the offscreen display allows for such a window).
std::vector<BatchVertex24> s_copied;
void RecordCopy(int32_t, GPUTexture*, uint32_t format, const void* vertices, int64_t count)
{
    if (format != sizeof(BatchVertex24))
        return;
    const auto* v = static_cast<const BatchVertex24*>(vertices);
    s_copied.assign(v, v + count);
}

TEST_F(RoomDrawingTest, A640x480SurfaceIn1920x1080IsDrawnAt240And1440x1080)
{
    Start(64, 48);
    const int32_t surface = Surface_Create(640, 480, -1, 6);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(Start_Frame());
    VertexBatch_Flush();
    s_copied.clear();
    VertexBatch_SetObserver(&RecordCopy);
    AppSurface_DrawToWindow(surface, 0, 0, 1920, 1080, true, true);
    VertexBatch_SetObserver(nullptr);
    End_Frame(false);
    ASSERT_FALSE(s_copied.empty());
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    for (const BatchVertex24& v : s_copied) {
        left = std::min(left, v.x);
        top = std::min(top, v.y);
        right = std::max(right, v.x);
        bottom = std::max(bottom, v.y);
    }
    EXPECT_FLOAT_EQ(left, 240.0f);
    EXPECT_FLOAT_EQ(top, 0.0f);
    EXPECT_FLOAT_EQ(right - left, 1440.0f);
    EXPECT_FLOAT_EQ(bottom - top, 1080.0f);
}

TEST_F(RoomDrawingTest, DisablingFreesTheSurfaceAndReEnablingKeepsItsSize)
{
    Start(64, 48);
    Prepare();
    Frame();
    const int32_t first = g_ApplicationSurface.surfaceId;
    ASSERT_TRUE(Surface_Exists(first));
    g_ApplicationSurface.resizePending = true;
    g_ApplicationSurface.pendingWidth = 40;
    g_ApplicationSurface.pendingHeight = 30;
    Frame();
    EXPECT_EQ(Surface_GetWidth(g_ApplicationSurface.surfaceId), 40) << "a resize waits for the next draw";
    // application_surface_enable(false), then (true).
    g_ApplicationSurface.restoreWidth = g_ApplicationSurface.width;
    g_ApplicationSurface.restoreHeight = g_ApplicationSurface.height;
    g_ApplicationSurface.enabled = false;
    Frame();
    EXPECT_EQ(g_ApplicationSurface.surfaceId, kNoApplicationSurface);
    EXPECT_EQ(g_ApplicationSurface.width, 64) << "a disabled surface follows the back buffer";
    g_ApplicationSurface.enabled = true;
    Frame();
    ASSERT_TRUE(Surface_Exists(g_ApplicationSurface.surfaceId));
    EXPECT_EQ(Surface_GetWidth(g_ApplicationSurface.surfaceId), 40);
    EXPECT_EQ(Surface_GetHeight(g_ApplicationSurface.surfaceId), 30);
}

} // namespace

// Mapping between the window, the application surface and the room: the
// letterbox, the view under a position (the highest-numbered one where ports
// overlap), a camera's view-projection both ways, and the inputs that must
// not divide by zero or overflow (zero-sized windows and ports, NaN and huge
// room positions, devices outside 0..9).
#include "engine/render/matrix.h"
#include "engine/render/view_mapping.h"
#include "engine/render/window_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct FakeRoom {
    bool exists = true;
    int32_t width = 1280;
    int32_t height = 960;
    bool visible[8] = {true, true, true, true, true, true, true, true};
    int32_t mouseX[10] = {};
    int32_t mouseY[10] = {};
    // Camera 7: a 2D camera over (100, 50, 200, 100).
    bool camera = true;
};
FakeRoom g_room;

bool RoomSize(int32_t* w, int32_t* h)
{
    *w = g_room.width;
    *h = g_room.height;
    return g_room.exists;
}
bool ViewVisible(int32_t n) { return n >= 0 && n < 8 && g_room.visible[n]; }
void Mouse(int32_t d, int32_t* x, int32_t* y)
{
    *x = g_room.mouseX[d];
    *y = g_room.mouseY[d];
}

// A camera looking at the centre of (x, y, w, h), as room views build theirs.
void Camera2D(float x, float y, float w, float h, Matrix* viewProj)
{
    const float eye[3] = {x + w / 2.0f, y + h / 2.0f, -16000.0f};
    const float target[3] = {x + w / 2.0f, y + h / 2.0f, 0.0f};
    const float up[3] = {0.0f, 1.0f, 0.0f};
    Matrix view;
    Matrix projection;
    Matrix_BuildLookAt(&view, eye, target, up);
    Matrix_BuildOrtho(&projection, w, h, 0.0f, 32000.0f);
    Matrix_Multiply(viewProj, view, projection);
}

bool Camera(int32_t id, Matrix* viewProj, Matrix* inverse)
{
    if (!g_room.camera || id != 7)
        return false;
    Camera2D(100.0f, 50.0f, 200.0f, 100.0f, viewProj);
    *inverse = *viewProj;
    return Matrix_Invert(inverse);
}

class ViewMappingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_room = FakeRoom{};
        WindowState_Reset();
        ViewSlots_Reset();
        ViewMappingHooks hooks;
        hooks.roomSize = RoomSize;
        hooks.roomViewVisible = ViewVisible;
        hooks.cameraMatrices = Camera;
        hooks.mousePosition = Mouse;
        ViewMapping_SetHooks(&hooks);
        Window(640, 480);
        Surface(640, 480, false);
    }
    void TearDown() override
    {
        ViewMapping_SetHooks(nullptr);
        ViewSlots_Reset();
        AppSurface_SetPlacement(AppSurfacePlacement{});
        WindowState_Reset();
    }
    static void Window(int32_t w, int32_t h) { Window_SetClientSize(w, h); }
    static void Surface(int32_t w, int32_t h, bool keepAspect, bool active = true)
    {
        AppSurface_SetPlacement(AppSurfacePlacement{w, h, keepAspect, active});
    }
    static void Port(int32_t n, float x, float y, float w, float h, int32_t camera = -1, int32_t surface = -1)
    {
        ViewSlot slot;
        slot.viewX = 100.0f;
        slot.viewY = 50.0f;
        slot.viewWidth = 200.0f;
        slot.viewHeight = 100.0f;
        slot.portX = x;
        slot.portY = y;
        slot.portWidth = w;
        slot.portHeight = h;
        slot.cameraId = camera;
        slot.surfaceId = surface;
        ViewSlot_Set(n, slot);
    }
};

TEST_F(ViewMappingTest, TheApplicationSurfaceIsLetterboxedOnlyWithKeepAspectWhileActive)
{
    struct Case {
        int32_t windowW, windowH, surfaceW, surfaceH;
        bool keepAspect, active;
        int32_t x1, y1, x2, y2;
    } const cases[] = {
        {1920, 1080, 1280, 960, true, true, 240, 0, 1680, 1080},
        {960, 540, 640, 480, true, true, 120, 0, 840, 540},
        {640, 960, 640, 480, true, true, 0, 240, 640, 720},   // bars above and below
        {1920, 1080, 1280, 960, false, true, 0, 0, 1920, 1080},
        {1920, 1080, 1280, 960, true, false, 0, 0, 1920, 1080},
        {1920, 1080, 0, 0, true, true, 0, 0, 1920, 1080},     // no surface size yet
        {0, 0, 640, 480, true, true, 0, 0, 0, 0},             // minimised window
    };
    for (const Case& c : cases) {
        Window(c.windowW, c.windowH);
        Surface(c.surfaceW, c.surfaceH, c.keepAspect, c.active);
        int32_t x1 = -1, y1 = -1, x2 = -1, y2 = -1;
        AppSurface_GetPosition(&x1, &y1, &x2, &y2);
        EXPECT_EQ((std::array<int32_t, 4>{x1, y1, x2, y2}), (std::array<int32_t, 4>{c.x1, c.y1, c.x2, c.y2}))
            << c.windowW << "x" << c.windowH << " surface " << c.surfaceW << "x" << c.surfaceH;
        int32_t ox = -1, oy = -1;
        AppSurface_LetterboxOffsets(&ox, &oy);
        EXPECT_EQ(ox, c.x1);
        EXPECT_EQ(oy, c.y1);
    }
}

TEST_F(ViewMappingTest, OverlappingViewsMapThroughTheHigherNumberedOne)
{
    Port(0, 0, 0, 640, 480);
    Port(3, 320, 0, 320, 240);
    ViewSlots_ComputePortScale(640, 480);
    struct Case {
        int32_t x, y;
        int32_t view;
        int32_t roomX, roomY;  // port-relative: these views have no camera
    } const cases[] = {
        {400, 100, 3, 80, 100},   // in both ports
        {100, 100, 0, 100, 100},  // only in view 0
        {400, 300, 0, 400, 300},  // below view 3's port
    };
    for (const Case& c : cases) {
        int32_t rx = 0, ry = 0;
        Window_ToRoom(c.x, c.y, &rx, &ry);
        EXPECT_EQ(rx, c.roomX) << c.x << "," << c.y;
        EXPECT_EQ(ry, c.roomY) << c.x << "," << c.y;
        EXPECT_EQ(View_IndexAt(c.x, c.y), c.view) << c.x << "," << c.y;
    }
}

TEST_F(ViewMappingTest, CandidatesAreVisibleRoomViewsDrawingToTheApplicationSurface)
{
    Port(1, 0, 0, 320, 480);
    Port(2, 320, 0, 320, 480, -1, 5);  // draws to a surface
    Port(9, 0, 0, 640, 480);           // beyond the room's eight views
    ViewSlots_ComputePortScale(640, 480);
    EXPECT_EQ(View_IndexAt(100, 10), 1);
    EXPECT_EQ(View_IndexAt(400, 10), -1) << "no candidate holds it";
    int32_t rx = 0, ry = 0;
    Window_ToRoom(400, 10, &rx, &ry);
    EXPECT_EQ(rx, 400) << "the last candidate tried (view 1) maps it";
    g_room.visible[1] = false;
    Window_ToRoom(320, 240, &rx, &ry);
    EXPECT_EQ(rx, 640) << "without a candidate the room is stretched over the window";
    EXPECT_EQ(ry, 480);
    g_room.exists = false;
    Window_ToRoom(320, 240, &rx, &ry);
    EXPECT_EQ(rx, 320) << "without a room the window position";
    EXPECT_EQ(View_IndexAt(100, 10), -1);
}

TEST_F(ViewMappingTest, ACameraMapsBothWays)
{
    // View (100, 50, 200, 100) shown in port (0, 0, 640, 480) of a 640 x 480 surface.
    Port(0, 0, 0, 640, 480, 7);
    ViewSlots_ComputePortScale(640, 480);
    struct Case {
        int32_t windowX, windowY, roomX, roomY;
    } const cases[] = {
        {320, 240, 200, 100},  // centre to centre
        {0, 0, 100, 50},
        {480, 120, 250, 75},
    };
    for (const Case& c : cases) {
        int32_t rx = 0, ry = 0;
        ASSERT_TRUE(View_WindowToRoom(0, c.windowX, c.windowY, &rx, &ry));
        EXPECT_EQ(rx, c.roomX) << c.windowX << "," << c.windowY;
        EXPECT_EQ(ry, c.roomY) << c.windowX << "," << c.windowY;
        int32_t wx = 0, wy = 0;
        View_RoomToWindow(0, static_cast<float>(c.roomX), static_cast<float>(c.roomY), &wx, &wy);
        EXPECT_NEAR(wx, c.windowX, 1) << c.roomX << "," << c.roomY;
        EXPECT_NEAR(wy, c.windowY, 1) << c.roomX << "," << c.roomY;
    }
    // The window is twice the surface, letterboxed: the same room positions.
    Window(1280, 1080);
    Surface(640, 480, true);
    int32_t rx = 0, ry = 0;
    Window_ToRoom(640, 60 + 480, &rx, &ry);
    EXPECT_EQ(rx, 200);
    EXPECT_EQ(ry, 100);
}

TEST_F(ViewMappingTest, TheMouseMapsOnlyForDevicesZeroToNine)
{
    Port(0, 0, 0, 640, 480, 7);
    ViewSlots_ComputePortScale(640, 480);
    g_room.mouseX[0] = 320;
    g_room.mouseY[0] = 240;
    g_room.mouseX[9] = 0;
    g_room.mouseY[9] = 0;
    EXPECT_EQ(Mouse_GetRoomX(0), 200);
    EXPECT_EQ(Mouse_GetRoomY(0), 100);
    EXPECT_EQ(Mouse_GetRoomX(9), 100);
    for (const int32_t device : {10, -1, 1000})
        EXPECT_EQ(Mouse_GetRoomX(device), 0) << device;
    EXPECT_EQ(Mouse_GetWindowX(), 320);
    EXPECT_EQ(View_MouseWindowToRoomX(0), 200);
    EXPECT_EQ(View_MouseWindowToRoomY(0), 100);
    for (const int32_t view : {-1, 1, 32})
        EXPECT_EQ(View_MouseWindowToRoomX(view), 0) << "view " << view << " cannot map";
    g_room.exists = false;
    EXPECT_EQ(Mouse_GetRoomX(0), 320) << "without a room the window position";
}

TEST_F(ViewMappingTest, ZeroDivisorsMapToZeroAndConversionsSaturate)
{
    // A window as wide as its two letterbox bars.
    Port(0, 0, 0, 640, 480, 7);
    Port(1, 10, 10, 0, 480, 7);  // zero-wide port: cannot map
    ViewSlots_ComputePortScale(640, 480);
    Window(0, 0);
    int32_t rx = -1, ry = -1;
    EXPECT_TRUE(View_WindowToRoom(0, 50, 50, &rx, &ry));
    EXPECT_EQ(rx, 100) << "the surface position is 0: the view's left edge";
    rx = 123;
    EXPECT_FALSE(View_WindowToRoom(1, 50, 50, &rx, &ry));
    EXPECT_EQ(rx, 123) << "nothing written";
    g_room.visible[0] = false;
    g_room.visible[1] = false;
    Window_ToRoom(50, 50, &rx, &ry);
    EXPECT_EQ(rx, 0) << "room width / zero window width";

    // Ports of no width keep the scale at 1.
    ViewSlots_Reset();
    Port(0, 10, 10, 0, 0);
    ViewSlots_ComputePortScale(640, 480);
    EXPECT_EQ(ViewSlots_GetPortScale().x, 1.0f);
    EXPECT_EQ(ViewSlots_GetPortScale().y, 1.0f);
    ViewSlots_Reset();
    ViewSlots_ComputePortScale(640, 480);
    EXPECT_EQ(ViewSlots_GetPortScale().x, 1.0f) << "no set view";
    Port(0, 0, 0, 320, 240);
    Port(1, 320, 240, 320, 240);
    ViewSlots_ComputePortScale(1280, 960);
    EXPECT_EQ(ViewSlots_GetPortScale().x, 2.0f);
    EXPECT_EQ(ViewSlots_GetPortScale().y, 2.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int32_t big = std::numeric_limits<int32_t>::max();
    const int32_t small = std::numeric_limits<int32_t>::min();
    struct Case {
        int32_t view;
        float x, y;
        int32_t outX, outY;
    } const cases[] = {
        {5, 1e30f, -1e30f, big, small},  // unset view: the rounded position, saturated
        {5, nan, 2.5f, 0, 2},
        {-1, 3.4f, -3.6f, 3, -4},
        {0, nan, nan, 0, 0},  // through a camera
        {0, 1e30f, 0.0f, big, -240},  // room y 0 lies half a port above view 0
    };
    ViewSlots_Reset();
    Port(0, 0, 0, 640, 480, 7);
    for (const Case& c : cases) {
        int32_t x = -7, y = -7;
        View_RoomToWindow(c.view, c.x, c.y, &x, &y);
        EXPECT_EQ(x, c.outX) << "view " << c.view << " x " << c.x;
        EXPECT_EQ(y, c.outY) << "view " << c.view << " y " << c.y;
    }
}

TEST_F(ViewMappingTest, AViewWithoutAProjectionDepthMapsToZero)
{
    // A projection whose w row is all zero: w = 0 for every position.
    g_room.camera = false;
    ViewMappingHooks hooks;
    hooks.roomSize = RoomSize;
    hooks.roomViewVisible = ViewVisible;
    hooks.mousePosition = Mouse;
    hooks.cameraMatrices = [](int32_t, Matrix* viewProj, Matrix* inverse) {
        *viewProj = Matrix{};
        *inverse = Matrix{};
        return true;
    };
    ViewMapping_SetHooks(&hooks);
    Port(0, 0, 0, 640, 480, 1);
    int32_t x = -7, y = -7;
    View_RoomToWindow(0, 10.0f, 20.0f, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

} // namespace

// The window state's requests on a hidden window: size requests and the
// change countdown that applies them, full-screen and border switches, the
// cursor constants and the mouse lock, captions under the run mode, the
// window colour and the choice of monitor.
#include "engine/platform/host_state.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/graphics.h"
#include "engine/render/window_state.h"
#include "os/os_cursor.h"
#include "os/os_window.h"
#include "os/os_window_frame.h"
#include "tests/support/golden_image.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <vector>

namespace {

class WindowStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WindowState_Reset();
        m_graphics = std::make_unique<HeadlessGraphics>(160, 120);
        ASSERT_TRUE(m_graphics->Ready());
        // The game shows the cursor; the mouse lock is this module's own.
        WindowHooks hooks;
        hooks.showCursor = [] { return true; };
        Window_SetHooks(&hooks);
    }
    void TearDown() override
    {
        m_graphics.reset();
        WindowState_Reset();
        Window_SetHooks(nullptr);
    }
    static void RunFrames(int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i)
            Window_RunChangeCountdown();
    }
    std::unique_ptr<HeadlessGraphics> m_graphics;
};

TEST_F(WindowStateTest, SizeRequestsWaitForTheCountdownThatTheLastOneStarted)
{
    Window_SetSize(0, 600);
    Window_SetSize(800, -1);
    EXPECT_EQ(Window_State().requestedWidth, -1) << "sizes not above 0 are ignored";
    Window_SetSize(160, 120);
    EXPECT_EQ(Window_State().requestedWidth, 160) << "stored";
    EXPECT_EQ(Window_GetChangeCountdown(), 0) << "but the client has that size already";

    Window_SetSize(200, 100);
    EXPECT_EQ(Window_GetChangeCountdown(), kWindowChangeFrames);
    EXPECT_TRUE(Window_State().keepPosition);
    EXPECT_EQ(Window_GetClientWidth(), 200) << "the window takes the size at once";
    RunFrames(5);
    Window_SetSize(300, 200);
    EXPECT_EQ(Window_GetChangeCountdown(), kWindowChangeFrames) << "a second request starts again";
    RunFrames(kWindowChangeFrames - 1);
    ASSERT_EQ(Window_GetChangeCountdown(), 1);
    Window_SetSize(320, 240);
    EXPECT_EQ(Window_GetChangeCountdown(), 1) << "a change about to apply is not postponed";
    RunFrames(1);
    EXPECT_EQ(Window_GetChangeCountdown(), 0);
    EXPECT_EQ(Window_GetClientWidth(), 320);
    EXPECT_EQ(Window_GetClientHeight(), 240);
    ASSERT_NE(GPUTexture_Screen(), nullptr);
    EXPECT_EQ(GPUTexture_Screen()->width, 320) << "the ScreenTexture is made again at the new size";
    EXPECT_EQ(GPUTexture_Screen()->height, 240);
    EXPECT_EQ(Window_State().requestedWidth, -1) << "the request is spent";
    EXPECT_FALSE(Window_State().keepPosition);

    Window_SetChangeCountdown(15);
    Window_SetSize(100, 100);
    EXPECT_EQ(Window_GetChangeCountdown(), 15) << "a longer countdown is kept";
}

TEST_F(WindowStateTest, FullScreenWaitsUnlessBorderlessWhichRestylesAtOnce)
{
    Window_SetFullscreen(false);
    EXPECT_EQ(Window_GetChangeCountdown(), 0) << "no change";
    Window_SetFullscreen(true);
    EXPECT_TRUE(Window_GetFullscreen());
    EXPECT_EQ(Window_GetChangeCountdown(), kWindowChangeFrames);
    EXPECT_TRUE(Window_HasBorder()) << "the exclusive switch waits for the countdown";
    EXPECT_EQ(Window_GetWindowedWidth(), 160);
    EXPECT_EQ(Window_GetWindowedHeight(), 120);

    WindowState_Reset();
    Window_SetBorderlessFullscreen(true);
    Window_SetFullscreen(true);
    EXPECT_FALSE(Window_HasBorder());
    Window_SetFullscreen(false);
    EXPECT_TRUE(Window_HasBorder());

    WindowState_Reset();
    Window_SetShowBorder(true);
    EXPECT_EQ(Window_GetChangeCountdown(), 0) << "already bordered";
    Window_SetShowBorder(false);
    EXPECT_FALSE(Window_HasBorder());
    EXPECT_EQ(Window_GetChangeCountdown(), kWindowChangeFrames);
}

TEST_F(WindowStateTest, CursorConstantsChooseSlots)
{
    struct Case {
        int32_t constant;
        OS_Cursor shown;
    } const cases[] = {
        {0, OS_Cursor::Arrow},      {-2, OS_Cursor::Arrow},      {-1, OS_Cursor::None},
        {-5, OS_Cursor::None},      {-3, OS_Cursor::Cross},      {-4, OS_Cursor::IBeam},
        {-6, OS_Cursor::SizeNESW},  {-7, OS_Cursor::SizeNS},     {-8, OS_Cursor::SizeNWSE},
        {-9, OS_Cursor::SizeWE},    {-10, OS_Cursor::UpArrow},   {-11, OS_Cursor::Wait},
        {-12, OS_Cursor::Hand},     {-21, OS_Cursor::Hand},      {-13, OS_Cursor::No},
        {-18, OS_Cursor::No},       {-19, OS_Cursor::AppStarting}, {-22, OS_Cursor::SizeAll},
    };
    for (const Case& c : cases) {
        Window_SetCursor(-3);
        Window_SetCursor(c.constant);
        EXPECT_EQ(OS_GetCursor(), c.shown) << c.constant;
        EXPECT_EQ(Window_GetCursor(), c.constant);
    }
    for (const int32_t kept : {-20, 1, -23, 5}) {
        Window_SetCursor(-4);
        Window_SetCursor(kept);
        EXPECT_EQ(OS_GetCursor(), OS_Cursor::IBeam) << kept << " keeps the cursor";
        EXPECT_EQ(Window_GetCursor(), kept) << "but is remembered";
    }

    Window_SetCursor(-11);
    Window_SetMouseLocked(true);
    EXPECT_TRUE(Window_GetMouseLocked());
    EXPECT_EQ(OS_GetCursor(), OS_Cursor::None) << "locking hides the cursor";
    for (const int32_t constant : {0, -3, -22}) {
        Window_SetCursor(constant);
        EXPECT_EQ(OS_GetCursor(), OS_Cursor::None) << constant;
    }
    Window_SetMouseLocked(false);
    EXPECT_EQ(OS_GetCursor(), OS_Cursor::SizeAll) << "unlocking shows the last constant's cursor";

    // Without the game's show-cursor option nothing is shown or remembered.
    WindowHooks hooks;
    hooks.showCursor = [] { return false; };
    Window_SetHooks(&hooks);
    Window_SetCursor(-3);
    EXPECT_EQ(OS_GetCursor(), OS_Cursor::SizeAll);
    EXPECT_EQ(Window_State().cursorSlot, static_cast<int32_t>(OS_Cursor::SizeAll));
}

TEST(CursorShapes, FifteenSlotsShowTheSystemsTwelveShapes)
{
    std::set<int32_t> shapes;
    for (int32_t slot = 0; slot < kCursorSlotCount; ++slot) {
        const int32_t shape = OS_CursorSystemShape(static_cast<OS_Cursor>(slot));
        if (shape >= 0)
            shapes.insert(shape);
    }
    EXPECT_EQ(shapes.size(), static_cast<size_t>(SDL_NUM_SYSTEM_CURSORS));
    EXPECT_EQ(OS_CursorSystemShape(OS_Cursor::UpArrow), SDL_SYSTEM_CURSOR_ARROW);
    EXPECT_EQ(OS_CursorSystemShape(OS_Cursor::Help), SDL_SYSTEM_CURSOR_ARROW);
    EXPECT_EQ(OS_CursorSystemShape(OS_Cursor::None), -1);
    EXPECT_EQ(OS_CursorSystemShape(static_cast<OS_Cursor>(15)), -1);
}

TEST_F(WindowStateTest, CaptionsFollowTheRunModeUnlessForced)
{
    Window_SetCaption("first");
    EXPECT_STREQ(Window_GetCaption(), "first");
    WindowHooks hooks;
    hooks.runMode = [] { return 1; };
    Window_SetHooks(&hooks);
    Window_SetCaption("ignored");
    EXPECT_STREQ(Window_GetCaption(), "first");
    Window_SetCaption("forced", true);
    EXPECT_STREQ(Window_GetCaption(), "forced");
    EXPECT_STREQ(SDL_GetWindowTitle(OS_Window_Handle(Host_MainWindow())), "forced");
    Window_SetCaption(nullptr, true);
    EXPECT_STREQ(Window_GetCaption(), "");
}

TEST(WindowColour, KeepsTheLow24BitsUnderOpaqueAlpha)
{
    WindowState_Reset();
    Window_SetColour(0x7F123456u);
    EXPECT_EQ(Window_State().colour, 0xFF123456u);
    EXPECT_EQ(Window_GetColour(), 0x123456u);
    WindowState_Reset();
}

TEST(Monitors, TheLargestOverlapWinsElseTheNearestWhenAsked)
{
    // Two 100 x 100 monitors side by side, a third far below.
    std::vector<double> list;
    for (const auto& m : std::vector<std::array<double, 4>>{{0, 0, 100, 100}, {100, 0, 200, 100}, {0, 500, 100, 600}})
        list.insert(list.end(), {0, 0, 0, 0, m[0], m[1], m[2], m[3]});
    struct Case {
        int32_t x, y, w, h;
        bool nearest;
        int32_t best;
    } const cases[] = {
        {10, 10, 20, 20, false, 0},
        {90, 10, 20, 20, false, 0},    // 10 x 20 on each: the first
        {80, 10, 40, 20, false, 0},    // a tie: the first
        {85, 10, 40, 20, false, 1},    // more on the second
        {300, 10, 20, 20, false, -1},  // on none
        {300, 10, 20, 20, true, 1},
        {10, 450, 20, 20, true, 2},
        {-50, 300, 20, 20, true, 2},   // 180 above the third, 200 below the first
        {-50, 200, 20, 20, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Monitor_FindBest(c.x, c.y, c.w, c.h, 3, list.data(), c.nearest), c.best)
            << c.x << "," << c.y << " " << c.w << "x" << c.h;
    EXPECT_EQ(Monitor_FindBest(0, 0, 10, 10, 0, list.data(), true), -1);
}

TEST_F(WindowStateTest, MonitorRectanglesCarryTheOverlap)
{
    std::vector<double> list;
    const int32_t count = Monitor_GetRects(-100, -100, 50, 40, &list);
    ASSERT_GE(count, 1);
    ASSERT_EQ(list.size(), static_cast<size_t>(count) * 8);
    const double left = list[4];
    const double top = list[5];
    EXPECT_GT(list[6], left);
    EXPECT_GT(list[7], top);
    EXPECT_EQ(list[0], std::max(-100.0, left));
    EXPECT_EQ(list[2], std::min(50.0, list[6]));
    EXPECT_EQ(list[3], std::min(40.0, list[7]));
}

} // namespace

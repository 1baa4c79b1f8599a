#include "engine/render/display.h"
#include "engine/render/graphics.h"
#include "engine/render/vertex_batch.h"
#include "engine/runner/window.h"
#include "os/os_window.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Boots the main window and the graphics the way start-up does, headless on
// the offscreen driver, and takes them down again like the shutdown.
class MainWindowGraphics : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        m_hadDriver = driver != nullptr;
        if (m_hadDriver)
            m_driver = driver;
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        Window_SetHeadless(true);
    }
    void TearDown() override
    {
        Runner_ShutdownGraphics();
        Win32_DestroyMainWindow();
        Window_SetCloseHandler(nullptr);
        OS_Video_Quit();
        VsyncEnabled = true;
        VBlanksPerFrame = 1;
        if (m_hadDriver)
            setenv("SDL_VIDEODRIVER", m_driver.c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }

    static void Boot(int32_t width, int32_t height)
    {
        ASSERT_TRUE(Win32_CreateMainWindow(width, height)) << OS_LastError();
        ASSERT_TRUE(Runner_InitGraphics()) << OS_LastError();
    }

    static void Drain()
    {
        OS_Event ignored;
        while (OS_PollEvent(&ignored)) {
        }
    }

    static uint32_t Pixel(int32_t x, int32_t y)
    {
        uint32_t argb = 0;
        EXPECT_TRUE(Graphics_ReadPixel(x, y, &argb)) << x << "," << y;
        return argb;
    }

private:
    bool m_hadDriver = false;
    std::string m_driver;
};

// The runner starts and stops several times in one process (game changes):
// every boot must give a working window and device again.
TEST_F(MainWindowGraphics, BootsDrawsAndShutsDownTwice)
{
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        Boot(160, 120);
        OS_Window* window = Window_GetMain();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(Graphics_IsReady());
        EXPECT_STREQ(Window_GetCaption(), "Made with Vantor");
        EXPECT_STREQ(SDL_GetWindowTitle(OS_Window_Handle(window)), "Made with Vantor");
        EXPECT_EQ(SDL_GetWindowFlags(OS_Window_Handle(window)) & SDL_WINDOW_HIDDEN, SDL_WINDOW_HIDDEN);
        EXPECT_EQ(Window_GetClientWidth(), 160);
        EXPECT_EQ(Window_GetClientHeight(), 120);
        // The offscreen display does not know its refresh rate.
        EXPECT_TRUE(VBlankTimingUnavailable);
        EXPECT_EQ(DisplayRefreshRate, 60.0f);

        // Clears take 0xAABBGGRR; pixels read back as 0xAARRGGBB.
        const uint32_t colour = pass == 0 ? 0xFF336699u : 0xFFCC2211u;
        const uint32_t abgr = pass == 0 ? 0xFF996633u : 0xFF1122CCu;
        ASSERT_TRUE(Start_Frame());
        Graphics_Clear(abgr, 1.0f, 3);
        EXPECT_EQ(Pixel(0, 0), colour);
        EXPECT_EQ(Pixel(159, 119), colour);
        EXPECT_TRUE(End_Frame(true));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        Runner_ShutdownGraphics();
        Win32_DestroyMainWindow();
        EXPECT_EQ(Window_GetMain(), nullptr);
        EXPECT_FALSE(Graphics_IsReady());
        OS_Video_Quit();
    }
}

// Rows are counted from the top as the user sees them; a clear inside a
// smaller viewport is drawn and changes only the viewport.
TEST_F(MainWindowGraphics, ViewportClearAndReadPixelCountRowsFromTheTop)
{
    Boot(64, 48);
    ASSERT_TRUE(Start_Frame());
    Graphics_Clear(0xFF000000u, 1.0f, 3);
    Graphics_SetViewport(0, 0, 8, 4);  // the top-left 8 x 4 pixels on screen
    Graphics_Clear(0xFF0000FFu, 1.0f, 1);
    Graphics_SetViewport(0, 0, 64, 48);

    struct Case {
        int32_t x, y;
        uint32_t expected;
    };
    const Case cases[] = {
        {0, 0, 0xFFFF0000u}, {7, 3, 0xFFFF0000u}, {8, 0, 0xFF000000u},
        {0, 4, 0xFF000000u}, {0, 47, 0xFF000000u}, {63, 47, 0xFF000000u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pixel(c.x, c.y), c.expected) << c.x << "," << c.y;

    uint32_t argb = 0;
    for (auto [x, y] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{64, 0}, std::pair{0, 48}})
        EXPECT_FALSE(Graphics_ReadPixel(x, y, &argb)) << x << "," << y;
    EXPECT_FALSE(Graphics_ReadPixel(0, 0, nullptr));
    EXPECT_TRUE(End_Frame(false));
}

TEST_F(MainWindowGraphics, EveryFrameCallIsANoOpWithoutADevice)
{
    uint32_t argb = 0;
    EXPECT_FALSE(Start_Frame());
    EXPECT_FALSE(End_Frame(true));
    EXPECT_FALSE(Graphics_ReadPixel(0, 0, &argb));
    Graphics_Clear(0xFF112233u, 1.0f, 3);

    // Graphics without a window fails cleanly and says why.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Runner_InitGraphics());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Init Graphics failed: there is no main window"),
              std::string::npos);

    // A device whose window went away is no device.
    Boot(32, 32);
    Win32_DestroyMainWindow();
    EXPECT_FALSE(Graphics_IsReady());
    EXPECT_FALSE(Start_Frame());
    EXPECT_FALSE(End_Frame(true));
    EXPECT_FALSE(Graphics_ReadPixel(0, 0, &argb));
}

TEST_F(MainWindowGraphics, FailedWindowCreationSaysSo)
{
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Win32_CreateMainWindow(0, 240));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Failed to create mainwindow\n"), std::string::npos);
    EXPECT_EQ(Window_GetMain(), nullptr);
}

// The offscreen display reports no refresh rate: vertical-blank timing
// falls back at the first present, and presents then follow the vsync flag.
TEST_F(MainWindowGraphics, PresentFallsBackToTheVsyncFlagWithoutADisplayRate)
{
    Boot(32, 32);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Start_Frame());
    ASSERT_TRUE(End_Frame(true));
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "Vsync timing not supported in this output configuration - reverting to sleep-based timing\n"),
              std::string::npos);
    EXPECT_TRUE(Display_VBlankFallback());
    for (bool vsync : {true, false, true}) {
        Display_SetVsync(vsync);
        ASSERT_TRUE(Start_Frame());
        ASSERT_TRUE(End_Frame(true));
        EXPECT_EQ(SDL_GL_GetSwapInterval(), vsync ? 1 : 0) << vsync;
    }
}

int g_closeRequests = 0;

TEST_F(MainWindowGraphics, MainWindowEventsReachTheirHandlers)
{
    Boot(64, 64);
    OS_Window* main = Window_GetMain();
    OS_Window* other = OS_Window_Create("other", 16, 16, true, false, false, false);
    ASSERT_NE(other, nullptr) << OS_LastError();
    g_closeRequests = 0;
    Window_SetCloseHandler([] { ++g_closeRequests; });
    Drain();

    auto push = [](OS_Window* window, uint8_t kind, int32_t a = 0, int32_t b = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = OS_Window_Id(window);
        e.window.event = kind;
        e.window.data1 = a;
        e.window.data2 = b;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        // Drained to the end, as the message pump does.
        int taken = 0;
        OS_Event event;
        while (OS_PollEvent(&event)) {
            Window_HandleEvent(event);
            ++taken;
        }
        EXPECT_EQ(taken, 1);
    };

    push(main, SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_TRUE(Window_IsActive());
    push(other, SDL_WINDOWEVENT_FOCUS_LOST);  // another window's focus is not ours
    EXPECT_TRUE(Window_IsActive());
    push(main, SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_FALSE(Window_IsActive());

    push(main, SDL_WINDOWEVENT_SIZE_CHANGED, 300, 200);
    int32_t w = 0;
    int32_t h = 0;
    Window_GetReportedSize(&w, &h);
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 200);

    push(other, SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(g_closeRequests, 0);
    push(main, SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(g_closeRequests, 1);
    // A close request leaves the window to the shutdown.
    EXPECT_EQ(Window_GetMain(), main);
    EXPECT_TRUE(Graphics_IsReady());

    OS_Window_Destroy(other);
}

TEST_F(MainWindowGraphics, CaptionAndMessageBox)
{
    Boot(32, 32);
    Window_SetCaption("My Game");
    EXPECT_STREQ(Window_GetCaption(), "My Game");
    EXPECT_STREQ(SDL_GetWindowTitle(OS_Window_Handle(Window_GetMain())), "My Game");
    Window_SetCaption(nullptr);
    EXPECT_STREQ(Window_GetCaption(), "");

    Window_SetCaption("Made with Vantor");
    testing::internal::CaptureStderr();
    EXPECT_EQ(Win32_ShowMessageBox("INTERNAL ERROR: Adding too many variables"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Made with Vantor: INTERNAL ERROR: Adding too many variables\n");
    // Without a display the frequency is unknown, not made up.
    EXPECT_EQ(Win32_GetDisplayFrequency(), 0.0f);
}

} // namespace

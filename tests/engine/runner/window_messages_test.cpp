// The main window's procedure: SDL events pushed into the queue, pumped as
// window messages, and latched by the next step; the window's geometry; the
// touch slots and the mouse capture.
#include "engine/io/input.h"
#include "engine/platform/host_state.h"
#include "engine/platform/run_options.h"
#include "engine/runner/host.h"
#include "engine/runner/window.h"
#include "os/os_cursor.h"
#include "os/os_keys.h"
#include "os/os_sync.h"
#include "os/os_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class MainWindowMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        MainThreadId = OS_Thread_CurrentId();
        Window_SetHeadless(true);
        ASSERT_TRUE(Win32_CreateMainWindow(320, 200));
        m_id = OS_Window_Id(Window_GetMain());
        Window_SetCloseHandler([] { Runner_ThreadMessage(WM_CLOSE, 0, 0); });
        IO_Init();
        Pump();
        IO_Update();
    }
    void TearDown() override
    {
        IO_End();
        Window_SetCloseHandler(nullptr);
        Win32_DestroyMainWindow();
        Window_SetGameFlags(0);
        Window_SetCursorMode(kCursorModeGame);
        OS_Video_Quit();
        unsetenv("SDL_VIDEODRIVER");
        Running = false;
    }

    static void Pump()
    {
        Running = true;
        Win32_PumpMessages();
    }
    static void Step()
    {
        Pump();
        IO_Update();
    }

    void Key(SDL_Scancode scancode, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = m_id;
        e.key.keysym.scancode = scancode;
        SDL_PushEvent(&e);
    }
    void Button(uint8_t button, bool down, int32_t x = 5, int32_t y = 6)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = m_id;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    void Finger(uint32_t type, SDL_FingerID id, float x, float y)
    {
        SDL_Event e{};
        e.type = type;
        e.tfinger.windowID = m_id;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
    void Window(SDL_WindowEventID kind)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = m_id;
        e.window.event = kind;
        SDL_PushEvent(&e);
    }

    uint32_t m_id = 0;
};

TEST_F(MainWindowMessages, AltAndCtrlReachTheGameAsThemselvesAndThenTheirSide)
{
    struct Case {
        const char* name;
        SDL_Scancode scancode;
        int32_t generic;
        int32_t sided;
    };
    const Case cases[] = {
        {"right Alt", SDL_SCANCODE_RALT, 18, 0xA5},
        {"left Alt", SDL_SCANCODE_LALT, 18, 0xA4},
        {"left Ctrl", SDL_SCANCODE_LCTRL, 17, 0xA2},
        {"right Ctrl", SDL_SCANCODE_RCTRL, 17, 0xA3},
    };
    for (const Case& c : cases) {
        Key(c.scancode, true);
        Step();
        EXPECT_TRUE(IO_KeyPressed(c.generic)) << c.name;
        EXPECT_TRUE(IO_KeyPressed(c.sided)) << c.name;
        EXPECT_EQ(IO_GetLastKey(), c.sided) << c.name << ": the side comes second";
        Key(c.scancode, false);
        Step();
        EXPECT_TRUE(IO_KeyReleased(c.generic)) << c.name;
        EXPECT_TRUE(IO_KeyReleased(c.sided)) << c.name;
        EXPECT_FALSE(IO_KeyDown(c.generic)) << c.name;
    }
}

TEST_F(MainWindowMessages, ShiftComesAs16AndItsSidesFromTheLatch)
{
    Key(SDL_SCANCODE_LSHIFT, true);
    Step();
    EXPECT_TRUE(IO_KeyDown(16));
    EXPECT_TRUE(IO_KeyDown(160));
    EXPECT_FALSE(IO_KeyDown(161));
    Key(SDL_SCANCODE_LSHIFT, false);
    Key(SDL_SCANCODE_RSHIFT, true);
    Step();
    EXPECT_TRUE(IO_KeyReleased(160));
    EXPECT_TRUE(IO_KeyPressed(161));
    Key(SDL_SCANCODE_RSHIFT, false);
    Step();
    EXPECT_FALSE(IO_KeyDown(16));
}

TEST_F(MainWindowMessages, TypingAndTheWheelReachTheLatch)
{
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = m_id;
    std::snprintf(text.text.text, sizeof text.text.text, "hi");
    SDL_PushEvent(&text);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = m_id;
    wheel.wheel.y = 2;
    SDL_PushEvent(&wheel);
    Step();
    EXPECT_EQ(IO_GetKeyboardString(), "hi");
    EXPECT_TRUE(IO_WheelUp(0));
    EXPECT_FALSE(IO_WheelDown(0));
}

TEST_F(MainWindowMessages, CloseEndsTheGameWithItsLine)
{
    Window(SDL_WINDOWEVENT_CLOSE);
    testing::internal::CaptureStdout();
    Pump();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("###game_end###254\n"), std::string::npos) << output;
    EXPECT_FALSE(Running);
    EXPECT_NE(Window_GetMain(), nullptr) << "the window is destroyed only at shutdown";
}

TEST_F(MainWindowMessages, FocusLossClearsKeysAndTheMouse)
{
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    Key(SDL_SCANCODE_A, true);
    Button(SDL_BUTTON_RIGHT, true);
    Step();
    ASSERT_TRUE(IO_KeyDown('A'));
    ASSERT_TRUE(IO_MouseButtonDown(2, 0));
    EXPECT_TRUE(Window_IsActive());
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Step();
    EXPECT_FALSE(IO_KeyDown('A'));
    EXPECT_FALSE(IO_MouseButtonDown(2, 0));
    EXPECT_FALSE(Window_IsActive());
    EXPECT_TRUE(IO_PauseEventPending());
}

TEST_F(MainWindowMessages, CaptureIsReleasedAfterTheLastButtonGoesUp)
{
    Button(SDL_BUTTON_LEFT, true);
    Button(SDL_BUTTON_RIGHT, true);
    Pump();
    EXPECT_EQ(Window_GetCaptureCount(), 2);
    Button(SDL_BUTTON_LEFT, false);
    Pump();
    EXPECT_EQ(Window_GetCaptureCount(), 1);
    Button(SDL_BUTTON_RIGHT, false);
    Pump();
    EXPECT_EQ(Window_GetCaptureCount(), 0);
}

TEST_F(MainWindowMessages, ElevenFingersTakeElevenSlotsAndTenDevices)
{
    for (int32_t finger = 0; finger < 11; ++finger)
        Finger(SDL_FINGERDOWN, finger, static_cast<float>(finger) / 16.0f, 0.5f);
    Step();
    for (int32_t slot = 0; slot <= 10; ++slot) {
        const PointerSlot& taken = IO_GetPointerSlot(slot);
        EXPECT_EQ(taken.state, kPointerStateDown) << slot;
        EXPECT_GT(taken.owner, 0) << slot << ": a finger (even SDL's finger 0) is not the mouse";
    }
    EXPECT_EQ(IO_GetPointerSlot(11).state, 0u);
    for (int32_t device = 0; device < 10; ++device) {
        EXPECT_TRUE(IO_MouseButtonPressed(1, device)) << device;
        EXPECT_EQ(IO_DeviceX(device), device * 20) << device;
    }
    for (int32_t finger = 0; finger < 11; ++finger)
        Finger(SDL_FINGERUP, finger, 0.0f, 0.0f);
    Step();
    // Slot 0 free again is the mouse's device 0, which the pointer flags no
    // longer drive: its button is the mouse's (up).
    for (int32_t device = 1; device < 10; ++device)
        EXPECT_TRUE(IO_MouseButtonReleased(1, device)) << device;
    EXPECT_FALSE(IO_MouseButtonDown(1, 0));
    EXPECT_EQ(IO_GetPointerSlot(10).owner, -1);
}

TEST_F(MainWindowMessages, AMousePressWithATouchInSlotZeroReachesNoDevice)
{
    Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f);
    Step();
    Button(SDL_BUTTON_RIGHT, true);
    Step();
    for (int32_t device = 0; device < 10; ++device)
        EXPECT_FALSE(IO_MouseButtonPressed(2, device)) << device;
    EXPECT_TRUE(IO_MouseButtonDown(2, 0)) << "device 0's held buttons are the mouse's";
}

TEST_F(MainWindowMessages, AResizeRequestsADisplayResetInTenFrames)
{
    Window(SDL_WINDOWEVENT_MINIMIZED);
    Pump();
    EXPECT_EQ(Window_GetDisplayResetRequest().countdown, 0) << "minimising asks for nothing";
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = m_id;
    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.data1 = 400;
    e.window.data2 = 300;
    SDL_PushEvent(&e);
    Pump();
    const DisplayResetRequest request = Window_GetDisplayResetRequest();
    EXPECT_EQ(request.countdown, 10);
    EXPECT_EQ(request.width, Window_GetClientWidth());
    EXPECT_EQ(request.height, Window_GetClientHeight());
    int32_t width = 0;
    int32_t height = 0;
    Window_GetReportedSize(&width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
}

TEST_F(MainWindowMessages, TheArrowShowsOnlyWithTheGamesFlagInCursorModeOne)
{
    struct Case {
        uint32_t flags;
        int32_t mode;
        bool arrow;
    };
    const Case cases[] = {
        {kWindowFlagShowCursor, kCursorModeGame, true},
        {kWindowFlagShowCursor | kWindowFlagResizable, kCursorModeGame, true},
        {kWindowFlagResizable, kCursorModeGame, false},
        {kWindowFlagShowCursor, 0, false},
        {kWindowFlagShowCursor, 2, false},
        {kWindowFlagShowCursor, kCursorModeGame, true},  // shown again after hiding
    };
    for (const Case& c : cases) {
        Window_SetGameFlags(c.flags);
        Window_SetCursorMode(c.mode);
        ASSERT_TRUE(Win32_CreateMainWindow(320, 200));
        EXPECT_EQ(OS_IsCursorShown(), c.arrow) << "flags " << c.flags << ", mode " << c.mode;
        EXPECT_EQ(OS_GetCursor(), c.arrow ? OS_Cursor::Arrow : OS_Cursor::None);
    }
}

TEST_F(MainWindowMessages, TheMouseEnteringTheClientAreaSetsTheCursorAgain)
{
    Window_SetGameFlags(kWindowFlagShowCursor);
    ASSERT_TRUE(Win32_CreateMainWindow(320, 200));
    m_id = OS_Window_Id(Window_GetMain());
    ASSERT_TRUE(OS_IsCursorShown());

    Window_SetCursorMode(0);
    constexpr int32_t kHitCaption = 2;
    EXPECT_EQ(Win32_WindowProc(Window_GetMain(), WM_SETCURSOR, 0, OS_MakeLParam(kHitCaption, WM_MOUSEMOVE)), 0);
    EXPECT_TRUE(OS_IsCursorShown()) << "over the frame the window leaves the cursor alone";

    Window(SDL_WINDOWEVENT_ENTER);
    Pump();
    EXPECT_FALSE(OS_IsCursorShown()) << "cursor mode 0 shows none";

    Window_SetCursorMode(kCursorModeGame);
    EXPECT_EQ(Win32_WindowProc(Window_GetMain(), WM_SETCURSOR, 0, OS_MakeLParam(kHitClient, WM_MOUSEMOVE)), 1);
    EXPECT_TRUE(OS_IsCursorShown());
    EXPECT_EQ(OS_GetCursor(), OS_Cursor::Arrow);
}

TEST(WindowGeometry, FitsTheScreenAsTheFlagsSay)
{
    constexpr int32_t c = 40;  // the frame's height
    struct Case {
        const char* name;
        int32_t width, height, screenWidth, screenHeight;
        uint32_t flags;
        WindowGeometry expected;
    };
    const Case cases[] = {
        {"keep aspect: 1600 x 1000, then (900 - c) high", 1920, 1200, 1600, 900, kWindowFlagKeepAspect,
         {1600 * (900 - c) / 1000, 900 - c, false, false, false}},
        {"without keeping the aspect", 1920, 1200, 1600, 900, 0, {1600, 900 - c, false, false, false}},
        {"borderless: no caption to leave room for", 1920, 1200, 1600, 900, kWindowFlagBorderless | kWindowFlagKeepAspect,
         {1440, 900, false, true, false}},
        {"full screen", 640, 480, 1600, 900, kWindowFlagFullScreen, {640, 480, false, false, true}},
        {"resizable and small enough", 640, 480, 1600, 900, kWindowFlagResizable, {640, 480, true, false, false}},
        {"screen unknown", 1920, 1200, 0, 0, kWindowFlagKeepAspect, {1920, 1200, false, false, false}},
    };
    for (const Case& k : cases) {
        const WindowGeometry g = Window_ChooseGeometry(k.width, k.height, k.screenWidth, k.screenHeight, c, k.flags);
        EXPECT_EQ(g.width, k.expected.width) << k.name;
        EXPECT_EQ(g.height, k.expected.height) << k.name;
        EXPECT_EQ(g.resizable, k.expected.resizable) << k.name;
        EXPECT_EQ(g.borderless, k.expected.borderless) << k.name;
        EXPECT_EQ(g.fullscreen, k.expected.fullscreen) << k.name;
    }
}

} // namespace

// The step's input event passes: which instances get which keyboard, mouse,
// joystick and asynchronous events for the input latched in a step.
#include "engine/input/input_events.h"
#include "engine/input/joystick_events.h"
#include "engine/io/input.h"
#include "engine/platform/host_state.h"
#include "engine/platform/run_options.h"
#include "engine/runner/window.h"
#include "engine/world/room.h"
#include "engine/world/async_events.h"
#include "os/os_joystick.h"
#include "os/os_window.h"
#include "tests/engine/runner/event_fixture.h"

#include <SDL.h>

namespace {

constexpr int32_t kUnder = 0;     // has a mask sprite at (10, 10)-(25, 25)
constexpr int32_t kNoMask = 1;
constexpr int32_t kSprite = 0;

class InputEventsTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        g_Options = RunnerOptions{};
        IO_Init();
        InputEvents_Reset();
        Joystick_Reset();
        AddObject(kUnder);
        AddObject(kNoMask);
        AddSprite(kSprite, 1);
        // The mouse reaches the room through the view mapping: a client
        // area of the room's size maps window positions 1:1.
        Window_InstallRunnerHooks();
        if (g_CurrentRoom != nullptr)
            Window_SetClientSize(g_CurrentRoom->m_width, g_CurrentRoom->m_height);
    }
    void TearDown() override
    {
        WindowState_Reset();
        Window_SetHooks(nullptr);
        ViewMapping_SetHooks(nullptr);
        IO_End();
        Joystick_Reset();
        EventTest::TearDown();
    }

    CInstance* NewMasked(float x, float y)
    {
        CInstance* instance = NewInstance(kUnder, x, y);
        CInstance_SetSpriteIndex(instance, kSprite);
        return instance;
    }

    static void MouseAt(int32_t x, int32_t y) { IO_OnMouseMove(x, y); }
};

TEST_F(InputEventsTest, LeftPressOverAnInstanceAndEverywhere)
{
    for (const int32_t number : {0, 3, 4, 12, 50, 53})
        AddEvent(kUnder, EVENT_MOUSE, number);
    for (const int32_t number : {0, 4, 12, 50, 53})
        AddEvent(kNoMask, EVENT_MOUSE, number);
    Prepare();
    const CInstance* under = NewMasked(10, 10);
    const CInstance* elsewhere = NewInstance(kNoMask);
    MouseAt(12, 12);
    IO_OnMouseButtonDown(1, 12, 12);
    IO_Update();
    HandleMouse();
    const int32_t u = under->i_id;
    const int32_t e = elsewhere->i_id;
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{Line(6, 4, u, kUnder), Line(6, 12, u, kUnder),
                                                   Line(6, 12, e, kNoMask), Line(6, 53, u, kUnder),
                                                   Line(6, 53, e, kNoMask), Line(6, 0, u, kUnder),
                                                   Line(6, 50, u, kUnder), Line(6, 50, e, kNoMask)}));
    IO_OnMouseButtonUp(1, 12, 12);
    IO_Update();
    IO_Update();
    HandleMouse();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{Line(6, 3, u, kUnder)})) << "no button: (6, 3) under the mouse";
}

TEST_F(InputEventsTest, TheMousePassWaitsWhileTheWindowIsNotShown)
{
    AddEvent(kUnder, EVENT_MOUSE, 3);
    Prepare();
    const int32_t under = NewMasked(10, 10)->i_id;
    MouseAt(12, 12);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(OS_Video_Init()) << OS_LastError();
    OS_Window* window = OS_Window_Create("", 64, 64, true, false, false, false);
    ASSERT_NE(window, nullptr) << OS_LastError();
    Host_SetMainWindow(window);

    struct Case {
        bool shown;
        bool headless;
        bool events;
    };
    const Case cases[] = {
        {false, false, false},
        {true, false, true},
        {false, true, true},  // a headless run never shows its window
    };
    for (const Case& c : cases) {
        if (c.shown)
            SDL_ShowWindow(OS_Window_Handle(window));
        else
            SDL_HideWindow(OS_Window_Handle(window));
        g_Options.headless = c.headless;
        IO_Update();
        HandleMouse();
        const std::vector<std::string> expected =
            c.events ? std::vector<std::string>{Line(6, 3, under, kUnder)} : std::vector<std::string>{};
        EXPECT_EQ(TakeLog(), expected) << "shown " << c.shown << ", headless " << c.headless;
    }

    Host_SetMainWindow(nullptr);
    OS_Video_Quit();
    unsetenv("SDL_VIDEODRIVER");
    IO_Update();
    HandleMouse();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{Line(6, 3, under, kUnder)})) << "no window hides nothing";
}

TEST_F(InputEventsTest, HeldKeyGivesKeyboardEventsEachStepAndPressOnce)
{
    for (const int32_t number : {0, 1, static_cast<int>('K')}) {
        AddEvent(kNoMask, EVENT_KEYBOARD, number);
        AddEvent(kNoMask, EVENT_KEYPRESS, number);
        AddEvent(kNoMask, EVENT_KEYRELEASE, number);
    }
    AddEvent(kNoMask, EVENT_KEYBOARD, 3);
    Prepare();
    const int32_t id = NewInstance(kNoMask)->i_id;
    const auto o = kNoMask;

    IO_Update();
    Run_KeyboardEvents();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{Line(5, 0, id, o), Line(9, 0, id, o), Line(10, 0, id, o)}));

    IO_OnKeyDown('K', false);
    IO_Update();
    Run_KeyboardEvents();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{Line(5, 'K', id, o), Line(9, 'K', id, o), Line(5, 1, id, o),
                                                   Line(9, 1, id, o), Line(10, 0, id, o)}));
    IO_Update();
    Run_KeyboardEvents();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{Line(5, 'K', id, o), Line(5, 1, id, o), Line(9, 0, id, o),
                                                   Line(10, 0, id, o)}));
    IO_OnKeyUp('K');
    IO_OnKeyDown(3, false);  // keys 0-7 raise no events of their own
    IO_Update();
    Run_KeyboardEvents();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{Line(10, 'K', id, o), Line(5, 0, id, o), Line(9, 0, id, o),
                                                   Line(10, 1, id, o)}));
}

TEST_F(InputEventsTest, EnterAndLeaveInTheFirstStep)
{
    AddEvent(kUnder, EVENT_MOUSE, 10);
    AddEvent(kUnder, EVENT_MOUSE, 11);
    Prepare();
    const int32_t over = NewMasked(10, 10)->i_id;
    const int32_t away = NewMasked(60, 30)->i_id;
    MouseAt(15, 15);
    IO_Update();
    HandleMouse();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{Line(6, 10, over, kUnder), Line(6, 11, away, kUnder)}));
    IO_Update();
    HandleMouse();
    EXPECT_TRUE(TakeLog().empty()) << "nothing changed";
    MouseAt(65, 35);
    IO_Update();
    HandleMouse();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{Line(6, 10, away, kUnder), Line(6, 11, over, kUnder)}));
}

TEST_F(InputEventsTest, WithoutJoystickEventsNoJoystickIsOpened)
{
    AddEvent(kNoMask, EVENT_MOUSE, 50);
    Prepare();
    NewInstance(kNoMask);
    Joystick_Events();
    Joystick_Redetect();
    EXPECT_EQ(OS_LegacyJoystick_OpenCount(), 0);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
}

TEST_F(InputEventsTest, JoystickDirectionsAndButtons)
{
    for (int32_t number = 16; number <= 28; ++number)
        AddEvent(kNoMask, EVENT_MOUSE, number);
    Prepare();
    const int32_t id = NewInstance(kNoMask)->i_id;
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 2;
    desc.nbuttons = 8;
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(device);

    Joystick_Events();
    EXPECT_TRUE(TakeLog().empty()) << "a centred stick with no button is silent";

    SDL_JoystickSetVirtualAxis(stick, 0, 10000 - 32768);
    SDL_JoystickSetVirtualButton(stick, 0, 1);
    SDL_JoystickSetVirtualButton(stick, 7, 1);
    Joystick_Events();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{Line(6, 16, id, kNoMask), Line(6, 21, id, kNoMask),
                                                   Line(6, 28, id, kNoMask)}));
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(device);
    Joystick_Reset();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

TEST_F(InputEventsTest, AsynchronousEventsOutsideTheirNumbersDoNothing)
{
    for (const int32_t number : {63, 65, 77})
        AddEvent(kNoMask, EVENT_OTHER, number);
    Prepare();
    const int32_t id = NewInstance(kNoMask)->i_id;
    Event_DispatchAsync(65);
    Event_DispatchAsync(77);
    EXPECT_TRUE(TakeLog().empty());
    Event_DispatchAsync(63);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{Line(7, 63, id, kNoMask)}));
}

} // namespace

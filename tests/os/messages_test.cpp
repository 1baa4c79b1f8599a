// SDL events as window messages: what the window procedure receives for
// keys, text, buttons, the wheel, focus, size, fingers and joysticks.
#include "os/os_joystick.h"
#include "os/os_keys.h"
#include "os/os_messages.h"
#include "os/os_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

class OsMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_TRUE(OS_Video_Init()) << OS_LastError();
        m_window = OS_Window_Create("messages", 320, 200, true, false, false, false);
        ASSERT_NE(m_window, nullptr) << OS_LastError();
        m_id = OS_Window_Id(m_window);
        Take();
    }
    void TearDown() override
    {
        OS_Video_Quit();
        unsetenv("SDL_VIDEODRIVER");
    }

    std::vector<OS_Message> Take()
    {
        std::vector<OS_Message> messages;
        OS_Message message;
        while (OS_PollMessage(&message))
            messages.push_back(message);
        return messages;
    }

    void Key(SDL_Scancode scancode, bool down, bool repeat = false)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = m_id;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = scancode;
        SDL_PushEvent(&e);
    }

    void Window(SDL_WindowEventID kind, int32_t a = 0, int32_t b = 0)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = m_id;
        e.window.event = kind;
        e.window.data1 = a;
        e.window.data2 = b;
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

    OS_Window* m_window = nullptr;
    uint32_t m_id = 0;
};

TEST_F(OsMessages, KeysCarryTheirVirtualKeyAndBits)
{
    struct Case {
        const char* name;
        SDL_Scancode scancode;
        uint32_t message;
        uint64_t key;
        bool extended;
    };
    const Case cases[] = {
        {"right Alt", SDL_SCANCODE_RALT, WM_SYSKEYDOWN, 18, true},
        {"left Alt", SDL_SCANCODE_LALT, WM_SYSKEYDOWN, 18, false},
        {"left Ctrl", SDL_SCANCODE_LCTRL, WM_KEYDOWN, 17, false},
        {"right Ctrl", SDL_SCANCODE_RCTRL, WM_KEYDOWN, 17, true},
        {"left Shift", SDL_SCANCODE_LSHIFT, WM_KEYDOWN, 16, false},
        {"right Shift", SDL_SCANCODE_RSHIFT, WM_KEYDOWN, 16, false},
        {"arrow", SDL_SCANCODE_LEFT, WM_KEYDOWN, 0x25, true},
        {"letter", SDL_SCANCODE_W, WM_KEYDOWN, 'W', false},
        {"digit", SDL_SCANCODE_0, WM_KEYDOWN, '0', false},
        {"F1", SDL_SCANCODE_F1, WM_KEYDOWN, 0x70, false},
        {"space", SDL_SCANCODE_SPACE, WM_KEYDOWN, 0x20, false},
    };
    for (const Case& c : cases) {
        Key(c.scancode, true);
        Key(c.scancode, false);
        const std::vector<OS_Message> messages = Take();
        ASSERT_EQ(messages.size(), 2u) << c.name;
        EXPECT_EQ(messages[0].message, c.message) << c.name;
        EXPECT_EQ(messages[0].window, m_window) << c.name;
        EXPECT_EQ(messages[0].wparam, c.key) << c.name;
        EXPECT_EQ((messages[0].lparam & kKeyExtendedBit) != 0, c.extended) << c.name;
        EXPECT_EQ(messages[1].message, c.message + 1) << c.name << " (its release)";
        EXPECT_EQ(messages[1].wparam, c.key) << c.name;
        EXPECT_EQ((messages[1].lparam & kKeyExtendedBit) != 0, c.extended) << c.name;
    }
}

TEST_F(OsMessages, KeypadEnterIsExtendedAndRepeatSetsBit30)
{
    Key(SDL_SCANCODE_KP_ENTER, true);
    Key(SDL_SCANCODE_KP_ENTER, true, true);
    Key(SDL_SCANCODE_KP_ENTER, false);
    const std::vector<OS_Message> messages = Take();
    // Each down also types a carriage return.
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0].wparam, 13u);
    EXPECT_NE(messages[0].lparam & kKeyExtendedBit, 0);
    EXPECT_EQ(messages[0].lparam & kKeyRepeatBit, 0);
    EXPECT_EQ(messages[1].message, WM_CHAR);
    EXPECT_EQ(messages[1].wparam, 13u);
    EXPECT_NE(messages[2].lparam & kKeyRepeatBit, 0);
}

TEST_F(OsMessages, TextGivesOneCharacterPerCodePointAndControlsComeFromKeys)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = m_id;
    std::snprintf(e.text.text, sizeof e.text.text, "a\xC3\xA9\xE2\x98\xBA");
    SDL_PushEvent(&e);
    Key(SDL_SCANCODE_BACKSPACE, true);
    Key(SDL_SCANCODE_LCTRL, true);
    Key(SDL_SCANCODE_C, true);
    std::vector<uint64_t> characters;
    for (const OS_Message& m : Take()) {
        if (m.message == WM_CHAR)
            characters.push_back(m.wparam);
    }
    EXPECT_EQ(characters, (std::vector<uint64_t>{'a', 0xE9, 0x263A, 8, 3}));
    OS_Keys_ReleaseAll();
}

TEST_F(OsMessages, MouseButtonsWheelAndMotionInClientPixels)
{
    struct Case {
        uint8_t button;
        uint32_t down;
        uint64_t extra;
    };
    const Case cases[] = {
        {SDL_BUTTON_LEFT, WM_LBUTTONDOWN, 0},
        {SDL_BUTTON_RIGHT, WM_RBUTTONDOWN, 0},
        {SDL_BUTTON_MIDDLE, WM_MBUTTONDOWN, 0},
        {SDL_BUTTON_X1, WM_XBUTTONDOWN, 1},
        {SDL_BUTTON_X2, WM_XBUTTONDOWN, 2},
    };
    for (const Case& c : cases) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = m_id;
        e.button.button = c.button;
        e.button.x = 12;
        e.button.y = 34;
        SDL_PushEvent(&e);
        e.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&e);
        const std::vector<OS_Message> messages = Take();
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].message, c.down);
        EXPECT_EQ((messages[0].wparam >> 16) & 0xFFFF, c.extra);
        EXPECT_EQ(OS_LowWord(messages[0].lparam), 12);
        EXPECT_EQ(OS_HighWord(messages[0].lparam), 34);
        EXPECT_EQ(messages[1].message, c.down + 1);
    }
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = m_id;
    wheel.wheel.y = -1;
    SDL_PushEvent(&wheel);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = m_id;
    motion.motion.x = 100;
    motion.motion.y = 50;
    SDL_PushEvent(&motion);
    SDL_Event touchMade = motion;
    touchMade.motion.which = SDL_TOUCH_MOUSEID;
    SDL_PushEvent(&touchMade);
    const std::vector<OS_Message> messages = Take();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].message, WM_MOUSEWHEEL);
    EXPECT_EQ(OS_HighWord(static_cast<int64_t>(messages[0].wparam)), -kWheelDelta);
    EXPECT_EQ(messages[1].message, WM_MOUSEMOVE);
    EXPECT_EQ(OS_LowWord(messages[1].lparam), 100);
}

TEST_F(OsMessages, FocusSizeAndClose)
{
    Window(SDL_WINDOWEVENT_FOCUS_GAINED);
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Window(SDL_WINDOWEVENT_SIZE_CHANGED, 640, 360);
    Window(SDL_WINDOWEVENT_MINIMIZED);
    Window(SDL_WINDOWEVENT_CLOSE);
    std::vector<uint32_t> kinds;
    for (const OS_Message& m : Take())
        kinds.push_back(m.message);
    EXPECT_EQ(kinds, (std::vector<uint32_t>{WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS, WM_ACTIVATE, WM_ACTIVATEAPP,
                                             WM_KILLFOCUS, WM_SIZE, WM_SIZE, WM_CLOSE}));
}

TEST_F(OsMessages, FocusLossForgetsHeldKeys)
{
    Key(SDL_SCANCODE_A, true);
    Take();
    ASSERT_LT(OS_GetKeyState('A'), 0);
    Window(SDL_WINDOWEVENT_FOCUS_LOST);
    Take();
    EXPECT_EQ(OS_GetKeyState('A'), 0);
}

TEST_F(OsMessages, FingersBecomePointersWhoseIdIsNeverTheMouses)
{
    Finger(SDL_FINGERDOWN, 0, 0.5f, 0.25f);
    Finger(SDL_FINGERDOWN, 7, 0.0f, 0.0f);
    Finger(SDL_FINGERMOTION, 0, 0.25f, 0.5f);
    Finger(SDL_FINGERUP, 0, 0.25f, 0.5f);
    const std::vector<OS_Message> messages = Take();
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].message, WM_POINTERDOWN);
    EXPECT_NE(messages[0].wparam, 0u);
    EXPECT_EQ(OS_LowWord(messages[0].lparam), 160);
    EXPECT_EQ(OS_HighWord(messages[0].lparam), 50);
    EXPECT_NE(messages[1].wparam, messages[0].wparam);
    EXPECT_EQ(messages[2].message, WM_POINTERUPDATE);
    EXPECT_EQ(messages[2].wparam, messages[0].wparam);
    EXPECT_EQ(messages[3].message, WM_POINTERUP);
    EXPECT_EQ(messages[3].wparam, messages[0].wparam);
}

TEST_F(OsMessages, PushedKeyStrokesAndNumLock)
{
    OS_Keys_Send('Q', true, m_id);
    OS_Keys_Send('Q', false, m_id);
    const std::vector<OS_Message> messages = Take();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].wparam, static_cast<uint64_t>('Q'));
    OS_Keys_SetNumLock(true);
    EXPECT_EQ(OS_GetKeyState(VK_NUMLOCK) & 1, 1);
    OS_Keys_SetNumLock(false);
    EXPECT_EQ(OS_GetKeyState(VK_NUMLOCK), 0);
}

TEST_F(OsMessages, JoystickArrivalIsADeviceChangeAndReadsAsALegacyJoystick)
{
    ASSERT_EQ(OS_LegacyJoystick_OpenCount(), 0);
    ASSERT_FALSE(OS_LegacyJoystick_Present(0));
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 2;
    desc.nbuttons = 10;
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    bool changed = false;
    for (const OS_Message& m : Take())
        changed = changed || m.message == WM_DEVICECHANGE;
    EXPECT_TRUE(changed);
    ASSERT_TRUE(OS_LegacyJoystick_Present(0));
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    SDL_JoystickSetVirtualAxis(joystick, 0, -22768);
    SDL_JoystickSetVirtualButton(joystick, 0, 1);
    SDL_JoystickSetVirtualButton(joystick, 8, 1);
    SDL_JoystickUpdate();
    OS_JoystickPosition position;
    ASSERT_TRUE(OS_LegacyJoystick_Read(0, &position));
    EXPECT_EQ(position.x, 10000);
    EXPECT_EQ(position.y, 32768);
    EXPECT_EQ(position.buttons, 1u);
    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(device);
    OS_LegacyJoystick_Shutdown();
}

} // namespace

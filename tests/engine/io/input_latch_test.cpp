// The keyboard and mouse latch: what the window messages between two steps
// become in the game side that scripts read, step by step.
#include "engine/io/input.h"
#include "engine/io/input_state.h"
#include "engine/platform/run_options.h"
#include "os/os_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace {

class InputLatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Options.record = false;
        g_Options.playback = false;
        g_Options.recordFile.clear();
        OS_Keys_ReleaseAll();
        IO_Init();
    }
    void TearDown() override
    {
        IO_End();
        OS_Keys_ReleaseAll();
        g_Options = RunnerOptions{};
    }
    static void Step() { IO_Update(); }
};

TEST_F(InputLatch, KeyPressedAndReleasedBetweenStepsIsSeenOnceAndNotHeld)
{
    IO_OnKeyDown('A', false);
    IO_OnKeyUp('A');
    Step();
    EXPECT_TRUE(IO_KeyPressed('A'));
    EXPECT_TRUE(IO_KeyReleased('A'));
    EXPECT_FALSE(IO_KeyDown('A'));
    Step();
    EXPECT_FALSE(IO_KeyPressed('A'));
    EXPECT_FALSE(IO_KeyReleased('A'));
}

TEST_F(InputLatch, MousePressAndReleaseBetweenStepsIsSeenAsReleaseOnly)
{
    IO_OnMouseButtonDown(2, 5, 5);
    IO_OnMouseButtonUp(2, 5, 5);
    Step();
    EXPECT_FALSE(IO_MouseButtonPressed(2, 0));
    EXPECT_TRUE(IO_MouseButtonReleased(2, 0));
    EXPECT_FALSE(IO_MouseButtonDown(2, 0));
}

TEST_F(InputLatch, RepeatDoesNotPressAgainAndHeldKeyStaysHeld)
{
    IO_OnKeyDown('W', false);
    Step();
    EXPECT_TRUE(IO_KeyPressed('W'));
    IO_OnKeyDown('W', true);
    Step();
    EXPECT_FALSE(IO_KeyPressed('W'));
    EXPECT_TRUE(IO_KeyDown('W'));
}

TEST_F(InputLatch, KeyMappedOutsideTheTableIsIgnored)
{
    IO_SetKeyMap('Q', 300);
    IO_OnKeyDown('Q', false);
    Step();
    for (int32_t k = 0; k < kInputKeyCount; ++k)
        EXPECT_FALSE(IO_KeyDown(k)) << k;
    EXPECT_EQ(IO_GetKeyboardKey(), 0);
    IO_SetKeyMap('Q', 'E');
    IO_OnKeyDown('Q', false);
    Step();
    EXPECT_TRUE(IO_KeyDown('E'));
    EXPECT_EQ(IO_GetKeyMap(300), 300);
}

TEST_F(InputLatch, CurrentKeyReturnsOnlyToTheKeyPressedJustBefore)
{
    IO_OnKeyDown('A', false);
    IO_OnKeyDown('B', false);
    IO_OnKeyUp('B');
    Step();
    EXPECT_EQ(IO_GetKeyboardKey(), 'A');
    IO_OnKeyDown('C', false);
    IO_OnKeyDown('D', false);
    IO_OnKeyUp('C');  // not the current key: nothing changes
    IO_OnKeyUp('D');  // the key before it (C) is up: none, though A is held
    Step();
    EXPECT_EQ(IO_GetKeyboardKey(), 0);
    EXPECT_TRUE(IO_KeyDown('A'));
    EXPECT_EQ(IO_GetLastKey(), 'D');
}

TEST_F(InputLatch, TypedTextFollowsItsRules)
{
    struct Case {
        const char* name;
        int32_t typedBefore;  // 'x' characters typed first
        uint32_t then;
        size_t expectedLength;
        uint32_t expectedLastChar;
    };
    const Case cases[] = {
        {"the 1,024th character restarts the text with its last one", 1023, 'y', 2, 'y'},
        {"backspace on an empty text", 0, 8, 0, 8},
        {"backspace removes one", 3, 8, 2, 8},
        {"a control character is not stored", 2, 7, 2, 7},
        {"text beyond ASCII is kept", 1, 0x263A, 2, 0x263A},
    };
    for (const Case& c : cases) {
        IO_Clear();
        for (int32_t i = 0; i < c.typedBefore; ++i)
            IO_OnChar('x');
        IO_OnChar(c.then);
        Step();
        const std::string text = IO_GetKeyboardString();
        EXPECT_EQ(IO_GetLastChar(), static_cast<int32_t>(c.expectedLastChar)) << c.name;
        if (c.then == 0x263A) {
            EXPECT_EQ(text, "x\xE2\x98\xBA") << c.name;
        } else {
            EXPECT_EQ(text.size(), c.expectedLength) << c.name;
        }
        if (c.typedBefore == 1023) {
            EXPECT_EQ(text, "xy") << c.name;
        }
    }
}

TEST_F(InputLatch, SettingTheTextKeepsItsFirst1024CharactersAndTypingGoesOn)
{
    IO_SetKeyboardString(std::string(2000, 'k').c_str());
    EXPECT_EQ(IO_GetKeyboardString(), std::string(1024, 'k'));
    IO_SetKeyboardString("ab");
    IO_OnChar('c');
    Step();
    EXPECT_EQ(IO_GetKeyboardString(), "abc");
    IO_SetKeyboardString(nullptr);
    EXPECT_EQ(IO_GetKeyboardString(), "");
}

TEST_F(InputLatch, MouseButtonSetterTakesOnlyButtons)
{
    IO_OnMouseButtonDown(1, 0, 0);
    Step();
    ASSERT_EQ(IO_GetMouseButton(0), 1);
    IO_SetMouseButton(0, 0);
    EXPECT_EQ(IO_GetMouseButton(0), 1);
    IO_SetMouseButton(3, 0);
    EXPECT_EQ(IO_GetMouseButton(0), 3);
    IO_SetMouseButton(3, 10);
    EXPECT_EQ(IO_GetMouseButton(10), 0);
}

TEST_F(InputLatch, LockedMouseReportsNoDeltaForTenSettleSteps)
{
    IO_SetClientSize(200, 100);
    IO_SetMouseLock(true);
    for (int32_t step = 0; step < 10; ++step) {
        IO_OnMouseMove(150, 70);
        Step();
        EXPECT_EQ(IO_MouseDeltaX(), 0) << step;
        EXPECT_EQ(IO_MouseDeltaY(), 0) << step;
    }
    IO_OnMouseMove(150, 70);
    Step();
    EXPECT_EQ(IO_MouseDeltaX(), 50);
    EXPECT_EQ(IO_MouseDeltaY(), 20);
    IO_SetMouseLock(false);
    IO_OnMouseMove(160, 80);
    Step();
    EXPECT_EQ(IO_MouseDeltaX(), 10);
    EXPECT_EQ(IO_MouseDeltaY(), 10);
}

TEST_F(InputLatch, LockedMotionAddsUpFromTheCentreEachStep)
{
    IO_SetClientSize(200, 100);
    IO_SetMouseLock(true);
    for (int32_t step = 0; step < 10; ++step)
        Step();
    // Several motions in one step add up; the next step starts at the centre.
    IO_OnMouseMotion(3, -2);
    IO_OnMouseMotion(4, -1);
    Step();
    EXPECT_EQ(IO_MouseDeltaX(), 7);
    EXPECT_EQ(IO_MouseDeltaY(), -3);
    IO_OnMouseMotion(-5, 0);
    Step();
    EXPECT_EQ(IO_MouseDeltaX(), -5);
    EXPECT_EQ(IO_MouseDeltaY(), 0);
    IO_SetMouseLock(false);
}

TEST_F(InputLatch, ShiftSidesComeFromThePhysicalKeyState)
{
    OS_Keys_Note(SDL_SCANCODE_RSHIFT, VK_SHIFT, true);
    IO_OnKeyDown(VK_SHIFT, false);
    Step();
    EXPECT_TRUE(IO_KeyDown(VK_SHIFT));
    EXPECT_TRUE(IO_KeyPressed(VK_RSHIFT));
    EXPECT_TRUE(IO_KeyDown(VK_RSHIFT));
    EXPECT_FALSE(IO_KeyDown(VK_LSHIFT));
    OS_Keys_Note(SDL_SCANCODE_RSHIFT, VK_SHIFT, false);
    IO_OnKeyUp(VK_SHIFT);
    Step();
    EXPECT_TRUE(IO_KeyReleased(VK_RSHIFT));
    EXPECT_FALSE(IO_KeyDown(VK_RSHIFT));
}

TEST_F(InputLatch, ClearingLeavesOtherDevicesAlone)
{
    IO_PointerDown(7, 3, 4);  // a touch in slot 0
    IO_OnKeyDown('A', false);
    IO_OnChar('a');
    Step();
    ASSERT_TRUE(IO_MouseButtonDown(1, 0));
    IO_PointerDown(8, 5, 6);  // slot 1 is device 1
    Step();
    ASSERT_TRUE(IO_MouseButtonDown(1, 1));
    IO_Clear();
    EXPECT_FALSE(IO_KeyDown('A'));
    EXPECT_EQ(IO_GetKeyboardString(), "");
    EXPECT_FALSE(IO_MouseButtonDown(1, 0));
    EXPECT_TRUE(IO_MouseButtonDown(1, 1));
}

} // namespace

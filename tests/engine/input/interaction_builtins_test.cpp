// The interaction built-ins as scripts call them: key and button codes,
// clearing, synthesised key strokes, NumLock, dialogs that answer at once
// without a display, the registrar's names, and the region commands' depth.
#include "engine/input/dialogs.h"
#include "engine/io/high_scores.h"
#include "engine/input/interaction_builtins.h"
#include "engine/input/interaction_handlers.h"
#include "engine/io/input.h"
#include "engine/platform/host_state.h"
#include "engine/platform/run_options.h"
#include "engine/runner/draw_commands.h"
#include "engine/runner/host.h"
#include "engine/runner/window.h"
#include "engine/runtime/runtime_error.h"
#include "engine/world/async_events.h"
#include "os/os_keys.h"
#include "os/os_messages.h"
#include "os/os_sync.h"
#include "os/os_window.h"
#include "tests/engine/corelib/corelib_fixture.h"
#include "tests/support/expected_builtins.h"

#include <cstdlib>
#include <iterator>

namespace {

class InteractionBuiltins : public CorelibTest {
protected:
    void SetUp() override
    {
        CorelibTest::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        Interaction_RegisterBuiltins();
        int32_t count = 0;
        const InteractionBuiltin* devices = DeviceInput_Builtins(&count);
        for (int32_t i = 0; i < count; ++i)
            BuiltinFunction_Register(devices[i].name, devices[i].handler, devices[i].argumentCount);
        g_Options = RunnerOptions{};
        IO_Init();
        HighScore_Clear();
        Dialogs_Reset();
    }
    void TearDown() override
    {
        IO_End();
        Interaction_SetMessagePump(nullptr);
        Win32_DestroyMainWindow();
        OS_Video_Quit();
        unsetenv("SDL_VIDEODRIVER");
        Running = false;
        CorelibTest::TearDown();
    }

    // A main window whose messages the pump takes, as in a running game.
    static void OpenWindow()
    {
        MainThreadId = OS_Thread_CurrentId();
        Window_SetHeadless(true);
        ASSERT_TRUE(Win32_CreateMainWindow(160, 120));
        Interaction_SetMessagePump(Win32_PumpMessages);
        Running = true;
        Win32_PumpMessages();
    }

    static RValue Real(double value)
    {
        RValue v;
        RValue_InitReal(&v, value);
        return v;
    }
};

TEST_F(InteractionBuiltins, KeyCodesZeroOneAndOutOfRange)
{
    EXPECT_EQ(CallReal("keyboard_check", {Real(0)}), 1.0);
    EXPECT_EQ(CallReal("keyboard_check", {Real(1)}), 0.0);
    IO_OnKeyDown('D', false);
    IO_Update();
    EXPECT_EQ(CallReal("keyboard_check", {Real(0)}), 0.0);
    EXPECT_EQ(CallReal("keyboard_check", {Real(1)}), 1.0);
    EXPECT_EQ(CallReal("keyboard_check", {Real('D')}), 1.0);
    EXPECT_EQ(CallReal("keyboard_check", {Real(256)}), 0.0);
    EXPECT_EQ(CallReal("keyboard_check_pressed", {Real(1)}), 1.0);
    IO_Update();
    EXPECT_EQ(CallReal("keyboard_check_pressed", {Real(1)}), 0.0);
    Call("keyboard_clear", {Real('D')});
    EXPECT_EQ(CallReal("keyboard_check", {Real('D')}), 0.0);
}

TEST_F(InteractionBuiltins, MouseButtonCodesAndClearing)
{
    EXPECT_EQ(CallReal("mouse_check_button", {Real(0)}), 1.0);
    EXPECT_EQ(CallReal("mouse_check_button", {Real(-1)}), 0.0);
    IO_OnMouseMove(3, 4);
    IO_OnMouseButtonDown(1, 3, 4);
    IO_OnMouseButtonDown(3, 3, 4);
    IO_Update();
    EXPECT_EQ(CallReal("mouse_check_button", {Real(0)}), 0.0);
    EXPECT_EQ(CallReal("mouse_check_button", {Real(-1)}), 1.0);
    EXPECT_EQ(CallReal("mouse_check_button_pressed", {Real(3)}), 1.0);
    EXPECT_EQ(CallReal("device_mouse_check_button", {Real(0), Real(1)}), 1.0);
    EXPECT_EQ(CallReal("device_mouse_raw_x", {Real(0)}), 3.0);
    EXPECT_EQ(CallReal("device_mouse_raw_x", {Real(10)}), 0.0);
    Call("mouse_clear", {Real(-1)});
    EXPECT_EQ(CallReal("mouse_check_button", {Real(-1)}), 0.0);
    EXPECT_EQ(CallReal("mouse_check_button_pressed", {Real(-1)}), 0.0);
    IO_Update();
    EXPECT_EQ(CallReal("mouse_check_button", {Real(3)}), 0.0) << "the clear reached the message side too";
}

TEST_F(InteractionBuiltins, KeyPressIsSeenInTheNextStep)
{
    OpenWindow();
    Call("keyboard_key_press", {Real('P')});
    IO_Update();
    EXPECT_EQ(CallReal("keyboard_check", {Real('P')}), 0.0) << "not before the messages are handled";
    EXPECT_EQ(CallReal("keyboard_check_direct", {Real('P')}), 0.0);
    Win32_PumpMessages();
    EXPECT_EQ(CallReal("keyboard_check_direct", {Real('P')}), 1.0) << "the physical state does not wait";
    EXPECT_EQ(CallReal("keyboard_check_direct", {Real(1)}), 1.0);
    IO_Update();
    EXPECT_EQ(CallReal("keyboard_check_pressed", {Real('P')}), 1.0);
    Call("keyboard_key_release", {Real('P')});
    Win32_PumpMessages();
    IO_Update();
    EXPECT_EQ(CallReal("keyboard_check_released", {Real('P')}), 1.0);
}

TEST_F(InteractionBuiltins, SettingNumLockAsItIsSendsNothing)
{
    OpenWindow();
    OS_Keys_SetNumLock(true);
    Call("keyboard_set_numlock", {Bool(true)});
    OS_Message message;
    EXPECT_FALSE(OS_PollMessage(&message));
    EXPECT_EQ(CallReal("keyboard_get_numlock", {}), 1.0);
    Call("keyboard_set_numlock", {Bool(false)});
    EXPECT_EQ(CallReal("keyboard_get_numlock", {}), 0.0);
    ASSERT_TRUE(OS_PollMessage(&message));
    EXPECT_EQ(message.wparam, static_cast<uint64_t>(VK_NUMLOCK));
}

TEST_F(InteractionBuiltins, ShowErrorReportsItsTextUnchanged)
{
    Call("show_error", {Text("50%s done"), Bool(false)});
    EXPECT_STREQ(Error_GetLastText(), "50%s done");
}

TEST_F(InteractionBuiltins, CancelledGetStringIsEmptyAndItsKeyUnseen)
{
    IO_OnKeyDown(VK_RETURN, false);
    EXPECT_EQ(CallText("get_string", {Text("name?"), Text("")}), "");
    IO_Update();
    EXPECT_EQ(CallReal("keyboard_check_pressed", {Real(VK_RETURN)}), 0.0);
    RValue integer = Call("get_integer", {Text("age?"), Real(3)});
    EXPECT_EQ(integer.kind, VALUE_UNDEFINED) << "a cancelled get_integer leaves the result unset";
    EXPECT_EQ(CallText("get_open_filename", {Text("text|*.txt"), Text("a.txt")}), "");
}

TEST_F(InteractionBuiltins, AsynchronousDialogsAnswerCancelledInALaterStep)
{
    EXPECT_EQ(CallReal("get_string_async", {Text("name?"), Text("me")}), 0.0);
    EXPECT_EQ(CallReal("show_question_async", {Text("sure?")}), 1.0);
    EXPECT_EQ(CallReal("get_login_async", {Text("user"), Text("secret")}), 2.0);
    AsyncEvent_Reset();
}

TEST_F(InteractionBuiltins, HighScoreBuiltinsKeepTenPlacesBestFirst)
{
    for (int i = 0; i < 10; ++i)
        Call("highscore_add", {Text("five"), Real(5)});
    Call("highscore_add", {Text("late"), Real(5)});
    EXPECT_EQ(CallText("highscore_name", {Real(10)}), "five");
    Call("highscore_add", {Text("six"), Real(6)});
    EXPECT_EQ(CallText("highscore_name", {Real(1)}), "six");
    EXPECT_EQ(CallReal("highscore_value", {Real(1)}), 6.0);
    Call("highscore_clear", {});
    EXPECT_EQ(CallText("highscore_name", {Real(3)}), "<nobody>");
    EXPECT_EQ(CallText("highscore_name", {Real(11)}), "");
}

TEST_F(InteractionBuiltins, DoubleClickSettingIsReadOnlyWhenGiven)
{
    Call("device_mouse_dbclick_enable", {Bool(true)});
    EXPECT_TRUE(Interaction_DoubleClicksEnabled());
    Call("device_mouse_dbclick_enable", {});  // registered with none: nothing is read past the arguments
    EXPECT_TRUE(Interaction_DoubleClicksEnabled());
    Call("device_mouse_dbclick_enable", {Bool(false)});
    EXPECT_FALSE(Interaction_DoubleClicksEnabled());
}

TEST(InteractionRegistrar, EntersTheFamilysNamesInOrder)
{
    int32_t count = 0;
    const InteractionBuiltin* table = Interaction_Builtins(&count);
    ASSERT_EQ(count, static_cast<int32_t>(std::size(kExpectedInteractionBuiltins)));
    ASSERT_EQ(count, 46);
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_STREQ(table[i].name, kExpectedInteractionBuiltins[i].name) << i;
        EXPECT_EQ(table[i].argumentCount, kExpectedInteractionBuiltins[i].argumentCount) << table[i].name;
    }
    EXPECT_STREQ(Dialog_GetCaption(), "Made with Vantor");
}

TEST(RegionCommands, DepthIsClampedToItsRange)
{
    EXPECT_EQ(Depth_Clamp(20000.0f), 16000.0f);
    EXPECT_EQ(Depth_Clamp(-16000.5f), -16000.0f);
    EXPECT_EQ(Depth_Clamp(12.5f), 12.5f);
    Draw_SetCurrentDepth(-99999.0f);
    EXPECT_EQ(Draw_GetCurrentDepth(), -16000.0f);
    Draw_SetRegionCamera(0, 0, 200, 100, 0);
    const RegionCamera& camera = Draw_GetRegionCamera();
    EXPECT_TRUE(camera.orthographic);
    EXPECT_EQ(camera.farPlane, 32000.0f);
    EXPECT_FLOAT_EQ(camera.projection[0], 2.0f / 200.0f);
    EXPECT_FLOAT_EQ(camera.projection[5], -2.0f / 100.0f);
    EXPECT_FLOAT_EQ(camera.view[12], -100.0f) << "the view is centred on the region";
}

} // namespace

// The keyboard, mouse and pointer-device built-ins.
#include "engine/input/interaction_builtins.h"
#include "engine/input/interaction_handlers.h"

#include "engine/input/input_events.h"
#include "engine/io/input_state.h"
#include "engine/platform/host_state.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/builtin_args.h"
#include "os/os_keys.h"
#include "os/os_window.h"

#include <cmath>

namespace {

constexpr int32_t kNoKey = 0;
constexpr int32_t kAnyKey = 1;
constexpr int32_t kNoButton = 0;
constexpr int32_t kAnyButton = -1;

struct KeyboardMouseState {
    void (*pump)() = nullptr;
    bool doubleClicks = false;
    float windowToGui[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

KeyboardMouseState g_keyboardMouse;

void SetBool(RValue* result, bool value) { RValue_InitReal(result, value ? 1.0 : 0.0); }

// keyboard_check and its pressed and released forms over one table.
bool CheckKey(int32_t key, bool (*state)(int32_t))
{
    if (key == kNoKey || key == kAnyKey) {
        bool any = false;
        for (int32_t k = 0; k < kInputKeyCount && !any; ++k)
            any = state(k);
        return key == kAnyKey ? any : !any;
    }
    return key > kAnyKey && key < kInputKeyCount && state(key);
}

bool CheckButton(int32_t button, int32_t device, bool (*state)(int32_t, int32_t))
{
    if (button == kNoButton || button == kAnyButton) {
        bool any = false;
        for (int32_t b = 1; b <= kInputButtonCount && !any; ++b)
            any = state(b, device);
        return button == kAnyButton ? any : !any;
    }
    return state(button, device);
}

bool IsDeviceIndex(int32_t device) { return device >= 0 && device < kInputDeviceCount; }

uint32_t MainWindowId() { return OS_Window_Id(Host_MainWindow()); }

bool NumLockOn() { return OS_GetKeyState(VK_NUMLOCK) > 0; }

} // namespace

void Interaction_SetMessagePump(void (*pump)()) { g_keyboardMouse.pump = pump; }

void Interaction_PumpMessages()
{
    if (g_keyboardMouse.pump != nullptr)
        g_keyboardMouse.pump();
}

bool Interaction_DoubleClicksEnabled() { return g_keyboardMouse.doubleClicks; }

void Gui_SetWindowToGuiTransform(const float matrix[16])
{
    for (int i = 0; i < 16; ++i)
        g_keyboardMouse.windowToGui[i] = matrix[i];
}

bool Keyboard_Check(int32_t key) { return CheckKey(key, IO_KeyDown); }

bool IO_MouseCheckButton(int32_t button, int32_t device) { return CheckButton(button, device, IO_MouseButtonDown); }

bool IO_MouseCheckButtonPressed(int32_t button, int32_t device)
{
    return CheckButton(button, device, IO_MouseButtonPressed);
}

bool IO_MouseCheckButtonReleased(int32_t button, int32_t device)
{
    return CheckButton(button, device, IO_MouseButtonReleased);
}

void F_KeyboardCheck(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetBool(result, Keyboard_Check(KZGI32(args, 0)));
}

void F_KeyboardCheckPressed(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetBool(result, CheckKey(KZGI32(args, 0), IO_KeyPressed));
}

void F_KeyboardCheckReleased(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetBool(result, CheckKey(KZGI32(args, 0), IO_KeyReleased));
}

void F_KeyboardCheckDirect(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t key = KZGI32(args, 0);
    if (key == kAnyKey) {
        bool any = false;
        for (int32_t k = 8; k <= 254 && !any; ++k)
            any = OS_GetKeyState(k) < 0;
        SetBool(result, any);
        return;
    }
    SetBool(result, OS_GetKeyState(key) < 0);
}

void F_KeyboardClear(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t key = KZGI32(args, 0);
    Interaction_PumpMessages();
    IO_ClearKey(key);
}

void F_KeyboardSetMap(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    IO_SetKeyMap(KZGI32(args, 0), KZGI32(args, 1));
}

void F_KeyboardGetMap(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(result, IO_GetKeyMap(KZGI32(args, 0)));
}

void F_KeyboardUnsetMap(RValue*, CInstance*, CInstance*, int32_t, RValue*) { IO_ResetKeyMap(); }

void F_KeyboardKeyPress(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    OS_Keys_Send(KZGI32(args, 0), true, MainWindowId());
}

void F_KeyboardKeyRelease(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    OS_Keys_Send(KZGI32(args, 0), false, MainWindowId());
}

void F_KeyboardGetNumlock(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { SetBool(result, NumLockOn()); }

void F_KeyboardSetNumlock(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const bool on = KZGB(args, 0);
    if (NumLockOn() == on)
        return;
    // A stroke pushed into the queue does not toggle the lock by itself.
    OS_Keys_SetNumLock(on);
    OS_Keys_Send(VK_NUMLOCK, true, MainWindowId());
    OS_Keys_Send(VK_NUMLOCK, false, MainWindowId());
}

void F_KeyboardVirtualShow(RValue*, CInstance*, CInstance*, int32_t, RValue*) {}
void F_KeyboardVirtualNothing(RValue*, CInstance*, CInstance*, int32_t, RValue*) {}

void F_MouseCheckButton(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetBool(result, IO_MouseCheckButton(KZGI32(args, 0), 0));
}

void F_MouseCheckButtonPressed(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetBool(result, IO_MouseCheckButtonPressed(KZGI32(args, 0), 0));
}

void F_MouseCheckButtonReleased(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetBool(result, IO_MouseCheckButtonReleased(KZGI32(args, 0), 0));
}

void F_MouseWheelUp(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { SetBool(result, IO_WheelUp(0)); }
void F_MouseWheelDown(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { SetBool(result, IO_WheelDown(0)); }

void F_MouseClear(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t button = KZGI32(args, 0);
    Interaction_PumpMessages();
    if (button == kAnyButton) {
        for (int32_t b = 1; b <= kInputButtonCount; ++b)
            IO_ClearMouseButton(b, 0);
        return;
    }
    IO_ClearMouseButton(button, 0);
}

void F_IoClear(RValue*, CInstance*, CInstance*, int32_t, RValue*)
{
    Interaction_PumpMessages();
    IO_Clear();
}

void F_DeviceMouseDbclickEnable(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    // Registered with no argument: the setting is read only when given.
    if (argc >= 1)
        g_keyboardMouse.doubleClicks = KZGB(args, 0);
}

void F_BrowserInputCapture(RValue*, CInstance*, CInstance*, int32_t, RValue*) {}

void F_DeviceMouseCheckButton(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetBool(result, IO_MouseCheckButton(KZGI32(args, 1), KZGI32(args, 0)));
}

void F_DeviceMouseCheckButtonPressed(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetBool(result, IO_MouseCheckButtonPressed(KZGI32(args, 1), KZGI32(args, 0)));
}

void F_DeviceMouseCheckButtonReleased(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SetBool(result, IO_MouseCheckButtonReleased(KZGI32(args, 1), KZGI32(args, 0)));
}

void F_DeviceMouseX(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t device = KZGI32(args, 0);
    RValue_InitReal(result, IsDeviceIndex(device) ? Mouse_GetRoomX(device) : 0);
}

void F_DeviceMouseY(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t device = KZGI32(args, 0);
    RValue_InitReal(result, IsDeviceIndex(device) ? Mouse_GetRoomY(device) : 0);
}

void F_DeviceMouseRawX(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(result, IO_DeviceX(KZGI32(args, 0)));
}

void F_DeviceMouseRawY(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(result, IO_DeviceY(KZGI32(args, 0)));
}

void F_DeviceMouseXToGui(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t device = KZGI32(args, 0);
    if (!IsDeviceIndex(device))
        return;
    const float* m = g_keyboardMouse.windowToGui;
    const auto x = static_cast<float>(IO_DeviceX(device));
    const auto y = static_cast<float>(IO_DeviceY(device));
    RValue_InitReal(result, std::floor(x * m[0] + y * m[4] + m[12]));
}

void F_DeviceMouseYToGui(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t device = KZGI32(args, 0);
    if (!IsDeviceIndex(device))
        return;
    const float* m = g_keyboardMouse.windowToGui;
    const auto x = static_cast<float>(IO_DeviceX(device));
    const auto y = static_cast<float>(IO_DeviceY(device));
    RValue_InitReal(result, std::floor(x * m[1] + y * m[5] + m[13]));
}

void F_DeviceGetTilt(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(result, 0.0); }
void F_DeviceIsKeypadOpen(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(result, 0.0); }

#include "engine/input/input_events.h"

#include "engine/io/input_state.h"
#include "engine/platform/host_state.h"
#include "engine/platform/run_options.h"
#include "engine/world/event_dispatch.h"
#include "engine/world/instance.h"
#include "engine/world/instance_geometry.h"
#include "engine/world/listed_instances.h"
#include "engine/world/object_event_lists.h"
#include "engine/world/objects.h"
#include "os/os_window.h"

#include <unordered_map>

namespace {

constexpr int32_t kMouseEnter = 10;
constexpr int32_t kMouseLeave = 11;
constexpr int32_t kMouseNoButton = 3;
constexpr int32_t kGlobalPress = 12;
constexpr int32_t kGlobalRelease = 13;
constexpr int32_t kWheelUp = 60;
constexpr int32_t kWheelDown = 61;
constexpr int32_t kFirstKeyWithEvents = 8;

struct MouseEventState {
    int32_t roomX = 0;
    int32_t roomY = 0;
    int32_t previousRoomX = 0;
    int32_t previousRoomY = 0;
    // Per instance id: bits 0-1 the state of the last test (1 over, 2 not
    // over), bits 2-3 the bits that changed then.
    std::unordered_map<int32_t, uint8_t> overState;
};

MouseEventState g_mouseEvents;

bool MouseOver(CInstance* instance)
{
    return CInstance_CollidePoint(instance, static_cast<float>(g_mouseEvents.roomX),
                                  static_cast<float>(g_mouseEvents.roomY), true);
}

} // namespace

void InputEvent_PerformAll(int32_t type, int32_t number)
{
    const int64_t pass = EventPass_Begin();
    ForEachListedInstance(type, number, pass,
                  [type, number](CInstance* instance) { Event_Dispatch(instance, instance, type, number); });
}

void MouseEvent_PerformAtPoint(int32_t number)
{
    const int64_t pass = EventPass_Begin();
    ForEachListedInstance(EVENT_MOUSE, number, pass, [number](CInstance* instance) {
        if (MouseOver(instance))
            Event_Dispatch(instance, instance, EVENT_MOUSE, number);
    });
}

void MouseEvent_EnterLeave()
{
    const int64_t testPass = EventPass_Begin();
    std::unordered_map<int32_t, bool> tested;
    for (const int32_t number : {kMouseEnter, kMouseLeave}) {
        ForEachListedInstance(EVENT_MOUSE, number, testPass, [&tested](CInstance* instance) {
            if (!tested.emplace(instance->i_id, true).second)
                return;
            const uint8_t fresh = MouseOver(instance) ? 1 : 2;
            uint8_t& state = g_mouseEvents.overState[instance->i_id];
            state = static_cast<uint8_t>((((state & 3) ^ fresh) << 2) | fresh);
        });
    }
    const int64_t enterPass = EventPass_Begin();
    ForEachListedInstance(EVENT_MOUSE, kMouseEnter, enterPass, [](CInstance* instance) {
        const uint8_t state = g_mouseEvents.overState[instance->i_id];
        if ((state & 0x4) != 0 && (state & 0x1) != 0)
            Event_Dispatch(instance, instance, EVENT_MOUSE, kMouseEnter);
    });
    const int64_t leavePass = EventPass_Begin();
    ForEachListedInstance(EVENT_MOUSE, kMouseLeave, leavePass, [](CInstance* instance) {
        const uint8_t state = g_mouseEvents.overState[instance->i_id];
        if ((state & 0x8) != 0 && (state & 0x2) != 0)
            Event_Dispatch(instance, instance, EVENT_MOUSE, kMouseLeave);
    });
}

void Run_KeyboardEvents()
{
    if (DebugOverlay_WantsKeyboard())
        return;
    bool anyHeld = IO_AnyKeyHeld() || IO_AnyKeyPressed();
    bool anyPressed = IO_AnyKeyPressed();
    bool anyReleased = IO_AnyKeyReleased();
    for (int32_t key = kFirstKeyWithEvents; key < kInputKeyCount; ++key) {
        const bool pressed = IO_KeyPressed(key);
        if (IO_KeyDown(key) || pressed) {
            InputEvent_PerformAll(EVENT_KEYBOARD, key);
            if (pressed) {
                InputEvent_PerformAll(EVENT_KEYPRESS, key);
                anyPressed = true;
            }
            anyHeld = true;
        }
        if (IO_KeyReleased(key)) {
            InputEvent_PerformAll(EVENT_KEYRELEASE, key);
            anyReleased = true;
        }
    }
    InputEvent_PerformAll(EVENT_KEYBOARD, anyHeld ? 1 : 0);
    InputEvent_PerformAll(EVENT_KEYPRESS, anyPressed ? 1 : 0);
    InputEvent_PerformAll(EVENT_KEYRELEASE, anyReleased ? 1 : 0);
}

bool MainWindow_IsVisible()
{
    // A headless run never shows its window; it still plays its input.
    OS_Window* window = Host_MainWindow();
    return window == nullptr || g_Options.headless || OS_Window_IsShown(window);
}

void HandleMouse()
{
    if (!MainWindow_IsVisible() || DebugOverlay_WantsMouse())
        return;
    g_mouseEvents.previousRoomX = g_mouseEvents.roomX;
    g_mouseEvents.previousRoomY = g_mouseEvents.roomY;
    g_mouseEvents.roomX = Mouse_GetRoomX(0);
    g_mouseEvents.roomY = Mouse_GetRoomY(0);

    for (int32_t button = 1; button <= 3; ++button) {
        if (!IO_MouseButtonPressed(button, 0))
            continue;
        MouseEvent_PerformAtPoint(button + 3);
        InputEvent_PerformAll(EVENT_MOUSE, kGlobalPress);
        InputEvent_PerformAll(EVENT_MOUSE, button + 52);
    }
    bool anyButton = false;
    for (int32_t button = 1; button <= 3; ++button) {
        if (!IO_MouseButtonDown(button, 0) && !IO_MouseButtonPressed(button, 0))
            continue;
        anyButton = true;
        MouseEvent_PerformAtPoint(button - 1);
        InputEvent_PerformAll(EVENT_MOUSE, button + 49);
    }
    if (!anyButton)
        MouseEvent_PerformAtPoint(kMouseNoButton);
    for (int32_t button = 1; button <= 3; ++button) {
        if (!IO_MouseButtonReleased(button, 0))
            continue;
        MouseEvent_PerformAtPoint(button + 6);
        InputEvent_PerformAll(EVENT_MOUSE, kGlobalRelease);
        InputEvent_PerformAll(EVENT_MOUSE, button + 55);
    }
    MouseEvent_EnterLeave();
    if (IO_WheelUp(0))
        InputEvent_PerformAll(EVENT_MOUSE, kWheelUp);
    if (IO_WheelDown(0))
        InputEvent_PerformAll(EVENT_MOUSE, kWheelDown);
}

bool DebugOverlay_WantsKeyboard() { return false; }
bool DebugOverlay_WantsMouse() { return false; }

void InputEvents_Reset() { g_mouseEvents = MouseEventState{}; }

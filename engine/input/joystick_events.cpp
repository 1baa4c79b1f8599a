#include "engine/input/joystick_events.h"

#include "engine/input/input_events.h"
#include "engine/platform/run_options.h"
#include "engine/world/event_dispatch.h"
#include "engine/world/object_event_lists.h"
#include "os/os_joystick.h"

#include <cstdint>

namespace {

constexpr uint32_t kDetectNeeded = 1u << 16;
constexpr int32_t kLowLimit = 20000;
constexpr int32_t kHighLimit = 44000;

// The first event number of each joystick: left, right, up, down, then
// buttons 1-8 from first + 5.
constexpr int32_t kFirstEvent[kLegacyJoystickCount] = {16, 31};

struct JoystickPassState {
    bool computed = false;
    bool hasEvents = false;
    uint32_t presence = kDetectNeeded;
};

JoystickPassState g_joystickPass;

bool AnyObjectListens()
{
    int32_t total = 0;
    for (const int32_t first : kFirstEvent) {
        for (int32_t n = first; n <= first + 3; ++n)
            total += ObjectLists_Get(EVENT_MOUSE, n).count;
        for (int32_t n = first + 5; n <= first + 12; ++n)
            total += ObjectLists_Get(EVENT_MOUSE, n).count;
    }
    return total > 0;
}

void UpdatePresence()
{
    for (int32_t j = 0; j < kLegacyJoystickCount; ++j) {
        const uint32_t bit = 1u << j;
        if (OS_LegacyJoystick_Present(j))
            g_joystickPass.presence |= bit;
        else
            g_joystickPass.presence &= ~bit;
    }
}

void PerformJoystick(int32_t index)
{
    OS_JoystickPosition position;
    if (!OS_LegacyJoystick_Read(index, &position))
        return;
    const int32_t first = kFirstEvent[index];
    if (position.x < kLowLimit)
        InputEvent_PerformAll(EVENT_MOUSE, first);
    if (position.x > kHighLimit)
        InputEvent_PerformAll(EVENT_MOUSE, first + 1);
    if (position.y < kLowLimit)
        InputEvent_PerformAll(EVENT_MOUSE, first + 2);
    if (position.y > kHighLimit)
        InputEvent_PerformAll(EVENT_MOUSE, first + 3);
    for (int32_t button = 1; button <= 8; ++button) {
        if ((position.buttons & (1u << (button - 1))) != 0)
            InputEvent_PerformAll(EVENT_MOUSE, first + 4 + button);
    }
}

} // namespace

void Joystick_Events()
{
    if (g_Options.noDirectInput)
        return;
    if (!g_joystickPass.computed) {
        g_joystickPass.hasEvents = AnyObjectListens();
        g_joystickPass.computed = true;
    }
    if (!g_joystickPass.hasEvents)
        return;
    if ((g_joystickPass.presence & kDetectNeeded) != 0) {
        g_joystickPass.presence &= ~kDetectNeeded;
        UpdatePresence();
    }
    for (int32_t j = 0; j < kLegacyJoystickCount; ++j) {
        if ((g_joystickPass.presence & (1u << j)) != 0)
            PerformJoystick(j);
    }
}

void Joystick_Redetect()
{
    if (g_joystickPass.hasEvents)
        UpdatePresence();
}

void Joystick_Reset()
{
    g_joystickPass = JoystickPassState{};
    OS_LegacyJoystick_Shutdown();
}

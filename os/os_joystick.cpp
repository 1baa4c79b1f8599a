#include "os/os_joystick.h"

#include <SDL.h>

#include <array>

namespace {

struct JoystickState {
    bool started = false;
    std::array<SDL_Joystick*, kLegacyJoystickCount> open{};
};

JoystickState g_joysticks;

bool Start()
{
    if (!g_joysticks.started) {
        // The old joystick interface reads the stick whichever window has
        // the focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
            return false;
        g_joysticks.started = true;
    }
    SDL_JoystickUpdate();
    return true;
}

// The open joystick of index, reopened when it was replaced or removed.
SDL_Joystick* Open(int32_t index)
{
    if (index < 0 || index >= kLegacyJoystickCount || !Start())
        return nullptr;
    SDL_Joystick*& slot = g_joysticks.open[static_cast<size_t>(index)];
    if (slot != nullptr && SDL_JoystickGetAttached(slot) == SDL_TRUE &&
        SDL_JoystickGetDeviceInstanceID(index) == SDL_JoystickInstanceID(slot))
        return slot;
    if (slot != nullptr) {
        SDL_JoystickClose(slot);
        slot = nullptr;
    }
    if (index < SDL_NumJoysticks())
        slot = SDL_JoystickOpen(index);
    return slot;
}

int32_t AxisPosition(SDL_Joystick* joystick, int axis)
{
    if (axis >= SDL_JoystickNumAxes(joystick))
        return 32768;
    return static_cast<int32_t>(SDL_JoystickGetAxis(joystick, axis)) + 32768;
}

} // namespace

bool OS_LegacyJoystick_Present(int32_t index) { return Open(index) != nullptr; }

bool OS_LegacyJoystick_Read(int32_t index, OS_JoystickPosition* out)
{
    SDL_Joystick* joystick = Open(index);
    if (joystick == nullptr || out == nullptr)
        return false;
    out->x = AxisPosition(joystick, 0);
    out->y = AxisPosition(joystick, 1);
    out->buttons = 0;
    const int buttons = SDL_JoystickNumButtons(joystick);
    for (int b = 0; b < 8 && b < buttons; ++b) {
        if (SDL_JoystickGetButton(joystick, b) != 0)
            out->buttons |= 1u << b;
    }
    return true;
}

int32_t OS_LegacyJoystick_OpenCount()
{
    int32_t count = 0;
    for (SDL_Joystick* joystick : g_joysticks.open)
        count += joystick != nullptr ? 1 : 0;
    return count;
}

void OS_LegacyJoystick_Shutdown()
{
    for (SDL_Joystick*& joystick : g_joysticks.open) {
        if (joystick != nullptr)
            SDL_JoystickClose(joystick);
        joystick = nullptr;
    }
    if (g_joysticks.started)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    g_joysticks = JoystickState{};
}

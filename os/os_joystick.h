// The two legacy joysticks: the first two joysticks SDL knows, read as the
// old multimedia joystick interface reported them (axes 0 to 65535 with the
// centre at 32768, buttons 1 to 8 as bits 0 to 7).
// Invariant: nothing is opened, and SDL's joystick subsystem is not started,
// until a joystick is first asked about.
// May call: SDL2.
#pragma once

#include <cstdint>

struct OS_JoystickPosition {
    int32_t x = 32768;
    int32_t y = 32768;
    uint32_t buttons = 0;
};

constexpr int32_t kLegacyJoystickCount = 2;

// Whether joystick index (0 or 1) is attached; opens it when it is.
bool OS_LegacyJoystick_Present(int32_t index);
// Reads joystick index; false when it is not attached.
bool OS_LegacyJoystick_Read(int32_t index, OS_JoystickPosition* out);
// How many joysticks this layer has opened (for the tests' "nothing opened").
int32_t OS_LegacyJoystick_OpenCount();
// Closes the joysticks and stops the subsystem when this layer started it.
void OS_LegacyJoystick_Shutdown();

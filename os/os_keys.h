// Virtual-key codes for SDL keys, and the physical key table that the
// runner's "is this key down right now" questions read. Keys are numbered by
// their US-layout position (scancode), so the same physical key gives the
// same code whatever layout the user has.
// Invariant: the table is written only by OS_Keys_Note (called as key events
// are translated), so keys pushed by OS_Keys_Send are seen too, and keys
// pressed while the window has no focus are not.
// May call: SDL2 (the modifier state and the event queue).
#pragma once

#include <cstdint>

// The virtual-key codes that the runner names.
enum OS_VirtualKey : int32_t {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_NUMLOCK = 0x90,
    VK_LSHIFT = 0xA0,
    VK_RSHIFT = 0xA1,
    VK_LCONTROL = 0xA2,
    VK_RCONTROL = 0xA3,
    VK_LMENU = 0xA4,
    VK_RMENU = 0xA5,
};

// The virtual key of a scancode (0 when it has none). Keypad digits and the
// keypad's point give the number keys while NumLock is on and the cursor
// keys otherwise. *extended is set for the keys that carry the extended-key
// bit (right Alt and Ctrl, the cursor block, keypad Enter and divide, ...).
int32_t OS_Keys_FromScancode(int32_t scancode, bool numLock, bool* extended);
// The scancode that a virtual key is sent as (0 when none).
int32_t OS_Keys_ToScancode(int32_t virtualKey);

// Records a key going down or up: the key, and for Shift, Ctrl and Alt both
// the generic code and the left or right one (right = the scancode's side).
void OS_Keys_Note(int32_t scancode, int32_t virtualKey, bool down);
// Forgets every held key (the window lost the focus: their releases will not
// come to us).
void OS_Keys_ReleaseAll();
// The key state as the runner reads it: bit 15 (a negative value) while the
// key is down; bit 0 while NumLock is toggled on (for VK_NUMLOCK).
int16_t OS_GetKeyState(int32_t virtualKey);
// Sets the NumLock toggle.
void OS_Keys_SetNumLock(bool on);
// Pushes a key stroke of the virtual key into the event queue as if typed
// on the main window (windowId); it reaches the game through the normal key
// messages. Keys with no scancode are dropped.
void OS_Keys_Send(int32_t virtualKey, bool down, uint32_t windowId);

// SDL's events turned into the window messages the runner's window
// procedure handles: keys as key-down/up messages with a virtual key and the
// repeat and extended bits, typed text as one character message per code
// point, mouse buttons, motion and wheel in client pixels, focus, size,
// close, the mouse entering a window as a cursor request, touch fingers as
// pointer messages, and joystick arrival or removal as a device change.
// Invariant: one SDL event may give several messages; they come out in the
// order the system would send them. Touch-made mouse events are not passed
// on (fingers arrive as pointers only), and a finger's pointer id is never 0
// (0 is the mouse's).
// May call: SDL2, os_window (window lookup), os_keys (the key table).
#pragma once

#include <cstdint>

struct OS_Window;

// Message numbers, as the window procedure knows them.
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_XBUTTONDOWN = 0x020B;
constexpr uint32_t WM_XBUTTONUP = 0x020C;
constexpr uint32_t WM_DEVICECHANGE = 0x0219;
constexpr uint32_t WM_POINTERUPDATE = 0x0245;
constexpr uint32_t WM_POINTERDOWN = 0x0246;
constexpr uint32_t WM_POINTERUP = 0x0247;

// WM_SIZE kinds.
constexpr uint64_t SIZE_RESTORED = 0;
constexpr uint64_t SIZE_MINIMIZED = 1;
constexpr uint64_t SIZE_MAXIMIZED = 2;

// WM_SETCURSOR: the low word of lparam says where the mouse is.
constexpr int32_t kHitClient = 1;
// WM_MOUSEMOVE's wparam bit while the relative mouse mode holds the mouse:
// lparam then carries the motion, not a position.
constexpr uint64_t kMouseMoveRelative = uint64_t{1} << 32;

// Key message lparam bits.
constexpr int64_t kKeyExtendedBit = 1 << 24;
constexpr int64_t kKeyAltDownBit = 1 << 29;
constexpr int64_t kKeyRepeatBit = 1 << 30;
constexpr int64_t kKeyReleaseBit = int64_t{1} << 31;
// WM_MOUSEWHEEL: one notch of the wheel.
constexpr int32_t kWheelDelta = 120;
// WM_DEVICECHANGE: the set of devices changed.
constexpr uint64_t kDevicesChanged = 7;

struct OS_Message {
    OS_Window* window = nullptr;  // null for process-wide messages
    uint32_t message = 0;
    uint64_t wparam = 0;
    int64_t lparam = 0;
};

// The low and high 16-bit halves of a message argument, signed.
inline int32_t OS_LowWord(int64_t value) { return static_cast<int16_t>(value & 0xFFFF); }
inline int32_t OS_HighWord(int64_t value) { return static_cast<int16_t>((value >> 16) & 0xFFFF); }
inline int64_t OS_MakeLParam(int32_t low, int32_t high)
{
    return static_cast<int64_t>((static_cast<uint32_t>(low) & 0xFFFF) | ((static_cast<uint32_t>(high) & 0xFFFF) << 16));
}

// Takes the next message; false when the event queue is empty. Events that
// give no message are dropped on the way.
bool OS_PollMessage(OS_Message* out);
// Drops messages already translated but not yet taken, and forgets the
// fingers on the screen (video shutdown, tests).
void OS_Messages_Reset();

// Mouse capture: while captured, the window keeps getting the mouse's
// events when it leaves the window.
void OS_CaptureMouse(bool capture);

// The keyboard and mouse facts that scripts ask about, in two copies: the
// message side, written by the window messages at any time, and the game
// side, which every query reads and which changes only when the step latches
// the message side into it (IO_Latch, from IO_Update). So a key pressed
// between two steps is pressed for exactly one step, and every event of a
// step sees the same input. Ten pointer devices (0 is the mouse) carry five
// buttons, a wheel and a window position; the 128-slot pointer table is
// shared with the window's touch handling.
// Invariant: keys are 0-255, devices 0-9, buttons 1-5; anything outside
// reads as 0/false and writes nothing. keyboard_string always holds a 0
// within its 1,025 code points.
// Main thread only. May call: os_keys (the shift keys' physical state).
#pragma once

#include <cstdint>
#include <string>

struct InputFrameRecord;

constexpr int32_t kInputKeyCount = 256;
constexpr int32_t kInputDeviceCount = 10;
constexpr int32_t kInputButtonCount = 5;
constexpr int32_t kPointerSlotCount = 128;
constexpr uint32_t kPointerStateDown = 0x80000003u;
constexpr uint32_t kPointerStateHeld = 0x80000002u;

struct PointerSlot {
    uint32_t state = 0;  // bit 31: in use
    int32_t x = 0;
    int32_t y = 0;
    int32_t owner = -1;  // 0 the mouse's left button, a touch's pointer id, -1 free
};

// Queries of the game side.
bool IO_KeyDown(int32_t key);
bool IO_KeyPressed(int32_t key);
bool IO_KeyReleased(int32_t key);
bool IO_MouseButtonDown(int32_t button, int32_t device);
bool IO_MouseButtonPressed(int32_t button, int32_t device);
bool IO_MouseButtonReleased(int32_t button, int32_t device);
bool IO_WheelUp(int32_t device);
bool IO_WheelDown(int32_t device);
int32_t IO_GetMouseButton(int32_t device);
int32_t IO_GetMouseLastButton(int32_t device);
int32_t IO_DeviceX(int32_t device);
int32_t IO_DeviceY(int32_t device);
int32_t IO_GetKeyboardKey();
int32_t IO_GetLastKey();
int32_t IO_GetLastChar();
// UTF-8 of keyboard_string up to its first 0.
std::string IO_GetKeyboardString();
int32_t IO_GetKeyMap(int32_t code);
// The any-key flags of the keyboard pass.
bool IO_AnyKeyPressed();
bool IO_AnyKeyReleased();
bool IO_AnyKeyHeld();
// The window position of the mouse as last latched.
int32_t IO_WindowMouseX();
int32_t IO_WindowMouseY();

// Setters (built-in variables and built-ins).
void IO_SetKeyboardKey(int32_t value);
void IO_SetLastKey(int32_t value);
void IO_SetLastChar(int8_t byte);
void IO_SetKeyboardString(const char* text);
void IO_SetMouseButton(int32_t value, int32_t device);
void IO_SetMouseLastButton(int32_t value, int32_t device);
void IO_SetKeyMap(int32_t code, int32_t value);
void IO_ResetKeyMap();

// Clearing.
void IO_Clear();
void IO_ClearKeys();
void IO_ClearKey(int32_t key);
void IO_ClearMouseDevice(int32_t device);
void IO_ClearMouseButton(int32_t button, int32_t device);

// Message-side handlers (the window procedure's).
void IO_OnKeyDown(int32_t code, bool repeat);
void IO_OnKeyUp(int32_t code);
void IO_OnChar(uint32_t codePoint);
void IO_OnMouseButtonDown(int32_t button, int32_t x, int32_t y);
void IO_OnMouseButtonUp(int32_t button, int32_t x, int32_t y);
void IO_OnWheelUp();
void IO_OnWheelDown();
void IO_OnMouseMove(int32_t x, int32_t y);
// Motion of the locked mouse (the system reports no positions then): added
// to the message side's position, which the lock puts back at the centre.
void IO_OnMouseMotion(int32_t dx, int32_t dy);

// Touch pointers (the window procedure's pointer messages). Down takes the
// first free slot and answers it (-1 when all 128 are taken); update and up
// find the pointer's slot (-1 when it has none). Slots 0-9 also move device
// 0-9 and set its pointer-down flag.
int32_t IO_PointerDown(int32_t pointerId, int32_t x, int32_t y);
int32_t IO_PointerUpdate(int32_t pointerId, int32_t x, int32_t y);
int32_t IO_PointerUp(int32_t pointerId, int32_t x, int32_t y);
const PointerSlot& IO_GetPointerSlot(int32_t slot);
// The frame's copy of the pointer table that the virtual keys read.
void IO_CopyPointerTable();
const PointerSlot& IO_GetPointerSlotCopy(int32_t slot);

// The step's work: clear the game side's edges, latch the message side.
void IO_ClearGameEdges();
void IO_Latch();
// The locked mouse's delta (window client size for the centre).
void IO_UpdateMouseDelta(int32_t clientWidth, int32_t clientHeight);
int32_t IO_MouseDeltaX();
int32_t IO_MouseDeltaY();
// The window layer's stored mouse lock: changing it starts 10 settle steps.
void IO_SetMouseLock(bool locked);
bool IO_GetMouseLock();

// The game side as one record, and a record over the game side.
void IO_WriteFrameRecord(InputFrameRecord* out);
void IO_ReadFrameRecord(const InputFrameRecord& record);

// Everything zeroed, the key map the identity.
void IO_ResetState();
// The next latch first copies the game side into the message side (a saved
// game was loaded over the game side).
void IO_RequestResync();

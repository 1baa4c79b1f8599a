// The mouse cursor shown over the application's windows: one of the fifteen
// cursor slots below, or none. The system has twelve cursor shapes; the up
// arrow and the help cursor show as the arrow. Each shape is made from the
// system's cursor set the first time it is asked for and freed when the
// video subsystem shuts down.
// Invariant: main thread only, between OS_Video_Init and OS_Video_Quit; the
// cursor is process-wide (the system shows it over every window of ours).
// Where the system has no cursors (the offscreen driver) showing and hiding
// still apply and every shape is the default pointer.
// May call: SDL2.
#pragma once

#include <cstdint>

// The cursor slots, in slot order.
enum class OS_Cursor : int32_t {
    Arrow = 0,
    None = 1,
    Cross = 2,
    IBeam = 3,
    SizeNESW = 4,
    SizeNS = 5,
    SizeNWSE = 6,
    SizeWE = 7,
    UpArrow = 8,
    Wait = 9,
    Hand = 10,
    No = 11,
    AppStarting = 12,
    Help = 13,
    SizeAll = 14,
};
constexpr int32_t kCursorSlotCount = 15;

// Shows the cursor (hiding it for OS_Cursor::None); does nothing before
// OS_Video_Init or for a value outside the slots.
void OS_SetCursor(OS_Cursor cursor);
// The cursor last set (None before any and after OS_Cursor_Free).
OS_Cursor OS_GetCursor();
// True while the system shows a cursor over our windows.
bool OS_IsCursorShown();
// The system shape (SDL_SystemCursor) a slot shows; -1 for None and for a
// value outside the slots.
int32_t OS_CursorSystemShape(OS_Cursor cursor);
// Frees the system cursors made so far; OS_Video_Quit calls it.
void OS_Cursor_Free();

// The mouse cursor shown over the application's windows: the system arrow or
// none. The arrow is made from the system's cursor set the first time it is
// asked for and freed when the video subsystem shuts down.
// Invariant: main thread only, between OS_Video_Init and OS_Video_Quit; the
// cursor is process-wide (the system shows it over every window of ours).
// Where the system has no cursors (the offscreen driver) showing and hiding
// still apply and the arrow is the default pointer.
// May call: SDL2.
#pragma once

enum class OS_Cursor {
    None,
    Arrow,
};

// Shows the cursor (hiding it for OS_Cursor::None); does nothing before
// OS_Video_Init.
void OS_SetCursor(OS_Cursor cursor);
// The cursor last set (None before any and after OS_Cursor_Free).
OS_Cursor OS_GetCursor();
// True while the system shows a cursor over our windows.
bool OS_IsCursorShown();
// Frees the system cursors made so far; OS_Video_Quit calls it.
void OS_Cursor_Free();

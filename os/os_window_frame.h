// The main window's frame and place on the desktop, beyond what os_window.h
// creates: the border sizes, the outer position, bordered or borderless,
// full screen (on the desktop's mode or exclusive), the client size kept at
// the current position, the monitors' rectangles, the mouse moved to a
// client position and the relative mouse mode that locks the mouse.
// Invariant: main thread only, between OS_Video_Init and OS_Video_Quit;
// every call ignores a null window and reports nothing (zeros) for it.
// May call: SDL2, os_window.
#pragma once

#include <vector>

struct OS_Window;

struct OS_Borders {
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
};
// The frame's sizes around the client area; all 0 when the system does not
// know them (no frame, or a driver that does not tell).
OS_Borders OS_Window_GetBorders(OS_Window* window);

// Screen position of the client area's top-left corner.
void OS_Window_GetPosition(OS_Window* window, int* x, int* y);
// Moves the window so that its client area starts at (x, y).
void OS_Window_SetPosition(OS_Window* window, int x, int y);
// Gives the client area a new size; the client area's top-left corner stays.
void OS_Window_SetClientSize(OS_Window* window, int width, int height);
void OS_Window_SetBordered(OS_Window* window, bool bordered);
bool OS_Window_IsBordered(OS_Window* window);
// Full screen on the desktop's own mode (desktop true) or on the window's
// display mode; false leaves full screen. False when the system refuses.
bool OS_Window_SetFullscreen(OS_Window* window, bool fullscreen, bool desktop);
bool OS_Window_IsFullscreen(OS_Window* window);
// Moves the system cursor to a client position of the window.
void OS_Window_WarpMouse(OS_Window* window, int x, int y);
// The relative mouse mode: the cursor hidden and held in the window, motion
// reported without bounds. False when the system cannot do it.
bool OS_SetRelativeMouseMode(bool on);
bool OS_GetRelativeMouseMode();

struct OS_MonitorRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
// Every display's desktop rectangle, read in one pass; empty before
// OS_Video_Init or when the system reports none.
std::vector<OS_MonitorRect> OS_GetMonitorRects();

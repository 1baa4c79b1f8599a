// The game's main window: its creation and destruction at start-up and
// shutdown, the caption that the window and the runner's dialogs show, the
// focus flag, and the handling of the window events that the message pump
// takes from the os layer.
// Invariant: at most one main window exists; Window_GetMain is null before
// Win32_CreateMainWindow succeeds and after Win32_DestroyMainWindow. The
// caption copy outlives the window (dialogs may still need it).
// Main thread only.
// May call: os/os_window, the consoles.
#pragma once

#include <cstdint>

struct OS_Window;
struct OS_Event;

// The runner's headless option: the window is then created hidden.
void Window_SetHeadless(bool headless);

// Creates the main window with a client area of width x height, captioned
// "Made with Vantor". Prints "Failed to create mainwindow\n" and returns
// false when it cannot. A main window already open is destroyed first.
bool Win32_CreateMainWindow(int32_t width, int32_t height);
void Win32_DestroyMainWindow();
OS_Window* Window_GetMain();

// Stores a copy of the caption (null becomes "") and shows it on the main
// window when there is one.
void Window_SetCaption(const char* text, bool force = false);
const char* Window_GetCaption();

// Client-area size of the main window from the system; 0 without a window.
int32_t Window_GetClientWidth();
int32_t Window_GetClientHeight();
// The client size that the last resize event reported (0 x 0 before one).
void Window_GetReportedSize(int32_t* width, int32_t* height);

// Refresh rate of the current display mode in Hz; 0 when unknown.
float Win32_GetDisplayFrequency();
// A modal message box captioned with the current caption; returns the
// button pressed (1, OK). Without a display the text goes to standard error.
int32_t Win32_ShowMessageBox(const char* text);

// True while the main window has the keyboard focus.
bool Window_IsActive();

// Called when the user asks to close the main window; the runner's handler
// ends the game. Null removes it.
using WindowCloseHandler = void (*)();
void Window_SetCloseHandler(WindowCloseHandler handler);

// Applies one event that concerns the main window (close request, focus,
// resize); events of other windows and of other kinds are ignored.
void Window_HandleEvent(const OS_Event& event);

// The game's main window: its geometry, creation and destruction at
// start-up and shutdown, the caption that the window and the runner's
// dialogs show, the focus flag, and the window procedure that turns the
// window messages the message pump takes from the os layer into input and
// display requests, and the cursor shown over the client area.
// Invariant: at most one main window exists; Window_GetMain is null before
// Win32_CreateMainWindow succeeds and after Win32_DestroyMainWindow. The
// caption copy outlives the window (dialogs may still need it).
// Main thread only.
// May call: os/os_window, os/os_messages, os/os_cursor, the input state and
// passes, the dialogs' caption, the consoles.
#pragma once

#include "engine/render/window_state.h"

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

// The caption and the client size are the window state's
// (engine/render/window_state.h); the dialogs follow the caption.
// Installs the runner's hooks into the window state and the view mapping
// (the input's mouse, the room, the dialogs' caption); window creation calls
// it, so do tests that need them without a window.
void Window_InstallRunnerHooks();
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

// The game's window flags that choose the geometry and style.
constexpr uint32_t kWindowFlagFullScreen = 0x1;
constexpr uint32_t kWindowFlagKeepAspect = 0x10;
constexpr uint32_t kWindowFlagShowCursor = 0x20;
constexpr uint32_t kWindowFlagResizable = 0x40;
constexpr uint32_t kWindowFlagBorderless = 0x4000;

struct WindowGeometry {
    int32_t width = 0;   // client area
    int32_t height = 0;
    bool resizable = false;
    bool borderless = false;
    bool fullscreen = false;
};
// The client size and style of a game window of width x height on a screen
// of that size whose frame adds captionHeight above and below the client
// area: narrowed to the screen, then lowered to the screen less the caption
// (keeping the aspect ratio with kWindowFlagKeepAspect). An unknown screen
// (0 x 0) keeps the game's size.
WindowGeometry Window_ChooseGeometry(int32_t width, int32_t height, int32_t screenWidth, int32_t screenHeight,
                                     int32_t captionHeight, uint32_t flags);
// The window flags Win32_CreateMainWindow uses (the game's; tests set them).
void Window_SetGameFlags(uint32_t flags);

// The cursor mode: in mode kCursorModeGame (the default) the window shows the
// arrow when the game's flags have kWindowFlagShowCursor; in any other mode,
// or without that flag, no cursor. Applied when the window is created and
// whenever the mouse comes over its client area (WM_SETCURSOR).
constexpr int32_t kCursorModeGame = 1;
void Window_SetCursorMode(int32_t mode);
int32_t Window_GetCursorMode();

// The runner's own window messages.
constexpr uint32_t kMessageResized = 1028;     // wparam: the size kind
constexpr uint32_t kMessageSizingEnded = 1029;

// Applies a window message or one of the runner's messages.
void Win32_HandleMessage(uint32_t message, uint64_t wparam, int64_t lparam);
// The window procedure: every message of the main window passes here.
int64_t Win32_WindowProc(OS_Window* window, uint32_t message, uint64_t wparam, int64_t lparam);
// A key press or release handed to the input layer.
void Win32_KeyDownMessage(int32_t key, bool repeat);
void Win32_KeyUpMessage(int32_t key);

// The display reset that the renderer carries out: the client size wanted
// (-1 x -1 for the current one) and the frames left before it (0: none).
struct DisplayResetRequest {
    int32_t width = 0;
    int32_t height = 0;
    int32_t countdown = 0;
};
DisplayResetRequest Window_GetDisplayResetRequest();
// How many mouse buttons hold the capture.
int32_t Window_GetCaptureCount();

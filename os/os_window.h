// The window layer: SDL's video subsystem, the application windows, the event
// queue translated into small os-level records and message boxes (the
// clipboard is os_clipboard.h). Every window is created able to carry an
// OpenGL context (os_gl.h); there is no other renderer.
// Invariant: main thread only, and only between OS_Video_Init and
// OS_Video_Quit; a window handle stays valid until OS_Window_Destroy or
// OS_Video_Quit, whichever comes first.
// Without a display (neither DISPLAY nor WAYLAND_DISPLAY, SDL_VIDEODRIVER
// unset) SDL's "offscreen" driver is chosen, so runs without an X server
// and the tests draw into EGL surfaces that nobody sees.
// May call: SDL2, os_gl, os_cursor (freed at shut-down).
#pragma once

#include <cstdint>

struct OS_Window;
struct SDL_Window;

bool OS_Video_Init();
// Destroys any window still open and shuts the video subsystem down.
void OS_Video_Quit();
bool OS_Video_IsInitialised();
// True when what is drawn is seen by nobody ("offscreen" or "dummy" driver).
bool OS_Video_IsHeadless();
// The text of the last failure of this layer or of os_gl ("" when none).
const char* OS_LastError();
// Records a failure (printf-style); for os_gl and this layer.
void OS_SetLastError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Null on failure, with the reason in OS_LastError.
OS_Window* OS_Window_Create(const char* caption, int width, int height, bool hidden, bool resizable,
                            bool borderless, bool fullscreen);
// Ignores null and handles that are not (or no longer) open windows.
void OS_Window_Destroy(OS_Window* window);
void OS_Window_SetCaption(OS_Window* window, const char* caption);
void OS_Window_Show(OS_Window* window);
// Client-area size in window units; 0 x 0 for a null window.
void OS_Window_GetSize(OS_Window* window, int* width, int* height);
bool OS_Window_HasFocus(OS_Window* window);
// True while the window is shown and not minimised (offscreen windows too:
// nobody sees them, but they are shown); false for a null or closed window.
bool OS_Window_IsShown(OS_Window* window);
SDL_Window* OS_Window_Handle(OS_Window* window);
// A number that no later window reuses (unlike the handle's address); 0 when
// the handle is not an open window.
uint32_t OS_Window_Id(OS_Window* window);
// The open window with that id (events carry only the id); null when none.
OS_Window* OS_Window_FromId(uint32_t id);
// The height the frame adds above and below the client area (caption
// included); 0 without a frame or when the system does not say.
int OS_Window_GetFrameHeight(OS_Window* window);
// Gives the client area a new size and centres the window on the primary
// display.
void OS_Window_SetSizeCentred(OS_Window* window, int width, int height);

// Refresh rate in Hz of the display that shows the window (the primary
// display for a null window); 0 when the system does not know it.
float OS_GetDisplayFrequency(OS_Window* window = nullptr);
// Size of the primary display's desktop mode; false (and 0 x 0) when unknown.
bool OS_GetScreenSize(int* width, int* height);

enum class OS_EventKind : uint8_t {
    None,
    Quit,         // the system asks the process to end
    Close,        // the user asks to close the window
    FocusGained,
    FocusLost,
    Resized,      // x, y: the new client size
    KeyDown,      // scancode, keycode, modifiers, repeat
    KeyUp,        // scancode, keycode, modifiers
    TextInput,    // text: UTF-8, NUL-terminated
    MouseMove,    // x, y: client position; dx, dy: motion
    MouseButtonDown,  // button; x, y: client position; clicks
    MouseButtonUp,    // button; x, y: client position
    MouseWheel,   // x, y: steps, positive away from the user (up) and to the right
};

// Mouse buttons in the order the runner counts them.
enum OS_MouseButton : int32_t {
    OS_MOUSE_LEFT = 1,
    OS_MOUSE_RIGHT = 2,
    OS_MOUSE_MIDDLE = 3,
    OS_MOUSE_X1 = 4,
    OS_MOUSE_X2 = 5,
};

struct OS_Event {
    OS_EventKind kind = OS_EventKind::None;
    OS_Window* window = nullptr;  // null for process-wide events and unknown windows
    int32_t x = 0;
    int32_t y = 0;
    int32_t dx = 0;
    int32_t dy = 0;
    int32_t button = 0;    // OS_MouseButton
    int32_t clicks = 0;
    int32_t scancode = 0;  // SDL_Scancode
    int32_t keycode = 0;   // SDL_Keycode
    uint16_t modifiers = 0;  // SDL_Keymod bits
    bool repeat = false;
    char text[32] = {};
};

// Takes the next event that this layer translates; SDL events of other
// kinds are dropped on the way. False at the end of a pass over the queue:
// callers poll until false. (SDL marks where each pass ends; a pass left
// early leaves its mark behind, and the next pass then ends at once.)
bool OS_PollEvent(OS_Event* out);

// A modal box that returns when the user closes it. Without a display, or
// when the box cannot be shown, the caption and text go to standard error
// instead, so that a headless run never blocks.
void OS_ShowMessageBox(const char* caption, const char* text);
// A modal box offering the given buttons (the first is the default); returns
// the index of the button pressed, or -1 when no box can be shown (no
// display), so that a headless run never blocks.
int OS_ShowMessageBoxButtons(const char* caption, const char* text, const char* const* buttons, int count);

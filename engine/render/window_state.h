// The main window as the renderer keeps it: the client size and the size,
// full-screen, border, caption, colour, cursor and mouse-lock requests that
// scripts make, the countdown after which a size or full-screen change is
// applied by the frame loop, the monitors, and the fields a child runner
// would share (client size, size limits, active and full-screen flags).
// The window itself (creation, events) is the runner's; this module reads
// it through Host_MainWindow and changes it through os/.
// Invariant: requested sizes are -1 or above 0; the countdown is 0 when no
// change waits. Main thread only.
// May call: os/ (window frame, cursor, monitors), the platform's host state,
// the window-change routines (window_change.h), the consoles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WindowState {
    // The fields a child runner shares.
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    int32_t minWidth = 0;
    int32_t maxWidth = 0;
    int32_t minHeight = 0;
    int32_t maxHeight = 0;
    bool active = false;
    bool fullscreen = false;
    bool exclusiveFullscreen = false;
    bool borderlessFullscreen = false;

    bool bordered = true;  // the current style is the bordered one
    int32_t requestedWidth = -1;
    int32_t requestedHeight = -1;
    int32_t changeCountdown = 0;
    bool keepPosition = false;
    int32_t windowedWidth = -1;
    int32_t windowedHeight = -1;
    std::string caption;
    uint32_t colour = 0xFF000000u;
    int32_t cursor = 0;      // the last cursor constant set
    int32_t cursorSlot = 0;  // the slot shown (os_cursor.h order)
    bool visible = true;
};

WindowState& Window_State();
// Everything back to its start (a new window, tests).
void WindowState_Reset();

// What the runner knows and this module needs; null entries read as the
// defaults noted. The runner installs them at start-up.
struct WindowHooks {
    int32_t (*runMode)() = nullptr;       // default 2: captions apply
    bool (*showCursor)() = nullptr;       // the game's show-cursor option; default true
    bool (*wallpaperMode)() = nullptr;    // default false
    void (*captionChanged)(const char* caption) = nullptr;
    // The input layer's mouse lock (it counts the settle frames and the deltas).
    void (*setMouseLocked)(bool locked) = nullptr;
    bool (*mouseLocked)() = nullptr;
    int32_t (*mouseDeltaX)() = nullptr;
    int32_t (*mouseDeltaY)() = nullptr;
};
// Null restores the defaults.
void Window_SetHooks(const WindowHooks* hooks);

constexpr int32_t kWindowChangeFrames = 10;

int32_t Window_GetClientWidth();
int32_t Window_GetClientHeight();
// The client size the system last reported (window events); kept in the state.
void Window_SetClientSize(int32_t width, int32_t height);
int32_t Window_GetClientScreenX();
int32_t Window_GetClientScreenY();
bool Window_GetFullscreen();
bool Window_GetBorderlessFullscreen();
void Window_SetBorderlessFullscreen(bool on);
bool Window_HasBorder();
void Window_SetFullscreen(bool on);
void Window_SetShowBorder(bool on);
void Window_SetSize(int32_t width, int32_t height);
void Window_SetPosition(int32_t x, int32_t y);
void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
void Window_Center();
void Window_SetMinWidth(int32_t n);
void Window_SetMaxWidth(int32_t n);
void Window_SetMinHeight(int32_t n);
void Window_SetMaxHeight(int32_t n);
// Stores a copy (null becomes "") and shows it when the run mode is 2 or 3
// or force is set.
void Window_SetCaption(const char* text, bool force = false);
const char* Window_GetCaption();
void Window_ApplyCaption(bool force);
void Window_SetColour(uint32_t colour);
uint32_t Window_GetColour();
// Cursor constants: 0 and -2 arrow, -1 and -5 none, -3 cross, -4 I-beam,
// -6..-9 the four sizings, -10 up arrow, -11 wait, -12 and -21 hand,
// -13..-18 no, -19 app starting, -22 size all; others keep the cursor.
void Window_SetCursor(int32_t constant);
int32_t Window_GetCursor();
// The slot a constant shows (-1: the cursor stays); ignores the lock.
int32_t Window_CursorSlotFor(int32_t constant);
// Shows the remembered slot again (the window's set-cursor message).
void Window_ReapplyCursor();
void Window_SetMouseLocked(bool locked);
bool Window_GetMouseLocked();
int32_t Window_GetMouseDeltaX();
int32_t Window_GetMouseDeltaY();
void Window_SetMousePosition(int32_t x, int32_t y);
int32_t Window_GetWindowedWidth();
int32_t Window_GetWindowedHeight();
bool Window_HasFocus();
void Window_SetActive(bool active);
void Window_KeepOnMonitor();

// Runs the change countdown down by one frame: above 1 the requested size is
// re-applied (Graphics_ApplyPendingWindowSize); at 1 the whole change is
// applied (Graphics_ApplyWindowChange) and the countdown becomes 0. The
// frame loop calls it before each frame's drawing.
void Window_RunChangeCountdown();
int32_t Window_GetChangeCountdown();
// Sets the countdown (display_reset sets 1; a resize by the user 10).
void Window_SetChangeCountdown(int32_t frames);

// Every monitor as 8 reals, zero-filled: [4] left, [5] top, [6] right,
// [7] bottom; when the rectangle (x1, y1)-(x2, y2) overlaps the monitor,
// [0..3] the overlap's left, top, right and bottom. Returns the count.
int32_t Monitor_GetRects(int32_t x1, int32_t y1, int32_t x2, int32_t y2, std::vector<double>* out);
// The monitor the rectangle overlaps most (ties: the first); else, when
// nearest is set, the closest; else -1. list holds count monitors as above.
int32_t Monitor_FindBest(int32_t x, int32_t y, int32_t w, int32_t h, int32_t count, const double* list, bool nearest);

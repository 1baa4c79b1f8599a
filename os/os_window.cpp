#include "os/os_window.h"

#include "os/os_cursor.h"
#include "os/os_gl.h"
#include "os/os_messages.h"

#include <SDL.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <string>
#include <vector>

struct OS_Window {
    SDL_Window* sdl = nullptr;
};

namespace {

// The key under which each SDL window keeps its OS_Window, so that events
// (which carry only a window id) find their way back to the handle.
constexpr const char* kWindowDataKey = "kavo.window";

bool g_videoInitialised = false;
std::string g_lastError;
std::vector<std::unique_ptr<OS_Window>> g_windows;

bool EnvSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

bool IsHeadlessDriver(const char* driver)
{
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// Whether a message box could be seen at all. Before the video subsystem is
// up this is judged from the environment as OS_Video_Init would choose.
bool DisplayAvailable()
{
    if (g_videoInitialised)
        return !IsHeadlessDriver(SDL_GetCurrentVideoDriver());
    if (EnvSet("SDL_VIDEODRIVER"))
        return !IsHeadlessDriver(std::getenv("SDL_VIDEODRIVER"));
    return EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY");
}

auto FindWindow(OS_Window* window)
{
    return std::find_if(g_windows.begin(), g_windows.end(),
                        [window](const std::unique_ptr<OS_Window>& w) { return w.get() == window; });
}

bool IsOpen(OS_Window* window)
{
    return window != nullptr && FindWindow(window) != g_windows.end();
}

OS_Window* WindowFromId(uint32_t id)
{
    if (id == 0)
        return nullptr;
    SDL_Window* sdl = SDL_GetWindowFromID(id);
    if (sdl == nullptr)
        return nullptr;
    return static_cast<OS_Window*>(SDL_GetWindowData(sdl, kWindowDataKey));
}

int32_t TranslateButton(uint8_t sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return OS_MOUSE_LEFT;
    case SDL_BUTTON_RIGHT: return OS_MOUSE_RIGHT;
    case SDL_BUTTON_MIDDLE: return OS_MOUSE_MIDDLE;
    case SDL_BUTTON_X1: return OS_MOUSE_X1;
    case SDL_BUTTON_X2: return OS_MOUSE_X2;
    default: return 0;
    }
}

// Fills out from e; false for events this layer does not pass on.
bool Translate(const SDL_Event& e, OS_Event* out)
{
    *out = OS_Event{};
    switch (e.type) {
    case SDL_QUIT:
        out->kind = OS_EventKind::Quit;
        return true;
    case SDL_WINDOWEVENT:
        out->window = WindowFromId(e.window.windowID);
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: out->kind = OS_EventKind::Close; return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED: out->kind = OS_EventKind::FocusGained; return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: out->kind = OS_EventKind::FocusLost; return true;
        // SIZE_CHANGED comes for every change, RESIZED only for those the
        // user made; passing on only the first gives one event per change.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            out->kind = OS_EventKind::Resized;
            out->x = e.window.data1;
            out->y = e.window.data2;
            return true;
        default: return false;
        }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        out->kind = e.type == SDL_KEYDOWN ? OS_EventKind::KeyDown : OS_EventKind::KeyUp;
        out->window = WindowFromId(e.key.windowID);
        out->scancode = e.key.keysym.scancode;
        out->keycode = e.key.keysym.sym;
        out->modifiers = e.key.keysym.mod;
        out->repeat = e.key.repeat != 0;
        return true;
    case SDL_TEXTINPUT:
        out->kind = OS_EventKind::TextInput;
        out->window = WindowFromId(e.text.windowID);
        std::snprintf(out->text, sizeof out->text, "%s", e.text.text);
        return true;
    case SDL_MOUSEMOTION:
        out->kind = OS_EventKind::MouseMove;
        out->window = WindowFromId(e.motion.windowID);
        out->x = e.motion.x;
        out->y = e.motion.y;
        out->dx = e.motion.xrel;
        out->dy = e.motion.yrel;
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        out->button = TranslateButton(e.button.button);
        if (out->button == 0)
            return false;
        out->kind = e.type == SDL_MOUSEBUTTONDOWN ? OS_EventKind::MouseButtonDown : OS_EventKind::MouseButtonUp;
        out->window = WindowFromId(e.button.windowID);
        out->x = e.button.x;
        out->y = e.button.y;
        out->clicks = e.button.clicks;
        return true;
    case SDL_MOUSEWHEEL: {
        const int32_t sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
        out->kind = OS_EventKind::MouseWheel;
        out->window = WindowFromId(e.wheel.windowID);
        out->x = e.wheel.x * sign;
        out->y = e.wheel.y * sign;
        return out->x != 0 || out->y != 0;
    }
    default:
        return false;
    }
}

} // namespace

void OS_SetLastError(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_lastError = text;
}

const char* OS_LastError() { return g_lastError.c_str(); }

bool OS_Video_Init()
{
    if (g_videoInitialised)
        return true;
    if (!EnvSet("SDL_VIDEODRIVER") && !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    else
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    // SDL would otherwise turn SIGINT and SIGTERM into a quit event, which a
    // headless run never pumps: the process could then not be interrupted.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Closing the window must reach the runner as a close request only; the
    // runner decides to quit (and says so on its console).
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Fingers reach the runner as pointers only, never also as a mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        OS_SetLastError("SDL video could not start: %s", SDL_GetError());
        return false;
    }
    g_videoInitialised = true;
    return true;
}

void OS_Video_Quit()
{
    if (!g_videoInitialised)
        return;
    OS_GL_DestroyAll();
    for (const std::unique_ptr<OS_Window>& window : g_windows)
        SDL_DestroyWindow(window->sdl);
    g_windows.clear();
    OS_Messages_Reset();
    OS_Cursor_Free();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    g_videoInitialised = false;
}

bool OS_Video_IsInitialised() { return g_videoInitialised; }

bool OS_Video_IsHeadless() { return !DisplayAvailable(); }

OS_Window* OS_Window_Create(const char* caption, int width, int height, bool hidden, bool resizable,
                            bool borderless, bool fullscreen)
{
    if (!g_videoInitialised) {
        OS_SetLastError("cannot create a window before the video subsystem is started");
        return nullptr;
    }
    if (width <= 0 || height <= 0) {
        OS_SetLastError("cannot create a window of %d x %d", width, height);
        return nullptr;
    }
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    if (borderless)
        flags |= SDL_WINDOW_BORDERLESS;
    if (fullscreen)
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    OS_GL_SetWindowAttributes();
    SDL_Window* sdl = SDL_CreateWindow(caption != nullptr ? caption : "", SDL_WINDOWPOS_CENTERED,
                                       SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (sdl == nullptr) {
        OS_SetLastError("SDL_CreateWindow failed: %s", SDL_GetError());
        return nullptr;
    }
    g_windows.push_back(std::make_unique<OS_Window>());
    OS_Window* window = g_windows.back().get();
    window->sdl = sdl;
    SDL_SetWindowData(sdl, kWindowDataKey, window);
    return window;
}

void OS_Window_Destroy(OS_Window* window)
{
    auto found = FindWindow(window);
    if (window == nullptr || found == g_windows.end())
        return;
    SDL_SetWindowData(window->sdl, kWindowDataKey, nullptr);
    SDL_DestroyWindow(window->sdl);
    g_windows.erase(found);
}

void OS_Window_SetCaption(OS_Window* window, const char* caption)
{
    if (IsOpen(window))
        SDL_SetWindowTitle(window->sdl, caption != nullptr ? caption : "");
}

void OS_Window_Show(OS_Window* window)
{
    if (IsOpen(window))
        SDL_ShowWindow(window->sdl);
}

void OS_Window_GetSize(OS_Window* window, int* width, int* height)
{
    int w = 0;
    int h = 0;
    if (IsOpen(window))
        SDL_GetWindowSize(window->sdl, &w, &h);
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

bool OS_Window_HasFocus(OS_Window* window)
{
    return IsOpen(window) && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

bool OS_Window_IsShown(OS_Window* window)
{
    if (!IsOpen(window))
        return false;
    const Uint32 flags = SDL_GetWindowFlags(window->sdl);
    return (flags & SDL_WINDOW_SHOWN) != 0 && (flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) == 0;
}

SDL_Window* OS_Window_Handle(OS_Window* window)
{
    return IsOpen(window) ? window->sdl : nullptr;
}

uint32_t OS_Window_Id(OS_Window* window)
{
    return IsOpen(window) ? SDL_GetWindowID(window->sdl) : 0;
}

OS_Window* OS_Window_FromId(uint32_t id) { return WindowFromId(id); }

int OS_Window_GetFrameHeight(OS_Window* window)
{
    int top = 0;
    int bottom = 0;
    if (!IsOpen(window) || SDL_GetWindowBordersSize(window->sdl, &top, nullptr, &bottom, nullptr) != 0)
        return 0;
    return top + bottom;
}

void OS_Window_SetSizeCentred(OS_Window* window, int width, int height)
{
    if (!IsOpen(window) || width <= 0 || height <= 0)
        return;
    SDL_SetWindowSize(window->sdl, width, height);
    SDL_SetWindowPosition(window->sdl, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

float OS_GetDisplayFrequency(OS_Window* window)
{
    if (!g_videoInitialised)
        return 0.0f;
    int display = 0;
    if (IsOpen(window)) {
        display = SDL_GetWindowDisplayIndex(window->sdl);
        if (display < 0)
            display = 0;
    }
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(display, &mode) != 0)
        return 0.0f;
    return static_cast<float>(mode.refresh_rate);
}

bool OS_GetScreenSize(int* width, int* height)
{
    SDL_DisplayMode mode{};
    const bool known = g_videoInitialised && SDL_GetDesktopDisplayMode(0, &mode) == 0;
    if (width != nullptr)
        *width = known ? mode.w : 0;
    if (height != nullptr)
        *height = known ? mode.h : 0;
    return known;
}

bool OS_PollEvent(OS_Event* out)
{
    if (!g_videoInitialised || out == nullptr)
        return false;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        if (Translate(e, out))
            return true;
    }
    return false;
}

void OS_ShowMessageBox(const char* caption, const char* text)
{
    if (caption == nullptr)
        caption = "";
    if (text == nullptr)
        text = "";
    if (DisplayAvailable() && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, nullptr) == 0)
        return;
    if (caption[0] != '\0')
        std::fprintf(stderr, "%s: %s\n", caption, text);
    else
        std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
}

int OS_ShowMessageBoxButtons(const char* caption, const char* text, const char* const* buttons, int count)
{
    if (!DisplayAvailable() || buttons == nullptr || count <= 0)
        return -1;
    std::vector<SDL_MessageBoxButtonData> data(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        data[static_cast<size_t>(i)].flags = i == 0 ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT : 0;
        data[static_cast<size_t>(i)].buttonid = i;
        data[static_cast<size_t>(i)].text = buttons[i] != nullptr ? buttons[i] : "";
    }
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_ERROR;
    box.title = caption != nullptr ? caption : "";
    box.message = text != nullptr ? text : "";
    box.numbuttons = count;
    box.buttons = data.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0)
        return -1;
    return pressed;
}


#include "os/os_window_frame.h"

#include "os/os_window.h"

#include <SDL.h>

namespace {

SDL_Window* Sdl(OS_Window* window) { return window != nullptr ? OS_Window_Handle(window) : nullptr; }

} // namespace

OS_Borders OS_Window_GetBorders(OS_Window* window)
{
    OS_Borders borders;
    SDL_Window* sdl = Sdl(window);
    if (sdl == nullptr)
        return borders;
    if (SDL_GetWindowBordersSize(sdl, &borders.top, &borders.left, &borders.bottom, &borders.right) != 0)
        return OS_Borders{};
    return borders;
}

void OS_Window_GetPosition(OS_Window* window, int* x, int* y)
{
    int px = 0;
    int py = 0;
    if (SDL_Window* sdl = Sdl(window))
        SDL_GetWindowPosition(sdl, &px, &py);
    if (x != nullptr)
        *x = px;
    if (y != nullptr)
        *y = py;
}

void OS_Window_SetPosition(OS_Window* window, int x, int y)
{
    if (SDL_Window* sdl = Sdl(window))
        SDL_SetWindowPosition(sdl, x, y);
}

void OS_Window_SetClientSize(OS_Window* window, int width, int height)
{
    if (SDL_Window* sdl = Sdl(window))
        SDL_SetWindowSize(sdl, width, height);
}

void OS_Window_SetBordered(OS_Window* window, bool bordered)
{
    if (SDL_Window* sdl = Sdl(window))
        SDL_SetWindowBordered(sdl, bordered ? SDL_TRUE : SDL_FALSE);
}

bool OS_Window_IsBordered(OS_Window* window)
{
    SDL_Window* sdl = Sdl(window);
    return sdl != nullptr && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS) == 0;
}

bool OS_Window_SetFullscreen(OS_Window* window, bool fullscreen, bool desktop)
{
    SDL_Window* sdl = Sdl(window);
    if (sdl == nullptr)
        return false;
    const Uint32 mode = !fullscreen ? 0u
                        : desktop   ? static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP)
                                    : static_cast<Uint32>(SDL_WINDOW_FULLSCREEN);
    if (SDL_SetWindowFullscreen(sdl, mode) != 0) {
        OS_SetLastError("SDL_SetWindowFullscreen failed: %s", SDL_GetError());
        return false;
    }
    return true;
}

bool OS_Window_IsFullscreen(OS_Window* window)
{
    SDL_Window* sdl = Sdl(window);
    return sdl != nullptr && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN) != 0;
}

void OS_Window_WarpMouse(OS_Window* window, int x, int y)
{
    if (SDL_Window* sdl = Sdl(window))
        SDL_WarpMouseInWindow(sdl, x, y);
}

bool OS_SetRelativeMouseMode(bool on)
{
    if (!OS_Video_IsInitialised())
        return false;
    return SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0;
}

bool OS_GetRelativeMouseMode() { return OS_Video_IsInitialised() && SDL_GetRelativeMouseMode() == SDL_TRUE; }

std::vector<OS_MonitorRect> OS_GetMonitorRects()
{
    std::vector<OS_MonitorRect> monitors;
    if (!OS_Video_IsInitialised())
        return monitors;
    const int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(i, &bounds) != 0)
            continue;
        monitors.push_back(OS_MonitorRect{bounds.x, bounds.y, bounds.w, bounds.h});
    }
    return monitors;
}

#include "os/os_cursor.h"

#include "os/os_window.h"

#include <SDL.h>

#include <array>

namespace {

constexpr std::array<int32_t, kCursorSlotCount> kSlotShapes = {
    SDL_SYSTEM_CURSOR_ARROW,     // arrow
    -1,                          // none
    SDL_SYSTEM_CURSOR_CROSSHAIR, // cross
    SDL_SYSTEM_CURSOR_IBEAM,     // I-beam
    SDL_SYSTEM_CURSOR_SIZENESW,  // size NE-SW
    SDL_SYSTEM_CURSOR_SIZENS,    // size N-S
    SDL_SYSTEM_CURSOR_SIZENWSE,  // size NW-SE
    SDL_SYSTEM_CURSOR_SIZEWE,    // size W-E
    SDL_SYSTEM_CURSOR_ARROW,     // up arrow: the system has none
    SDL_SYSTEM_CURSOR_WAIT,      // wait
    SDL_SYSTEM_CURSOR_HAND,      // hand
    SDL_SYSTEM_CURSOR_NO,        // no
    SDL_SYSTEM_CURSOR_WAITARROW, // app starting
    SDL_SYSTEM_CURSOR_ARROW,     // help: the system has none
    SDL_SYSTEM_CURSOR_SIZEALL,   // size all
};

struct CursorState {
    std::array<SDL_Cursor*, SDL_NUM_SYSTEM_CURSORS> shapes{};
    OS_Cursor current = OS_Cursor::None;
};

CursorState g_cursor;

} // namespace

int32_t OS_CursorSystemShape(OS_Cursor cursor)
{
    const auto slot = static_cast<int32_t>(cursor);
    if (slot < 0 || slot >= kCursorSlotCount)
        return -1;
    return kSlotShapes[static_cast<size_t>(slot)];
}

void OS_SetCursor(OS_Cursor cursor)
{
    if (!OS_Video_IsInitialised())
        return;
    const auto slot = static_cast<int32_t>(cursor);
    if (slot < 0 || slot >= kCursorSlotCount)
        return;
    g_cursor.current = cursor;
    const int32_t shape = OS_CursorSystemShape(cursor);
    if (shape < 0) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_Cursor*& made = g_cursor.shapes[static_cast<size_t>(shape)];
    if (made == nullptr)
        made = SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(shape));
    // Without system cursors the default pointer stands in.
    SDL_SetCursor(made != nullptr ? made : SDL_GetDefaultCursor());
    SDL_ShowCursor(SDL_ENABLE);
}

OS_Cursor OS_GetCursor() { return g_cursor.current; }

bool OS_IsCursorShown() { return OS_Video_IsInitialised() && SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

void OS_Cursor_Free()
{
    for (SDL_Cursor* shape : g_cursor.shapes) {
        if (shape != nullptr)
            SDL_FreeCursor(shape);
    }
    g_cursor = CursorState{};
}

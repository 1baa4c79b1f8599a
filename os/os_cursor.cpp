#include "os/os_cursor.h"

#include "os/os_window.h"

#include <SDL.h>

namespace {

struct CursorState {
    SDL_Cursor* arrow = nullptr;
    OS_Cursor current = OS_Cursor::None;
};

CursorState g_cursor;

} // namespace

void OS_SetCursor(OS_Cursor cursor)
{
    if (!OS_Video_IsInitialised())
        return;
    g_cursor.current = cursor;
    if (cursor == OS_Cursor::None) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    if (g_cursor.arrow == nullptr)
        g_cursor.arrow = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    // Without system cursors SDL keeps the default pointer (the arrow).
    SDL_SetCursor(g_cursor.arrow);
    SDL_ShowCursor(SDL_ENABLE);
}

OS_Cursor OS_GetCursor() { return g_cursor.current; }

bool OS_IsCursorShown() { return OS_Video_IsInitialised() && SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

void OS_Cursor_Free()
{
    if (g_cursor.arrow != nullptr)
        SDL_FreeCursor(g_cursor.arrow);
    g_cursor = CursorState{};
}

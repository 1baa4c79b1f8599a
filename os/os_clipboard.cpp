#include "os/os_clipboard.h"

#include "os/os_window.h"

#include <SDL.h>

bool OS_HasClipboardText()
{
    return OS_Video_IsInitialised() && SDL_HasClipboardText() == SDL_TRUE;
}

std::string OS_GetClipboardText()
{
    if (!OS_Video_IsInitialised())
        return {};
    char* text = SDL_GetClipboardText();
    if (text == nullptr)
        return {};
    std::string copy(text);
    SDL_free(text);
    return copy;
}

bool OS_SetClipboardText(const char* text)
{
    if (!OS_Video_IsInitialised()) {
        OS_SetLastError("cannot use the clipboard before the video subsystem is started");
        return false;
    }
    if (SDL_SetClipboardText(text != nullptr ? text : "") != 0) {
        OS_SetLastError("SDL_SetClipboardText failed: %s", SDL_GetError());
        return false;
    }
    return true;
}

// The system clipboard as UTF-8 text: whether it offers text, reading it and
// replacing it.
// Invariant: main thread only, between OS_Video_Init and OS_Video_Quit (the
// clipboard belongs to the video subsystem); outside that window every call
// reports no text and changes nothing.
// May call: SDL2.
#pragma once

#include <string>

// True when the clipboard offers non-empty text.
bool OS_HasClipboardText();
// The clipboard's text; "" when it holds none or cannot be read.
std::string OS_GetClipboardText();
// Replaces the clipboard's content with the text (null and "" empty it).
// False, with the reason in OS_LastError, when the system refuses.
bool OS_SetClipboardText(const char* text);

// The typed entries that only hand their argument on: the text state, the
// surface target and the window caption.
#include "engine/draw/typed_entries.h"

#include "engine/draw/font_table.h"
#include "engine/draw/text.h"
#include "engine/render/surface_stack.h"
#include "engine/render/window_state.h"

void Draw_SetFont(int32_t font) { Font_SetCurrent(font); }
void Draw_SetHAlign(int32_t align) { Text_SetHAlign(align); }
void Draw_SetVAlign(int32_t align) { Text_SetVAlign(align); }

bool Surface_SetTarget(int32_t id) { return Surface_SetTargetSlot(0, id); }

void Window_SetCaptionEntry(const char* caption) { Window_SetCaption(caption != nullptr ? caption : ""); }

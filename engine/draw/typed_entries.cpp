// The typed entries that only hand their argument on: the surface target
// and the window caption.
#include "engine/draw/typed_entries.h"

#include "engine/render/surface_stack.h"
#include "engine/render/window_state.h"

bool Surface_SetTarget(int32_t id) { return Surface_SetTargetSlot(0, id); }

void Window_SetCaptionEntry(const char* caption) { Window_SetCaption(caption != nullptr ? caption : ""); }

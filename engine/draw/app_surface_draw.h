// The application surface as the room drawing keeps it: made when it is
// enabled and missing (again after a window change freed it), resized when
// a script asked, freed when the game disables it, and copied to the window
// (letterboxed with keep-aspect) after the room is drawn. Also the render
// size a room asks for when it starts.
// Main thread only, inside the frame's drawing (Room_ApplyRenderSize at
// room start).
// May call: surfaces, the display and window state, the render states, the
// vertex batch, the view mapping's placement.
#pragma once

#include <cstdint>

// Keeps the application surface alive and sized for this frame; W x H is
// the back buffer, which the surface's size follows while it is disabled.
void AppSurface_Upkeep(int32_t backBufferWidth, int32_t backBufferHeight);
// Draws the surface into (x, y, width, height) of the window, letterboxed
// with keepAspect; plainStates draws without culling, depth, lighting, fog,
// blending, alpha test or stencil, and restores them after.
void AppSurface_DrawToWindow(int32_t surfaceId, int32_t x, int32_t y, int32_t width, int32_t height,
                             bool keepAspect, bool plainStates);
void Room_ApplyRenderSize();

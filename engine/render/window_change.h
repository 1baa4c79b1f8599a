// Applying the window changes that the window state records: the requested
// client size at once, and the whole change (size, full screen) when the
// countdown expires: every surface freed, the window resized or switched, the ScreenTexture made
// again at the new size, the render size set and the screen cleared.
// Main thread only, between frames.
// May call: the window state, the display, GPU textures, surfaces, os/
// window frame.
#pragma once

#include <cstdint>

// Re-applies the requested client size to the window (nothing in full
// screen or without a request).
void Graphics_ApplyPendingWindowSize();
// The whole change; true.
bool Graphics_ApplyWindowChange();
void Display_ApplyWindowChange();
// The monitor nearest the window; the primary screen when unknown.
void Display_GetMonitorSize(int32_t* width, int32_t* height);

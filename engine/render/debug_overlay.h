// The developer overlay's frame hooks as the display calls them. Least form:
// the overlay's windows come with the developer tools; its frame start
// zeroes the batch's per-frame counters, which it shows.
// Main thread only.
#pragma once

void DebugOverlay_Init();
void DebugOverlay_BeginFrame();
void DebugOverlay_EndFrame();

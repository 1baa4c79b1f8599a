// Timing bars of the developer overlay: begin(colour, name) and end, nested
// on a stack, at most 1,024 a frame. The overlay that draws them comes later;
// the markers are kept so that a frame's structure can be inspected.
#pragma once

#include <cstdint>

void DebugMarker_Begin(uint32_t colour, const char* name);
void DebugMarker_End();
// Markers begun this frame, in order; the frame's start clears them.
int32_t DebugMarker_Count();
const char* DebugMarker_Name(int32_t index);
void DebugMarker_ResetFrame();

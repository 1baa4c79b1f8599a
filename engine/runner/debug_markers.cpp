#include "engine/runner/debug_markers.h"

namespace {
constexpr int32_t kMaxMarkers = 1024;
constexpr int32_t kMaxDepth = 64;

struct Marker {
    uint32_t colour;
    const char* name;
};

Marker g_Markers[kMaxMarkers];
int32_t g_MarkerCount = 0;
int32_t g_Depth = 0;
}

void DebugMarker_Begin(uint32_t colour, const char* name)
{
    if (g_MarkerCount < kMaxMarkers)
        g_Markers[g_MarkerCount++] = {colour, name};
    if (g_Depth < kMaxDepth)
        ++g_Depth;
}

void DebugMarker_End()
{
    if (g_Depth > 0)
        --g_Depth;
}

int32_t DebugMarker_Count() { return g_MarkerCount; }
const char* DebugMarker_Name(int32_t index) { return index >= 0 && index < g_MarkerCount ? g_Markers[index].name : ""; }

void DebugMarker_ResetFrame()
{
    g_MarkerCount = 0;
    g_Depth = 0;
}

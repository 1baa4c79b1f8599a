// Asset lookup by name across every asset table, in a fixed order of kinds,
// so that a name two kinds share resolves to the earlier kind: objects,
// sprites, sounds, backgrounds (found as tile sets), paths, fonts,
// timelines, scripts, rooms, shaders, sequences, animation curves, particle
// systems. The lookup by index and kind is Asset_GetName (world layer).
// May call: every asset table, the finders installed for the tables the
// world layer cannot reach.
#pragma once

#include <cstdint>

// The index of the first asset with exactly this name (case-sensitive), and
// its kind in *kind; scripts answer their id (index + 100000). When nothing
// has the name: -1, and *kind is left as the caller preset it.
int32_t Asset_FindByName(const char* name, int32_t* kind);

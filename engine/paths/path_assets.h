// The path assets that instances follow and planners write into. Least
// form: no path asset is loaded or made yet, so there are no path slots and
// no index names a path.
// May call: nothing.
#pragma once

#include <cstdint>

// The number of path slots (none yet).
int32_t Path_Count();
// Whether index names a path.
bool Path_IsValid(int32_t index);
// The path's name, or "<undefined>" when the index names none.
const char* Path_GetName(int32_t index);
// The first filled slot with exactly this name, or -1.
int32_t Path_FindByName(const char* name);

// The end of every container: DS_DestroyAll empties all six handle tables at
// game end, restart and game change, and resets the async_load map index.
// Invariant: after it returns every slot below each table's count is null
// (counts and capacities stay: tables are never compacted).
// May call: the container classes, the handle tables and "DsMutex".
#pragma once

#include <cstdint>

#include "engine/runtime/builtin_variables.h"  // g_AsyncLoadMap

void DS_DestroyAll();

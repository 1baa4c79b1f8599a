// The end of a collection, once marking is done: the dispose pass (script
// "@@Dispose@@" methods of unreachable objects), the sweep of unmarked
// objects of the collected generations in [low, high), and the compaction
// that promotes survivors and keeps each generation's index range dense.
// Invariant: only objects whose bitmap bit is clear and whose generation is
// not above the depth are disposed or swept; nothing outside [low, high).
// May call: the object table, the generations, the GC thread hand-over, the
// object base's freeing, method calls, the consoles.
#pragma once

#include <cstdint>

// Calls the dispose methods not yet called; answers how many were called.
int32_t GCSweep_DisposePass();
// Frees (or hands over) the unreachable objects; answers how many.
int32_t GCSweep_Sweep(int32_t liveAtStart);
// Compaction over generations 0 to the depth (promotion included).
void GCSweep_Compact();
// Whether this collection compacts (depth > 1, or a sparse index range).
bool GCSweep_ShouldCompact(int32_t liveAtStart);

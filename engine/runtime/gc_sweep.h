// The end of a collection, once marking is done: the dispose pass (script
// "@@Dispose@@" methods of unreachable objects), the sweep of unmarked
// objects of the collected generations in [low, high), and the compaction
// that promotes survivors and keeps each generation's index range dense.
// Invariant: only objects whose bitmap bit is clear and whose generation is
// not above the depth are disposed or swept; nothing outside [low, high).
// The sweep may span steps (state kGCStateSweeping): the part not swept yet
// keeps its dead objects, which nothing outside the collector can reach.
// May call: the object table, the generations, the GC thread hand-over, the
// object base's freeing, method calls, the consoles.
#pragma once

#include <cstdint>

// Calls the dispose methods not yet called; answers how many were called.
int32_t GCSweep_DisposePass();
// Starts the sweep once marking has ended: every "dispose" call, then the
// dead objects whose slot has the unlink bit are freed at once (no code may
// find them through the engine's lists once the step ends); the cursor is
// put at the range's start. Answers how many were freed.
int32_t GCSweep_Begin();
// Frees (or hands over) the unreachable objects from the cursor on: at least
// minimumSlots slots and minimumFreed objects, then until the clock passes
// deadlineUs (checked every few hundred slots); with forced, to the end.
// Answers how many it freed and sets *done once the cursor has reached the
// range's end.
int32_t GCSweep_Continue(bool forced, int32_t minimumSlots, int32_t minimumFreed, int64_t deadlineUs, bool* done);
// Whether the object at index is dead and waits for the sweep in progress.
bool GCSweep_AwaitsSweep(int32_t index);
// Compaction over generations 0 to the depth (promotion included).
void GCSweep_Compact();
// Whether this collection compacts (depth > 1, or a sparse index range).
bool GCSweep_ShouldCompact(int32_t liveAtStart);

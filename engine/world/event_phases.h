// The per-instance event passes of a frame: step, alarms and the other events
// that depend on position and views, plus the entries of the timelines, time
// sources, asynchronous results and collision phases. Each pass takes a pass number (EventPass_Begin)
// and walks the per-event object lists, and for each listed object its own
// instance list; a descendant that inherits an event is listed itself.
// Invariant: a pass reads an instance's next link before running its event,
// skips instances that are deleted, deactivated, destroy pending or newer
// than the pass, and allocates nothing.
// May call: event dispatch, the object lists, objects, instances and their
// geometry, the room, the collision pass.
#pragma once

#include <cstdint>

#include "engine/world/event_dispatch.h"

void HandleStep(int32_t kind);  // 0 step, 1 begin, 2 end
void HandleAlarm();
void HandleOther();
void HandleCollision();
// The timelines of the room's instances advance and run their moments.
void Run_TimeLines();
// The time sources: every root's time is handed down, then due sources fire
// (wall-clock time to roots 0 and 2, this step's delta_time to root 1).
void Run_TimeSources();
// The overlay's deferred calls, then the asynchronous request list.
void Run_DispatchHttpResults();

// The per-instance event passes of a frame: step, alarms and the other events
// that depend on position and views, plus the entries of the phases whose
// subsystems come later (timelines, time sources, asynchronous results) and
// the collision phase's entry. Each pass takes a pass number (EventPass_Begin)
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
// Least: timelines, time sources and asynchronous results do not exist yet.
void Run_TimeLines();
void Run_TimeSources();
void Run_DispatchHttpResults();

// The two real-time accumulators of the time sources.
void TimeSource_AddRealTime(int32_t clock, int64_t microseconds);
int64_t TimeSource_RealTime(int32_t clock);

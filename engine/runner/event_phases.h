// The per-instance event passes of a step (step, alarms, other events,
// collisions, timelines, time sources, asynchronous results). Least form: the
// passes walk the current room's instances, which come with rooms and
// instances; without a room they have nothing to run.
#pragma once

#include <cstdint>

// Read and advanced by each per-instance pass; a new instance stores its
// current value and is reached only by passes of a later value.
extern int64_t g_EventPass;

void HandleStep(int32_t kind);  // 0 step, 1 begin, 2 end
void HandleAlarm();
void HandleOther();
void HandleCollision();
void Run_TimeLines();
void Run_TimeSources();
void Run_DispatchHttpResults();

// The two real-time accumulators of the time sources.
void TimeSource_AddRealTime(int32_t clock, int64_t microseconds);
int64_t TimeSource_RealTime(int32_t clock);

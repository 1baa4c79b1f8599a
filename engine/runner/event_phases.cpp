#include "engine/runner/event_phases.h"

int64_t g_EventPass = 0;

namespace {
int64_t g_RealTime[2] = {0, 0};
}

void HandleStep(int32_t) {}
void HandleAlarm() {}
void HandleOther() {}
void HandleCollision() {}
void Run_TimeLines() {}
void Run_TimeSources() {}
void Run_DispatchHttpResults() {}

void TimeSource_AddRealTime(int32_t clock, int64_t microseconds)
{
    if (clock == 0 || clock == 1)
        g_RealTime[clock] += microseconds;
}

int64_t TimeSource_RealTime(int32_t clock) { return (clock == 0 || clock == 1) ? g_RealTime[clock] : 0; }

// Clocks and sleeps of the Linux layer: what stands in for the performance
// counter, the tick count, waitable timers and Sleep. All clocks are
// CLOCK_MONOTONIC, so they never jump with the wall clock.
// May call: POSIX clocks only.
#pragma once

#include <cstdint>

// Counts of the monotonic clock and their frequency (nanoseconds: 1e9 a second).
bool OS_QueryPerformanceFrequency(int64_t* frequency);
bool OS_QueryPerformanceCounter(int64_t* counter);
// Milliseconds since an arbitrary start.
uint64_t OS_GetTickCount64();
// A relative wait on a timer: sleeps the whole time, resuming after signals.
void OS_WaitMicroseconds(int64_t microseconds);
void OS_SleepMilliseconds(int milliseconds);

// The runner's microsecond clock and its sleeps. Timing_GetMicroseconds counts
// from Timing_Init; Timing_Sleep waits coarsely on a timer and then, when asked
// to be precise, spins the last SleepMargin milliseconds pumping window
// messages, so that input stays live and the wake-up is exact.
// The clock, the timer wait and the pump go through a small backend so that
// frame pacing can be tested on a fake clock.
// May call: os/os_clock.
#pragma once

#include <cstdint>

extern int64_t TimingFrequency;  // counts a second; 0 without a performance counter
extern int64_t TimingBase;       // the counter at Timing_Init
extern int32_t SleepMargin;      // milliseconds of spinning at the end of a precise sleep

void Timing_Init();
int64_t Timing_GetMicroseconds();
// Sleeps us microseconds (capped at 3 s); precise sleeps end on a spin.
void Timing_Sleep(int64_t us, bool precise);
void Timing_SleepFor(int64_t us, bool precise);
void Timing_SleepMilliseconds(int ms);

// What a precise sleep's spin calls between clock reads (the message pump).
void Timing_SetMessagePump(void (*pump)());

struct TimingBackend {
    int64_t (*now)();              // microseconds
    void (*waitTimer)(int64_t us); // a coarse timer wait
};
// Replaces the clock and the timer wait; null restores the real ones.
void Timing_SetBackend(const TimingBackend* backend);

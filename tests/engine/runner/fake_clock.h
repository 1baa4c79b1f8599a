// A fake clock for frame-pacing tests: timer waits and message pumps advance
// it instead of real time passing.
#pragma once

#include "engine/platform/timing.h"

#include <cstdint>
#include <vector>

struct FakeClock {
    static inline int64_t now = 0;
    static inline int64_t pumpStep = 100;  // microseconds each pump "takes"
    static inline std::vector<int64_t> timerWaits;
    static inline int pumps = 0;

    static int64_t Now() { return now; }
    static void Wait(int64_t us)
    {
        timerWaits.push_back(us);
        now += us;
    }
    static void Pump()
    {
        ++pumps;
        now += pumpStep;
    }

    FakeClock()
    {
        now = 1000000;
        pumpStep = 100;
        timerWaits.clear();
        pumps = 0;
        static const TimingBackend backend{Now, Wait};
        Timing_SetBackend(&backend);
        Timing_SetMessagePump(Pump);
    }
    ~FakeClock()
    {
        Timing_SetBackend(nullptr);
        Timing_SetMessagePump(nullptr);
    }
};

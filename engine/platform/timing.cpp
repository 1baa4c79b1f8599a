#include "engine/platform/timing.h"

#include "os/os_clock.h"

#include <algorithm>

int64_t TimingFrequency = 0;
int64_t TimingBase = 0;
int32_t SleepMargin = 10;

namespace {
constexpr int64_t kMaxSleepMicroseconds = 3000000;

void (*g_MessagePump)() = nullptr;
const TimingBackend* g_Backend = nullptr;

int64_t RealMicroseconds()
{
    if (TimingFrequency == 0)
        return static_cast<int64_t>(OS_GetTickCount64()) * 1000 - TimingBase;
    int64_t counter = 0;
    OS_QueryPerformanceCounter(&counter);
    // Split to keep (counter - base) * 1e6 from overflowing after long runs.
    int64_t elapsed = counter - TimingBase;
    return (elapsed / TimingFrequency) * 1000000 + (elapsed % TimingFrequency) * 1000000 / TimingFrequency;
}

void WaitTimer(int64_t us)
{
    if (g_Backend != nullptr)
        g_Backend->waitTimer(us);
    else
        OS_WaitMicroseconds(us);
}
} // namespace

void Timing_Init()
{
    if (OS_QueryPerformanceFrequency(&TimingFrequency) && TimingFrequency > 0) {
        OS_QueryPerformanceCounter(&TimingBase);
    } else {
        TimingFrequency = 0;
        TimingBase = static_cast<int64_t>(OS_GetTickCount64()) * 1000;
    }
}

int64_t Timing_GetMicroseconds()
{
    if (g_Backend != nullptr)
        return g_Backend->now();
    return RealMicroseconds();
}

void Timing_Sleep(int64_t us, bool precise)
{
    if (us <= 0)
        return;
    us = std::min(us, kMaxSleepMicroseconds);
    if (!precise) {
        WaitTimer(us);
        return;
    }
    const int64_t start = Timing_GetMicroseconds();
    const int64_t coarseMs = std::max<int64_t>((us - static_cast<int64_t>(SleepMargin) * 1000) / 1000, 0);
    if (coarseMs > 0)
        WaitTimer(coarseMs * 1000);
    int64_t now = 0;
    do {
        if (g_MessagePump != nullptr)
            g_MessagePump();
        now = Timing_GetMicroseconds();
    } while (start <= now && now < start + us);
}

void Timing_SleepFor(int64_t us, bool precise) { Timing_Sleep(us, precise); }

void Timing_SleepMilliseconds(int ms) { OS_SleepMilliseconds(ms); }

void Timing_SetMessagePump(void (*pump)()) { g_MessagePump = pump; }

void Timing_SetBackend(const TimingBackend* backend) { g_Backend = backend; }

#include "os/os_clock.h"

#include <cerrno>
#include <ctime>

static int64_t OS_MonotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

bool OS_QueryPerformanceFrequency(int64_t* frequency)
{
    *frequency = 1000000000LL;
    return true;
}

bool OS_QueryPerformanceCounter(int64_t* counter)
{
    *counter = OS_MonotonicNanoseconds();
    return true;
}

uint64_t OS_GetTickCount64() { return static_cast<uint64_t>(OS_MonotonicNanoseconds() / 1000000LL); }

void OS_WaitMicroseconds(int64_t microseconds)
{
    if (microseconds <= 0)
        return;
    // An absolute deadline, so that a signal that interrupts the sleep does
    // not stretch it when it resumes.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    int64_t nanoseconds = deadline.tv_nsec + (microseconds % 1000000) * 1000;
    deadline.tv_sec += static_cast<time_t>(microseconds / 1000000 + nanoseconds / 1000000000);
    deadline.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

void OS_SleepMilliseconds(int milliseconds) { OS_WaitMicroseconds(static_cast<int64_t>(milliseconds) * 1000); }

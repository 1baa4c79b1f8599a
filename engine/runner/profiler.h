// The frame profiler's entries as the frame loop calls them. Least form: the
// profiler's sections and its dump file come with the profiler.
#pragma once

#include <cstdint>

class Profiler {
public:
    static void BeginFrame();
    static void EndFrame();
    static void Stop();
    static bool IsProfiling();
    // Time the profiler itself took this frame, in microseconds.
    static int64_t OwnTime();
};

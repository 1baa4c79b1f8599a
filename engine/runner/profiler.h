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
    // Writes the profile of the frames profiled to the file ("-profiledump").
    // Least form: no sections are timed yet, so the dump holds its header
    // and the number of frames asked for.
    static bool WriteDump(const char* path, int32_t frames);
};

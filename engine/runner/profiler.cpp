#include "engine/runner/profiler.h"

#include <cstdio>

void Profiler::BeginFrame() {}
void Profiler::EndFrame() {}
void Profiler::Stop() {}
bool Profiler::IsProfiling() { return false; }
int64_t Profiler::OwnTime() { return 0; }

bool Profiler::WriteDump(const char* path, int32_t frames)
{
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr)
        return false;
    std::fprintf(file, "profile\nframes %d\nsections 0\n", frames);
    return std::fclose(file) == 0;
}

#include "engine/runner/profiler.h"

void Profiler::BeginFrame() {}
void Profiler::EndFrame() {}
void Profiler::Stop() {}
bool Profiler::IsProfiling() { return false; }
int64_t Profiler::OwnTime() { return 0; }

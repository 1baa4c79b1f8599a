#include "engine/runtime/gc.h"

bool g_GCEnabled = true;

namespace {
int64_t g_CollectionsRequested = 0;
}

void GC_Collect(int32_t /*depth*/)
{
    if (g_GCEnabled)
        ++g_CollectionsRequested;
}

void GC_CollectAll() { ++g_CollectionsRequested; }
void GC_ReleaseRoots() {}
void GC_Reset() { g_CollectionsRequested = 0; }
int64_t GC_CollectionsRequested() { return g_CollectionsRequested; }

#include "engine/runtime/gc.h"

bool g_GCEnabled = true;

void GC_Collect(int32_t) {}
void GC_CollectAll() {}
void GC_ReleaseRoots() {}
void GC_Reset() {}

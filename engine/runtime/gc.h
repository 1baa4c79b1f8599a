// The garbage collector's entry points as the runner calls them. This is the
// least form: the object model and the generational collector behind these
// names come with the script values; until then a collection has nothing to do.
#pragma once

#include <cstdint>

extern bool g_GCEnabled;

// depth -1: the adaptive collection of the end of a step; 4: a full collection.
void GC_Collect(int32_t depth);
void GC_CollectAll();
void GC_ReleaseRoots();
void GC_Reset();

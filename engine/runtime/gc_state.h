// The collector's state shared by its files (generations, marking, sweep and
// compaction, the owner stack and write barrier, statistics) and by the object
// base. Main thread only.
// Invariant: while state is 1 (marking) no object receives a table index in
// [low, high); markDepth is 5 outside marking.
// May call: nothing.
#pragma once

#include <cstdint>

struct GCState {
    int32_t state = 0;  // 0 idle, 1 marking, 2 a dispose pass has just run
    uint32_t collectionNumber = 1;
    int32_t depth = 0;      // oldest generation being collected
    int32_t markDepth = 5;  // the depth Mark filters against; 5 = none
    int32_t low = 0;        // index range [low, high) of the collection
    int32_t high = 0;
    int32_t nextDepth = 0;
    int32_t lastDepth = 0;
    int32_t gcFrame = 0;
    int32_t touched = 0;
    float minWorkAverage = 0.0f;
    int32_t minWork = 0;
    int32_t prevLiveCount = -1;
    bool requested = false;
    bool statsValid = false;
    bool forcedEntry = false;  // the mark loop's forced flag, cleared by Mark
    bool multithreaded = true;
    bool multithreadedSweep = false;  // the switch taken over for this sweep
    bool roomCurrent = false;
    int64_t budgetUs = 100;
};

extern GCState g_GC;
// Slot id of "@@Dispose@@"; -1 until looked up.
extern int32_t g_DisposeSlotId;

inline uint32_t GC_CollectionNumber() { return g_GC.collectionNumber; }

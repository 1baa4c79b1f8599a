// The collector's state shared by its files (generations, marking, sweep and
// compaction, the owner stack and write barrier, statistics) and by the object
// base. Main thread only.
// Invariant: while marking no object receives a table index in [low, high);
// while sweeping, an object given an index in [sweepCursor, high) has its
// mark bit set; markDepth is 5 outside marking.
// Once marking ends, every object of the collected generations in the range
// whose mark bit is clear is dead; the sweep frees them over one or more
// steps, and a new collection starts only after it has finished.
// May call: nothing.
#pragma once

#include <cstdint>

constexpr int32_t kGCStateIdle = 0;
constexpr int32_t kGCStateMarking = 1;
constexpr int32_t kGCStateDisposed = 2;  // a dispose pass has just run
constexpr int32_t kGCStateSweeping = 3;  // reported as 1 (in progress) by GC_State

struct GCState {
    int32_t state = kGCStateIdle;
    uint32_t collectionNumber = 1;
    int32_t depth = 0;      // oldest generation being collected
    int32_t markDepth = 5;  // the depth Mark filters against; 5 = none
    int32_t low = 0;        // index range [low, high) of the collection
    int32_t high = 0;
    int32_t sweepCursor = 0;       // the first slot not swept yet
    int32_t sweepLiveAtStart = 0;  // live objects when marking ended
    uint32_t addedAtLastStep = 0;  // the table's added count at the last step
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

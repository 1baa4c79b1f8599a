// The collector's statistics: the per-phase times of the last step and their
// running totals (mark, dispose pass, sweep, promotion of remembered sets,
// compaction), and the report behind gc_get_stats.
// May call: the collector state, the generations, the object table, the GC
// thread's work-time word.
#pragma once

#include <cstdint>

struct GCPhaseTimes {
    int64_t markUs = 0;
    int64_t disposeUs = 0;
    int64_t sweepUs = 0;
    int64_t promoteUs = 0;
    int64_t compactUs = 0;
    int64_t totalUs = 0;  // the whole GC_Collect call
    int32_t freed = 0;
    int32_t marked = 0;  // work-list entries processed
    int32_t depth = -1;
};

// The last GC_Collect step (zeroed at the start of each step).
const GCPhaseTimes& GC_LastStepTimes();
// Sums since start-up or the last GC_ResetPhaseTotals.
const GCPhaseTimes& GC_PhaseTotals();
void GC_ResetPhaseTotals();
GCPhaseTimes& GCStats_Step();
void GCStats_EndStep(int64_t totalUs);

// What gc_get_stats reports.
struct GCStatsReport {
    int32_t objectsTouched;
    int32_t objectsCollected;
    int64_t traversalTime;
    int32_t collectionTime;
    int32_t gcFrame;
    int32_t generationCollected;
    int32_t numGenerations;
    int32_t objectsInGeneration[5];
};
void GC_GetStats(GCStatsReport* report);

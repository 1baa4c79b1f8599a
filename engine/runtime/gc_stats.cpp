#include "engine/runtime/gc_stats.h"

#include "engine/runtime/gc_generations.h"
#include "engine/runtime/gc_object_table.h"
#include "engine/runtime/gc_state.h"
#include "engine/runtime/gc_thread.h"

namespace {

GCPhaseTimes s_step;
GCPhaseTimes s_totals;

}  // namespace

const GCPhaseTimes& GC_LastStepTimes() { return s_step; }
const GCPhaseTimes& GC_PhaseTotals() { return s_totals; }
void GC_ResetPhaseTotals() { s_totals = GCPhaseTimes{}; }

GCPhaseTimes& GCStats_Step() { return s_step; }

void GCStats_EndStep(int64_t totalUs)
{
    s_step.totalUs = totalUs;
    s_totals.markUs += s_step.markUs;
    s_totals.disposeUs += s_step.disposeUs;
    s_totals.sweepUs += s_step.sweepUs;
    s_totals.promoteUs += s_step.promoteUs;
    s_totals.compactUs += s_step.compactUs;
    s_totals.totalUs += totalUs;
    s_totals.freed += s_step.freed;
}

void GC_GetStats(GCStatsReport* report)
{
    const GCGeneration& g = g_GCGenerations[g_GC.lastDepth];
    report->objectsTouched = g_GC.statsValid ? g.touched : 0;
    report->objectsCollected = g_GC.statsValid ? g.freed : 0;
    report->traversalTime = g_GC.statsValid ? g.traversalTime : 0;
    report->collectionTime = GCThread_LastWorkTime();
    report->gcFrame = g_GC.gcFrame;
    report->generationCollected = g_GC.lastDepth;
    report->numGenerations = kGCGenerationCount;
    GCObjectTable_CountByGeneration(report->objectsInGeneration);
}

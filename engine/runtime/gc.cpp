#include "engine/runtime/gc.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/platform/timing.h"
#include "engine/runtime/gc_generations.h"
#include "engine/runtime/gc_mark.h"
#include "engine/runtime/gc_object_table.h"
#include "engine/runtime/gc_state.h"
#include "engine/runtime/gc_stats.h"
#include "engine/runtime/gc_sweep.h"
#include "engine/runtime/gc_thread.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/runtime_hooks.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/object_prototypes.h"

bool g_GCEnabled = true;
bool g_GCHeadless = false;
GCState g_GC;
int32_t g_DisposeSlotId = -1;

namespace {

KZObjectBase* s_auxiliary[3] = {};
bool s_collecting = false;
int s_torture = -1;  // -1: not read from the environment yet

// Queues every object of a remembered set as a root. The set is in hash
// order, so each object is a random read: the objects are fetched a few
// entries before they are queued.
void QueueRememberedRoots(const ObjectHashSet& set)
{
    constexpr int32_t kAhead = 8;
    KZObjectBase* ring[kAhead] = {};
    int32_t seen = 0;
    ObjectHashSet_ForEach(&set, [&](void* key) {
        auto* object = static_cast<KZObjectBase*>(key);
        __builtin_prefetch(reinterpret_cast<const char*>(object) + 64, 1);
        KZObjectBase*& slot = ring[seen++ % kAhead];
        if (slot != nullptr)
            GCMark_QueueRoot(slot);
        slot = object;
    });
    // The last entries, in the order they came.
    for (int32_t i = 0; i < kAhead; ++i) {
        if (KZObjectBase* object = ring[(seen + i) % kAhead])
            GCMark_QueueRoot(object);
    }
}

// A sweep step's least work: kSweepMinimumSlots slots, twice as many dead
// objects freed as were made since the last step, and at least
// kSweepSliceUs of sweeping (or the step's budget, when larger). A sweep thus
// frees faster than the game makes objects, and a sweep of a million objects
// spreads over a few steps instead of stalling one frame.
constexpr int32_t kSweepMinimumSlots = 256;
constexpr int64_t kSweepSliceUs = 1500;

// One step of the sweep in progress, then, once it has reached the range's
// end, promotion, compaction and the collection's statistics. The GC
// thread's batch must be back first; a step that finds it busy waits for the
// next one, unless forced.
void SweepStep(bool forced, int64_t start, int64_t deadline)
{
    GCPhaseTimes& times = GCStats_Step();
    GCGeneration& generation = g_GCGenerations[g_GC.depth];
    if (g_GC.multithreadedSweep && GCThread_Busy()) {
        if (!forced) {
            generation.traversalTime += Timing_GetMicroseconds() - start;
            return;
        }
        GCThread_Wait();
    }
    if (g_GC.multithreadedSweep)
        GCThread_MergeIfDone();
    int64_t phase = Timing_GetMicroseconds();
    // A zero budget (torture mode, tests) keeps the least slice of slots.
    if (g_GC.budgetUs > 0)
        deadline = std::max(deadline, phase + kSweepSliceUs);
    const auto made = static_cast<int32_t>(std::min<uint32_t>(g_GCObjectTable.added - g_GC.addedAtLastStep, INT32_MAX / 2));
    g_GC.addedAtLastStep = g_GCObjectTable.added;
    bool done = false;
    times.freed += GCSweep_Continue(forced, kSweepMinimumSlots, 2 * made, deadline, &done);
    if (g_GC.multithreadedSweep && GCThread_HandOver() == 0)
        GCThread_ClearWorkTime();
    int64_t now = Timing_GetMicroseconds();
    times.sweepUs += now - phase;
    if (!done) {
        generation.traversalTime += now - start;
        return;
    }

    phase = now;
    GCGenerations_PromoteRemembered(g_GC.depth);
    now = Timing_GetMicroseconds();
    times.promoteUs += now - phase;

    phase = now;
    if (GCSweep_ShouldCompact(g_GC.sweepLiveAtStart))
        GCSweep_Compact();
    now = Timing_GetMicroseconds();
    times.compactUs += now - phase;

    GCGenerations_RecordCollection(g_GC.depth, g_GC.gcFrame, g_GC.touched, now - start);
    g_GC.state = kGCStateIdle;
    g_GC.low = g_GC.high = 0;
    g_GC.sweepCursor = 0;
    g_GC.statsValid = true;
}

// Mark, dispose, sweep, hand-over, promotion, compaction and statistics of
// one step of the collection at depth.
void GC_Run(int32_t depth, bool forced)
{
    const int64_t start = Timing_GetMicroseconds();
    GCPhaseTimes& times = GCStats_Step();
    const int32_t liveAtStart = g_GCObjectTable.count;
    GCMark_PrepareBitmap(g_GC.state == kGCStateIdle);
    if (g_GC.state != kGCStateSweeping)
        g_GC.addedAtLastStep = g_GCObjectTable.added;
    if (g_GC.state == kGCStateSweeping) {
        SweepStep(forced, start, start + g_GC.budgetUs);
        return;
    }
    if (g_GC.state == kGCStateIdle) {
        if (depth > 4)
            return;
        ++g_GC.collectionNumber;
        g_GC.depth = depth;
        g_GCGenerations[depth].traversalTime = 0;
        int32_t low = INT_MAX;
        int32_t high = -1;
        for (int32_t g = 0; g <= depth; ++g) {
            low = std::min(low, g_GCGenerations[g].lowIndex);
            high = std::max(high, g_GCGenerations[g].highIndex);
        }
        g_GC.low = high < 0 ? 0 : low;
        g_GC.high = high + 1;
        GCMark_ResetWorkList();
        g_GC.state = kGCStateMarking;
        g_GC.touched = 0;
        g_GC.markDepth = depth;
        QueueRememberedRoots(g_GCGenerations[depth].remembered);
    }
    GCGeneration& generation = g_GCGenerations[g_GC.depth];
    generation.scratchRoots.count = 0;
    // The auxiliary instances are roots for as long as they are set, with or
    // without a current room: their owners hold them by pointer, so one freed
    // while set would be used (and queued here) after it is gone.
    for (KZObjectBase* instance : s_auxiliary) {
        if (instance != nullptr)
            GCPtrList_Append(&generation.scratchRoots, instance);
    }
    for (int32_t i = 0; i < generation.scratchRoots.count; ++i)
        GCMark_QueueRoot(generation.scratchRoots.items[i]);
    const int64_t deadline = Timing_GetMicroseconds() + g_GC.budgetUs;

    if (g_GC.prevLiveCount != -1) {
        const int32_t growth = std::max(0, liveAtStart - g_GC.prevLiveCount);
        g_GC.minWorkAverage = 0.02f * 3.0f * static_cast<float>(growth) + 0.98f * g_GC.minWorkAverage;
    }
    g_GC.minWork = static_cast<int32_t>(g_GC.minWorkAverage);
    g_GC.prevLiveCount = liveAtStart;

    const bool marked = GCMark_Run(forced, g_GC.minWork, deadline);
    int64_t now = Timing_GetMicroseconds();
    times.markUs += now - start;
    times.marked += GCMark_LastProcessed();
    if (!marked) {
        generation.traversalTime += now - start;
        return;
    }

    const bool threadInUse = GC_ThreadRunning();
    if (threadInUse) {
        if (GCThread_Busy()) {
            if (!forced) {
                generation.traversalTime += Timing_GetMicroseconds() - start;
                return;
            }
            GCThread_Wait();
        }
        GCThread_Merge();
    }
    g_GC.multithreadedSweep = g_GC.multithreaded && threadInUse;
    g_GC.markDepth = 5;

    int64_t phase = Timing_GetMicroseconds();
    const int32_t disposed = GCSweep_DisposePass();
    now = Timing_GetMicroseconds();
    times.disposeUs += now - phase;
    if (disposed > 0) {
        g_GC.state = kGCStateDisposed;
        g_GC.low = g_GC.high = 0;
        generation.traversalTime += now - start;
        return;
    }

    // From here the mark bits are final: the sweep may span steps.
    phase = now;
    times.freed += GCSweep_Begin();
    g_GC.state = kGCStateSweeping;
    g_GC.sweepLiveAtStart = liveAtStart;
    times.sweepUs += Timing_GetMicroseconds() - phase;
    generation.traversalTime += Timing_GetMicroseconds() - start;
    SweepStep(forced, Timing_GetMicroseconds(), deadline);
}

// Runs the sweep in progress to its end, as a step of its own: the depth
// bookkeeping of a finished collection follows, and a collection requested
// meanwhile keeps its depth.
void FinishSweep()
{
    if (g_GC.state != kGCStateSweeping)
        return;
    const int32_t wanted = g_GC.nextDepth;
    const int32_t depth = g_GC.depth;
    GC_Run(depth, true);
    g_GC.lastDepth = depth;
    g_GC.nextDepth = g_GC.requested ? wanted : GCGenerations_ChooseNextDepth(depth);
    ++g_GC.gcFrame;
}

void CollectStep(int32_t n)
{
    g_GC.statsValid = false;
    if (!g_GCEnabled && !g_GC.requested)
        return;
    bool forced = false;
    if (g_GC.requested || n >= 0) {
        forced = true;
        // A sweep is never left half done: the part not swept yet holds
        // objects that refer to ones already freed.
        FinishSweep();
        if (g_GC.state == kGCStateMarking) {
            g_GC.state = kGCStateIdle;
            g_GC.markDepth = 5;
            g_GC.low = g_GC.high = 0;
        }
    }
    g_GC.requested = false;
    int32_t depth = g_GC.nextDepth;
    if (g_GC.state == kGCStateIdle) {
        depth = n >= 0 ? n : g_GC.nextDepth;
        g_GC.nextDepth = depth;
        GCGenerations_ShrinkRemembered(depth);
    } else if (g_GC.state != kGCStateDisposed) {
        depth = g_GC.depth;
    }
    GCStats_Step().depth = g_GC.nextDepth;
    GC_Run(g_GC.nextDepth, forced);
    if (g_GC.state == kGCStateDisposed) {
        g_GC.lastDepth = g_GC.nextDepth;
        g_GC.state = kGCStateIdle;
        ++g_GC.gcFrame;
        return;
    }
    if (g_GC.state == kGCStateMarking || g_GC.state == kGCStateSweeping)
        return;
    g_GC.lastDepth = depth;
    g_GC.nextDepth = GCGenerations_ChooseNextDepth(std::min(depth, kGCGenerationCount - 1));
    ++g_GC.gcFrame;
}

bool CollectionInProgress() { return g_GC.state == kGCStateMarking || g_GC.state == kGCStateSweeping; }

void TortureStep()
{
    if (!CollectionInProgress()) {
        CollectStep(4);
        if (!g_GCEnabled)
            return;
        g_GC.nextDepth = 4;
    }
    const int64_t budget = g_GC.budgetUs;
    g_GC.budgetUs = 0;
    CollectStep(-1);
    g_GC.budgetUs = budget;
}

// Runs one collector entry with the step's statistics around it; a call made
// from inside a collection (a dispose method calling back) does nothing.
template <typename Fn>
void RunGuarded(Fn&& fn)
{
    if (s_collecting)
        return;
    s_collecting = true;
    GC_EnsureInitialised();
    const int64_t start = Timing_GetMicroseconds();
    GCStats_Step() = GCPhaseTimes{};
    fn();
    GCStats_EndStep(Timing_GetMicroseconds() - start);
    s_collecting = false;
}

void WaitAndMerge()
{
    GCThread_Wait();
    GCThread_Merge();
}

}  // namespace

void GC_Collect(int32_t depth)
{
    RunGuarded([depth] {
        // The previous sweep's objects go back to the free lists as soon as
        // the thread is done with them, not at the next sweep: otherwise the
        // frames in between allocate fresh memory for every new object.
        GCThread_MergeIfDone();
        if (depth < 0 && GC_TortureMode())
            TortureStep();
        else
            CollectStep(depth);
    });
}

void GC_CollectAll()
{
    if (g_GCHeadless || s_collecting)
        return;
    WaitAndMerge();
    // A pass that ran dispose methods frees nothing; the methods run once per
    // object, so a few passes reach the collection that frees.
    for (int32_t pass = 0; pass < 4; ++pass) {
        const bool enabled = g_GCEnabled;
        g_GCEnabled = true;
        GC_Collect(4);
        g_GCEnabled = enabled;
        if (g_GC.lastDepth == 4 && g_GC.statsValid)
            break;
    }
    WaitAndMerge();
}

void GC_ReleaseRoots()
{
    WaitAndMerge();
    if (KZObjectBase* global = g_GlobalObject)
        GC_ForgetRememberedUpTo(global, global->m_generation);
    GlobalObject_ForgetRoots();
    JS_ForgetPrototypes();
    g_RuntimeHooks.releaseRoots();
}

void GC_Reset()
{
    FinishSweep();
    GC_StopThread();
    g_GC.nextDepth = 0;
    g_GC.gcFrame = 0;
    g_GC.state = 0;
    g_GC.low = g_GC.high = 0;
    g_GC.markDepth = 5;
    g_GC.requested = false;
    GCMark_ResetWorkList();
    GCGenerations_Reset();
    // Slot ids are given again when the next game's names are loaded.
    g_DisposeSlotId = -1;
    SlotValuePool_FreeAll();
}

void GC_RequestCollection()
{
    g_GC.requested = true;
    g_GC.nextDepth = 3;
}

void GC_SetMultithreaded(bool on) { g_GC.multithreaded = on; }
bool GC_IsMultithreaded() { return g_GC.multithreaded; }
void GC_SetTargetFrameTime(int64_t us) { g_GC.budgetUs = std::max<int64_t>(0, us); }
int64_t GC_GetTargetFrameTime() { return g_GC.budgetUs; }

void GC_SetAuxiliaryInstance(GCAuxiliaryRoot which, KZObjectBase* instance)
{
    if (which >= 0 && which < 3)
        s_auxiliary[which] = instance;
}

void GC_SetRoomCurrent(bool current) { g_GC.roomCurrent = current; }

int32_t GC_State() { return g_GC.state == kGCStateSweeping ? kGCStateMarking : g_GC.state; }
int32_t GC_LastDepth() { return g_GC.lastDepth; }
int32_t GC_NextDepth() { return g_GC.nextDepth; }
int32_t GC_Frame() { return g_GC.gcFrame; }
int32_t GC_LiveObjectCount() { return g_GCObjectTable.count; }

bool GC_TortureMode()
{
    if (s_torture < 0) {
        const char* value = std::getenv("KAVO_GC_TORTURE");
        s_torture = value != nullptr && std::strcmp(value, "1") == 0 ? 1 : 0;
    }
    return s_torture == 1;
}

void GC_SetTortureMode(bool on) { s_torture = on ? 1 : 0; }

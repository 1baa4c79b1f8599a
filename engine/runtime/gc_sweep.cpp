#include "engine/runtime/gc_sweep.h"

#include "engine/runtime/gc_array_thing.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/platform/console.h"
#include "engine/platform/kavo_assert.h"
#include "engine/platform/timing.h"
#include "engine/runtime/gc_generations.h"
#include "engine/runtime/gc_mark.h"
#include "engine/runtime/gc_object_table.h"
#include "engine/runtime/gc_state.h"
#include "engine/runtime/gc_thread.h"
#include "engine/runtime/method_call.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/slot_names.h"

namespace {

// Calls fn(index) for every index in [low, high) whose mark bit is clear,
// skipping full bitmap words; fn answers false to stop the walk.
template <typename Fn>
void ForEachUnmarked(int32_t low, int32_t high, Fn&& fn)
{
    const uint32_t* bitmap = GCMark_Bitmap();
    const int32_t bits = GCMark_BitmapBits();
    high = std::min(high, bits);
    int32_t i = std::max(low, 0);
    while (i < high) {
        const uint32_t word = bitmap[i >> 5];
        if (word == 0xFFFFFFFFu) {
            i = (i | 31) + 1;
            continue;
        }
        const int32_t end = std::min(high, (i | 31) + 1);
        for (; i < end; ++i) {
            if (((word >> (i & 31)) & 1u) == 0 && !fn(i))
                return;
        }
    }
}

// How far ahead of the slot it works on the sweep and the compaction fetch an
// object's header: far enough to cover a read from memory at the pace of a
// sweep (measured on a sweep of 1.4 million cold structs: 34 ms with no
// look-ahead, 28 ms at 8 slots, 23 ms at 32).
constexpr int32_t kSweepPrefetchDistance = 32;

// The header's fields the collector reads (vtable, flags, generation, index)
// span its first two cache lines.
inline void GCSweep_PrefetchHeader(const KZObjectBase* object)
{
    if (object != nullptr) {
        __builtin_prefetch(object, 1);
        __builtin_prefetch(reinterpret_cast<const char*>(object) + 64, 1);
    }
}

// The sweep's look-ahead for slot index: an object whose slot says its
// PreFree is the base's is only read in its second line (flags, generation,
// index, weak references), so the first is left to the GC thread.
inline void GCSweep_PrefetchForSweep(const KZObjectBase* object, int32_t index)
{
    if (object == nullptr)
        return;
    if ((g_GCObjectTable.generations[index] & kGCSlotClassBits) != kGCSlotPlainPreFree)
        __builtin_prefetch(object, 1);
    __builtin_prefetch(reinterpret_cast<const char*>(object) + 64, 1);
}

// The object at index when the collection covers its generation. The slot's
// generation byte answers for the older objects, which are not read.
inline KZObjectBase* CandidateAt(int32_t index)
{
    const GCObjectTable& t = g_GCObjectTable;
    if (index >= t.capacity || GCObjectTable_GenerationAt(index) > g_GC.depth)
        return nullptr;
    KZObjectBase* object = t.objects[index];
    return object != nullptr && object->m_generation <= g_GC.depth ? object : nullptr;
}

}  // namespace

int32_t GCSweep_DisposePass()
{
    if (g_DisposeSlotId == -1)
        g_DisposeSlotId = Variable_FindSlotId("@@Dispose@@");
    if (g_DisposeSlotId < 0)
        return 0;
    int32_t called = 0;
    ForEachUnmarked(g_GC.low, g_GC.high, [&](int32_t index) {
        KZObjectBase* object = CandidateAt(index);
        if (object == nullptr || (object->m_flags & kObjectFlagDisposed) != 0)
            return true;
        if (RValue* method = object->GetDisposeMethod()) {
            RValue result;
            RValue_InitUnset(&result);
            RValue callee = *method;
            Method_CallValue(object, object, &result, &callee, 0, nullptr);
            RValue_Release(&result);
            object->m_flags |= kObjectFlagDisposed;
            ++called;
        }
        return true;
    });
    return called;
}

namespace {

// Frees (or hands over) the dead object in slot index.
void SweepObject(int32_t index, KZObjectBase* object, bool threaded)
{
    if (object->m_gcIndex != index && DebugConsole != nullptr)
        DebugConsole->Output("Entry in wrong slot - entry = %d, actual = %d\n", object->m_gcIndex, index);
    if ((object->m_flags & kObjectFlagRemembered) != 0)
        GC_ForgetRememberedUpTo(object, g_GC.depth);
    if (threaded) {
        // The common case, a class whose PreFree is the base's, is decided
        // by the slot's byte and the weak-reference fields, which share the
        // object's second cache line with everything else read here.
        if (!GCObjectTable_HasPlainPreFree(index))
            object->PreFree();
        else if (object->m_weakRefs != nullptr || object->m_numWeakRefs != 0)
            object->KZObjectBase::PreFree();
        GCObjectTable_Remove(index);
        object->m_gcIndex = -1;
        GCThread_AppendFreed(object);
    } else {
        if (object->m_gcIndex != index) {
            // Free the slot that holds it, not the one it names.
            GCObjectTable_Remove(index);
            object->m_gcIndex = -1;
        }
        KZObjectBase_FreeOrRecycleSwept(object, true);
    }
}

// True when any slot of [from, from + 8) has the unlink bit: eight
// generation bytes are tested at once.
inline bool AnyUnlinkBit(const uint8_t* generations, int32_t from)
{
    uint64_t word = 0;
    std::memcpy(&word, generations + from, sizeof word);
    return (word & 0x8080808080808080ull) != 0;
}

// Slots swept between two looks at the clock.
constexpr int32_t kSweepClockInterval = 256;

}  // namespace

int32_t GCSweep_Begin()
{
    GCGeneration& generation = g_GCGenerations[g_GC.depth];
    generation.freed = 0;
    const int32_t low = std::max(g_GC.low, 0);
    const int32_t high = std::min({g_GC.high, GCMark_BitmapBits(), g_GCObjectTable.capacity});
    g_GC.sweepCursor = low;
    // Every "dispose" call is made before anything is freed, so that a call
    // never meets a member that this sweep has already freed.
    const int32_t disposeId = Variable_FindSlotId("dispose");
    if (disposeId >= 0) {
        ForEachUnmarked(low, high, [disposeId](int32_t index) {
            KZObjectBase* object = CandidateAt(index);
            if (object != nullptr && object->m_kind == OBJECT_KIND_STRUCT && object->m_fixedSlots == nullptr)
                Struct_CallDisposeById(object, disposeId);
            return true;
        });
    }
    // The dead objects other structures still list are unlinked and freed
    // now. The generation bytes are read eight at a time: most collections
    // hold none.
    const int32_t capacity = g_GCObjectTable.capacity;
    const uint32_t* bitmap = GCMark_Bitmap();
    const bool threaded = g_GC.multithreadedSweep;
    int32_t freed = 0;
    // Array holders freed on this thread are deleted when the whole sweep
    // ends: a dead object swept in a later step may still release a value
    // that refers to one.
    GCArrayThing_BeginDeferredDeletes();
    if (threaded)
        GCThread_BeginSweep();
    for (int32_t block = low & ~7; block < high; block += 8) {
        if (block + 8 <= capacity && !AnyUnlinkBit(g_GCObjectTable.generations, block))
            continue;
        for (int32_t index = std::max(block, low); index < std::min({block + 8, high, capacity}); ++index) {
            if (!GCObjectTable_UnlinksOnDeath(index) || GCMark_IsMarked(bitmap, index))
                continue;
            if (KZObjectBase* object = CandidateAt(index)) {
                SweepObject(index, object, threaded);
                ++freed;
            }
        }
    }
    generation.freed = freed;
    return freed;
}

int32_t GCSweep_Continue(bool forced, int32_t minimumSlots, int32_t minimumFreed, int64_t deadlineUs, bool* done)
{
    GCGeneration& generation = g_GCGenerations[g_GC.depth];
    const int32_t high = std::min(g_GC.high, GCMark_BitmapBits());
    const bool threaded = g_GC.multithreadedSweep;
    int32_t freed = 0;
    int32_t index = std::max(g_GC.sweepCursor, 0);
    const int32_t stopCheck = index + std::max(minimumSlots, 0);
    const uint32_t* bitmap = GCMark_Bitmap();
    while (index < high) {
        if (!forced && index >= stopCheck && freed >= minimumFreed && (index & (kSweepClockInterval - 1)) == 0 &&
            Timing_GetMicroseconds() >= deadlineUs)
            break;
        const uint32_t word = bitmap[index >> 5];
        if (word == 0xFFFFFFFFu) {
            index = (index | 31) + 1;
            continue;
        }
        const int32_t end = std::min(high, (index | 31) + 1);
        for (; index < end; ++index) {
            if (((word >> (index & 31)) & 1u) != 0)
                continue;
            // The table is read afresh: nothing here should add an object, but
            // a subclass's PreFree is not ours to vouch for.
            const GCObjectTable& t = g_GCObjectTable;
            // A dead object's header is read here for the first time since it
            // died, usually from memory: ask for the one a few slots on now.
            const int32_t ahead = index + kSweepPrefetchDistance;
            if (ahead < std::min(high, t.capacity) && GCObjectTable_GenerationAt(ahead) <= g_GC.depth)
                GCSweep_PrefetchForSweep(t.objects[ahead], ahead);
            if (index >= t.capacity)
                continue;
            KZObjectBase* object = t.objects[index];
            // An empty slot, or an older object in the range: left without
            // reading it.
            if (object == nullptr || GCObjectTable_GenerationAt(index) > g_GC.depth ||
                object->m_generation > g_GC.depth)
                continue;
            SweepObject(index, object, threaded);
            ++freed;
        }
    }
    g_GC.sweepCursor = std::min(index, high);
    generation.freed += freed;
    *done = index >= high;
    if (*done)
        GCArrayThing_EndDeferredDeletes();
    return freed;
}

bool GCSweep_AwaitsSweep(int32_t index)
{
    if (g_GC.state != kGCStateSweeping || index < g_GC.sweepCursor || index >= g_GC.high ||
        index >= GCMark_BitmapBits() || GCMark_IsMarked(GCMark_Bitmap(), index))
        return false;
    return CandidateAt(index) != nullptr;
}

bool GCSweep_ShouldCompact(int32_t liveAtStart)
{
    if (g_GC.depth > 1)
        return true;
    const GCGeneration& g = g_GCGenerations[g_GC.depth];
    return liveAtStart > 0 && g.highIndex >= g.lowIndex &&
           static_cast<double>(g.highIndex - g.lowIndex) / liveAtStart > 2.0;
}

void GCSweep_Compact()
{
    const int32_t depth = g_GC.depth;
    int32_t lo = INT_MAX;
    int32_t hi = -1;
    for (int32_t g = 0; g <= depth; ++g) {
        lo = std::min(lo, g_GCGenerations[g].lowIndex);
        hi = std::max(hi, g_GCGenerations[g].highIndex);
        g_GCGenerations[g].lowIndex = INT_MAX;
        g_GCGenerations[g].highIndex = -1;
    }
    if (hi < lo)
        return;
    hi = std::min(hi, g_GCObjectTable.capacity - 1);
    KZObjectBase** objects = g_GCObjectTable.objects;
    const uint8_t* generations = g_GCObjectTable.generations;
    int32_t write = lo - 1;
    for (int32_t slot = lo; slot <= hi; ++slot) {
        KZObjectBase* object = objects[slot];
        if (object == nullptr)
            continue;
        // Only an object that moves or is promoted is read; a dense run of
        // older objects costs a pass over the table alone.
        int32_t generation = generations[slot] & kGCSlotGenerationMask;
        KAVO_ASSERT(generation == object->m_generation);
        int32_t target = write + 1;
        while (target < slot && objects[target] != nullptr)
            ++target;
        const int32_t ahead = slot + kSweepPrefetchDistance;
        if (ahead <= hi && (target < slot || (generations[ahead] & kGCSlotGenerationMask) < depth - 1))
            GCSweep_PrefetchHeader(objects[ahead]);
        if (generation < depth - 1)
            object->m_generation = ++generation;
        if (target < slot) {
            GCObjectTable_Move(slot, target);
            write = target;
        } else {
            write = slot;
        }
        GCGeneration_NoteIndex(generation, write);
    }
    GCObjectTable_ClearFreeStack();
}

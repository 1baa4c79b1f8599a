#include "engine/runtime/gc_generations.h"

#include <algorithm>
#include <utility>

#include "engine/platform/kavo_assert.h"
#include "engine/runtime/gc_object_table.h"
#include "engine/runtime/gc_state.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"

GCGeneration g_GCGenerations[kGCGenerationCount];

namespace {

int32_t s_allocationGeneration = 0;
bool s_initialised = false;

int32_t NextPowerOfTwo(int32_t n)
{
    int32_t capacity = 1;
    while (capacity < n)
        capacity <<= 1;
    return capacity;
}

}  // namespace

void GCPtrList_Append(GCPtrList* list, KZObjectBase* object)
{
    if (list->count == list->capacity) {
        list->capacity = list->capacity == 0 ? 1 : list->capacity * 2;
        Mem_ReallocInPlace(list->items, sizeof(KZObjectBase*) * static_cast<size_t>(list->capacity), __FILE__,
                           __LINE__);
    }
    list->items[list->count++] = object;
}

void GCPtrList_Free(GCPtrList* list)
{
    Mem_Free(list->items);
    *list = GCPtrList{};
}

void GC_EnsureInitialised()
{
    if (s_initialised)
        return;
    s_initialised = true;
    for (int32_t g = 0; g < kGCGenerationCount; ++g) {
        ObjectHashSet_Init(&g_GCGenerations[g].remembered, 16);
        g_GCGenerations[g].number = g;
    }
}

int32_t GC_AllocationGeneration() { return s_allocationGeneration; }

void GC_SetAllocationGeneration(int32_t generation)
{
    s_allocationGeneration = std::clamp(generation, 0, kGCGenerationCount - 1);
}

void GCGeneration_NoteIndex(int32_t generation, int32_t index)
{
    KAVO_ASSERT(generation >= 0 && generation < kGCGenerationCount && index >= 0);
    GCObjectTable_NoteGeneration(index, generation);
    GCGeneration& g = g_GCGenerations[generation];
    if (index < g.lowIndex)
        g.lowIndex = index;
    if (index > g.highIndex)
        g.highIndex = index;
}

void GC_Remember(KZObjectBase* object, int32_t generation)
{
    // A set above the object's own generation is never searched for it: the
    // sweep and GC_ForgetRemembered stop at that generation.
    KAVO_ASSERT(generation >= 0 && generation <= object->m_generation && object->m_generation < kGCGenerationCount);
    GC_EnsureInitialised();
    object->m_flags |= kObjectFlagRemembered;
    ObjectHashSet_Insert(&g_GCGenerations[generation].remembered, object, object);
}

void GC_ForgetRememberedUpTo(KZObjectBase* object, int32_t upTo)
{
    upTo = std::min(upTo, kGCGenerationCount - 1);
    for (int32_t g = 0; g <= upTo; ++g) {
        ObjectHashSet& set = g_GCGenerations[g].remembered;
        if (set.count > 0)
            ObjectHashSet_Remove(&set, object);
    }
}

void GC_ForgetRemembered(KZObjectBase* object)
{
    if (object != nullptr)
        GC_ForgetRememberedUpTo(object, object->m_generation);
}

void GCGenerations_ShrinkRemembered(int32_t depth)
{
    for (int32_t g = 0; g < depth && g < kGCGenerationCount; ++g) {
        ObjectHashSet& set = g_GCGenerations[g].remembered;
        if (set.capacity <= 16 || set.count * 16 >= set.capacity)
            continue;
        const int32_t capacity = NextPowerOfTwo(std::max(16, static_cast<int32_t>(set.count * 1.6666666)));
        if (capacity <= set.capacity)
            ObjectHashSet_Rebuild(&set, capacity);
    }
}

void GCGenerations_PromoteRemembered(int32_t depth)
{
    if (depth < 2)
        return;
    for (int32_t g = depth - 2; g >= 0; --g) {
        ObjectHashSet& from = g_GCGenerations[g].remembered;
        ObjectHashSet& to = g_GCGenerations[g + 1].remembered;
        if (from.count == 0)
            continue;
        // The union is built in the larger set: the smaller one's entries are
        // the ones inserted. Every entry of either set already has bit 5 (it
        // is set whenever an object is entered and never cleared), so the
        // objects themselves are not read.
        if (from.count > to.count)
            std::swap(from, to);
        ObjectHashSet_Reserve(&to, to.count + from.count);
        ObjectHashSet_ForEach(&from, [&](void* key) { ObjectHashSet_Insert(&to, key, key); });
        ObjectHashSet_Clear(&from);
    }
}

int32_t GCGenerations_ChooseNextDepth(int32_t d)
{
    GCGeneration& g = g_GCGenerations[d];
    const int32_t touched = g.touched;
    const int32_t freed = g.freed;
    const auto deeper = [&]() {
        int32_t next = d + 1;
        if (next >= 4) {
            g_GCGenerations[3].baselineTouched = g_GCGenerations[3].touched;
            next = 3;
        }
        return next;
    };
    if (touched <= 200 && g.traversalTime <= 500)
        return 0;
    const int32_t span = g.baselineTouched - g.baselineFreed;
    const float growth = span >= 1 ? static_cast<float>(touched - freed) / static_cast<float>(span) : 0.0f;
    if (growth > 2.0f)
        return deeper();
    if (d < 3 && touched > 0) {
        if (g.freeRatio == 0.0f)
            return deeper();
        if (g.freeRatio > 0.0f) {
            const float f = static_cast<float>(freed) / static_cast<float>(touched);
            const bool goDeeper = f < 4.0f && f / g.freeRatio < 0.5f;
            g.freeRatio *= 1.1f;
            if (goDeeper)
                return deeper();
        }
    }
    if (d == 1 || d == 2) {
        const int64_t younger = g_GCGenerations[d - 1].traversalTime;
        if (younger > 0 && static_cast<double>(g.traversalTime) / static_cast<double>(younger) > 2.0)
            return deeper();
    }
    return 0;
}

void GCGenerations_RecordCollection(int32_t depth, int32_t frame, int32_t touched, int64_t elapsedUs)
{
    GCGeneration& g = g_GCGenerations[depth];
    const int32_t freed = g.freed;
    if (g.lastGcFrame == -1) {
        g.baselineFreed = freed;
        g.baselineTouched = touched;
    } else if (frame > g.lastGcFrame + 1) {
        for (int32_t k = depth + 1; k < kGCGenerationCount; ++k) {
            if (g_GCGenerations[k].lastGcFrame > g.lastGcFrame) {
                g.baselineTouched = touched;
                g.freeRatio = touched == 0 ? 4096.0f : static_cast<float>(freed) / static_cast<float>(touched);
                break;
            }
        }
    }
    g.lastGcFrame = frame;
    g.touched = touched;
    g.traversalTime += elapsedUs;
}

void GCGenerations_Reset()
{
    GC_EnsureInitialised();
    for (GCGeneration& g : g_GCGenerations) {
        ObjectHashSet_Clear(&g.remembered);
        g.scratchRoots.count = 0;
        g.lowIndex = INT_MAX;
        g.highIndex = -1;
        g.touched = 0;
        g.freed = 0;
        g.baselineTouched = 0;
        g.baselineFreed = 0;
        g.freeRatio = 4096.0f;
    }
}

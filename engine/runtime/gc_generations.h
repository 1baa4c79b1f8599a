// The collector's five generations: their remembered sets (the roots of a
// collection whose oldest generation they belong to), index ranges and
// collection statistics, and the policies that act on them: set shrinking,
// promotion of remembered entries and the adaptive choice of depth.
// Invariant: an object with bit 5 set may sit in the remembered sets of
// generations 0 to its own; every object of generation g has its table index
// inside g's [lowIndex, highIndex].
// May call: the object hash set, the memory manager.
#pragma once

#include <climits>
#include <cstdint>

#include "engine/runtime/object_hash_set.h"

class KZObjectBase;

constexpr int32_t kGCGenerationCount = 5;

struct GCPtrList {
    KZObjectBase** items = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
};
void GCPtrList_Append(GCPtrList* list, KZObjectBase* object);
void GCPtrList_Free(GCPtrList* list);

struct GCGeneration {
    ObjectHashSet remembered;
    GCPtrList scratchRoots;
    int32_t number = 0;
    int32_t lowIndex = INT_MAX;
    int32_t highIndex = -1;
    int32_t lastGcFrame = -1;
    int32_t touched = 0;
    int32_t freed = 0;
    int32_t baselineTouched = 0;
    int32_t baselineFreed = 0;
    float freeRatio = 4096.0f;
    int64_t traversalTime = 0;  // microseconds
};

extern GCGeneration g_GCGenerations[kGCGenerationCount];

// Creates the remembered sets (16 entries) on first use.
void GC_EnsureInitialised();

int32_t GC_AllocationGeneration();
// The data-file loader sets 4 while it loads and 0 after.
void GC_SetAllocationGeneration(int32_t generation);
// Widens the generation's index range to the index, and notes the generation
// in the object table's slot: called whenever an object's generation is set
// or its index changes.
void GCGeneration_NoteIndex(int32_t generation, int32_t index);

// Sets bit 5 and enters the object in generation g's remembered set.
void GC_Remember(KZObjectBase* object, int32_t generation);
// Removes an object from the remembered sets of generations 0 to upTo.
void GC_ForgetRememberedUpTo(KZObjectBase* object, int32_t upTo);
// Removes an object from the remembered sets of generations 0 to its own
// (before freeing it outside a collection); null is ignored.
void GC_ForgetRemembered(KZObjectBase* object);

// Shrinks the sparse remembered sets of the generations below depth.
void GCGenerations_ShrinkRemembered(int32_t depth);
// For depth >= 2: moves the remembered entries of generations depth - 2 .. 0
// one generation up.
void GCGenerations_PromoteRemembered(int32_t depth);
// The adaptive depth after a completed collection of depth d.
int32_t GCGenerations_ChooseNextDepth(int32_t d);
// Statistics of generation depth after its collection.
void GCGenerations_RecordCollection(int32_t depth, int32_t frame, int32_t touched, int64_t elapsedUs);
// GC_Reset's part: sets emptied, ranges and counters back to their start.
void GCGenerations_Reset();

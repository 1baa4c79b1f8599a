// GCObjectTable: every live collected object by a small index. The mark
// bitmap, the sweep and compaction work over these indices.
// Invariant: table.objects[o->m_gcIndex] == o for every live object with an
// index, and table.generations[o->m_gcIndex] == o->m_generation (the object's
// generation is noted with its index, GCGeneration_NoteIndex, in the low
// bits of the slot's byte); while a collection is marking, no index inside its
// range [low, high) is handed out (the table grows instead); while it
// sweeps, an index in the part not swept yet is handed out with its mark bit
// set.
// May call: the memory manager, the collector state.
#pragma once

#include <cstdint>

class KZObjectBase;

struct GCObjectTable {
    // Two arrays of reserved address space: object pointers, generation bytes.
    // The sweep and compaction read a slot's generation here, so that the
    // older objects inside a collection's range are passed over without
    // reading each one from memory. The byte's top bit
    // (kGCSlotUnlinkOnDeath) marks an object that other structures find
    // without the collector tracing them (an instance in the engine's lists,
    // a weak reference's target): when it dies, the sweep unlinks it before
    // any other code runs, not in a later slice.
    KZObjectBase** objects = nullptr;
    uint8_t* generations = nullptr;
    int32_t capacity = 0;  // 128 at start-up
    // Slots the reserved address space has room for, at least capacity.
    // The slots past the capacity are zero (the space is mapped fresh), so
    // a growth within it only moves the capacity; pages are touched only as
    // slots are first used.
    int32_t reserved = 0;
    int32_t count = 0;     // occupied entries
    uint32_t added = 0;    // objects entered since start-up (wraps)
    int32_t scanHint = 0;
    // Freed indices, the last freed on top. It grows with what is freed, up
    // to capacity entries, not with the table: slots a growth adds are found
    // by the scan, so a table that has never freed much keeps a small stack.
    int32_t* freeStack = nullptr;
    int32_t freeCount = 0;
    int32_t freeCapacity = 0;
};

extern GCObjectTable g_GCObjectTable;

constexpr uint8_t kGCSlotUnlinkOnDeath = 0x80;
// Set for an object whose PreFree is the base class's (it only clears weak
// references): the sweep then tests the object's weak-reference fields
// instead of calling through its virtual table, and never reads the
// object's first cache line.
constexpr uint8_t kGCSlotPlainPreFree = 0x40;
constexpr uint8_t kGCSlotGenerationMask = 0x3F;
constexpr uint8_t kGCSlotClassBits = kGCSlotUnlinkOnDeath | kGCSlotPlainPreFree;

inline int32_t GCObjectTable_GenerationAt(int32_t index)
{
    return g_GCObjectTable.generations[index] & kGCSlotGenerationMask;
}
inline bool GCObjectTable_UnlinksOnDeath(int32_t index)
{
    return (g_GCObjectTable.generations[index] & kGCSlotUnlinkOnDeath) != 0;
}
inline void GCObjectTable_SetUnlinkOnDeath(int32_t index)
{
    if (index >= 0 && index < g_GCObjectTable.capacity)
        g_GCObjectTable.generations[index] |= kGCSlotUnlinkOnDeath;
}
inline bool GCObjectTable_HasPlainPreFree(int32_t index)
{
    return (g_GCObjectTable.generations[index] & kGCSlotPlainPreFree) != 0;
}
inline void GCObjectTable_SetPlainPreFree(int32_t index)
{
    if (index >= 0 && index < g_GCObjectTable.capacity)
        g_GCObjectTable.generations[index] |= kGCSlotPlainPreFree;
}

void GCObjectTable_EnsureInit();
int32_t GCObjectTable_Add(KZObjectBase* object);
void GCObjectTable_Remove(int32_t index);
// Records the generation of the object at index (GCGeneration_NoteIndex
// calls it whenever an object's generation is set or its index changes).
inline void GCObjectTable_NoteGeneration(int32_t index, int32_t generation)
{
    if (index >= 0 && index < g_GCObjectTable.capacity) {
        uint8_t& slot = g_GCObjectTable.generations[index];
        slot = static_cast<uint8_t>((slot & kGCSlotClassBits) | (generation & kGCSlotGenerationMask));
    }
}
// Compaction's move of an object to an empty slot (its generation byte, with
// the class bits, too).
void GCObjectTable_Move(int32_t from, int32_t to);
void GCObjectTable_ClearFreeStack();
// Gives the table's memory back and leaves it empty, as before its first
// use (tests that run on a table of their own).
void GCObjectTable_Release();
// Live objects of each generation (the statistics' per-generation count).
void GCObjectTable_CountByGeneration(int32_t counts[5]);

// ObjectHashSet: the pointer hash set shared by object containers (the root
// container among them) and the collector's remembered sets. Open addressing
// with Robin Hood insertion and backward-shift deletion; entries are
// {value, key, hash} with hash ((address >> 6) * 7 + 1) & 0x7FFFFFFF, 0 = empty.
// Invariant: capacity is a power of two, count <= capacity, and every used
// entry's probe distance is at most that of the entry before it on its run.
// May call: the memory manager.
#pragma once

#include <cstdint>

struct ObjectHashEntry {
    void* value;
    void* key;
    int32_t hash;
};
static_assert(sizeof(ObjectHashEntry) == 24, "a set entry is 24 bytes");

struct ObjectHashSet;
// Run on an entry that is removed or replaced.
using ObjectHashSetCallback = void (*)(ObjectHashSet* set, ObjectHashEntry* entry);

struct ObjectHashSet {
    int32_t capacity = 0;
    int32_t count = 0;
    int32_t mask = 0;
    int32_t threshold = 0;
    ObjectHashEntry* entries = nullptr;
    ObjectHashSetCallback callback = nullptr;
};

inline int32_t ObjectHashSet_Hash(const void* key)
{
    return static_cast<int32_t>(((reinterpret_cast<uintptr_t>(key) >> 6) * 7 + 1) & 0x7FFFFFFF);
}

// capacity: a power of two.
void ObjectHashSet_Init(ObjectHashSet* set, int32_t capacity);
void ObjectHashSet_Destroy(ObjectHashSet* set);
void ObjectHashSet_Insert(ObjectHashSet* set, void* key, void* value);
// True when the key was present.
bool ObjectHashSet_Remove(ObjectHashSet* set, const void* key);
bool ObjectHashSet_Contains(const ObjectHashSet* set, const void* key);
// Empties every entry, keeping the capacity.
void ObjectHashSet_Clear(ObjectHashSet* set);
// Grows the set (once) so that it holds count entries without growing again.
void ObjectHashSet_Reserve(ObjectHashSet* set, int32_t count);
// Re-inserts every used entry, in array order, into a fresh array of capacity.
void ObjectHashSet_Rebuild(ObjectHashSet* set, int32_t capacity);
// The shrink after a root is removed: to the power of two at or above
// int(count * 1.6666666) (less one above 8; at least 8) when count * 4 < capacity.
void ObjectHashSet_ShrinkAfterRemove(ObjectHashSet* set);

// Calls fn(key, context) for every used entry, in array order.
template <typename Fn>
void ObjectHashSet_ForEach(const ObjectHashSet* set, Fn&& fn)
{
    for (int32_t i = 0; i < set->capacity; ++i) {
        if (set->entries[i].hash != 0)
            fn(set->entries[i].key);
    }
}

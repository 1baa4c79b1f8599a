#include "engine/runtime/object_hash_set.h"

#include <climits>
#include <cstring>
#include <utility>

#include "engine/runtime/memory_manager.h"

namespace {

// From this capacity on, emptying a set takes a fresh array.
constexpr int32_t kFreshClearEntries = 65536;

ObjectHashEntry* AllocEntries(int32_t capacity)
{
    return static_cast<ObjectHashEntry*>(KAVO_ALLOC(sizeof(ObjectHashEntry) * static_cast<size_t>(capacity), true));
}

void SetCapacity(ObjectHashSet* set, int32_t capacity)
{
    set->capacity = capacity;
    set->mask = capacity - 1;
    set->threshold = static_cast<int32_t>(capacity * 0.6);
}

int32_t ProbeDistance(const ObjectHashSet* set, int32_t hash, int32_t slot)
{
    return (set->capacity + slot - (hash & set->mask)) & set->mask;
}

// Robin Hood placement without growth or counting; answers whether the key
// was already present (its entry replaced).
bool Place(ObjectHashSet* set, ObjectHashEntry carried)
{
    int32_t slot = carried.hash & set->mask;
    int32_t distance = 0;
    for (;;) {
        ObjectHashEntry& entry = set->entries[slot];
        if (entry.hash == 0) {
            entry = carried;
            return false;
        }
        if (entry.hash == carried.hash && entry.key == carried.key) {
            if (set->callback != nullptr)
                set->callback(set, &entry);
            entry = carried;
            return true;
        }
        const int32_t existing = ProbeDistance(set, entry.hash, slot);
        if (existing < distance) {
            std::swap(entry, carried);
            distance = existing;
        }
        slot = (slot + 1) & set->mask;
        ++distance;
    }
}

int32_t FindSlot(const ObjectHashSet* set, const void* key)
{
    if (set->entries == nullptr)
        return -1;
    const int32_t hash = ObjectHashSet_Hash(key);
    int32_t slot = hash & set->mask;
    for (int32_t distance = 0;; ++distance) {
        const ObjectHashEntry& entry = set->entries[slot];
        if (entry.hash == 0 || ProbeDistance(set, entry.hash, slot) < distance)
            return -1;
        if (entry.hash == hash && entry.key == key)
            return slot;
        slot = (slot + 1) & set->mask;
    }
}

}  // namespace

void ObjectHashSet_Init(ObjectHashSet* set, int32_t capacity)
{
    SetCapacity(set, capacity);
    set->count = 0;
    set->entries = AllocEntries(capacity);
    set->callback = nullptr;
}

void ObjectHashSet_Destroy(ObjectHashSet* set)
{
    Mem_Free(set->entries);
    set->entries = nullptr;
    set->count = 0;
    set->capacity = 0;
    set->mask = 0;
    set->threshold = 0;
}

void ObjectHashSet_Rebuild(ObjectHashSet* set, int32_t capacity)
{
    ObjectHashEntry* old = set->entries;
    const int32_t oldCapacity = set->capacity;
    set->entries = AllocEntries(capacity);
    SetCapacity(set, capacity);
    // Re-insertion never meets a duplicate, so the callback cannot run.
    ObjectHashSetCallback callback = set->callback;
    set->callback = nullptr;
    for (int32_t i = 0; i < oldCapacity; ++i) {
        if (old[i].hash != 0)
            Place(set, old[i]);
    }
    set->callback = callback;
    Mem_Free(old);
}

void ObjectHashSet_Insert(ObjectHashSet* set, void* key, void* value)
{
    if (set->entries == nullptr)
        ObjectHashSet_Init(set, 8);
    if (set->count > set->threshold)
        ObjectHashSet_Rebuild(set, set->capacity * 2);
    ++set->count;
    if (Place(set, ObjectHashEntry{value, key, ObjectHashSet_Hash(key)}))
        --set->count;
}

bool ObjectHashSet_Remove(ObjectHashSet* set, const void* key)
{
    int32_t slot = FindSlot(set, key);
    if (slot < 0)
        return false;
    if (set->callback != nullptr)
        set->callback(set, &set->entries[slot]);
    for (;;) {
        const int32_t next = (slot + 1) & set->mask;
        ObjectHashEntry& following = set->entries[next];
        if (following.hash == 0 || ProbeDistance(set, following.hash, next) == 0)
            break;
        set->entries[slot] = following;
        slot = next;
    }
    set->entries[slot] = ObjectHashEntry{nullptr, nullptr, 0};
    --set->count;
    return true;
}

bool ObjectHashSet_Contains(const ObjectHashSet* set, const void* key) { return FindSlot(set, key) >= 0; }

void ObjectHashSet_Clear(ObjectHashSet* set)
{
    if (set->entries != nullptr && set->count > 0) {
        // A large array is exchanged for a fresh zero-filled one, whose pages
        // the C heap hands out untouched, instead of being written over.
        if (set->capacity >= kFreshClearEntries) {
            Mem_Free(set->entries);
            set->entries = AllocEntries(set->capacity);
        } else {
            std::memset(set->entries, 0, sizeof(ObjectHashEntry) * static_cast<size_t>(set->capacity));
        }
    }
    set->count = 0;
}

void ObjectHashSet_Reserve(ObjectHashSet* set, int32_t count)
{
    if (set->entries == nullptr)
        ObjectHashSet_Init(set, 8);
    int32_t capacity = set->capacity;
    while (static_cast<int32_t>(capacity * 0.6) < count && capacity <= INT32_MAX / 2)
        capacity *= 2;
    if (capacity != set->capacity)
        ObjectHashSet_Rebuild(set, capacity);
}

void ObjectHashSet_ShrinkAfterRemove(ObjectHashSet* set)
{
    if (set->count * 4 >= set->capacity)
        return;
    int32_t target = static_cast<int32_t>(set->count * 1.6666666);
    target = target < 9 ? 7 : target - 1;
    int32_t capacity = 1;
    while (capacity < target)
        capacity <<= 1;
    if (capacity <= set->capacity && capacity != set->capacity)
        ObjectHashSet_Rebuild(set, capacity);
}

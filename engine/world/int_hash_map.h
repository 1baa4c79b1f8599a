// IntHashMap: the open-addressing map from int32 keys to record pointers
// that rooms use to find layers, elements and instance elements by id in
// constant time. Linear probing with the Robin Hood rule and backward-shift
// removal (no tombstones). An entry's hash is 0 exactly when it is empty: a
// key whose hash works out to 0 is stored with hash 1. Keys are compared
// themselves, not only through their hashes, so two keys whose hashes agree
// (k and k + 2^31 always do) are kept apart.
// Invariant: count entries hold a nonzero hash; entries is null only after
// IntHashMap_Free, and an insert into such a map sets it up again first.
// May call: nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

template <typename T>
struct IntHashMapEntry {
    T* value = nullptr;
    int32_t key = 0;
    int32_t hash = 0;  // 0: empty
};

template <typename T>
struct IntHashMap {
    int32_t capacity = 8;  // a power of two
    int32_t count = 0;
    int32_t mask = 7;
    int32_t threshold = 4;
    std::unique_ptr<IntHashMapEntry<T>[]> entries;
};

// The hash of a key: 1 - k * 0x61C8864F with bit 31 cleared, and 1 where
// that is 0 (0 marks an empty entry).
inline int32_t IntHashMap_Hash(int32_t key)
{
    const uint32_t h = (1u - static_cast<uint32_t>(key) * 0x61C8864Fu) & 0x7FFFFFFFu;
    return h == 0 ? 1 : static_cast<int32_t>(h);
}

// Sets the map up at its present capacity: every entry empty, count 0.
template <typename T>
void IntHashMap_Init(IntHashMap<T>* map)
{
    if (map->capacity < 1 || (map->capacity & (map->capacity - 1)) != 0)
        map->capacity = 8;
    map->mask = map->capacity - 1;
    map->threshold = static_cast<int32_t>(static_cast<float>(map->capacity) * 0.6f);
    map->count = 0;
    map->entries = std::make_unique<IntHashMapEntry<T>[]>(static_cast<size_t>(map->capacity));
}

// Drops the entry array (the map must be set up again before use; an
// insert does that by itself).
template <typename T>
void IntHashMap_Free(IntHashMap<T>* map)
{
    map->entries.reset();
    map->count = 0;
}

template <typename T>
int32_t IntHashMap_Distance(const IntHashMap<T>& map, int32_t index, int32_t hash)
{
    return (map.capacity + index - (hash & map.mask)) & map.mask;
}

// The entry holding the key, or null.
template <typename T>
IntHashMapEntry<T>* IntHashMap_Find(const IntHashMap<T>* map, int32_t key)
{
    if (map == nullptr || map->entries == nullptr)
        return nullptr;
    const int32_t hash = IntHashMap_Hash(key);
    int32_t index = hash & map->mask;
    for (int32_t probes = 0;; ++probes) {
        IntHashMapEntry<T>& entry = map->entries[static_cast<size_t>(index)];
        if (entry.hash == 0)
            return nullptr;
        if (entry.hash == hash && entry.key == key)
            return &entry;
        if (probes > IntHashMap_Distance(*map, index, entry.hash))
            return nullptr;
        index = (index + 1) & map->mask;
    }
}

// The value stored under the key, or null.
template <typename T>
T* IntHashMap_Get(const IntHashMap<T>* map, int32_t key)
{
    IntHashMapEntry<T>* entry = IntHashMap_Find(map, key);
    return entry != nullptr ? entry->value : nullptr;
}

template <typename T>
void IntHashMap_Place(IntHashMap<T>* map, int32_t hash, int32_t key, T* value)
{
    ++map->count;
    IntHashMapEntry<T> item{value, key, hash};
    int32_t distance = 0;
    int32_t index = hash & map->mask;
    for (;;) {
        IntHashMapEntry<T>& entry = map->entries[static_cast<size_t>(index)];
        if (entry.hash == 0) {
            entry = item;
            return;
        }
        const int32_t existing = IntHashMap_Distance(*map, index, entry.hash);
        if (existing < distance) {
            std::swap(item, entry);
            distance = existing;
        } else if (existing == distance && entry.hash == item.hash && entry.key == item.key) {
            entry.value = item.value;
            --map->count;
            return;
        }
        index = (index + 1) & map->mask;
        ++distance;
    }
}

// Stores the value under the key, replacing the value of a key already
// present. Grows (doubling) first when the count is above the threshold.
template <typename T>
void IntHashMap_Insert(IntHashMap<T>* map, int32_t key, T* value)
{
    if (map->entries == nullptr)
        IntHashMap_Init(map);
    if (map->count > map->threshold) {
        std::unique_ptr<IntHashMapEntry<T>[]> old = std::move(map->entries);
        const int32_t oldCapacity = map->capacity;
        map->capacity = oldCapacity * 2;
        IntHashMap_Init(map);
        for (int32_t i = 0; i < oldCapacity; ++i) {
            const IntHashMapEntry<T>& entry = old[static_cast<size_t>(i)];
            if (entry.hash > 0)
                IntHashMap_Place(map, entry.hash, entry.key, entry.value);
        }
    }
    IntHashMap_Place(map, IntHashMap_Hash(key), key, value);
}

// Removes the key (nothing when absent); the entries after it shift back so
// that every other key stays reachable.
template <typename T>
void IntHashMap_Remove(IntHashMap<T>* map, int32_t key)
{
    IntHashMapEntry<T>* found = IntHashMap_Find(map, key);
    if (found == nullptr)
        return;
    int32_t index = static_cast<int32_t>(found - map->entries.get());
    for (;;) {
        const int32_t next = (index + 1) & map->mask;
        IntHashMapEntry<T>& following = map->entries[static_cast<size_t>(next)];
        if (following.hash == 0 || IntHashMap_Distance(*map, next, following.hash) == 0)
            break;
        map->entries[static_cast<size_t>(index)] = following;
        index = next;
    }
    map->entries[static_cast<size_t>(index)] = IntHashMapEntry<T>{};
    --map->count;
}

#include "engine/runtime/name_hash_map.h"

#include <cstring>
#include <utility>

#include "engine/platform/hashing.h"
#include "engine/runtime/memory_manager.h"

int32_t Hash_CString(const char* text)
{
    const uint32_t hash = MurmurHash3_x86_32(text, text != nullptr ? std::strlen(text) : 0, 0);
    return static_cast<int32_t>(hash & 0x7FFFFFFFu);
}

namespace {

// An empty-entry marker of 0 means a name whose hash is 0 is filed as 1.
int32_t EntryHash(const char* name)
{
    const int32_t hash = Hash_CString(name);
    return hash == 0 ? 1 : hash;
}

int32_t Distance(const NameHashMap* map, int32_t position, int32_t hash)
{
    return (position - (hash & map->mask) + map->capacity) & map->mask;
}

void Place(NameHashMap* map, NameHashEntry entry)
{
    int32_t position = entry.hash & map->mask;
    int32_t distance = 0;
    for (;;) {
        NameHashEntry& slot = map->entries[position];
        if (slot.hash == 0) {
            slot = entry;
            ++map->count;
            return;
        }
        if (slot.hash == entry.hash && std::strcmp(slot.key, entry.key) == 0) {
            slot.value = entry.value;
            return;
        }
        const int32_t slotDistance = Distance(map, position, slot.hash);
        if (slotDistance < distance) {
            std::swap(slot, entry);
            distance = slotDistance;
        }
        position = (position + 1) & map->mask;
        ++distance;
    }
}

bool Grow(NameHashMap* map)
{
    const int32_t oldCapacity = map->capacity;
    NameHashEntry* old = map->entries;
    auto* entries =
        static_cast<NameHashEntry*>(KAVO_ALLOC(sizeof(NameHashEntry) * static_cast<size_t>(oldCapacity) * 2, true));
    if (entries == nullptr)
        return false;
    map->entries = entries;
    map->capacity = oldCapacity * 2;
    map->mask = map->capacity - 1;
    map->threshold = static_cast<int32_t>(static_cast<float>(map->capacity) * 0.6f);
    map->count = 0;
    for (int32_t i = 0; i < oldCapacity; ++i) {
        if (old[i].hash != 0)
            Place(map, old[i]);
    }
    Mem_Free(old);
    return true;
}

}  // namespace

NameHashMap* NameHashMap_Create(int32_t capacity)
{
    int32_t rounded = 8;
    while (rounded < capacity && rounded < (1 << 29))
        rounded <<= 1;
    auto* map = static_cast<NameHashMap*>(KAVO_ALLOC(sizeof(NameHashMap), true));
    if (map == nullptr)
        return nullptr;
    map->entries = static_cast<NameHashEntry*>(KAVO_ALLOC(sizeof(NameHashEntry) * static_cast<size_t>(rounded), true));
    if (map->entries == nullptr) {
        Mem_Free(map);
        return nullptr;
    }
    map->capacity = rounded;
    map->count = 0;
    map->mask = rounded - 1;
    map->threshold = static_cast<int32_t>(static_cast<float>(rounded) * 0.6f);
    return map;
}

void NameHashMap_Destroy(NameHashMap* map)
{
    if (map == nullptr)
        return;
    Mem_Free(map->entries);
    Mem_Free(map);
}

void NameHashMap_Insert(NameHashMap* map, const char* name, int32_t value)
{
    if (map == nullptr || name == nullptr)
        return;
    if (map->count + 1 > map->threshold && !Grow(map))
        return;
    Place(map, NameHashEntry{value, name, EntryHash(name)});
}

const NameHashEntry* NameHashMap_Find(const NameHashMap* map, const char* name)
{
    if (map == nullptr || name == nullptr)
        return nullptr;
    const int32_t hash = EntryHash(name);
    int32_t position = hash & map->mask;
    for (int32_t distance = 0; distance <= map->capacity; ++distance) {
        const NameHashEntry& slot = map->entries[position];
        if (slot.hash == 0 || Distance(map, position, slot.hash) < distance)
            return nullptr;
        if (slot.hash == hash && std::strcmp(slot.key, name) == 0)
            return &slot;
        position = (position + 1) & map->mask;
    }
    return nullptr;
}

// NameHashMap: the string-to-integer map of the name tables (slot names and
// built-in variable names). Open addressing with linear probing in Robin
// Hood order; the hash is MurmurHash3 (x86, 32-bit, seed 0) of the name's
// bytes with bit 31 cleared, and 0 marks an empty entry.
// Invariant: capacity is a power of two; count never exceeds the threshold
// (capacity x 0.6, truncated) after an insertion; every entry sits no
// nearer its home slot than any entry it passed over. The map does not own
// its keys: callers keep the texts alive while they are mapped.
// May call: the memory manager, the hash.
#pragma once

#include <cstdint>

struct NameHashEntry {
    int32_t value;
    const char* key;
    int32_t hash;  // 0: empty
};
static_assert(sizeof(NameHashEntry) == 24, "a name map entry is 24 bytes");

struct NameHashMap {
    int32_t capacity;
    int32_t count;
    int32_t mask;
    int32_t threshold;
    NameHashEntry* entries;
};

int32_t Hash_CString(const char* text);
// Null when memory is short.
NameHashMap* NameHashMap_Create(int32_t capacity);
void NameHashMap_Destroy(NameHashMap* map);
// Inserts, or replaces the value of an equal key.
void NameHashMap_Insert(NameHashMap* map, const char* name, int32_t value);
// The entry of the name, or null.
const NameHashEntry* NameHashMap_Find(const NameHashMap* map, const char* name);

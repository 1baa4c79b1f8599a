// ArrayRecord: the storage of a script array, owned by its garbage-collected
// GCArrayThing (which the record points back to). Array values share a
// record; while copy-on-write is on, a write through a value whose owner is
// not the running code's self copies the record first. The value routines
// never free a record: releasing values only lowers its count; the collector
// frees the GCArrayThing and its record together.
// May call: the memory manager, the collector.
#pragma once

#include <cstdint>

class GCArrayThing;
class KZObjectBase;
struct RValue;

struct ArrayRecord {
    GCArrayThing* thing;   // the holder that owns this record
    RValue* items;         // elements 0 .. length - 1; null while empty
    KZObjectBase* owner;   // the self the record belongs to; null = not yet taken
    int32_t count;         // reference count while copy-on-write is on
    uint32_t flags;        // bit 0: immutable
    uint32_t reserved;
    int32_t length;
};
static_assert(sizeof(ArrayRecord) == 40, "an array record is 40 bytes");

constexpr uint32_t kArrayFlagImmutable = 0x1;

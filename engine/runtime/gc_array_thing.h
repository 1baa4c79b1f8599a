// GCArrayThing: the collected holder of one ArrayRecord (object kind 5). The
// holder owns the record and its element storage; the record points back at
// it (record->thing). Array values reference the record; the collector keeps
// the record alive as long as its holder is reachable.
// Invariant: m_record is non-null from construction until the destructor, and
// m_record->thing == this.
// May call: the object base, the memory manager, the value routines.
#pragma once

#include "engine/runtime/array_record.h"
#include "engine/runtime/object_base.h"

class GCArrayThing : public KZObjectBase {
public:
    GCArrayThing();
    ~GCArrayThing() override;

    // Marks, then queues every element.
    bool Mark(uint32_t* bitmap, int32_t bits) override;
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCDecrefList* list) override;

    ArrayRecord* m_record = nullptr;

private:
    void ReleaseElements();
};

// While a sweep frees objects on the main thread, a holder's record must
// outlive the sweep: another dying array (or struct) may still hold a value
// of it whose release lowers the record's count. Between these two calls a
// freed holder releases its elements at once but is deleted only at the end.
void GCArrayThing_BeginDeferredDeletes();
void GCArrayThing_EndDeferredDeletes();

// A new holder with a zeroed record (record->thing set), registered with the
// collector.
GCArrayThing* GCArrayThing_Create();

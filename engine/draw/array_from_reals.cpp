#include "engine/draw/array_from_reals.h"

#include "engine/runtime/array_record.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/rvalue.h"

void Array_FromReals(RValue* result, const double* values, int32_t count)
{
    ArrayRecord* record = ArrayRecord_Create();
    result->arr = record;
    result->flags = 0;
    result->kind = VALUE_ARRAY;
    if (record == nullptr)
        return;
    record->owner = g_ArrayOwnerSelf;
    KZObjectBase* holder = GC_TopOwner();
    GC_WriteBarrier(holder != nullptr ? holder : g_GlobalObject, record->thing);
    if (count <= 0 || !ArrayRecord_GrowToHold(record, count - 1))
        return;
    for (int32_t i = 0; i < count; ++i) {
        record->items[i].flags = 0;
        RValue_InitReal(&record->items[i], values[i]);
    }
}

#include "engine/runtime/arrays.h"

#include <cstring>

#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/runtime_error.h"

namespace {

constexpr int32_t kMaxArrayLength = 0x7FFFFFFF;

bool IsArrayWithRecord(const RValue* value) { return RValue_GetKind(value) == VALUE_ARRAY && value->arr != nullptr; }

// A new array outside any container store is recorded against the global
// object, so that the collector still sees it referenced.
void RecordNewArray(ArrayRecord* record)
{
    KZObjectBase* owner = GC_TopOwner();
    GC_WriteBarrier(owner != nullptr ? owner : g_GlobalObject, record->thing);
}

} // namespace

bool ArrayRecord_GrowToHold(ArrayRecord* record, int32_t index)
{
    if (index >= kMaxArrayLength)
        return false;
    const int32_t length = index + 1;
    auto* items = static_cast<RValue*>(KAVO_REALLOC(record->items, static_cast<size_t>(length) * sizeof(RValue)));
    if (items == nullptr)
        return false;
    std::memset(static_cast<void*>(items + record->length), 0,
                static_cast<size_t>(length - record->length) * sizeof(RValue));
    record->items = items;
    record->length = length;
    return true;
}

namespace {
void ReportImmutableWrite() { ReportRuntimeError("Unable to write to immutable array"); }

} // namespace

ArrayRecord* ArrayRecord_Create()
{
    GCArrayThing* thing = GCArrayThing_Create();
    if (thing == nullptr || thing->m_record == nullptr)
        return nullptr;
    ArrayRecord* record = thing->m_record;
    record->thing = thing;
    if (g_CopyOnWriteArrays != 0) {
        record->count = 1;
        record->owner = nullptr;
    }
    return record;
}

ArrayRecord* ArrayRecord_Copy(ArrayRecord* source, KZObjectBase* owner, int32_t start, int32_t length)
{
    ArrayRecord* copy = ArrayRecord_Create();
    if (copy == nullptr)
        return nullptr;
    copy->owner = owner;
    const int32_t sourceLength = source != nullptr && source->items != nullptr ? source->length : 0;
    if (length == kArrayWholeLength)
        length = sourceLength;
    // The caller keeps the range inside the source; a range that is not
    // still copies only what exists.
    if (start < 0 || start > sourceLength)
        start = sourceLength;
    if (length > sourceLength - start)
        length = sourceLength - start;
    if (length > 0) {
        auto* items = static_cast<RValue*>(KAVO_ALLOC(static_cast<size_t>(length) * sizeof(RValue), true));
        if (items != nullptr) {
            copy->items = items;
            copy->length = length;
            GCOwnerScope storing(copy->thing);
            for (int32_t i = 0; i < length; ++i)
                RValue_CopyConstruct(&items[i], &source->items[start + i]);
        }
    }
    if (g_CopyOnWriteArrays != 0 && source != nullptr)
        --source->count;
    return copy;
}

RValue* RValue_PrepareArrayWrite(RValue* value, int32_t index)
{
    if (!IsArrayWithRecord(value)) {
        RValue_Release(value);
        ArrayRecord* record = ArrayRecord_Create();
        value->arr = record;
        value->kind = VALUE_ARRAY;
        if (record == nullptr)
            return nullptr;
        record->owner = g_ArrayOwnerSelf;
        RecordNewArray(record);
    } else if (g_CopyOnWriteArrays != 0 && value->arr->owner != g_ArrayOwnerSelf && value->arr->count != 1) {
        ArrayRecord* copy = ArrayRecord_Copy(value->arr, g_ArrayOwnerSelf, 0, kArrayWholeLength);
        if (copy == nullptr)
            return nullptr;
        value->arr = copy;
        RecordNewArray(copy);
    }
    ArrayRecord* record = value->arr;
    if ((record->flags & kArrayFlagImmutable) != 0)
        ReportImmutableWrite();  // when the report returns, the write goes on
    if (index >= record->length && !ArrayRecord_GrowToHold(record, index))
        return nullptr;
    return index >= 0 ? &record->items[index] : nullptr;
}

RValue* RValue_ArrayElementForWrite(RValue* value, int32_t index)
{
    RValue* element = RValue_PrepareArrayWrite(value, index);
    GC_PushOwner(IsArrayWithRecord(value) ? value->arr->thing : nullptr);
    return element;
}

RValue* RValue_ArrayElementForRead(RValue* value, int32_t index)
{
    if (!IsArrayWithRecord(value)) {
        ReportRuntimeError("trying to index variable that is not an array");
        return value;
    }
    ArrayRecord* record = value->arr;
    if (record->owner == nullptr)
        record->owner = g_ArrayOwnerSelf;
    if (index >= 0 && index < record->length && record->items != nullptr)
        return &record->items[index];
    ReportRuntimeError("index out of bounds request %d maximum size is %d", index, record->length);
    return nullptr;
}

RValue* RValue_ArrayElementIfAny(RValue* value, int32_t index)
{
    if (RValue_GetKind(value) == VALUE_UNSET) {
        ReportRuntimeError("ARRAY argument is unset");
        return nullptr;
    }
    if (!IsArrayWithRecord(value))
        return nullptr;
    ArrayRecord* record = value->arr;
    if (index < 0 || index >= record->length || record->items == nullptr)
        return nullptr;
    return &record->items[index];
}

void ArrayRecord_SetGrow(RValue* arrayValue, const RValue* v, KZObjectBase* owner, int32_t index)
{
    if (!IsArrayWithRecord(arrayValue))
        return;
    ArrayRecord* record = arrayValue->arr;
    if ((record->flags & kArrayFlagImmutable) != 0)
        ReportImmutableWrite();
    if (index >= record->length) {
        // v may be an element of this very array: follow it into the new storage.
        const RValue* oldItems = record->items;
        const bool inside = oldItems != nullptr && v >= oldItems && v < oldItems + record->length;
        const ptrdiff_t offset = inside ? v - oldItems : 0;
        if (!ArrayRecord_GrowToHold(record, index))
            return;
        if (inside)
            v = record->items + offset;
    }
    if (index < 0) {
        Variable_SetIndexError(index, record->length);
        return;
    }
    GCOwnerScope storing(record->thing);
    RValue_Assign(&record->items[index], v);
}

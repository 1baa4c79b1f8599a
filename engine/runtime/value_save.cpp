#include "engine/runtime/value_save.h"

#include "engine/platform/ibuffer.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/conversions.h"
#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/strings.h"

namespace {

RValue Int64Value(int64_t payload)
{
    RValue v;
    v.flags = 0;
    RValue_InitInt64(&v, payload);
    return v;
}

RValue Int32Value(int32_t payload)
{
    RValue v;
    v.flags = 0;
    RValue_InitInt(&v, payload);
    return v;
}

RValue RealValue(double payload)
{
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, payload);
    return v;
}

// The typed reads give plain numbers; anything else reads as 0.
int64_t ReadInteger(IBuffer* buffer, int32_t type)
{
    RValue v;
    v.flags = 0;
    RValue_InitInt64(&v, 0);
    buffer->Read(type, &v);
    int64_t result = 0;
    switch (RValue_GetKind(&v)) {
    case VALUE_INT32:
        result = v.i32;
        break;
    case VALUE_INT64:
        result = v.i64;
        break;
    case VALUE_REAL:
        result = Real_TruncateToInt64(v.real);
        break;
    default:
        break;
    }
    RValue_Release(&v);
    return result;
}

double ReadDouble(IBuffer* buffer)
{
    RValue v = RealValue(0.0);
    buffer->Read(BUFFER_F64, &v);
    const double result = RValue_GetKind(&v) == VALUE_REAL ? v.real : 0.0;
    RValue_Release(&v);
    return result;
}

void ReadArray(RValue* value, IBuffer* buffer)
{
    ArrayRecord* record = ArrayRecord_Create();
    value->arr = record;
    value->kind = VALUE_ARRAY;
    const auto count = static_cast<int32_t>(ReadInteger(buffer, BUFFER_S32));
    if (record == nullptr)
        return;
    // Recorded against the owner being stored into (or the global object),
    // so that the collector sees the new array referenced.
    KZObjectBase* owner = GC_TopOwner();
    GC_WriteBarrier(owner != nullptr ? owner : g_GlobalObject, record->thing);
    if (count <= 0)
        return;
    auto* items = static_cast<RValue*>(KAVO_ALLOC(static_cast<size_t>(count) * sizeof(RValue), true));
    if (items == nullptr)
        return;
    record->items = items;
    record->length = count;
    GCOwnerScope storing(record->thing);
    for (int32_t i = 0; i < count; ++i)
        RValue_ReadFromBuffer(&items[i], buffer);
}

} // namespace

void RValue_WriteToBuffer(const RValue* value, IBuffer* buffer)
{
    const uint32_t kind = RValue_GetKind(value);
    const RValue kindValue = Int64Value(kind);
    buffer->Write(BUFFER_U32, &kindValue);
    switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL: {
        const RValue real = RealValue(value->real);
        buffer->Write(BUFFER_F64, &real);
        break;
    }
    case VALUE_STRING:
        buffer->WriteCString(value->str != nullptr ? value->str->text : nullptr);
        break;
    case VALUE_ARRAY: {
        const ArrayRecord* record = value->arr;
        if (record == nullptr)
            break;
        const int32_t length = record->items != nullptr ? record->length : 0;
        const RValue count = Int32Value(length);
        buffer->Write(BUFFER_S32, &count);
        for (int32_t i = 0; i < length; ++i)
            RValue_WriteToBuffer(&record->items[i], buffer);
        break;
    }
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF: {
        const RValue payload = Int64Value(value->i64);
        buffer->Write(BUFFER_U64, &payload);
        break;
    }
    case VALUE_INT32: {
        const RValue integer = Int32Value(value->i32);
        buffer->Write(BUFFER_S32, &integer);
        break;
    }
    default:
        break;
    }
}

void RValue_ReadFromBuffer(RValue* value, IBuffer* buffer)
{
    const auto kind = static_cast<uint32_t>(static_cast<int32_t>(ReadInteger(buffer, BUFFER_S32)));
    value->i64 = 0;
    value->flags = 0;
    value->kind = kind;
    switch (kind & kRValueKindMask) {
    case VALUE_REAL:
    case VALUE_BOOL:
        value->real = ReadDouble(buffer);
        break;
    case VALUE_STRING: {
        char* text = buffer->ReadCString();
        RValue_InitStringCopy(value, text);
        Mem_Free(text);
        break;
    }
    case VALUE_ARRAY:
        ReadArray(value, buffer);
        break;
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
        value->i64 = ReadInteger(buffer, BUFFER_U64);
        break;
    case VALUE_INT32:
        value->i32 = static_cast<int32_t>(ReadInteger(buffer, BUFFER_S32));
        break;
    case VALUE_UNSET:
        break;
    default:
        // A kind no value has (a damaged save) must not be taken for a
        // reference when the value is released.
        if ((kind & kRValueKindMask) > VALUE_REF)
            value->kind = VALUE_UNDEFINED;
        break;
    }
}

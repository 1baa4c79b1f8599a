#include "engine/runtime/rvalue.h"

#include <algorithm>

#include "engine/platform/kavo_assert.h"
#include "engine/runtime/array_owner.h"
#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/value_text.h"

uint8_t g_CopyOnWriteArrays = 1;
KZObjectBase* g_ArrayOwnerSelf = nullptr;

namespace {
RValueMethodMaker s_methodMaker = nullptr;
}

void RValue_ReleasePayload(RValue* v)
{
    switch (RValue_GetKind(v)) {
    case VALUE_STRING:
        StringRecord_Release(v->str);
        v->i64 = 0;
        break;
    case VALUE_ARRAY: {
        // The record itself belongs to its GCArrayThing; only the collector
        // frees it.
        ArrayRecord* record = v->arr;
        if (g_CopyOnWriteArrays != 0 && record != nullptr) {
            --record->count;
            if (record->owner == nullptr)
                record->owner = g_ArrayOwnerSelf;
        }
        break;
    }
    case VALUE_PTR:
        if ((v->flags & kRValueFlagOwnsPointer) != 0 && v->ptr != nullptr) {
            // An owning pointer value is the one holder of its object. The
            // pointer is cleared so that a second release cannot delete twice.
            delete static_cast<CInstanceBase*>(v->ptr);
            v->ptr = nullptr;
        }
        break;
    default:
        break;  // objects belong to the collector
    }
}

void RValue_AddRefPayload(RValue* dst, const RValue* src)
{
    switch (RValue_GetKind(src)) {
    case VALUE_STRING:
        dst->str = src->str;
        if (dst->str != nullptr)
            ++dst->str->count;
        break;
    case VALUE_ARRAY: {
        ArrayRecord* record = src->arr;
        dst->arr = record;
        if (record == nullptr)
            break;
        if (g_CopyOnWriteArrays != 0) {
            ++record->count;
            if (record->owner == nullptr)
                record->owner = g_ArrayOwnerSelf;
        }
        GC_WriteBarrier(GC_TopOwner(), record->thing);
        break;
    }
    case VALUE_OBJECT:
        dst->obj = src->obj;
        if (dst->obj != nullptr)
            GC_WriteBarrier(GC_TopOwner(), dst->obj);
        break;
    default:
        break;
    }
}

RValue* RValue_AssignSlow(RValue* dst, const RValue* src)
{
    if (dst == src)
        return dst;
    // src may live inside what dst holds (an element of dst's array) or be
    // the same array: work from a snapshot, and keep the array alive across
    // the release of dst.
    const RValue snapshot = *src;
    ArrayRecord* pinned =
        RValue_GetKind(&snapshot) == VALUE_ARRAY && snapshot.arr != nullptr ? snapshot.arr : nullptr;
    if (pinned != nullptr)
        ++pinned->count;
    RValue_Release(dst);
    if (pinned != nullptr)
        --pinned->count;
    dst->kind = snapshot.kind;
    dst->flags = snapshot.flags;
    if (RValue_HoldsRef(&snapshot))
        RValue_AddRefPayload(dst, &snapshot);
    else
        dst->i64 = snapshot.i64;
    return dst;
}

void RValue_AssignFloat(RValue* v, float value) { RValue_AssignReal(v, static_cast<double>(value)); }

void RValue_AssignInt(RValue* v, int32_t value) { RValue_AssignReal(v, static_cast<double>(value)); }

void RValue_AssignBool(RValue* v, bool value)
{
    RValue_Release(v);
    v->real = value ? 1.0 : 0.0;
    v->kind = VALUE_BOOL;
}

void RValue_AssignInt64(RValue* v, int64_t value)
{
    RValue_Release(v);
    v->i64 = value;
    v->kind = VALUE_INT64;
}

// The constructors write the flags word too: RValue_Assign carries it into
// variable slots, so a word left alone would store whatever the caller's
// memory held.

void RValue_InitAssetRef(RValue* v, int32_t packed)
{
    constexpr uint32_t kInstanceAssetType = 14;
    const uint32_t type = static_cast<uint32_t>(packed) >> 24;
    const uint32_t index = static_cast<uint32_t>(packed) & 0x00FFFFFF;
    const uint32_t refType = type == kInstanceAssetType ? 0x4000001u : 0x1000000u + type;
    v->i64 = static_cast<int64_t>((static_cast<uint64_t>(refType) << 32) | index);
    v->flags = 0;
    v->kind = VALUE_REF;
}

void RValue_SetMethodMaker(RValueMethodMaker maker) { s_methodMaker = maker; }

void RValue_InitMethod(RValue* v, CompiledScriptFunction fn, KZObjectBase* boundSelf)
{
    KAVO_ASSERT_MSG(s_methodMaker != nullptr, "no method maker installed (RValue_SetMethodMaker)");
    if (s_methodMaker != nullptr) {
        s_methodMaker(v, fn, boundSelf);
    } else {
        v->i64 = 0;
        v->kind = VALUE_UNDEFINED;
    }
    // Whatever the maker wrote there, a constructed value starts with no flags.
    v->flags = 0;
}

double RValue_ToRealSlow(const RValue* v) { return RValue_ToReal(v); }

const char* RValue_StringText(const RValue* v)
{
    if (RValue_GetKind(v) != VALUE_STRING || v->str == nullptr)
        return nullptr;
    return v->str->text;
}

const char* RValue_StringTextOrEmpty(const RValue* v)
{
    const char* text = RValue_StringText(v);
    return text != nullptr ? text : "";
}

RValue* VarRef_Get(KZObjectBase* object, int32_t id)
{
    return object != nullptr ? object->FindOrAddVarRef(id) : nullptr;
}

RValue* VarRef_GetOwn(KZObjectBase* object, int32_t id)
{
    return object != nullptr ? object->FindOrAddOwnVarRef(id) : nullptr;
}

void ArgumentBlock_Init(ArgumentBlock* block, int32_t given, int32_t minimum, const RValue* values)
{
    if (given < 0 || values == nullptr)
        given = 0;
    const int32_t count = std::max(given, minimum);
    block->count = 0;
    block->args = nullptr;
    if (count <= 0)
        return;
    auto* memory = static_cast<RValue**>(KAVO_ALLOC(static_cast<size_t>(count) * (sizeof(RValue*) + sizeof(RValue)), false));
    if (memory == nullptr)
        return;
    auto* cells = reinterpret_cast<RValue*>(memory + count);
    for (int32_t i = 0; i < count; ++i) {
        if (i < given) {
            RValue_CopyConstruct(&cells[i], &values[i]);
        } else {
            cells[i].i64 = 0;
            cells[i].flags = 0;
            cells[i].kind = VALUE_UNDEFINED;
        }
        memory[i] = &cells[i];
    }
    block->count = count;
    block->args = memory;
}

void ArgumentBlock_Free(ArgumentBlock* block)
{
    if (block->args == nullptr) {
        block->count = 0;
        return;
    }
    auto* cells = reinterpret_cast<RValue*>(block->args + block->count);
    for (int32_t i = 0; i < block->count; ++i) {
        RValue_Release(&cells[i]);
        cells[i].i64 = 0;
        cells[i].flags = 0;
        cells[i].kind = VALUE_UNDEFINED;
    }
    Mem_Free(block->args);
    block->args = nullptr;
    block->count = 0;
}

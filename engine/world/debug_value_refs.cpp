#include "engine/world/debug_value_refs.h"

#include <algorithm>
#include <utility>

#include "engine/runtime/array_record.h"
#include "engine/runtime/conversions.h"
#include "engine/world/instance.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/variables.h"
#include "engine/runtime/array_owner.h"

DbgRefTable g_DbgRefTable;

namespace {

void AppendIndexSuffix(std::string* name, int32_t index)
{
    if (index >= 0) {
        name->push_back('@');
        StringBuilder_AppendInt(name, index);
    }
}

CWeakRef* NewRoot(KZObjectBase* object)
{
    if (object == nullptr)
        return nullptr;
    CWeakRef* weakRef = CWeakRef_Create();
    CWeakRef_SetTarget(weakRef, object);
    KZObjectBase_AddWeakRef(object, weakRef);
    GC_AddRoot(weakRef);
    return weakRef;
}

// A value that owns nothing and can be released.
RValue UnsetValue()
{
    RValue value;
    value.flags = 0;
    RValue_InitUnset(&value);
    return value;
}

struct ScopedValue {
    RValue value = UnsetValue();
    ScopedValue() = default;
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;
    ~ScopedValue() { RValue_Release(&value); }
};

bool IsArrayValue(const RValue* value) { return RValue_GetKind(value) == VALUE_ARRAY && value->arr != nullptr; }

// The struct or instance a value names: an object of either kind, or an
// instance ref whose instance still exists.
KZObjectBase* ObjectOfValue(const RValue* value)
{
    const uint32_t kind = RValue_GetKind(value);
    if (kind == VALUE_OBJECT && value->obj != nullptr &&
        (value->obj->m_kind == OBJECT_KIND_STRUCT || value->obj->m_kind == OBJECT_KIND_INSTANCE))
        return value->obj;
    if (kind == VALUE_REF && RefValue_Type(value->i64) == kRefTypeInstance)
        return Instance_FindById(RefValue_Index(value->i64));
    return nullptr;
}

bool ReadElement(const RValue* arrayValue, int32_t index, RValue* out)
{
    RValue slot = *arrayValue;  // the read neither keeps nor releases it
    const bool ok = Variable_ReadSlot(out, &slot, nullptr, index, false, false);
    Variable_ClearIndexError();
    return ok;
}

// An element write through a reference edits the array that the reference
// names: the write runs as the array's owner so that copy-on-write (which
// the evaluation's own count would trigger) does not divert it to a copy.
bool WriteElement(const RValue* arrayValue, int32_t index, const RValue* value)
{
    RValue slot = *arrayValue;
    {
        ArrayOwnerScope asOwner(arrayValue->arr->owner);
        Variable_WriteSlot(&slot, value, nullptr, index);
    }
    const bool ok = !g_VarIndexError.set;
    Variable_ClearIndexError();
    return ok && slot.arr == arrayValue->arr;
}

// The index a root reference reads at: the index reference's value when it
// can be evaluated, else the fixed index.
int32_t RootIndex(const DbgRef* reference)
{
    int32_t index = reference->index;
    if (reference->indexRef != nullptr) {
        ScopedValue indexValue;
        if (DbgRef_Get(reference->indexRef, &indexValue.value))
            index = RValue_ToInt32(&indexValue.value);
    }
    return index;
}

KZObjectBase* RootTarget(const DbgRef* reference)
{
    return reference->root != nullptr ? reference->root->m_target : nullptr;
}

} // namespace

void StringBuilder_AppendInt(std::string* builder, int32_t value) { builder->append(std::to_string(value)); }

int32_t DbgRef_Register(std::unique_ptr<DbgRef> reference)
{
    DbgRefTable& table = g_DbgRefTable;
    for (int32_t i = 0; i < table.count; ++i) {
        if (table.slots[static_cast<size_t>(i)] == nullptr) {
            table.slots[static_cast<size_t>(i)] = std::move(reference);
            return i;
        }
    }
    if (table.count >= table.capacity) {
        table.capacity = std::max(table.count, 10) * 3 / 2;
        table.slots.resize(static_cast<size_t>(table.capacity));
    }
    table.slots[static_cast<size_t>(table.count)] = std::move(reference);
    return table.count++;
}

DbgRef* DbgRef_FromHandle(int32_t handle)
{
    if (handle < 0 || handle >= g_DbgRefTable.count)
        return nullptr;
    return g_DbgRefTable.slots[static_cast<size_t>(handle)].get();
}

int32_t DbgRef_CreateVariable(const char* name, KZObjectBase* object, int32_t variableId, int32_t index)
{
    auto reference = std::make_unique<DbgRef>();
    reference->root = NewRoot(object);
    reference->variableId = variableId;
    reference->index = index;
    reference->name = name != nullptr ? name : "";
    AppendIndexSuffix(&reference->name, index);
    return DbgRef_Register(std::move(reference));
}

int32_t DbgRef_CreateVariableByRef(const char* name, KZObjectBase* object, int32_t variableId, int32_t indexHandle)
{
    DbgRef* indexRef = DbgRef_FromHandle(indexHandle);
    if (indexRef == nullptr)
        return -1;
    auto reference = std::make_unique<DbgRef>();
    reference->indexRef = indexRef;
    reference->root = NewRoot(object);
    reference->variableId = variableId;
    reference->name = name != nullptr ? name : "";
    reference->name += '@';
    reference->name += indexRef->name;
    return DbgRef_Register(std::move(reference));
}

int32_t DbgRef_CreateElement(int32_t parentHandle, int32_t index)
{
    DbgRef* parent = DbgRef_FromHandle(parentHandle);
    if (parent == nullptr)
        return -1;
    auto reference = std::make_unique<DbgRef>();
    reference->parent = parent;
    reference->index = index;
    reference->name = parent->name;
    AppendIndexSuffix(&reference->name, index);
    return DbgRef_Register(std::move(reference));
}

int32_t DbgRef_CreateElementByRef(int32_t parentHandle, int32_t indexHandle)
{
    DbgRef* parent = DbgRef_FromHandle(parentHandle);
    DbgRef* indexRef = DbgRef_FromHandle(indexHandle);
    if (parent == nullptr || indexRef == nullptr)
        return -1;
    auto reference = std::make_unique<DbgRef>();
    reference->parent = parent;
    reference->indexRef = indexRef;
    reference->name = parent->name + "@" + indexRef->name;
    return DbgRef_Register(std::move(reference));
}

int32_t DbgRef_CreateMember(int32_t parentHandle, int32_t variableId, int32_t index)
{
    DbgRef* parent = DbgRef_FromHandle(parentHandle);
    if (parent == nullptr)
        return -1;
    auto reference = std::make_unique<DbgRef>();
    reference->parent = parent;
    reference->variableId = variableId;
    reference->index = index;
    reference->name = parent->name;
    AppendIndexSuffix(&reference->name, index);
    return DbgRef_Register(std::move(reference));
}

bool DbgRef_Get(const DbgRef* reference, RValue* out)
{
    if (reference == nullptr)
        return false;
    if (reference->parent == nullptr) {
        const int32_t index = RootIndex(reference);
        KZObjectBase* target = RootTarget(reference);
        if (target == nullptr)
            return false;
        const bool ok = Variable_GetFromObject(target, reference->variableId, index, out, false, false);
        Variable_ClearIndexError();
        return ok;
    }
    ScopedValue parent;
    if (!DbgRef_Get(reference->parent, &parent.value))
        return false;
    if (reference->indexRef != nullptr) {
        if (!IsArrayValue(&parent.value))
            return false;
        ScopedValue indexValue;
        if (!DbgRef_Get(reference->indexRef, &indexValue.value))
            return false;
        return ReadElement(&parent.value, RValue_ToInt32(&indexValue.value), out);
    }
    if (IsArrayValue(&parent.value))
        return ReadElement(&parent.value, reference->index, out);
    if (KZObjectBase* object = ObjectOfValue(&parent.value)) {
        const bool ok = Variable_GetFromObject(object, reference->variableId, reference->index, out, false, false);
        Variable_ClearIndexError();
        return ok;
    }
    return false;
}

bool DbgRef_Set(const DbgRef* reference, const RValue* value)
{
    if (reference == nullptr)
        return false;
    if (reference->parent == nullptr) {
        const int32_t index = RootIndex(reference);
        KZObjectBase* target = RootTarget(reference);
        if (target == nullptr)
            return false;
        return Variable_SetOnObject(target, reference->variableId, index, value);
    }
    ScopedValue parent;
    if (!DbgRef_Get(reference->parent, &parent.value))
        return false;
    if (reference->indexRef != nullptr) {
        if (!IsArrayValue(&parent.value))
            return false;
        ScopedValue indexValue;
        if (!DbgRef_Get(reference->indexRef, &indexValue.value))
            return false;
        return WriteElement(&parent.value, RValue_ToInt32(&indexValue.value), value);
    }
    if (IsArrayValue(&parent.value))
        return WriteElement(&parent.value, reference->index, value);
    if (KZObjectBase* object = ObjectOfValue(&parent.value))
        return Variable_SetOnObject(object, reference->variableId, reference->index, value);
    return false;
}

void DbgRef_FreeAll()
{
    for (std::unique_ptr<DbgRef>& slot : g_DbgRefTable.slots) {
        if (slot != nullptr && slot->root != nullptr && g_GCRootContainer != nullptr && GC_IsRoot(slot->root))
            GC_RemoveRoot(slot->root);
    }
    g_DbgRefTable = DbgRefTable{};
}

#include "engine/runtime/property_object.h"

#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/runtime_error.h"

namespace {

constexpr int32_t kContextSlot = kPropertyContextSlot;
constexpr int32_t kGetterSlot = kPropertyGetterSlot;
constexpr int32_t kSetterSlot = kPropertySetterSlot;

void SetPointerSlot(KZObjectBase* property, int32_t id, void* pointer)
{
    RValue* slot = KZObjectBase_GetOrAddSlot(property, id);
    slot->ptr = pointer;
    slot->flags = 0;
    slot->kind = VALUE_PTR;
}

}  // namespace

void* Property_PointerSlot(KZObjectBase* property, int32_t id)
{
    const RValue* slot = KZObjectBase_FindSlot(property, id);
    return slot != nullptr && RValue_GetKind(slot) == VALUE_PTR ? slot->ptr : nullptr;
}

KZObjectBase* CreatePropertyObject(KZObjectBase* context, CompiledScriptFunction getter,
                                   CompiledScriptFunction setter)
{
    KZObjectBase* property = KZObjectBase_Allocate(3, VALUE_PTR, OBJECT_KIND_PROPERTY, true);
    property->m_className = "Property";
    property->m_flags |= kObjectFlagExtensible;
    property->m_prototype = nullptr;
    SetPointerSlot(property, kContextSlot, context);
    SetPointerSlot(property, kGetterSlot, reinterpret_cast<void*>(getter));
    SetPointerSlot(property, kSetterSlot, reinterpret_cast<void*>(setter));
    return property;
}

bool Property_Read(RValue* result, KZObjectBase* property, KZObjectBase* self, int32_t arrayIndex)
{
    auto getter = reinterpret_cast<CompiledScriptFunction>(Property_PointerSlot(property, kGetterSlot));
    if (getter == nullptr) {
        ReportRuntimeError("Unable to get property");
        return false;
    }
    auto* context = static_cast<KZObjectBase*>(Property_PointerSlot(property, kContextSlot));
    if (context == nullptr)
        context = self;
    if (context == nullptr) {
        ReportRuntimeError("Dynamically bound property called with NULL self");
        return false;
    }
    if (context->m_kind == OBJECT_KIND_PROTOTYPE)
        return false;
    RValue index;
    index.i64 = arrayIndex;
    index.flags = 0;
    index.kind = VALUE_INT64;
    RValue* arguments[1] = {&index};
    // Self may be any object: compiled code types self as an instance.
    auto* instance = reinterpret_cast<CInstance*>(context);
    getter(instance, instance, result, 1, arguments);
    const uint32_t kind = RValue_GetKind(result);
    if (kind == VALUE_ARRAY && result->arr != nullptr)
        GC_WriteBarrier(GC_TopOwner(), result->arr->thing);
    else if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && result->obj != nullptr)
        GC_WriteBarrier(GC_TopOwner(), result->obj);
    return true;
}

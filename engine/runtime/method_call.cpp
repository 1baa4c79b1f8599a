#include "engine/runtime/method_call.h"

#include <vector>

#include "engine/runtime/gc_owner.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/slot_names.h"

int32_t Method_Invoke(KZObjectBase* self, KZObjectBase* other, RValue* result, KZObjectBase* function, int32_t argc,
                      RValue* args)
{
    auto* method = static_cast<CScriptRef*>(function);
    if (RValue_GetKind(&method->m_boundSelf) == VALUE_OBJECT && method->m_boundSelf.obj != nullptr)
        self = method->m_boundSelf.obj;
    auto* selfInstance = reinterpret_cast<CInstance*>(self);
    auto* otherInstance = reinterpret_cast<CInstance*>(other);
    if (method->m_nativeFunction != nullptr) {
        GCOwnerScope owner(self);
        method->m_nativeFunction(result, selfInstance, otherInstance, argc, args);
    } else if (method->m_compiledFunction != nullptr) {
        GCOwnerScope owner(self);
        std::vector<RValue*> pointers(static_cast<size_t>(argc > 0 ? argc : 0));
        for (int32_t i = 0; i < argc; ++i)
            pointers[static_cast<size_t>(i)] = &args[i];
        method->m_compiledFunction(selfInstance, otherInstance, result, argc, pointers.data());
    }
    return 0;
}

int32_t Method_CallValue(KZObjectBase* self, KZObjectBase* other, RValue* result, const RValue* value, int32_t argc,
                         RValue* args)
{
    if (RValue_GetKind(value) != VALUE_OBJECT || value->obj == nullptr || !value->obj->IsFunction())
        return 1;
    return Method_Invoke(self, other, result, value->obj, argc, args);
}

int32_t Method_CallValueOnSelf(KZObjectBase* self, RValue* result, const RValue* value, int32_t argc, RValue* args)
{
    return Method_CallValue(self, self, result, value, argc, args);
}

void Struct_CallDispose(KZObjectBase* object) { Struct_CallDisposeById(object, Variable_FindSlotId("dispose")); }

void Struct_CallDisposeById(KZObjectBase* object, int32_t id)
{
    if (id < 0)
        return;
    const RValue* member = nullptr;
    for (KZObjectBase* o = object; o != nullptr && member == nullptr; o = o->m_prototype) {
        if (o->varMap != nullptr)
            member = SlotHashMap_Find(o->varMap, id);
    }
    if (member == nullptr || RValue_GetKind(member) != VALUE_OBJECT || member->obj == nullptr ||
        !member->obj->IsFunction())
        return;
    const RValue callee = *member;
    RValue result;
    RValue_InitUnset(&result);
    Method_CallValueOnSelf(object, &result, &callee, 0, nullptr);
    RValue_Release(&result);
}

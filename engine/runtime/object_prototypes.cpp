#include "engine/runtime/object_prototypes.h"

#include <cstdio>

#include "engine/runtime/gc_owner.h"
#include "engine/runtime/slot_names.h"
#include "engine/runtime/strings.h"

namespace {

KZObjectBase* s_objectPrototype = nullptr;
KZObjectBase* s_methodPrototype = nullptr;

constexpr uint32_t kFlagsWritableConfigurable = kPropertyWritable | kPropertyConfigurable;

void ConstructPlainObject(RValue* result, KZObjectBase*, KZObjectBase*, int32_t, RValue*) { JS_NewObject(result); }

}  // namespace

int32_t JS_GetOwnProperty(KZObjectBase* object, RValue* result, const char* name)
{
    RValue_InitUnset(result);
    const int32_t id = Variable_FindSlotId(name);
    if (id < 0 || object->varMap == nullptr)
        return 0;
    if (const RValue* member = SlotHashMap_Find(object->varMap, id))
        RValue_CopyConstruct(result, member);
    return 0;
}

int32_t JS_DeleteProperty(KZObjectBase* object, RValue* result, const char* name, bool)
{
    result->i64 = 1;
    result->flags = 0;
    result->kind = VALUE_BOOL;
    const int32_t id = Variable_FindSlotId(name);
    RValue* member = id < 0 || object->varMap == nullptr ? nullptr : SlotHashMap_Find(object->varMap, id);
    if (member == nullptr || RValue_GetKind(member) == VALUE_UNSET)
        return 0;
    if ((member->flags & kPropertyConfigurable) == 0) {
        result->i64 = 0;
        return 0;
    }
    RValue_Release(member);
    member->i64 = 0;
    member->kind = VALUE_UNSET;
    return 0;
}

int32_t JS_DefineOwnProperty(KZObjectBase* object, const char* name, RValue* value, bool)
{
    const int32_t existing = Variable_FindSlotId(name);
    RValue* member = existing < 0 || object->varMap == nullptr ? nullptr : SlotHashMap_Find(object->varMap, existing);
    const bool absent = member == nullptr || RValue_GetKind(member) == VALUE_UNSET ||
                        RValue_GetKind(member) == VALUE_UNDEFINED;
    if (absent && !object->IsExtensible())
        return 0;
    if (!absent && (member->flags & (kPropertyConfigurable | kPropertyWritable)) == 0)
        return 0;
    if (member == nullptr)
        member = KZObjectBase_GetOrAddSlot(object, Variable_SlotIdForName(name));
    GCOwnerScope owner(object);
    RValue_Release(member);
    RValue_CopyConstruct(member, value);
    member->flags = value->flags;
    return 1;
}

void JS_SetStandardHooks(KZObjectBase* object)
{
    object->m_getOwnProperty = &JS_GetOwnProperty;
    object->m_deleteProperty = &JS_DeleteProperty;
    object->m_defineOwnProperty = &JS_DefineOwnProperty;
}

KZObjectBase* JS_GetMethodPrototype()
{
    if (s_methodPrototype == nullptr) {
        // Stored before its "toString" is made: that function object takes
        // this prototype.
        KZObjectBase* prototype = KZObjectBase_Allocate(0, kSlotKindUnset, OBJECT_KIND_STRUCT, false);
        prototype->m_kind = OBJECT_KIND_PROTOTYPE;
        prototype->m_flags |= kObjectFlagExtensible;
        prototype->m_className = "[[Method]]";
        prototype->m_getOwnProperty = &JS_GetOwnProperty;
        s_methodPrototype = prototype;
        KZObjectBase_AddObject(prototype, "toString", JS_NewNativeFunction(&Struct_ToString, 0, false),
                               kFlagsWritableConfigurable);
        GC_AddRoot(prototype);
    }
    return s_methodPrototype;
}

KZObjectBase* JS_CreateObjectPrototype()
{
    KZObjectBase* prototype = KZObjectBase_Allocate(0, kSlotKindUnset, OBJECT_KIND_STRUCT, false);
    prototype->m_kind = OBJECT_KIND_PROTOTYPE;
    prototype->m_flags |= kObjectFlagExtensible;
    prototype->m_className = "Object";
    JS_SetStandardHooks(prototype);
    KZObjectBase_AddObject(prototype, "toString", JS_NewNativeFunction(&Struct_ToString, 0, false),
                           kFlagsWritableConfigurable);
    return prototype;
}

KZObjectBase* JS_GetObjectPrototype()
{
    if (s_objectPrototype == nullptr) {
        s_objectPrototype = JS_CreateObjectPrototype();
        GC_AddRoot(s_objectPrototype);
    }
    return s_objectPrototype;
}

void JS_ForgetPrototypes()
{
    s_objectPrototype = nullptr;
    s_methodPrototype = nullptr;
}

CScriptRef* JS_NewNativeFunction(ScriptNativeFunction body, int32_t length, bool constructor)
{
    CScriptRef* function = CScriptRef_Create();
    function->m_flags |= kObjectFlagExtensible;
    function->m_className = "Function";
    JS_SetStandardHooks(function);
    function->m_nativeFunction = body;
    if (constructor) {
        function->m_flags |= kObjectFlagConstructible;
        function->m_construct = &ConstructPlainObject;
    }
    KZObjectBase_AddInt(function, "length", length, 0);
    return function;
}

void JS_InitPlainStruct(KZObjectBase* object)
{
    object->m_prototype = JS_GetObjectPrototype();
    GC_WriteBarrier(object, object->m_prototype);
    object->m_flags |= kObjectFlagExtensible;
    object->m_className = "Object";
    JS_SetStandardHooks(object);
}

void JS_NewObject(RValue* result)
{
    KZObjectBase* object = KZObjectBase_Allocate(0, kSlotKindUnset, OBJECT_KIND_STRUCT, false);
    JS_InitPlainStruct(object);
    result->obj = object;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
}

void Struct_ToString(RValue* result, CInstance* self, CInstance*, int32_t, RValue*)
{
    const auto* object = reinterpret_cast<const KZObjectBase*>(self);
    char text[256];
    std::snprintf(text, sizeof text, "[object %s]",
                  object != nullptr && object->m_className != nullptr ? object->m_className : "Object");
    RValue_Release(result);
    RValue_InitStringCopy(result, text);
}

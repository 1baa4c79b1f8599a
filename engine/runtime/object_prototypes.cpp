#include "engine/runtime/object_prototypes.h"

#include "engine/runtime/struct_print.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/runtime/conversions.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/method_call.h"
#include "engine/runtime/slot_names.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/runtime_error.h"

namespace {

KZObjectBase* s_objectPrototype = nullptr;
KZObjectBase* s_methodPrototype = nullptr;

constexpr uint32_t kFlagsWritableConfigurable = kPropertyWritable | kPropertyConfigurable;
constexpr uint32_t kFlagsAll = kPropertyEnumerable | kPropertyWritable | kPropertyConfigurable;

// A counted value released on every way out.
struct ScopedValue {
    ScopedValue() { RValue_InitUnset(&value); }
    ~ScopedValue() { RValue_Release(&value); }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;
    RValue value;
};

void SetUndefined(RValue* value)
{
    value->i64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNDEFINED;
}

void SetBool(RValue* value, bool state)
{
    value->real = state ? 1.0 : 0.0;
    value->flags = 0;
    value->kind = VALUE_BOOL;
}

bool IsAbsent(const RValue* value)
{
    const uint32_t kind = RValue_GetKind(value);
    return kind == VALUE_UNSET || kind == VALUE_UNDEFINED;
}

bool IsAccessorPair(const RValue* value)
{
    return RValue_GetKind(value) == VALUE_OBJECT && value->obj != nullptr &&
           value->obj->m_kind == OBJECT_KIND_SCRIPT_PROPERTY;
}

// The getter or setter half of an accessor pair is present.
bool AccessorHas(const RValue* pair, int32_t slot)
{
    const KZObjectBase* object = pair->obj;
    if (object->m_fixedSlots == nullptr || object->m_fixedSlotCapacity <= static_cast<uint32_t>(slot))
        return false;
    return !IsAbsent(&object->m_fixedSlots[slot]);
}

bool ClassIs(const KZObjectBase* object, const char* name)
{
    return object->m_className != nullptr && std::strcmp(object->m_className, name) == 0;
}

bool HasElementHolder(const KZObjectBase* object) { return ClassIs(object, "Array") || ClassIs(object, "Arguments"); }

KZObjectBase* HolderOf(KZObjectBase* object)
{
    if (object->m_fixedSlots == nullptr || object->m_fixedSlotCapacity <= static_cast<uint32_t>(kElementHolderSlot))
        return nullptr;
    RValue* slot = &object->m_fixedSlots[kElementHolderSlot];
    return RValue_GetKind(slot) == VALUE_OBJECT ? slot->obj : nullptr;
}

// Stores a counted copy of value with flags as the member of that name.
void StoreMember(KZObjectBase* object, const char* name, const RValue* value, uint32_t flags)
{
    RValue* member = KZObjectBase_GetOrAddSlot(object, Variable_SlotIdForName(name));
    if (member == nullptr)
        return;
    GCOwnerScope owner(object);
    RValue_Assign(member, value);
    member->flags = flags;
}

void ConstructPlainObject(RValue* result, KZObjectBase*, KZObjectBase*, int32_t, RValue*) { JS_NewObject(result); }

}  // namespace

int32_t JS_GetOwnProperty(KZObjectBase* object, RValue* result, const char* name)
{
    RValue_InitUnset(result);
    const int32_t id = Variable_FindSlotId(name);
    if (id < 0 || object->MemberMap() == nullptr)
        return 0;
    if (const RValue* member = SlotHashMap_Find(object->MemberMap(), id))
        RValue_CopyConstruct(result, member);
    return 0;
}

int32_t JS_DeleteProperty(KZObjectBase* object, RValue* result, const char* name, bool strict)
{
    SetBool(result, true);
    if (name != nullptr && name[0] != '\0' && JS_IsIndexName(name, false) && HasElementHolder(object)) {
        KZObjectBase* holder = HolderOf(object);
        const long index = std::atol(name);
        if (holder != nullptr && index >= 0 && static_cast<uint64_t>(index) < holder->m_numFixedSlots) {
            RValue_Release(&holder->m_fixedSlots[index]);
            SetUndefined(&holder->m_fixedSlots[index]);
        } else {
            SetBool(result, false);
        }
        return 0;
    }
    const int32_t id = Variable_FindSlotId(name);
    RValue* member = id < 0 ? nullptr : KZObjectBase_FindSlot(object, id);
    if (member == nullptr || RValue_GetKind(member) == VALUE_UNSET)
        return 0;
    if ((member->flags & kPropertyConfigurable) == 0) {
        SetBool(result, false);
        if (strict)
            ReportRuntimeError("Trying to delete a non-configurable variable in a strict mode script.");
        return 0;
    }
    RValue_Release(member);
    SetUndefined(member);
    member->kind = VALUE_UNSET;
    return 0;
}

int32_t JS_DefineOwnProperty(KZObjectBase* object, const char* name, RValue* value, bool throwOnFail)
{
    const int32_t refused = throwOnFail ? 2 : 0;
    ScopedValue current;
    JS_FindGetHook(object)(object, &current.value, name);
    const uint32_t currentKind = RValue_GetKind(&current.value);
    uint32_t flags = value->flags;
    if (currentKind == VALUE_UNSET || currentKind == VALUE_UNDEFINED) {
        if (!object->IsExtensible())
            return refused;
        StoreMember(object, name, value, flags);
        return 1;
    }
    if (RValue_GetKind(value) == VALUE_UNSET)
        return 1;
    const uint32_t currentFlags = current.value.flags;
    const bool sameValue = JS_SameValue(&current.value, value);
    if (sameValue && currentFlags == flags)
        return 1;
    const bool configurable = (currentFlags & kPropertyConfigurable) != 0;
    if (!configurable) {
        if ((flags & kPropertyConfigurable) != 0)
            return refused;
        if (((flags ^ currentFlags) & kPropertyEnumerable) != 0)
            return refused;
    }
    const bool currentAccessor = IsAccessorPair(&current.value);
    const bool newAccessor = IsAccessorPair(value);
    if (currentAccessor != newAccessor) {
        if (!configurable)
            return refused;
        constexpr uint32_t kShared = kPropertyEnumerable | kPropertyConfigurable;
        flags = (flags & ~kShared) | (flags & currentFlags & kShared);
    } else if (currentAccessor) {
        ReportRuntimeError("these are both accessors i guess??");
        return refused;
    } else if (!configurable && (currentFlags & kPropertyWritable) == 0 &&
               ((flags & kPropertyWritable) != 0 || !sameValue)) {
        return refused;
    }
    StoreMember(object, name, value, flags);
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
    function->m_hasInstance = &JS_HasInstance;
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
    // The root prototype's native toString prints the struct's members.
    StructPrint_ToString(result, reinterpret_cast<KZObjectBase*>(self));
}

// ---------------------------------------------------------------------------
// Hooks, chains and properties

GetOwnPropertyHook JS_FindGetHook(KZObjectBase* object)
{
    for (KZObjectBase* o = object; o != nullptr; o = o->m_prototype) {
        if (o->m_getOwnProperty != nullptr)
            return o->m_getOwnProperty;
    }
    return &JS_GetOwnProperty;
}

DefineOwnPropertyHook JS_FindPutHook(KZObjectBase* object)
{
    for (KZObjectBase* o = object; o != nullptr; o = o->m_prototype) {
        if (o->m_defineOwnProperty != nullptr)
            return o->m_defineOwnProperty;
    }
    return &JS_DefineOwnProperty;
}

DeletePropertyHook JS_FindDeleteHook(KZObjectBase* object)
{
    for (KZObjectBase* o = object; o != nullptr; o = o->m_prototype) {
        if (o->m_deleteProperty != nullptr)
            return o->m_deleteProperty;
    }
    return &JS_DeleteProperty;
}

bool JS_IsIndexName(const char* name, bool allowEmpty)
{
    if (name == nullptr || name[0] == '\0')
        return allowEmpty;
    for (const char* c = name; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9')
            return false;
    }
    return true;
}

int32_t JS_GetProperty(KZObjectBase* object, RValue* result, const char* name)
{
    for (KZObjectBase* o = object; o != nullptr; o = o->m_prototype) {
        if (o->m_getOwnProperty != nullptr)
            return o->m_getOwnProperty(object, result, name);
    }
    RValue_InitUnset(result);
    return 0;
}

int32_t JS_GetPropertyInChain(KZObjectBase* object, RValue* result, const char* name)
{
    RValue_InitUnset(result);
    for (KZObjectBase* o = object; o != nullptr; o = o->m_prototype) {
        const int32_t answer = JS_GetProperty(o, result, name);
        if (answer == 2 || RValue_GetKind(result) != VALUE_UNSET)
            return answer;
    }
    return 0;
}

int32_t JS_GetPropertyValue(KZObjectBase* self, RValue* result, const char* name)
{
    const int32_t answer = JS_GetPropertyInChain(self, result, name);
    if (answer != 0 || !IsAccessorPair(result))
        return answer;
    RValue pair = *result;
    SetUndefined(result);
    if (AccessorHas(&pair, kAccessorGetterSlot))
        Method_CallGetter(self, result, &pair);
    RValue_Release(&pair);
    return 0;
}

bool JS_HasProperty(KZObjectBase* object, const char* name)
{
    ScopedValue found;
    JS_GetProperty(object, &found.value, name);
    if (RValue_GetKind(&found.value) != VALUE_UNSET)
        return true;
    if (object->m_prototype == nullptr)
        return false;
    RValue_Release(&found.value);
    JS_GetPropertyInChain(object->m_prototype, &found.value, name);
    return RValue_GetKind(&found.value) != VALUE_UNSET;
}

bool JS_CanPut(KZObjectBase* object, const char* name)
{
    ScopedValue own;
    JS_GetProperty(object, &own.value, name);
    if (IsAccessorPair(&own.value))
        return AccessorHas(&own.value, kAccessorSetterSlot);
    if (!IsAbsent(&own.value))
        return (own.value.flags & kPropertyWritable) != 0;
    if (object->m_prototype == nullptr)
        return object->IsExtensible();
    ScopedValue inherited;
    JS_GetPropertyInChain(object->m_prototype, &inherited.value, name);
    if (IsAccessorPair(&inherited.value) || IsAbsent(&inherited.value))
        return object->IsExtensible();
    return (inherited.value.flags & kPropertyWritable) != 0;
}

int32_t JS_Put(KZObjectBase* object, RValue* value, const char* name, bool throwOnFail)
{
    if (!JS_CanPut(object, name)) {
        if (throwOnFail)
            ReportRuntimeError("NoMessage");
        return 0;
    }
    ScopedValue own;
    JS_GetProperty(object, &own.value, name);
    if (IsAbsent(&own.value) || IsAccessorPair(&own.value)) {
        ScopedValue found;
        JS_GetPropertyInChain(object, &found.value, name);
        if (IsAccessorPair(&found.value)) {
            Method_CallSetter(object, value, &found.value);
            return 0;
        }
        RValue defined = *value;
        defined.flags = kFlagsAll;
        JS_FindPutHook(object)(object, name, &defined, throwOnFail);
        return 0;
    }
    if (ClassIs(object, "Array"))
        return JS_ArrayPut(object, value, name);
    if (ClassIs(object, "Arguments"))
        return Arguments_Put(object, value, name);
    RValue replaced = *value;
    replaced.flags = own.value.flags;
    JS_FindPutHook(object)(object, name, &replaced, throwOnFail);
    return 0;
}

bool JS_SameValue(const RValue* a, const RValue* b)
{
    const uint32_t kind = RValue_GetKind(a);
    if (kind != RValue_GetKind(b))
        return false;
    switch (kind) {
    case VALUE_REAL:
        return a->real == b->real;
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
        return RValue_ToInt64(a) == RValue_ToInt64(b);
    case VALUE_STRING:
        return std::strcmp(RValue_StringTextOrEmpty(a), RValue_StringTextOrEmpty(b)) == 0;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return true;
    case VALUE_OBJECT:
        return a->obj == b->obj;
    default:
        return false;
    }
}

int32_t JS_HasInstance(KZObjectBase* function, const RValue* value)
{
    if (RValue_GetKind(value) != VALUE_OBJECT || value->obj == nullptr)
        return 0;
    const RValue* target = KZObjectBase_FindSlot(function, 0);
    if (target == nullptr || RValue_GetKind(target) != VALUE_OBJECT || target->obj == nullptr)
        return 2;
    for (const KZObjectBase* o = value->obj->m_prototype; o != nullptr; o = o->m_prototype) {
        if (o == target->obj)
            return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Elements of "Array" objects

bool JS_ArrayGet(const RValue* value, const RValue* key, RValue* result)
{
    if (RValue_GetKind(value) != VALUE_OBJECT || value->obj == nullptr)
        return false;
    KZObjectBase* object = value->obj;
    if (ClassIs(object, "Array")) {
        KZObjectBase* holder = HolderOf(object);
        const uint32_t keyKind = RValue_GetKind(key);
        if (holder != nullptr && keyKind != VALUE_UNDEFINED) {
            const int64_t index = keyKind == VALUE_REAL ? Real_TruncateToInt64(key->real) : RValue_ToInt32(key);
            if (index >= 0 && static_cast<uint64_t>(index) < holder->m_numFixedSlots) {
                RValue_CopyConstruct(result, &holder->m_fixedSlots[index]);
                return true;
            }
        }
        SetUndefined(result);
        return true;
    }
    char text[64];
    const char* name = nullptr;
    if (RValue_GetKind(key) == VALUE_STRING) {
        name = RValue_StringTextOrEmpty(key);
    } else {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(RValue_ToInt64(key)));
        name = text;
    }
    const int32_t id = Variable_FindSlotId(name);
    const RValue* member = id < 0 ? nullptr : KZObjectBase_FindSlot(object, id);
    if (member == nullptr || RValue_GetKind(member) == VALUE_UNSET)
        return false;
    RValue_CopyConstruct(result, member);
    return true;
}

int32_t JS_ArrayPut(KZObjectBase* object, RValue* value, const char* name)
{
    if (ClassIs(object, "Array") && JS_IsIndexName(name, false)) {
        KZObjectBase* holder = HolderOf(object);
        const long index = std::atol(name);
        if (holder == nullptr || index < 0 || index > INT32_MAX - 1)
            return 0;
        JS_SetArrayElement(holder, static_cast<int32_t>(index), value);
        return 1;
    }
    return JS_FindPutHook(object)(object, name, value, false);
}

bool JS_SetArrayElement(KZObjectBase* holder, int32_t index, const RValue* value)
{
    if (index < 0)
        return true;
    GCOwnerScope owner(holder);
    const uint32_t wanted = static_cast<uint32_t>(index) + 1;
    if (wanted > holder->m_fixedSlotCapacity || holder->m_fixedSlots == nullptr) {
        const uint32_t grown = std::max(holder->m_fixedSlotCapacity + holder->m_fixedSlotCapacity / 2, wanted);
        auto* slots = static_cast<RValue*>(KAVO_REALLOC(holder->m_fixedSlots, sizeof(RValue) * grown));
        for (uint32_t i = holder->m_fixedSlots == nullptr ? 0 : holder->m_fixedSlotCapacity; i < grown; ++i) {
            slots[i].i64 = 0;
            slots[i].flags = 0;
            slots[i].kind = VALUE_UNSET;
        }
        holder->m_fixedSlots = slots;
        holder->m_fixedSlotCapacity = grown;
    }
    if (wanted > holder->m_numFixedSlots) {
        for (uint32_t i = holder->m_numFixedSlots; i < static_cast<uint32_t>(index); ++i) {
            if (RValue_GetKind(&holder->m_fixedSlots[i]) == VALUE_UNSET)
                SetUndefined(&holder->m_fixedSlots[i]);
        }
        holder->m_numFixedSlots = wanted;
    }
    RValue_Assign(&holder->m_fixedSlots[index], value);
    holder->m_fixedSlots[index].flags = kFlagsWritableConfigurable;
    return true;
}

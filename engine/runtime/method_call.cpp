#include "engine/runtime/method_call.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/runtime/conversions.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/slot_names.h"

namespace {

constexpr uint32_t kArgumentElementFlags = kPropertyEnumerable | kPropertyConfigurable | kPropertyWritable;
constexpr uint32_t kArgumentMemberFlags = kPropertyConfigurable | kPropertyWritable;

bool HoldsObject(const RValue* value) { return RValue_GetKind(value) == VALUE_OBJECT && value->obj != nullptr; }

CInstance* AsInstance(KZObjectBase* object) { return reinterpret_cast<CInstance*>(object); }

// The calls go by answer only: no exception can unwind through a native
// body, and no bytecode runs in this build.
int32_t UnwindingAnswer() { return kMethodCallDone; }

void SetUndefined(RValue* value)
{
    value->i64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNDEFINED;
}

// The element holder of an "Array" or "Arguments" object, or null.
KZObjectBase* ElementHolderOf(KZObjectBase* object)
{
    if (object->m_fixedSlots == nullptr || object->m_fixedSlotCapacity <= static_cast<uint32_t>(kElementHolderSlot))
        return nullptr;
    RValue* slot = &object->m_fixedSlots[kElementHolderSlot];
    return HoldsObject(slot) ? slot->obj : nullptr;
}

// A compiled body reads its arguments through pointers into the caller's
// array.
void CallCompiled(CompiledScriptFunction fn, KZObjectBase* self, KZObjectBase* other, RValue* result, int32_t argc,
                  RValue* args)
{
    std::vector<RValue*> pointers(static_cast<size_t>(argc > 0 ? argc : 0));
    for (int32_t i = 0; i < argc; ++i)
        pointers[static_cast<size_t>(i)] = &args[i];
    fn(AsInstance(self), AsInstance(other), result, argc, pointers.data());
}

// The accessor half in slot of an accessor pair: the getter or the setter.
void CallAccessor(KZObjectBase* self, RValue* value, const RValue* accessor, int32_t slot, bool setter)
{
    if (!HoldsObject(accessor) || accessor->obj->m_kind != OBJECT_KIND_SCRIPT_PROPERTY)
        return;
    KZObjectBase* pair = accessor->obj;
    RValue* half = pair->m_fixedSlots != nullptr && pair->m_fixedSlotCapacity > static_cast<uint32_t>(slot)
                       ? &pair->m_fixedSlots[slot]
                       : nullptr;
    if (half == nullptr || RValue_GetKind(half) == VALUE_UNSET) {
        if (!setter) {
            RValue_Release(value);
            SetUndefined(value);
        }
        return;
    }
    if (half->obj == nullptr || !half->obj->IsFunction())
        return;
    auto* function = static_cast<CScriptRef*>(half->obj);
    const int32_t argc = setter ? 1 : 0;
    GCOwnerScope owner(self);
    if (function->m_nativeFunction != nullptr) {
        function->m_nativeFunction(value, AsInstance(self), AsInstance(self), argc, setter ? value : nullptr);
        return;
    }
    // A compiled accessor body: every function of the game is compiled in
    // this build, so the accessors of its struct literals are.
    if (function->m_compiledFunction != nullptr) {
        RValue scratch;
        SetUndefined(&scratch);
        RValue* target = setter ? &scratch : value;
        CallCompiled(function->m_compiledFunction, self, self, target, argc, setter ? value : nullptr);
        if (setter)
            RValue_Release(&scratch);
        return;
    }
    const RValue* builtin = KZObjectBase_FindMember(function, "[[Call_Cpp_Builtin]]");
    if (builtin != nullptr && RValue_GetKind(builtin) == VALUE_PTR && builtin->ptr != nullptr)
        reinterpret_cast<CppAccessorFunction>(builtin->ptr)(AsInstance(self), nullptr, value);
}

}  // namespace

int32_t Method_Invoke(KZObjectBase* self, KZObjectBase* other, RValue* result, KZObjectBase* function, int32_t argc,
                      RValue* args)
{
    auto* method = static_cast<CScriptRef*>(function);
    if (HoldsObject(&method->m_boundSelf))
        self = method->m_boundSelf.obj;
    if (method->m_nativeFunction != nullptr) {
        GCOwnerScope owner(self);
        method->m_nativeFunction(result, AsInstance(self), AsInstance(other), argc, args);
    } else if (method->m_compiledFunction != nullptr) {
        GCOwnerScope owner(self);
        CallCompiled(method->m_compiledFunction, self, other, result, argc, args);
    }
    return UnwindingAnswer();
}

int32_t Method_CallValue(KZObjectBase* self, KZObjectBase* other, RValue* result, const RValue* value, int32_t argc,
                         RValue* args)
{
    if (!HoldsObject(value) || !value->obj->IsFunction())
        return kMethodCallNotAFunction;
    return Method_Invoke(self, other, result, value->obj, argc, args);
}

int32_t Method_CallValueOnSelf(KZObjectBase* self, RValue* result, const RValue* value, int32_t argc, RValue* args)
{
    return Method_CallValue(self, self, result, value, argc, args);
}

void Method_MakeArguments(RValue* result, KZObjectBase* function, int32_t argc, const RValue* args, bool noCallee)
{
    argc = std::max(argc, 0);
    KZObjectBase* arguments =
        KZObjectBase_Allocate(kElementHolderSlot + 1, kSlotKindUnset, OBJECT_KIND_STRUCT, true);
    JS_InitPlainStruct(arguments);
    RValue_InitObject(result, arguments);
    result->flags = 0;
    GCOwnerScope owner(arguments);
    arguments->m_flags |= kObjectFlagExtensible;
    arguments->m_getOwnProperty = &Arguments_Get;
    arguments->m_className = "Arguments";
    KZObjectBase_AddReal(arguments, "length", argc, kArgumentMemberFlags);

    RValue declared;
    JS_GetPropertyInChain(function, &declared, "length");
    const double length = RValue_GetKind(&declared) == VALUE_UNSET ? 0.0 : RValue_ToReal(&declared);
    RValue_Release(&declared);
    const int32_t declaredCount = length > 0 && length < 1e6 ? static_cast<int32_t>(length) : 0;
    const int32_t slots = std::max(declaredCount, argc);

    KZObjectBase* holder = KZObjectBase_Allocate(static_cast<uint32_t>(slots), VALUE_UNDEFINED, OBJECT_KIND_STRUCT,
                                                 true);
    for (int32_t i = 0; i < slots; ++i)
        SetUndefined(&holder->m_fixedSlots[i]);
    RValue holderValue;
    RValue_InitObject(&holderValue, holder);
    holderValue.flags = 0;
    RValue_Release(&arguments->m_fixedSlots[kElementHolderSlot]);
    RValue_CopyConstruct(&arguments->m_fixedSlots[kElementHolderSlot], &holderValue);
    {
        GCOwnerScope storing(holder);
        for (int32_t i = argc - 1; i >= 0; --i) {
            RValue_Release(&holder->m_fixedSlots[i]);
            RValue_CopyConstruct(&holder->m_fixedSlots[i], &args[i]);
            holder->m_fixedSlots[i].flags = kArgumentElementFlags;
        }
    }
    if (!noCallee) {
        RValue callee;
        RValue_InitObject(&callee, function);
        callee.flags = kArgumentMemberFlags;
        JS_FindPutHook(arguments)(arguments, "callee", &callee, false);
    }
}

int32_t Arguments_Get(KZObjectBase* arguments, RValue* result, const char* name)
{
    KZObjectBase* holder = ElementHolderOf(arguments);
    if (holder != nullptr && JS_IsIndexName(name, true)) {
        const long index = std::atol(name);
        if (index >= 0 && static_cast<uint64_t>(index) < holder->m_numFixedSlots) {
            RValue_CopyConstruct(result, &holder->m_fixedSlots[index]);
            return 0;
        }
    }
    return JS_GetOwnProperty(arguments, result, name);
}

int32_t Arguments_Put(KZObjectBase* arguments, RValue* value, const char* name)
{
    if (JS_IsIndexName(name, true)) {
        KZObjectBase* holder = ElementHolderOf(arguments);
        const long index = std::atol(name);
        // The holder keeps the size it was made with: an element beyond it
        // is not written.
        if (holder == nullptr || index < 0 || static_cast<uint64_t>(index) >= holder->m_numFixedSlots)
            return 0;
        GCOwnerScope owner(holder);
        const uint32_t flags = holder->m_fixedSlots[index].flags;
        RValue_Assign(&holder->m_fixedSlots[index], value);
        holder->m_fixedSlots[index].flags = flags;
        return 1;
    }
    return JS_FindPutHook(arguments)(arguments, name, value, false);
}

void Method_CallGetter(KZObjectBase* self, RValue* result, const RValue* accessor)
{
    CallAccessor(self, result, accessor, kAccessorGetterSlot, false);
}

void Method_CallSetter(KZObjectBase* self, RValue* value, const RValue* accessor)
{
    CallAccessor(self, value, accessor, kAccessorSetterSlot, true);
}

void Struct_CallDispose(KZObjectBase* object) { Struct_CallDisposeById(object, Variable_FindSlotId("dispose")); }

void Struct_CallDisposeById(KZObjectBase* object, int32_t id)
{
    if (id < 0)
        return;
    const RValue* member = nullptr;
    for (KZObjectBase* o = object; o != nullptr && member == nullptr; o = o->m_prototype) {
        if (o->MemberMap() != nullptr)
            member = SlotHashMap_Find(o->MemberMap(), id);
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

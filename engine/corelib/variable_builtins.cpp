// Variables and struct members by name and by hash: the variable_*,
// struct_* and static_* members of the miscellaneous family.
#include "engine/corelib/variable_builtins.h"

#include <cstring>

#include "engine/corelib/misc_family.h"
#include "engine/world/objects.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/builtin_variables.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/global_object.h"
#include "engine/world/instance.h"
#include "engine/runtime/method_call.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/slot_names.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/variables.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/entry_points.h"
#include "engine/runtime/runtime_error.h"

namespace {

KZObjectBase* AsObject(CInstance* instance) { return reinterpret_cast<KZObjectBase*>(instance); }

void SetUndefined(RValue* value)
{
    value->i64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNDEFINED;
}

bool IsInstanceObject(const KZObjectBase* object)
{
    return object != nullptr && object->m_kind == OBJECT_KIND_INSTANCE;
}

// Instances that iterations, queries and these tests skip.
bool IsSkippedInstance(const KZObjectBase* object)
{
    if (!IsInstanceObject(object))
        return false;
    const auto* instance = static_cast<const CInstance*>(object);
    return instance->HasFlag(kInstFlagDeleted | kInstFlagDeactivated | kInstFlagMarkedForDestroy);
}

bool IsInstanceBuiltin(int32_t id) { return id >= 0 && id < g_InstanceBuiltinCount; }
bool IsGlobalBuiltin(int32_t id)
{
    return id >= g_InstanceBuiltinCount && id < g_BuiltinVariableCount && id < kBuiltinVariableIdLimit;
}

// The id a read uses: a built-in index, else the slot id when the name has
// one; -1 when neither.
int32_t IdForRead(const char* name)
{
    const int32_t builtin = BuiltinVariable_Find(name);
    return builtin >= 0 ? builtin : Variable_FindSlotId(name);
}

// The id a write uses: a built-in index, else the slot id, assigned when new.
int32_t IdForWrite(const char* name)
{
    const int32_t builtin = BuiltinVariable_Find(name);
    return builtin >= 0 ? builtin : Variable_SlotIdForName(name);
}

// Reports an internal or empty name; the caller goes on when the report
// returns.
void CheckName(const char* name, const char* emptyMessage)
{
    if (name[0] == '@' && name[1] == '@')
        ReportRuntimeError("illegal to use internal names (names that start with @@)");
    else if (name[0] == '\0')
        ReportRuntimeErrorText(emptyMessage);
}

// Reads id of object into result (undefined preset); unset becomes
// undefined.
void ReadInto(KZObjectBase* object, int32_t id, RValue* result)
{
    if (object == nullptr || id < 0)
        return;
    RValue value;
    value.flags = 0;
    RValue_InitUnset(&value);
    const bool ok = Variable_GetFromObject(object, id, kNoArrayIndex, &value, false, false);
    if (!ok || RValue_GetKind(&value) == VALUE_UNSET) {
        RValue_Release(&value);
        return;
    }
    RValue_Release(result);
    *result = value;  // the read's reference moves into the result
}

// A global variable: global built-ins through their accessors, anything
// else from the global object's members. Instance built-ins have no global
// value.
bool ReadGlobal(int32_t id, CInstance* self, RValue* value)
{
    RValue_InitUnset(value);
    if (id < 0 || IsInstanceBuiltin(id))
        return false;
    if (IsGlobalBuiltin(id))
        return BuiltinVariable_Get(self, id, kNoArrayIndex, value);
    return Variable_GetFromObject(g_GlobalObject, id, kNoArrayIndex, value, false, false);
}

// Whether one object has the variable: instances read it (built-ins through
// their getters), other objects look for the member along the prototype
// chain.
bool ObjectHas(KZObjectBase* object, int32_t id)
{
    if (object == nullptr || id < 0)
        return false;
    if (IsInstanceObject(object)) {
        RValue value;
        value.flags = 0;
        RValue_InitUnset(&value);
        const bool ok = Variable_GetFromObject(object, id, kNoArrayIndex, &value, false, false);
        const bool set = ok && RValue_GetKind(&value) != VALUE_UNSET;
        RValue_Release(&value);
        return set;
    }
    for (KZObjectBase* link = object; link != nullptr; link = link->m_prototype) {
        const RValue* slot = KZObjectBase_FindSlot(link, id);
        if (slot != nullptr && RValue_GetKind(slot) != VALUE_UNSET)
            return true;
    }
    return false;
}

void SetMember(KZObjectBase* object, const char* name, const RValue* value, const char* emptyMessage)
{
    CheckName(name, emptyMessage);
    if (object == nullptr)
        return;
    Variable_SetOnObject(object, IdForWrite(name), kNoArrayIndex, value);
}

// A new empty array value owned by nobody yet (the result's receiver takes
// it).
void NewArray(RValue* result)
{
    ArrayRecord* record = ArrayRecord_Create();
    result->arr = record;
    result->flags = 0;
    result->kind = record != nullptr ? VALUE_ARRAY : VALUE_UNDEFINED;
}

bool HasArgs(int32_t argc, int32_t needed) { return argc >= needed; }

// --- handlers ---------------------------------------------------------

void F_VariableGlobalExists(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    bool exists = false;
    if (HasArgs(argc, 1)) {
        RValue value;
        exists = ReadGlobal(IdForRead(KZGS(args, 0)), self, &value) && RValue_GetKind(&value) != VALUE_UNSET;
        RValue_Release(&value);
    }
    RValue_InitBool(result, exists);
}

void F_VariableGlobalGet(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (!HasArgs(argc, 1))
        return;
    RValue value;
    ReadGlobal(IdForRead(KZGS(args, 0)), self, &value);
    if (RValue_GetKind(&value) == VALUE_UNSET)
        return;
    RValue_Release(result);
    *result = value;
}

void F_VariableGlobalSet(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (!HasArgs(argc, 2) || g_GlobalObject == nullptr)
        return;
    const char* name = KZGS(args, 0);
    const int32_t builtin = BuiltinVariable_Find(name);
    if (builtin >= 0) {
        if (IsGlobalBuiltin(builtin))
            BuiltinVariable_Set(self, builtin, kNoArrayIndex, &args[1]);
        return;
    }
    const int32_t id = Variable_SlotIdForName(name);
    KZObjectBase* global = g_GlobalObject;
    if (global->m_fixedSlots != nullptr && id >= 0 && static_cast<uint32_t>(id) < global->m_fixedSlotCapacity)
        GlobalVariable_SetElement(id, kNoArrayIndex, &args[1]);
    else
        Variable_SetOnObject(global, id, kNoArrayIndex, &args[1]);
}

// variable_instance_exists, variable_struct_exists, struct_exists.
void F_VariableInstanceExists(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    bool exists = false;
    if (HasArgs(argc, 2)) {
        const int32_t id = IdForRead(KZGS(args, 1));
        if (RValue_GetKind(&args[0]) == VALUE_OBJECT) {
            exists = ObjectHas(args[0].obj, id);
        } else {
            InstanceIterator it;
            it.Begin(KZGI32(args, 0), self, other, false);
            for (KZObjectBase* object = it.CurrentObject(); object != nullptr && !exists;
                 it.Next(), object = it.CurrentObject()) {
                if (!IsSkippedInstance(object))
                    exists = ObjectHas(object, id);
            }
        }
    }
    RValue_InitBool(result, exists);
}

// variable_instance_get, variable_struct_get, struct_get.
void F_VariableInstanceGet(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (!HasArgs(argc, 2))
        return;
    KZObjectBase* object = VariableBuiltins_ResolveObject(&args[0], self, other);
    ReadInto(object, IdForRead(KZGS(args, 1)), result);
}

void F_StructGetFromHash(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (!HasArgs(argc, 2))
        return;
    KZObjectBase* object = VariableBuiltins_ResolveObject(&args[0], self, other);
    ReadInto(object, KZGI32(args, 1), result);
}

// variable_instance_set, variable_struct_set, struct_set.
void F_VariableInstanceSet(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (!HasArgs(argc, 3))
        return;
    VariableStruct_Set(self, other, &args[0], &args[1], &args[2]);
}

void F_StructSetFromHash(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (!HasArgs(argc, 3))
        return;
    KZObjectBase* object = VariableBuiltins_ResolveObject(&args[0], self, other);
    if (object != nullptr)
        Variable_SetOnObject(object, KZGI32(args, 1), kNoArrayIndex, &args[2]);
}

// The write of variable_struct_set_pre and _post: returnOld gives the value
// before the write, otherwise the value written.
void SetWithResult(RValue* result, CInstance* self, CInstance* other, RValue* args, bool returnOld,
                   const char* emptyMessage)
{
    KZObjectBase* object = VariableBuiltins_ResolveObject(&args[0], self, other);
    const char* name = KZGS(args, 1);
    CheckName(name, emptyMessage);
    if (object == nullptr)
        return;
    const int32_t id = IdForWrite(name);
    if (object != g_GlobalObject && id >= g_InstanceBuiltinCount && !IsGlobalBuiltin(id)) {
        GCOwnerScope owner(object);
        RValue* slot = KZObjectBase_GetOrAddSlot(object, id);
        if (returnOld && RValue_GetKind(slot) != VALUE_UNSET)
            RValue_Assign(result, slot);
        Variable_WriteSlot(slot, &args[2], object, kNoArrayIndex);
    } else {
        if (returnOld)
            ReadInto(object, id, result);
        Variable_SetOnObject(object, id, kNoArrayIndex, &args[2]);
    }
    if (!returnOld)
        RValue_Assign(result, &args[2]);
}

void F_VariableStructSetPre(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (HasArgs(argc, 3))
        SetWithResult(result, self, other, args, false, "illegal to use empty names");
}

void F_VariableStructSetPost(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (HasArgs(argc, 3))
        SetWithResult(result, self, other, args, true, "variable_struct_set: illegal to use empty names");
}

// variable_instance_get_names, variable_struct_get_names, struct_get_names.
void F_VariableInstanceGetNames(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    NewArray(result);
    if (!HasArgs(argc, 1) || result->kind != VALUE_ARRAY)
        return;
    KZObjectBase* object = VariableBuiltins_ResolveObject(&args[0], self, other);
    if (object == nullptr || object->MemberMap() == nullptr)
        return;
    const SlotHashMap* map = object->MemberMap();
    int32_t count = 0;
    for (int32_t i = 0; i < map->capacity; ++i) {
        const SlotHashEntry& entry = map->entries[i];
        if (entry.hash == 0)
            continue;
        const char* name = Variable_NameOfId(entry.id);
        if (name == nullptr || std::strncmp(name, "<u", 2) == 0)
            continue;
        RValue text;
        text.flags = 0;
        RValue_InitStringCopy(&text, name);
        ArrayRecord_SetGrow(result, &text, nullptr, count++);
        RValue_Release(&text);
    }
}

// variable_instance_names_count, variable_struct_names_count,
// struct_names_count.
void F_VariableInstanceNamesCount(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    KZObjectBase* object = HasArgs(argc, 1) ? VariableBuiltins_ResolveObject(&args[0], self, other) : nullptr;
    if (object == nullptr)
        RValue_InitReal(result, -1.0);
    else
        RValue_InitReal(result, object->MemberMap() != nullptr ? object->MemberMap()->used : 0);
}

// variable_struct_remove, struct_remove.
void F_VariableStructRemove(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (!HasArgs(argc, 2))
        return;
    KZObjectBase* object = VariableBuiltins_ResolveObject(&args[0], self, other);
    if (object == nullptr || object->MemberMap() == nullptr)
        return;
    const char* name = KZGS(args, 1);
    int32_t id = IdForRead(name);
    if (id < 0 || SlotHashMap_Find(object->MemberMap(), id) == nullptr)
        id = Variable_FindSlotId(name);  // a member that shares its name with a built-in
    if (id < 0)
        return;
    RValue* removed = SlotHashMap_Remove(object->MemberMap(), id);
    if (removed == nullptr)
        return;
    RValue_Release(removed);
    SetUndefined(removed);
    SlotValuePool_Return(removed);
}

// The callback's arguments and answer, given back on every way out (an
// exception thrown by the callback unwinds through the loop).
struct CallbackValues {
    CallbackValues()
    {
        for (RValue& value : pair)
            SetUndefined(&value);
        SetUndefined(&answer);
    }
    ~CallbackValues()
    {
        for (RValue& value : pair)
            RValue_Release(&value);
        RValue_Release(&answer);
    }
    CallbackValues(const CallbackValues&) = delete;
    CallbackValues& operator=(const CallbackValues&) = delete;

    RValue pair[2];
    RValue answer;
};

void F_StructForeach(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (!HasArgs(argc, 2))
        return;
    if (RValue_GetKind(&args[0]) != VALUE_OBJECT || args[0].obj == nullptr) {
        ReportRuntimeError("struct_foreach :: argument 0 should be of type struct");
        return;
    }
    KZObjectBase* object = args[0].obj;
    RValue* method = Arg_GetMethod(args, 1, self, other);
    if (method == nullptr)
        return;
    // The callback may add or remove members: the map is read afresh at
    // every step.
    for (int32_t i = 0; object->MemberMap() != nullptr && i < object->MemberMap()->capacity; ++i) {
        const SlotHashEntry entry = object->MemberMap()->entries[i];
        if (entry.hash == 0 || entry.value == nullptr)
            continue;
        CallbackValues values;
        RValue_InitStringCopy(&values.pair[0], Variable_NameOfId(entry.id));
        RValue_CopyConstruct(&values.pair[1], entry.value);
        Method_CallValue(AsObject(self), AsObject(other), &values.answer, method, 2, values.pair);
    }
}

void F_VariableGetHash(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (!HasArgs(argc, 1))
        return;
    const char* name = KZGS(args, 0);
    RValue_InitReal(result, std::strcmp(name, "@@Dispose@@") == 0 ? -1.0 : Variable_SlotIdForName(name));
}

void F_StaticGet(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (!HasArgs(argc, 1))
        return;
    if (KZObjectBase* found = Static_Of(&args[0]))
        RValue_InitObject(result, found);
}

void F_StaticSet(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (!HasArgs(argc, 2))
        return;
    KZObjectBase* target = Arg_GetStruct(args, 0);
    if (target == nullptr)
        return;
    KZObjectBase* staticStruct = Arg_GetStruct(args, 1);
    if (staticStruct == nullptr)
        return;
    for (KZObjectBase* link = staticStruct; link != nullptr; link = link->m_prototype) {
        if (link == target) {
            ReportRuntimeError("static_set :: infinite loop detected, unable to set");
            return;
        }
    }
    target->m_prototype = staticStruct;
    GC_WriteBarrier(target, staticStruct);
}

constexpr BuiltinBinding kBindings[] = {
    {"variable_global_exists", F_VariableGlobalExists},
    {"variable_global_get", F_VariableGlobalGet},
    {"variable_global_set", F_VariableGlobalSet},
    {"variable_instance_exists", F_VariableInstanceExists},
    {"variable_instance_get", F_VariableInstanceGet},
    {"variable_instance_set", F_VariableInstanceSet},
    {"variable_instance_get_names", F_VariableInstanceGetNames},
    {"variable_instance_names_count", F_VariableInstanceNamesCount},
    {"variable_struct_exists", F_VariableInstanceExists},
    {"variable_struct_get", F_VariableInstanceGet},
    {"variable_struct_set", F_VariableInstanceSet},
    {"variable_struct_set_pre", F_VariableStructSetPre},
    {"variable_struct_set_post", F_VariableStructSetPost},
    {"variable_struct_get_names", F_VariableInstanceGetNames},
    {"variable_struct_names_count", F_VariableInstanceNamesCount},
    {"variable_struct_remove", F_VariableStructRemove},
    {"variable_get_hash", F_VariableGetHash},
    {"struct_exists", F_VariableInstanceExists},
    {"struct_get", F_VariableInstanceGet},
    {"struct_get_from_hash", F_StructGetFromHash},
    {"struct_set", F_VariableInstanceSet},
    {"struct_set_from_hash", F_StructSetFromHash},
    {"struct_get_names", F_VariableInstanceGetNames},
    {"struct_names_count", F_VariableInstanceNamesCount},
    {"struct_remove", F_VariableStructRemove},
    {"struct_foreach", F_StructForeach},
    {"static_get", F_StaticGet},
    {"static_set", F_StaticSet},
};

} // namespace

KZObjectBase* VariableBuiltins_ResolveObject(const RValue* target, CInstance* self, CInstance* other)
{
    if (RValue_GetKind(target) == VALUE_OBJECT)
        return target->obj;
    InstanceIterator it;
    it.Begin(KZGI32(target, 0), self, other, false);
    return it.CurrentObject();
}

void VariableStruct_Set(CInstance* self, CInstance* other, const RValue* target, const RValue* name,
                        const RValue* value)
{
    KZObjectBase* object = VariableBuiltins_ResolveObject(target, self, other);
    SetMember(object, KZGS(name, 0), value, "variable_struct_set: illegal to use empty names");
}

KZObjectBase* Static_Of(const RValue* value)
{
    if (RValue_GetKind(value) == VALUE_OBJECT) {
        KZObjectBase* object = value->obj;
        if (object == nullptr)
            return nullptr;
        // A function value's static struct is its script's, not its prototype.
        if (object->m_kind == OBJECT_KIND_METHOD)
            return static_cast<CScriptRef*>(object)->m_staticObject;
        if (object->m_kind != OBJECT_KIND_INSTANCE)
            return object->m_prototype;
    }
    return Method_StaticObjectOf(KZGI32(value, 0));
}

BuiltinBindings VariableBuiltins_Bindings() { return kBindings; }

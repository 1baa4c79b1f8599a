#include "engine/runtime/variables.h"

#include <cstdio>
#include <cstring>

#include "engine/runtime/arrays.h"
#include "engine/runtime/builtin_variables.h"
#include "engine/runtime/conversions.h"
#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/property_object.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/runtime_hooks.h"
#include "engine/runtime/slot_names.h"
#include "engine/runtime/runtime_error.h"

VariableIndexError g_VarIndexError = {false, 0, 0};
KZObjectBase* g_VarAccessObject = nullptr;
GCArrayThing* g_ElementOwner = nullptr;
bool g_InstanceNotFound = false;

namespace {

InterpreterObjectHook s_frameSelf = nullptr;
InterpreterObjectHook s_frameStatic = nullptr;

bool IsInstance(const KZObjectBase* object) { return object != nullptr && object->m_kind == OBJECT_KIND_INSTANCE; }

bool IsArray(const RValue* value) { return RValue_GetKind(value) == VALUE_ARRAY; }

bool IsProperty(const RValue* value)
{
    return RValue_GetKind(value) == VALUE_OBJECT && value->obj != nullptr && value->obj->m_kind == OBJECT_KIND_PROPERTY;
}

void SetUndefined(RValue* value)
{
    value->i64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNDEFINED;
}

// A new empty array in value (released first), recorded against owner (the
// global object when there is none).
void MakeEmptyArray(RValue* value, KZObjectBase* owner)
{
    RValue_Release(value);
    ArrayRecord* record = ArrayRecord_Create();
    value->arr = record;
    value->flags = 0;
    value->kind = VALUE_ARRAY;
    if (record != nullptr) {
        record->owner = g_ArrayOwnerSelf;
        GC_WriteBarrier(owner != nullptr ? owner : g_GlobalObject, record->thing);
    }
}

int32_t RecordLength(const RValue* value)
{
    return IsArray(value) && value->arr != nullptr && value->arr->items != nullptr ? value->arr->length : 0;
}

// Visits with any callable through the hooks' plain function pointers.
template <typename Visit>
void ForEachActiveInstance(Visit visit)
{
    g_RuntimeHooks.forEachActiveInstance(
        [](KZObjectBase* instance, void* context) { return (*static_cast<Visit*>(context))(instance); }, &visit);
}

template <typename Visit>
void ForEachObjectInstance(int32_t objectIndex, bool withActivations, Visit visit)
{
    g_RuntimeHooks.forEachInstanceOf(
        objectIndex, withActivations,
        [](KZObjectBase* instance, void* context) { return (*static_cast<Visit*>(context))(instance); }, &visit);
}

KZObjectBase* FirstActiveInstance()
{
    KZObjectBase* found = nullptr;
    ForEachActiveInstance([&](KZObjectBase* instance) {
        found = instance;
        return false;
    });
    return found;
}

KZObjectBase* FirstObjectInstance(int32_t objectIndex)
{
    KZObjectBase* found = nullptr;
    ForEachObjectInstance(objectIndex, true, [&](KZObjectBase* instance) {
        found = instance;
        return false;
    });
    return found;
}

// A live instance by id: null when there is none or it is gone.
KZObjectBase* LiveInstance(int32_t id) { return g_RuntimeHooks.liveInstanceById(id); }

const char* ObjectNameOrNull(int32_t objectIndex)
{
    const char* name = g_RuntimeHooks.objectName(objectIndex);
    return name != nullptr ? name : "(null)";
}

void ClearReadState()
{
    g_InstanceNotFound = false;
    Variable_ClearIndexError();
}

// The report of a failed target-level read.
void ReportGetFailure(int32_t target, int32_t id, int32_t arrayIndex)
{
    if (g_VarIndexError.set) {
        ReportRuntimeError("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", g_VarIndexError.index,
                           g_VarIndexError.length, target, id, id, arrayIndex);
    } else if (g_InstanceNotFound) {
        ReportRuntimeError("Unable to find any instance for object index '%d' name '%s'", target,
                           ObjectNameOrNull(target));
    } else {
        int32_t shown = target;
        if (target == kTargetSelf && s_frameSelf != nullptr) {
            const KZObjectBase* self = s_frameSelf();
            if (IsInstance(self))
                shown = g_RuntimeHooks.instanceId(self);
        }
        ReportRuntimeError("Variable Get %d (%d, %d)", shown, id, arrayIndex);
    }
}

// The target number of a value: an int32 or ref its 32-bit integer, a real
// its truncation, anything else the script conversion.
int32_t TargetNumber(const RValue* target)
{
    switch (RValue_GetKind(target)) {
    case VALUE_INT32:
        return target->i32;
    case VALUE_REF:
        return RefValue_Index(target->i64);
    case VALUE_REAL:
        return RValue_ToInt32(target);
    default:
        return RValue_ToInt32(target);
    }
}

// Finds the slot on the object's prototype chain.
RValue* FindOnChain(KZObjectBase* start, KZObjectBase** holder, int32_t id)
{
    int32_t depth = 0;
    for (KZObjectBase* object = start; object != nullptr && depth < 100000; object = object->m_prototype, ++depth) {
        if (RValue* slot = KZObjectBase_FindSlot(object, id)) {
            *holder = object;
            return slot;
        }
    }
    return nullptr;
}

void CallPropertySetter(KZObjectBase* property, KZObjectBase* object, const RValue* value)
{
    auto setter = reinterpret_cast<CompiledScriptFunction>(Property_PointerSlot(property, kPropertySetterSlot));
    if (setter == nullptr) {
        ReportRuntimeError("Unable to set property");
        return;
    }
    auto* context = static_cast<KZObjectBase*>(Property_PointerSlot(property, kPropertyContextSlot));
    if (context == nullptr)
        context = object;
    if (context == nullptr) {
        ReportRuntimeError("Dynamically bound property called with NULL self");
        return;
    }
    RValue argument = *value;
    RValue* arguments[1] = {&argument};
    RValue result;
    RValue_InitUnset(&result);
    // Self may be any object: compiled code types self as an instance.
    auto* self = reinterpret_cast<CInstance*>(context);
    setter(self, self, &result, 1, arguments);
    RValue_Release(&result);
}

class AccessObjectScope {
public:
    explicit AccessObjectScope(KZObjectBase* object) : m_saved(g_VarAccessObject) { g_VarAccessObject = object; }
    ~AccessObjectScope() { g_VarAccessObject = m_saved; }
    AccessObjectScope(const AccessObjectScope&) = delete;
    AccessObjectScope& operator=(const AccessObjectScope&) = delete;

private:
    KZObjectBase* m_saved;
};

}  // namespace

void Variable_SetInterpreterHooks(InterpreterObjectHook frameSelf, InterpreterObjectHook frameStatic)
{
    s_frameSelf = frameSelf;
    s_frameStatic = frameStatic;
}

// ---------------------------------------------------------------------------
// Reading

bool Variable_ReadSlot(RValue* result, RValue* slot, KZObjectBase* object, int32_t arrayIndex, bool forWrite,
                       bool grow)
{
    if (arrayIndex == kNoArrayIndex) {
        if (IsProperty(slot)) {
            RValue_Release(result);
            RValue_InitUnset(result);
            Property_Read(result, slot->obj, object, kNoArrayIndex);
            return true;
        }
        if (g_CopyOnWriteArrays != 0 && IsArray(slot) && slot->arr != nullptr && slot->arr->owner == nullptr)
            slot->arr->owner = g_ArrayOwnerSelf;
        if (result != slot) {
            RValue_Release(result);
            RValue_CopyConstruct(result, slot);
        }
        return true;
    }

    if (!IsArray(slot)) {
        if (!forWrite) {
            RValue_Release(result);
            RValue_InitUnset(result);
            if (IsProperty(slot)) {
                Property_Read(result, slot->obj, object, arrayIndex);
                return true;
            }
            ReportRuntimeError("trying to index a variable which is not an array");
            RValue_CopyConstruct(result, slot);
            return true;
        }
        MakeEmptyArray(slot, g_VarAccessObject);
    }

    ArrayRecord* record = slot->arr;
    if (record != nullptr) {
        if (record->owner == nullptr)
            record->owner = g_ArrayOwnerSelf;
        if (forWrite && grow) {
            if (arrayIndex >= record->length && arrayIndex >= 0 && !ArrayRecord_GrowToHold(record, arrayIndex))
                record = slot->arr;
            if (g_CopyOnWriteArrays != 0 && record->owner != g_ArrayOwnerSelf) {
                if (ArrayRecord* copy = ArrayRecord_Copy(record, g_ArrayOwnerSelf, 0, kArrayWholeLength)) {
                    slot->arr = copy;
                    GC_WriteBarrier(g_VarAccessObject != nullptr ? g_VarAccessObject : g_GlobalObject, copy->thing);
                    record = copy;
                }
            }
        }
    }

    const int32_t length = RecordLength(slot);
    if (arrayIndex >= 0 && arrayIndex < length) {
        RValue* element = &record->items[arrayIndex];
        if (!forWrite) {
            RValue_Release(result);
            RValue_InitUnset(result);
            if (IsProperty(element))
                Property_Read(result, element->obj, object, arrayIndex);
            else
                RValue_CopyConstruct(result, element);
            return true;
        }
        if (!IsArray(element))
            MakeEmptyArray(element, record->thing);
        RValue_Release(result);
        result->ptr = element;
        result->flags = 0;
        result->kind = VALUE_PTR;
        g_ElementOwner = record->thing;
        return true;
    }

    Variable_SetIndexError(arrayIndex, length);
    RValue_Release(result);
    RValue_InitReal(result, 0.0);
    return false;
}

bool Variable_GetFromObject(KZObjectBase* object, int32_t id, int32_t arrayIndex, RValue* result, bool forWrite,
                            bool grow)
{
    if (object == nullptr)
        return false;
    if (arrayIndex == kNoArrayIndex && !forWrite && Variable_TryGetOwn(object, id, result))
        return true;
    if (id >= 0 && id < kBuiltinVariableIdLimit && id < g_InstanceBuiltinCount && IsInstance(object)) {
        RValue_Release(result);
        return BuiltinVariable_Get(reinterpret_cast<CInstance*>(object), id, arrayIndex, result);
    }
    AccessObjectScope access(object);
    RValue* slot = KZObjectBase_FindSlot(object, id);
    if (slot == nullptr) {
        KZObjectBase* holder = nullptr;
        if (object->m_prototype != nullptr) {
            slot = FindOnChain(object->m_prototype, &holder, id);
        } else if (s_frameStatic != nullptr) {
            if (KZObjectBase* staticObject = s_frameStatic())
                slot = FindOnChain(staticObject, &holder, id);
        }
        if (slot != nullptr)
            g_VarAccessObject = holder;
    }
    if (slot == nullptr) {
        if (!forWrite) {
            RValue_Release(result);
            RValue_InitUnset(result);
            return false;
        }
        slot = KZObjectBase_GetOrAddSlot(object, id);
        MakeEmptyArray(slot, object);
    }
    return Variable_ReadSlot(result, slot, object, arrayIndex, forWrite, grow);
}

bool Variable_GetOnTargetIndex(int32_t target, int32_t id, int32_t arrayIndex, RValue* result, bool forWrite,
                               bool grow)
{
    ClearReadState();
    bool ok;
    if (target >= kFirstInstanceId) {
        KZObjectBase* instance = LiveInstance(target);
        if (instance == nullptr)
            return true;
        ok = Variable_GetFromObject(instance, id, arrayIndex, result, forWrite, grow);
    } else if (target >= 0) {
        KZObjectBase* instance = FirstObjectInstance(target);
        if (instance == nullptr)
            return true;
        ok = Variable_GetFromObject(instance, id, arrayIndex, result, forWrite, grow);
    } else if (target == kTargetGlobal) {
        ok = Variable_GetFromObject(g_GlobalObject, id, arrayIndex, result, forWrite, grow);
    } else if (target == kTargetNoone) {
        RValue_Release(result);
        SetUndefined(result);
        return true;
    } else if (target == kTargetAll) {
        if (!g_RuntimeHooks.hasCurrentRoom())
            return false;
        KZObjectBase* instance = FirstActiveInstance();
        if (instance == nullptr)
            return true;
        ok = Variable_GetFromObject(instance, id, arrayIndex, result, forWrite, grow);
    } else {
        ok = false;
    }
    if (!ok)
        ReportGetFailure(target, id, arrayIndex);
    return ok;
}

bool Variable_GetOnTarget(const RValue* target, int32_t id, int32_t arrayIndex, RValue* result, bool forWrite,
                          bool grow)
{
    if (RValue_GetKind(target) == VALUE_OBJECT && target->obj != nullptr) {
        ClearReadState();
        KZObjectBase* object = target->obj;
        const bool ok = Variable_GetFromObject(object, id, arrayIndex, result, forWrite, grow);
        if (!ok) {
            const int32_t shown = IsInstance(object) ? g_RuntimeHooks.instanceObjectIndex(object) : -1;
            if (g_VarIndexError.set || g_InstanceNotFound)
                ReportGetFailure(shown, id, arrayIndex);
            else
                ReportRuntimeError("Unable to get variable %s from object %p\n", Variable_NameOfId(id),
                                   static_cast<void*>(object));
        }
        return ok;
    }
    return Variable_GetOnTargetIndex(TargetNumber(target), id, arrayIndex, result, forWrite, grow);
}

void Variable_GetOnTargetSelfOther(const RValue* target, int32_t id, int32_t arrayIndex, RValue* result,
                                   KZObjectBase* self, KZObjectBase* other)
{
    if (RValue_GetKind(target) == VALUE_OBJECT && target->obj != nullptr) {
        ClearReadState();
        Variable_GetFromObject(target->obj, id, arrayIndex, result, false, false);
        return;
    }
    int32_t number = TargetNumber(target);
    if (number == kTargetSelf || number == kTargetOther) {
        KZObjectBase* object = number == kTargetSelf ? self : other;
        ClearReadState();
        // A struct running as self has no id: it is read directly.
        if (object != nullptr && !IsInstance(object)) {
            if (!Variable_GetFromObject(object, id, arrayIndex, result, false, false))
                ReportGetFailure(number, id, arrayIndex);
            return;
        }
        if (object == nullptr) {
            ReportGetFailure(number, id, arrayIndex);
            return;
        }
        number = g_RuntimeHooks.instanceId(object);
    }
    ClearReadState();
    KZObjectBase* found = nullptr;
    if (number >= kFirstInstanceId) {
        found = LiveInstance(number);
    } else if (number >= 0) {
        found = FirstObjectInstance(number);
    } else if (number == kTargetAll) {
        found = g_RuntimeHooks.hasCurrentRoom() ? FirstActiveInstance() : nullptr;
    } else if (number == kTargetGlobal) {
        found = g_GlobalObject;
    } else if (number == kTargetNoone) {
        RValue_Release(result);
        SetUndefined(result);
        return;
    }
    if (found == nullptr) {
        if (number >= 0 || number == kTargetAll)
            g_InstanceNotFound = true;
        ReportGetFailure(number, id, arrayIndex);
        return;
    }
    if (!Variable_GetFromObject(found, id, arrayIndex, result, false, false))
        ReportGetFailure(number, id, arrayIndex);
}

bool Variable_GetGlobal(int32_t slotIndex, int32_t arrayIndex, RValue* result, bool forWrite, bool grow)
{
    KZObjectBase* global = g_GlobalObject;
    if (global == nullptr || global->m_fixedSlots == nullptr || slotIndex < 0 ||
        static_cast<uint32_t>(slotIndex) >= global->m_fixedSlotCapacity)
        return false;
    RValue* slot = &global->m_fixedSlots[slotIndex];
    if (forWrite && !IsArray(slot))
        MakeEmptyArray(slot, global);
    AccessObjectScope access(global);
    return Variable_ReadSlot(result, slot, global, arrayIndex, forWrite, grow);
}

const char* Variable_TargetName(KZObjectBase* self, KZObjectBase* other, int32_t target)
{
    KZObjectBase* found = nullptr;
    if (target == kTargetSelf) {
        found = self;
    } else if (target == kTargetOther) {
        found = other;
    } else if (target == kTargetGlobal) {
        found = g_GlobalObject;
    } else if (target == kTargetAll) {
        found = g_RuntimeHooks.hasCurrentRoom() ? FirstActiveInstance() : nullptr;
    } else if (target >= kFirstInstanceId) {
        found = g_RuntimeHooks.instanceById(target);
    } else if (target >= 0) {
        found = FirstObjectInstance(target);
    }
    if (found == nullptr)
        g_InstanceNotFound = true;
    return Variable_ObjectName(found);
}

const char* Variable_ObjectName(KZObjectBase* object)
{
    static char s_name[256];
    if (object == nullptr)
        return "<unknown_object>";
    if (IsInstance(object)) {
        const char* name = g_RuntimeHooks.objectName(g_RuntimeHooks.instanceObjectIndex(object));
        return name != nullptr ? name : "<unknown_object>";
    }
    if (object->m_kind == OBJECT_KIND_SCRIPT_PROPERTY)
        return "accessor";
    if (object->IsFunction())
        return "function";
    const char* className = object->m_className != nullptr ? object->m_className : "";
    if (std::strncmp(className, "___struct___", 12) == 0)
        return "struct";
    if (std::strncmp(className, "vsl_Script_", 11) == 0)
        className += 11;
    std::snprintf(s_name, sizeof s_name, "%s", className);
    return s_name;
}

void Variable_ReportNotSet(KZObjectBase* object, int32_t id, int32_t arrayIndex)
{
    // On the global object an id below the slot ids is a global's position,
    // which names the global rather than a built-in variable.
    const char* name = object != nullptr && object == g_GlobalObject && id >= 0 && id < kSlotIdBase
                           ? Variable_GlobalName(id)
                           : nullptr;
    ReportRuntimeError("Variable %s.%s(%d, %d) not set before reading it.", Variable_ObjectName(object),
                       name != nullptr ? name : Variable_NameOfId(id), id, arrayIndex);
}

void GlobalVariable_ReportNotSet(int32_t slotIndex)
{
    const char* name = Variable_GlobalName(slotIndex);
    ReportRuntimeError("global variable name '%s' index (%d) not set before reading it.",
                       name != nullptr ? name : Variable_NameOfId(slotIndex), slotIndex);
}

// ---------------------------------------------------------------------------
// Writing

void Variable_AssignSlotValue(RValue* slot, const RValue* value, KZObjectBase* object, int32_t)
{
    if (IsProperty(slot)) {
        CallPropertySetter(slot->obj, object, value);
        return;
    }
    if (slot != value)
        RValue_Assign(slot, value);
}

void Variable_WriteSlot(RValue* slot, const RValue* value, KZObjectBase* object, int32_t arrayIndex)
{
    const bool noIndex = arrayIndex == kNoArrayIndex;
    if ((noIndex && !IsArray(slot)) || IsProperty(slot)) {
        Variable_AssignSlotValue(slot, value, object, arrayIndex);
        return;
    }
    if (noIndex) {
        if (IsArray(value) && value->arr != nullptr && value->arr->owner == nullptr)
            value->arr->owner = g_ArrayOwnerSelf;
        if (slot != value)
            RValue_Assign(slot, value);
        return;
    }
    // The value may be an element of the array it is stored into: keep its
    // place as an offset across a move of the storage.
    if (IsArray(slot)) {
        if (slot->arr == nullptr) {
            MakeEmptyArray(slot, GC_TopOwner());
        } else if (g_CopyOnWriteArrays != 0 && slot->arr->owner != g_ArrayOwnerSelf && slot->arr->count != 1) {
            if (ArrayRecord* copy = ArrayRecord_Copy(slot->arr, g_ArrayOwnerSelf, 0, kArrayWholeLength)) {
                slot->arr = copy;
                KZObjectBase* owner = GC_TopOwner();
                GC_WriteBarrier(owner != nullptr ? owner : g_GlobalObject, copy->thing);
            }
        }
    } else {
        MakeEmptyArray(slot, GC_TopOwner());
    }
    ArrayRecord* record = slot->arr;
    if (record == nullptr)
        return;
    if (record->owner == nullptr)
        record->owner = g_ArrayOwnerSelf;
    if ((record->flags & kArrayFlagImmutable) != 0)
        ReportRuntimeError("Unable to write to immutable array");
    if (arrayIndex < 0) {
        Variable_SetIndexError(arrayIndex, RecordLength(slot));
        return;
    }
    if (arrayIndex >= record->length) {
        const RValue* oldItems = record->items;
        const bool inside = oldItems != nullptr && value >= oldItems && value < oldItems + record->length;
        const ptrdiff_t offset = inside ? value - oldItems : 0;
        if (!ArrayRecord_GrowToHold(record, arrayIndex))
            return;
        if (inside)
            value = record->items + offset;
    }
    GCOwnerScope owner(record->thing);
    Variable_AssignSlotValue(&record->items[arrayIndex], value, object, arrayIndex);
}

bool Variable_SetOnObject(KZObjectBase* object, int32_t id, int32_t arrayIndex, const RValue* value)
{
    if (object == nullptr)
        return false;
    if (arrayIndex == kNoArrayIndex && Variable_TrySetOwn(object, id, value))
        return true;
    const bool instance = IsInstance(object);
    if (instance && g_RuntimeHooks.refuseInstanceWrite(object, id, value))
        return true;
    if (instance && id >= 0 && id < kBuiltinVariableIdLimit && id < g_InstanceBuiltinCount) {
        if (!BuiltinVariable_CanSet(id)) {
            ReportRuntimeError("unable to set built in variable %s\n", BuiltinVariable_Name(id));
            return false;
        }
        return BuiltinVariable_Set(reinterpret_cast<CInstance*>(object), id, arrayIndex, value);
    }
    GCOwnerScope owner(object);
    RValue* slot = KZObjectBase_FindSlot(object, id);
    if (slot == nullptr && object->m_prototype != nullptr) {
        // A property found on the prototype runs its setter on this object.
        RValue* inherited = KZObjectBase_FindSlot(object->m_prototype, id);
        if (inherited != nullptr && IsProperty(inherited))
            slot = inherited;
    }
    if (slot == nullptr)
        slot = KZObjectBase_GetOrAddSlot(object, id);
    if (slot == nullptr)
        return false;
    Variable_WriteSlot(slot, value, object, arrayIndex);
    return true;
}

bool Variable_SetOnTarget(const RValue* target, int32_t id, int32_t arrayIndex, const RValue* value)
{
    const uint32_t kind = RValue_GetKind(target);
    if (kind == VALUE_OBJECT && target->obj != nullptr)
        return Variable_SetOnObject(target->obj, id, arrayIndex, value);
    if (kind != VALUE_REAL && kind != VALUE_INT32 && kind != VALUE_INT64 && kind != VALUE_BOOL && kind != VALUE_REF)
        return false;
    const int32_t number = RValue_ToInt32(target);
    bool result = false;
    if (number == kTargetAll) {
        if (!g_RuntimeHooks.hasCurrentRoom())
            return false;
        bool any = false;
        ForEachActiveInstance([&](KZObjectBase* instance) {
            any = true;
            result = Variable_SetOnObject(instance, id, arrayIndex, value);
            return true;
        });
        if (!any)
            ReportRuntimeError("Unable to find any instance for object index '%d'", number);
        return result;
    }
    if (number >= kFirstInstanceId) {
        KZObjectBase* instance = g_RuntimeHooks.instanceById(number);
        if (instance == nullptr) {
            ReportRuntimeError("Unable to find any instance for object index '%d'", number);
            return false;
        }
        if (g_RuntimeHooks.instanceGone(instance))
            return false;
        return Variable_SetOnObject(instance, id, arrayIndex, value);
    }
    if (number >= 0) {
        bool any = false;
        ForEachObjectInstance(number, true, [&](KZObjectBase* instance) {
            any = true;
            result = Variable_SetOnObject(instance, id, arrayIndex, value);
            return true;
        });
        if (!any)
            ReportRuntimeError("Unable to find any instance for object index '%d' name '%s'", number,
                               ObjectNameOrNull(number));
        return result;
    }
    return false;
}

void Variable_SetOnTargetSlot(const RValue* target, int32_t id, int32_t arrayIndex, const RValue* value)
{
    if (RValue_GetKind(target) == VALUE_OBJECT && target->obj != nullptr) {
        Variable_SetOnObject(target->obj, id, arrayIndex, value);
        return;
    }
    const auto write = [&](KZObjectBase* instance) {
        GCOwnerScope owner(instance);
        RValue* slot = KZObjectBase_GetOrAddSlot(instance, id);
        if (slot != nullptr)
            Variable_WriteSlot(slot, value, instance, arrayIndex);
        return true;
    };
    const int32_t number = RValue_ToInt32(target);
    if (number == kTargetAll) {
        if (!g_RuntimeHooks.hasCurrentRoom())
            return;
        ForEachActiveInstance(write);
    } else if (number >= kFirstInstanceId) {
        if (KZObjectBase* instance = LiveInstance(number))
            write(instance);
    } else if (number >= 0) {
        ForEachObjectInstance(number, false, write);
    }
}

void GlobalVariable_SetElement(int32_t slotIndex, int32_t arrayIndex, const RValue* value)
{
    KZObjectBase* global = g_GlobalObject;
    if (global == nullptr || global->m_fixedSlots == nullptr || slotIndex < 0 ||
        static_cast<uint32_t>(slotIndex) >= global->m_fixedSlotCapacity)
        return;
    GCOwnerScope owner(global);
    RValue* slot = &global->m_fixedSlots[slotIndex];
    const bool wasUnset = RValue_GetKind(slot) == VALUE_UNSET;
    const uint32_t flags = slot->flags;
    Variable_WriteSlot(slot, value, global, arrayIndex);
    slot->flags = wasUnset ? 7u : flags;
}

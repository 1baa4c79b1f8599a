// Variable access: the paths through which compiled code and the interpreter
// read and write a variable of a target. A variable id below 10000 is a
// built-in variable (an index into the built-in variable table, served from
// the table only on instances and only below g_InstanceBuiltinCount); from
// 100000 it names a member slot (slot_names.h). A target is an object value,
// an instance id (from 100000), an object index (below 100000: every
// instance of that object) or a special value (-1 self, -2 other, -3 all,
// -4 noone, -5 global). The array index kNoArrayIndex (0x80000000) stands
// for the whole variable.
// Invariant: every store of a reference into a slot is bracketed by the
// collector's owner stack; failed reads leave the documented result (unset,
// real 0 or unchanged) and answer false; the index error is recorded by the
// slot routines and reported only by the target-level readers, which clear
// it (and the instance-not-found flag) before they start.
// May call: the object model, arrays, the built-in variable table, instances
// and objects, the room, the run-time error report, the owner stack.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/runtime/array_record.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/runtime_hooks.h"
#include "engine/runtime/slot_names.h"

class CInstance;
class GCArrayThing;

// Special targets.
// Instance ids start here; below are object indices and the query targets.
constexpr int32_t kFirstInstanceId = 100000;
constexpr int32_t kTargetSelf = -1;
constexpr int32_t kTargetOther = -2;
constexpr int32_t kTargetAll = -3;
constexpr int32_t kTargetNoone = -4;
constexpr int32_t kTargetGlobal = -5;

// The index error of variable access: set when an element read or write is
// out of range, reported by the target-level readers.
struct VariableIndexError {
    bool set;
    int32_t index;   // the requested index
    int32_t length;  // the array's length, 0 when the variable was no array
};
extern VariableIndexError g_VarIndexError;
inline void Variable_SetIndexError(int32_t index, int32_t length) { g_VarIndexError = {true, index, length}; }
inline void Variable_ClearIndexError() { g_VarIndexError = {false, 0, 0}; }

// The object whose slot is being read or written: a property with no bound
// self runs on it, and new arrays made in its slots are recorded against it.
extern KZObjectBase* g_VarAccessObject;
// The holder of the array whose element was last handed out for writing.
extern GCArrayThing* g_ElementOwner;
// Set by target resolution when no instance matched.
extern bool g_InstanceNotFound;

// The interpreter's view, for the parts of access that depend on it: the
// self of its newest frame (for "Variable Get" reports of target -1) and the
// static object of the code that frame runs (searched for a member that a
// struct without a prototype lacks). Null while no interpreted code runs.
using InterpreterObjectHook = KZObjectBase* (*)();
void Variable_SetInterpreterHooks(InterpreterObjectHook frameSelf, InterpreterObjectHook frameStatic);

// Reading.
bool Variable_GetOnTarget(const RValue* target, int32_t id, int32_t arrayIndex, RValue* result, bool forWrite,
                          bool grow);
bool Variable_GetOnTargetIndex(int32_t target, int32_t id, int32_t arrayIndex, RValue* result, bool forWrite,
                               bool grow);
void Variable_GetOnTargetSelfOther(const RValue* target, int32_t id, int32_t arrayIndex, RValue* result,
                                   KZObjectBase* self, KZObjectBase* other);
bool Variable_GetFromObject(KZObjectBase* object, int32_t id, int32_t arrayIndex, RValue* result, bool forWrite,
                            bool grow);
bool Variable_ReadSlot(RValue* result, RValue* slot, KZObjectBase* object, int32_t arrayIndex, bool forWrite,
                       bool grow);
bool Variable_GetGlobal(int32_t slotIndex, int32_t arrayIndex, RValue* result, bool forWrite, bool grow);
// A name for messages; the text lives until the next call.
const char* Variable_TargetName(KZObjectBase* self, KZObjectBase* other, int32_t target);
// The name of an object in messages, as Variable_TargetName gives it: an
// instance its object's name, null "<unknown_object>", an accessor
// "accessor", a method object "function", any other object its class name
// without a leading "vsl_Script_" ("struct" for a name beginning
// "___struct___"). The text lives until the next call.
const char* Variable_ObjectName(KZObjectBase* object);
// The run-time error of reading a variable that does not exist or is unset,
// the one report every reader raises it through: "Variable
// <object>.<name>(<id>, <index>) not set before reading it." (kNoArrayIndex
// for the whole variable). On the global object an id below 100000 is named
// as the global at that position. Returns when the report returns (errors
// being caught, or no game loaded: runtime_error.h); otherwise it throws.
void Variable_ReportNotSet(KZObjectBase* object, int32_t id, int32_t arrayIndex);
// The same for a global read by its slot index: "global variable name
// '<name>' index (<index>) not set before reading it."
void GlobalVariable_ReportNotSet(int32_t slotIndex);

// Writing.
bool Variable_SetOnObject(KZObjectBase* object, int32_t id, int32_t arrayIndex, const RValue* value);
bool Variable_SetOnTarget(const RValue* target, int32_t id, int32_t arrayIndex, const RValue* value);
void Variable_SetOnTargetSlot(const RValue* target, int32_t id, int32_t arrayIndex, const RValue* value);
void Variable_WriteSlot(RValue* slot, const RValue* value, KZObjectBase* object, int32_t arrayIndex);
void Variable_AssignSlotValue(RValue* slot, const RValue* value, KZObjectBase* object, int32_t arrayIndex);
void GlobalVariable_SetElement(int32_t slotIndex, int32_t arrayIndex, const RValue* value);

// The common accesses of compiled code, inline: a named variable (not a
// built-in) in the object's own slots, the whole variable, no property in
// the slot and no array whose ownership or copy the full path settles. Each
// answers false (or null), having done nothing, when the access needs the
// full path (Variable_GetFromObject, Variable_SetOnObject), which the caller
// then takes; both paths leave the same result.

// The own slot a read may look at in place, or null: a set value that is
// neither a property nor an array the full path would first take ownership
// of. For reads that only look (a test, a conversion to a number): no copy
// and no reference count.
[[gnu::always_inline]] inline const RValue* Variable_PeekOwn(KZObjectBase* object, int32_t id)
{
    if (object == nullptr || id < kBuiltinVariableIdLimit)
        return nullptr;
    const RValue* slot = KZObjectBase_FindSlot(object, id);
    if (slot == nullptr)
        return nullptr;
    const uint32_t kind = RValue_GetKind(slot);
    // Unset, objects (a property among them) and arrays are rare enough to
    // be told apart behind one test.
    if (kind == VALUE_UNSET || kind == VALUE_OBJECT || kind == VALUE_ARRAY) [[unlikely]] {
        if (kind == VALUE_UNSET)
            return nullptr;
        if (kind == VALUE_OBJECT && slot->obj != nullptr && slot->obj->m_kind == OBJECT_KIND_PROPERTY)
            return nullptr;
        if (kind == VALUE_ARRAY && g_CopyOnWriteArrays != 0 && slot->arr != nullptr && slot->arr->owner == nullptr)
            return nullptr;
    }
    return slot;
}

[[gnu::always_inline]] inline bool Variable_TryGetOwn(KZObjectBase* object, int32_t id, RValue* result)
{
    if (object == nullptr || id < kBuiltinVariableIdLimit)
        return false;
    const RValue* slot = KZObjectBase_FindSlot(object, id);
    if (slot == nullptr)
        return false;
    const uint32_t kind = RValue_GetKind(slot);
    if (kind == VALUE_OBJECT && slot->obj != nullptr && slot->obj->m_kind == OBJECT_KIND_PROPERTY)
        return false;
    if (kind == VALUE_ARRAY && g_CopyOnWriteArrays != 0 && slot->arr != nullptr && slot->arr->owner == nullptr)
        return false;
    RValue_Release(result);
    RValue_CopyConstruct(result, slot);
    return true;
}

[[gnu::always_inline]] inline bool Variable_TrySetOwn(KZObjectBase* object, int32_t id, const RValue* value)
{
    if (object == nullptr || id < kBuiltinVariableIdLimit)
        return false;
    RValue* slot = KZObjectBase_FindSlot(object, id);
    if (slot == nullptr)
        return false;
    const uint32_t kind = RValue_GetKind(slot);
    const uint32_t valueKind = RValue_GetKind(value);
    // The rollback layer may refuse (and report) a write to a managed
    // instance; a refused write is done. The switch is read first: it is
    // off unless a rollback game runs, and reading the object's kind for
    // every write cost a third of the write.
    const bool checked = *g_RuntimeHooks.instanceWritesChecked && object->m_kind == OBJECT_KIND_INSTANCE;
    // Neither side holds a reference (so neither is an array or a property
    // object): a plain copy, with nothing for the collector to see.
    if (!RValue_KindHoldsRef(kind) && !RValue_KindHoldsRef(valueKind)) [[likely]] {
        if (checked && g_RuntimeHooks.refuseInstanceWrite(object, id, value)) [[unlikely]]
            return true;
        // Copied in the halves a value is built in (the payload, then flags
        // and kind): one 16-byte load of a value just stored in two halves
        // waits for both stores to reach the cache.
        slot->i64 = value->i64;
        uint64_t flagsAndKind;
        std::memcpy(&flagsAndKind, &value->flags, sizeof flagsAndKind);
        std::memcpy(&slot->flags, &flagsAndKind, sizeof flagsAndKind);
        return true;
    }
    if (valueKind == VALUE_ARRAY || kind == VALUE_ARRAY ||
        (kind == VALUE_OBJECT && slot->obj != nullptr && slot->obj->m_kind == OBJECT_KIND_PROPERTY))
        return false;
    if (checked && g_RuntimeHooks.refuseInstanceWrite(object, id, value))
        return true;
    GCOwnerScope owner(object);
    RValue_Assign(slot, value);
    return true;
}

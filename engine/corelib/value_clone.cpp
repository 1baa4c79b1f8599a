// variable_clone: the clone step, the program-wide visited map and the
// method fix-up walk.
#include "engine/corelib/value_clone.h"

#include <algorithm>

#include "engine/corelib/misc_family.h"
#include "engine/platform/console.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/variables.h"
#include "engine/vm/builtin_args.h"
#include "engine/runtime/runtime_error.h"

namespace {

// Reservations beyond this are left to growth: a huge depth must not ask
// for a huge table up front.
constexpr int32_t kVisitedReserveLimit = 1024;

// Source container to the value of its copy. Arrays key by their record,
// structs by the object: two values that share either are one container.
// Each stored value holds its own reference, given back when emptied.
std::unordered_map<const void*, RValue>& Visited()
{
    static std::unordered_map<const void*, RValue> visited;
    return visited;
}

void EmptyVisited()
{
    for (auto& entry : Visited())
        RValue_Release(&entry.second);
    Visited().clear();
}

void CloneStep(RValue* result, CInstance* self, CInstance* other, const RValue* value, int32_t depth,
               CloneCopyMap* copies);

// Empties the visited map on every way out of a clone: a report inside a
// script try block unwinds through the clone, and stale entries would be
// found again by the next clone.
class VisitedScope {
public:
    explicit VisitedScope(int32_t depth)
    {
        Visited().reserve(static_cast<size_t>(std::clamp(depth, 0, kVisitedReserveLimit)));
    }
    ~VisitedScope() { EmptyVisited(); }
    VisitedScope(const VisitedScope&) = delete;
    VisitedScope& operator=(const VisitedScope&) = delete;
};

// Clone, empty the visited map, rebind.
void CloneWhole(RValue* result, CInstance* self, CInstance* other, const RValue* value, int32_t depth)
{
    depth = std::min(depth, kCloneMaxDepth);
    CloneCopyMap copies;
    CloneDoneSet done;
    {
        VisitedScope visited(depth);
        CloneStep(result, self, other, value, depth, &copies);
    }
    Fixup_Scriptrefs(result, depth, copies, &done);
}

const void* VisitedKey(const RValue* value)
{
    switch (RValue_GetKind(value)) {
    case VALUE_ARRAY:
        return value->arr;
    case VALUE_OBJECT:
        return value->obj;
    default:
        return nullptr;
    }
}

void Remember(const RValue* source, const RValue* copy)
{
    RValue stored;
    stored.flags = 0;
    RValue_CopyConstruct(&stored, copy);
    Visited().emplace(VisitedKey(source), stored);
}

// A temporary that gives its reference back on every way out (a report
// inside a script try block unwinds through the clone).
class HeldValue {
public:
    HeldValue()
    {
        value.flags = 0;
        RValue_InitUnset(&value);
    }
    ~HeldValue() { RValue_Release(&value); }
    HeldValue(const HeldValue&) = delete;
    HeldValue& operator=(const HeldValue&) = delete;

    RValue value;
};

CScriptRef* AsMethod(const RValue* value)
{
    if (RValue_GetKind(value) != VALUE_OBJECT || value->obj == nullptr || value->obj->m_kind != OBJECT_KIND_METHOD)
        return nullptr;
    return static_cast<CScriptRef*>(value->obj);
}

bool IsBound(const CScriptRef* method)
{
    return RValue_GetKind(&method->m_boundSelf) == VALUE_OBJECT && method->m_boundSelf.obj != nullptr;
}

// A new method with every field of method, its members shared.
CScriptRef* CopyMethod(const CScriptRef* method)
{
    CScriptRef* copy = CScriptRef_Create();
    GCOwnerScope owner(copy);
    copy->m_className = method->m_className;
    copy->m_flags = method->m_flags;
    copy->m_getOwnProperty = method->m_getOwnProperty;
    copy->m_deleteProperty = method->m_deleteProperty;
    copy->m_defineOwnProperty = method->m_defineOwnProperty;
    copy->m_prototype = method->m_prototype;
    GC_WriteBarrier(copy, copy->m_prototype);
    copy->m_script = method->m_script;
    copy->m_nativeFunction = method->m_nativeFunction;
    copy->m_compiledFunction = method->m_compiledFunction;
    copy->m_hasInstance = method->m_hasInstance;
    copy->m_construct = method->m_construct;
    copy->m_reserved = method->m_reserved;
    copy->m_staticObject = method->m_staticObject;
    GC_WriteBarrier(copy, copy->m_staticObject);
    copy->m_scopeValue.flags = 0;
    RValue_CopyConstruct(&copy->m_scopeValue, &method->m_scopeValue);
    copy->m_boundSelf.flags = 0;
    RValue_CopyConstruct(&copy->m_boundSelf, &method->m_boundSelf);
    if (method->MemberMap() != nullptr) {
        for (int32_t i = 0; i < method->MemberMap()->capacity; ++i) {
            const SlotHashEntry& entry = method->MemberMap()->entries[i];
            if (entry.hash != 0 && entry.value != nullptr) {
                RValue* slot = KZObjectBase_GetOrAddSlot(copy, entry.id);
                RValue_Assign(slot, entry.value);
                slot->flags = entry.value->flags;
            }
        }
    }
    return copy;
}

// What a container's copy holds in place of a method: the method itself
// when unbound, a fresh copy (recorded for the fix-up) when bound.
void MethodForCopy(RValue* out, CScriptRef* method, CloneCopyMap* copies)
{
    if (!IsBound(method)) {
        RValue_InitObject(out, method);
        return;
    }
    CScriptRef* copy = CopyMethod(method);
    RValue_InitObject(out, copy);
    copies->emplace(method, copy);
}

void CloneArray(RValue* result, CInstance* self, CInstance* other, const RValue* value, int32_t depth,
                CloneCopyMap* copies)
{
    ArrayRecord* source = value->arr;
    if (depth < 1 || source == nullptr) {
        RValue_Assign(result, value);
        return;
    }
    HeldValue held;
    RValue& copy = held.value;
    copy.arr = ArrayRecord_Create();
    copy.kind = copy.arr != nullptr ? VALUE_ARRAY : VALUE_UNDEFINED;
    if (copy.arr == nullptr)
        return;
    copy.arr->owner = g_ArrayOwnerSelf;
    Remember(value, &copy);
    copies->emplace(source->thing, copy.arr->thing);
    // From the last element down, so the copy is sized at its first store.
    for (int32_t i = source->length - 1; i >= 0; --i) {
        const RValue* element = &source->items[i];
        HeldValue item;
        if (CScriptRef* method = AsMethod(element))
            MethodForCopy(&item.value, method, copies);
        else
            CloneStep(&item.value, self, other, element, depth - 1, copies);
        ArrayRecord_SetGrow(&copy, &item.value, nullptr, i);
    }
    RValue_Assign(result, &copy);
}

void CloneObject(RValue* result, CInstance* self, CInstance* other, const RValue* value, int32_t depth,
                 CloneCopyMap* copies)
{
    KZObjectBase* source = value->obj;
    if (source == nullptr) {
        ReportRuntimeError("variable_clone(): Trying to clone variable of object type but object pointer is null");
        return;
    }
    if (source->m_kind == OBJECT_KIND_METHOD) {
        // A method given directly: a copy that stays callable, recorded for
        // the fix-up like a method inside a container.
        RValue copy;
        copy.flags = 0;
        MethodForCopy(&copy, static_cast<CScriptRef*>(source), copies);
        RValue_Assign(result, &copy);
        RValue_Release(&copy);
        return;
    }
    if (source->m_kind != OBJECT_KIND_STRUCT) {
        if (source->m_kind == OBJECT_KIND_PROTOTYPE)
            ReportRuntimeError("variable_clone(): Unable to clone a static structure");
        RunnerConsole->Output(
            "variable_clone(): Trying to clone unsupported object type - object will only be shallow copied\n");
        RValue_Assign(result, value);
        return;
    }
    if (depth < 1) {
        RValue_Assign(result, value);
        return;
    }
    HeldValue held;
    RValue& copy = held.value;
    JS_NewObject(&copy);
    KZObjectBase* target = copy.obj;
    target->m_className = source->m_className;
    target->m_prototype = source->m_prototype;
    GC_WriteBarrier(target, target->m_prototype);
    Remember(value, &copy);
    copies->emplace(source, target);
    if (source->MemberMap() != nullptr) {
        for (int32_t i = 0; i < source->MemberMap()->capacity; ++i) {
            const SlotHashEntry entry = source->MemberMap()->entries[i];
            if (entry.hash == 0 || entry.value == nullptr)
                continue;
            HeldValue member;
            if (CScriptRef* method = AsMethod(entry.value))
                MethodForCopy(&member.value, method, copies);
            else
                CloneStep(&member.value, self, other, entry.value, depth - 1, copies);
            Variable_SetOnObject(target, entry.id, kNoArrayIndex, &member.value);
        }
    }
    RValue_Assign(result, &copy);
}

void CloneStep(RValue* result, CInstance* self, CInstance* other, const RValue* value, int32_t depth,
               CloneCopyMap* copies)
{
    if (const void* key = VisitedKey(value)) {
        auto found = Visited().find(key);
        if (found != Visited().end()) {
            RValue_Assign(result, &found->second);
            return;
        }
    }
    switch (RValue_GetKind(value)) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_PTR:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
        RValue_Assign(result, value);
        return;
    case VALUE_UNSET:
        ReportRuntimeError("STRING argument is unset");
        return;
    case VALUE_ARRAY:
        CloneArray(result, self, other, value, depth, copies);
        return;
    case VALUE_OBJECT:
        CloneObject(result, self, other, value, depth, copies);
        return;
    default:
        return;  // vectors, matrices, accessors, null and iterators are not copied
    }
}

// One element or member seen by the fix-up.
void FixupValue(RValue* slot, KZObjectBase* holder, int32_t depth, const CloneCopyMap& copies, CloneDoneSet* done)
{
    CScriptRef* method = AsMethod(slot);
    if (method == nullptr) {
        Fixup_Scriptrefs(slot, depth - 1, copies, done);
        return;
    }
    done->insert(method);
    if (!IsBound(method))
        return;
    auto found = copies.find(method->m_boundSelf.obj);
    if (found == copies.end())
        return;
    method->m_boundSelf.obj = found->second;
    GC_WriteBarrier(method, found->second);
    (void)holder;
}

void F_VariableClone(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (argc < 1)
        return;
    int32_t depth = kCloneDefaultDepth;
    if (argc > 1)
        depth = std::max(KZGI32(args, 1), 0);
    CloneWhole(result, self, other, &args[0], depth);
}

constexpr BuiltinBinding kBindings[] = {
    {"variable_clone", F_VariableClone},
};

} // namespace

void Value_Clone(RValue* result, const RValue* value, int32_t depth) { CloneWhole(result, nullptr, nullptr, value, depth); }

void Fixup_Scriptrefs(const RValue* value, int32_t depth, const CloneCopyMap& copies, CloneDoneSet* done)
{
    if (depth <= 0)
        return;
    const uint32_t kind = RValue_GetKind(value);
    if (kind == VALUE_ARRAY) {
        ArrayRecord* record = value->arr;
        if (record == nullptr) {
            ReportRuntimeError("Fixup_Scriptrefs: NULL array pointer");
            return;
        }
        if (!done->insert(record->thing).second)
            return;
        for (int32_t i = record->length - 1; i >= 0; --i)
            FixupValue(&record->items[i], record->thing, depth, copies, done);
    } else if (kind == VALUE_OBJECT) {
        KZObjectBase* object = value->obj;
        if (object == nullptr) {
            ReportRuntimeError("Fixup_Scriptrefs: NULL object pointer");
            return;
        }
        if (!done->insert(object).second)
            return;
        for (int32_t i = 0; object->MemberMap() != nullptr && i < object->MemberMap()->capacity; ++i) {
            const SlotHashEntry entry = object->MemberMap()->entries[i];
            if (entry.hash != 0 && entry.value != nullptr)
                FixupValue(entry.value, object, depth, copies, done);
        }
    }
}

BuiltinBindings ValueClone_Bindings() { return kBindings; }

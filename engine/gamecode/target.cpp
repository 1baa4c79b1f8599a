#include "engine/gamecode/target.h"

#include "engine/gamecode/frame.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/builtin_variables.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/runtime_hooks.h"
#include "engine/runtime/slot_names.h"
#include "engine/runtime/variables.h"
#include "engine/world/instance.h"

namespace {

bool IsInstance(const KZObjectBase* object) { return object != nullptr && object->m_kind == OBJECT_KIND_INSTANCE; }

CInstance* InstanceOrNull(KZObjectBase* object) { return IsInstance(object) ? static_cast<CInstance*>(object) : nullptr; }

// Built-in variables past the per-instance ones (room, score ...) live in
// the built-in table, not in any object's slots.
bool IsTableBuiltin(int32_t id) { return id >= g_InstanceBuiltinCount && id >= 0 && id < kBuiltinVariableIdLimit; }

RValue NumberValue(int32_t number)
{
    RValue value;
    value.real = number;
    value.flags = 0;
    value.kind = VALUE_REAL;
    return value;
}

// The one place a failed read of compiled code is reported: the index
// error when an element was out of range, else "not set before reading it".
void ReportReadFailure(KZObjectBase* object, int32_t id, int32_t arrayIndex)
{
    if (g_VarIndexError.set) {
        const VariableIndexError error = g_VarIndexError;
        Variable_ClearIndexError();
        const int32_t target = IsInstance(object) ? g_RuntimeHooks.instanceObjectIndex(object) : -1;
        ReportRuntimeError("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", error.index, error.length, target,
                           id, id, arrayIndex);
        return;
    }
    Variable_ReportNotSet(object, id, arrayIndex);
}

bool IsUnset(const RValue* value) { return RValue_GetKind(value) == VALUE_UNSET; }

// Stores value at indices[1..depth) below the element that `pointer` (a
// pointer value handed out by a read for writing) points at.
void StoreBelow(const RValue& pointer, const int32_t* indices, int32_t depth, const Value& value)
{
    if (RValue_GetKind(&pointer) != VALUE_PTR || pointer.ptr == nullptr)
        return;
    RValue* element = static_cast<RValue*>(pointer.ptr);
    for (int32_t level = 1; level + 1 < depth && element != nullptr; ++level)
        element = RValue_PrepareArrayWrite(element, indices[level]);
    if (element == nullptr)
        return;
    RValue* slot = RValue_ArrayElementForWrite(element, indices[depth - 1]);
    if (slot != nullptr)
        RValue_Assign(slot, value.Raw());
    GC_PopOwners(1);
}

} // namespace

void VarAccess::GetSlow(Value& result) const
{
    result = Value();
    RValue* raw = result.Raw();
    const int32_t first = m_depth > 0 ? m_indices[0] : kNoArrayIndex;
    raw->kind = VALUE_UNSET;
    switch (m_place) {
    case Place::Object: {
        bool ok = false;
        if (IsTableBuiltin(m_id)) {
            ok = BuiltinVariable_Get(InstanceOrNull(m_object), m_id, first, raw);
        } else {
            Variable_ClearIndexError();
            ok = Variable_GetFromObject(m_object, m_id, first, raw, false, false);
        }
        if (!ok || IsUnset(raw)) {
            ReportReadFailure(m_object, m_id, first);
            result = Value();
            return;
        }
        break;
    }
    case Place::Global:
        Variable_ClearIndexError();
        if (!Variable_GetGlobal(m_number, first, raw, false, false) || IsUnset(raw)) {
            if (g_VarIndexError.set)
                ReportReadFailure(g_GlobalObject, m_id, first);
            else
                GlobalVariable_ReportNotSet(m_number);
            result = Value();
            return;
        }
        break;
    case Place::TargetNumber:
        // The engine resolves the target and reports a target that names
        // nothing; what it finds unset is reported here.
        if (!Variable_GetOnTargetIndex(m_number, m_id, first, raw, false, false)) {
            result = Value();
            return;
        }
        if (IsUnset(raw)) {
            Variable_ReportNotSet(nullptr, m_id, first);
            result = Value();
            return;
        }
        break;
    }
    for (int32_t level = 1; level < m_depth; ++level)
        result = result[m_indices[level]];
}

void VarAccess::SetSlow(const Value& value) const
{
    const int32_t first = m_depth > 0 ? m_indices[0] : kNoArrayIndex;
    if (m_depth <= 1) {
        switch (m_place) {
        case Place::Object:
            if (IsTableBuiltin(m_id))
                BuiltinVariable_Set(InstanceOrNull(m_object), m_id, first, value.Raw());
            else
                Variable_SetOnObject(m_object, m_id, first, value.Raw());
            return;
        case Place::Global:
            GlobalVariable_SetElement(m_number, first, value.Raw());
            return;
        case Place::TargetNumber: {
            const RValue target = NumberValue(m_number);
            Variable_SetOnTarget(&target, m_id, first, value.Raw());
            return;
        }
        }
        return;
    }
    // An element of an element: the outer element is handed out for
    // writing (made an array when it is none, copied when another owner
    // shares it), then the inner levels are written through it.
    RValue pointer;
    pointer.i64 = 0;
    pointer.flags = 0;
    pointer.kind = VALUE_UNDEFINED;
    bool ok = false;
    switch (m_place) {
    case Place::Object: {
        GCOwnerScope owner(m_object);
        ok = Variable_GetFromObject(m_object, m_id, first, &pointer, true, true);
        break;
    }
    case Place::Global:
        ok = Variable_GetGlobal(m_number, first, &pointer, true, true);
        break;
    case Place::TargetNumber:
        ok = Variable_GetOnTargetIndex(m_number, m_id, first, &pointer, true, true);
        break;
    }
    if (ok)
        StoreBelow(pointer, m_indices, m_depth, value);
}

VarAccess VarAccess::operator[](int32_t index) const
{
    VarAccess element = *this;
    if (element.m_depth < kMaxIndices) {
        element.m_indices[element.m_depth++] = index;
    } else {
        ReportRuntimeError("compiled code indexes an array more than %d levels deep", kMaxIndices);
    }
    return element;
}

VarAccess VarAccess::operator[](const Variable& member) const { return Target(Get())[member]; }

Target::Target(CInstance* instance) : m_object(instance) {}

Target::Target(const Value& value) : m_object(nullptr)
{
    const RValue* raw = value.Raw();
    if (RValue_GetKind(raw) == VALUE_OBJECT) {
        m_object = raw->obj;
        if (m_object == nullptr)
            m_number = kTargetNoone;
        return;
    }
    if (value.IsUndefined()) {
        m_number = kTargetNoone;
        return;
    }
    const int32_t number = value.Int();
    GameFrame* frame = GameFrame::Innermost();
    if (number == kTargetSelf && frame != nullptr)
        m_object = frame->Self();
    else if (number == kTargetOther && frame != nullptr)
        m_object = frame->Other();
    else if (number == kTargetGlobal)
        m_object = g_GlobalObject;
    else if (number >= kFirstInstanceId)
        m_object = g_RuntimeHooks.liveInstanceById(number);
    if (m_object == nullptr)
        m_number = number;
}

CInstance* Target::Instance() const { return InstanceOrNull(m_object); }

Value Target::AsValue() const
{
    Value value;
    if (m_object != nullptr)
        RValue_InitObject(value.Raw(), m_object);
    return value;
}

Value Target::AsValueOrNumber() const { return m_object != nullptr ? AsValue() : Value(m_number); }

VarAccess GlobalTarget::operator[](const Variable& variable) const
{
    return VarAccess(VarAccess::Place::Object, g_GlobalObject, 0, variable.Id());
}

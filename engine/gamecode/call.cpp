#include "engine/gamecode/call.h"

#include "engine/runtime/array_owner.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/variables.h"

namespace {
constexpr uint32_t kLiteralMemberFlags = kPropertyEnumerable | kPropertyConfigurable | kPropertyWritable;
} // namespace

Value Method(CompiledScriptFunction script, Target boundSelf)
{
    Value method{Value::Uninitialised{}};
    RValue_MakeMethod(method.Raw(), script, boundSelf.Object());
    return method;
}

Value Struct(std::initializer_list<StructMember> members)
{
    Value object{Value::Uninitialised{}};
    RValue_NewStruct(object.Raw());
    KZObjectBase* holder = object.Raw()->obj;
    GCOwnerScope owner(holder);
    for (const StructMember& member : members) {
        RValue* slot = KZObjectBase_GetOrAddSlot(holder, member.name.Id());
        if (slot == nullptr)
            continue;
        RValue_Assign(slot, member.value.Raw());
        // A literal's members are enumerable, configurable and writable.
        slot->flags = kLiteralMemberFlags;
    }
    return object;
}

Value Array(std::initializer_list<Value> elements)
{
    Value array{Value::Uninitialised{}};
    RValue* raw = array.Raw();
    raw->arr = ArrayRecord_Create();
    raw->flags = 0;
    raw->kind = VALUE_ARRAY;
    if (raw->arr == nullptr)
        return array;
    // A literal has no owner until its first holder takes it, as the
    // engine's own array literal; filled from the last element, so that the
    // record grows once.
    GameFrame* frame = GameFrame::Innermost();
    KZObjectBase* self = frame != nullptr ? frame->Self() : nullptr;
    ArrayOwnerScope noOwner(nullptr);
    GCOwnerScope owner(self);
    for (int32_t i = static_cast<int32_t>(elements.size()); i-- > 0;)
        ArrayRecord_SetGrow(raw, (elements.begin() + i)->Raw(), self, i);
    return array;
}

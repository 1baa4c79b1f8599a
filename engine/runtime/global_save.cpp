#include "engine/runtime/global_save.h"

#include "engine/platform/ibuffer.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/slot_names.h"
#include "engine/runtime/value_save.h"
#include "engine/runtime/runtime_error.h"

namespace {

void WriteInt(IBuffer* buffer, int32_t value)
{
    RValue v;
    v.flags = 0;
    RValue_InitInt(&v, value);
    buffer->Write(BUFFER_S32, &v);
}

int32_t ReadInt(IBuffer* buffer)
{
    RValue v;
    v.flags = 0;
    RValue_InitUnset(&v);
    buffer->Read(BUFFER_S32, &v);
    const int32_t value = RValue_GetKind(&v) == VALUE_INT32 ? v.i32 : static_cast<int32_t>(RValue_AsReal(&v));
    RValue_Release(&v);
    return value;
}

// Globals are the global object's slots keyed by their position in the
// global names list.
RValue* GlobalSlot(int32_t position, bool create)
{
    if (g_GlobalObject == nullptr)
        return nullptr;
    return create ? KZObjectBase_GetOrAddSlot(g_GlobalObject, position) : KZObjectBase_FindSlot(g_GlobalObject, position);
}

}  // namespace

void Debug_WriteGlobals(IBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    const int32_t count = Variable_GlobalNameCount();
    WriteInt(buffer, count);
    for (int32_t i = 0; i < count; ++i) {
        RValue unset;
        unset.flags = 0;
        RValue_InitUnset(&unset);
        const RValue* slot = GlobalSlot(i, false);
        RValue_WriteToBuffer(slot != nullptr ? slot : &unset, buffer);
    }
    const int32_t flags = GlobalVariable_FlagCount();
    WriteInt(buffer, flags);
    for (int32_t i = 0; i < flags; ++i)
        WriteInt(buffer, GlobalVariable_FlagAt(i));
}

bool Variable_LoadGlobals(IBuffer* buffer)
{
    if (buffer == nullptr)
        return false;
    const int32_t count = ReadInt(buffer);
    if (count != Variable_GlobalNameCount()) {
        ReportRuntimeError("Save game format has changed");
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        RValue value;
        value.flags = 0;
        RValue_ReadFromBuffer(&value, buffer);
        if (RValue* slot = GlobalSlot(i, true)) {
            GCOwnerScope owner(g_GlobalObject);
            RValue_Assign(slot, &value);
        }
        RValue_Release(&value);
    }
    const int32_t flags = ReadInt(buffer);
    if (!GlobalVariable_ResizeFlags(flags > 0 ? flags : 0))
        return false;
    for (int32_t i = 0; i < flags; ++i)
        GlobalVariable_SetFlagAt(i, ReadInt(buffer) != 0 ? 1 : 0);
    return true;
}

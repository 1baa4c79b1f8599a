// The binding tables of the ds_* built-ins (script name to handler), one per
// source file, that the container family's registrar enters in its fixed
// order, and the handle-argument helpers those files share.
// Invariant: a handle argument is read once, through Arg_GetHandleIndex, and
// a built-in touches a container only when the helper returned one (after a
// reported bad handle it does nothing further); values handed to scripts are
// copies with their own reference and never carry the nested markers.
// May call: the handle tables and "DsMutex", the argument getters, the value
// routines.
#pragma once

#include <cstdint>

#include "engine/ds/ds_tables.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/builtin_family.h"

// The container named by argument n as a handle of tag, with the slot test;
// null after the reported invalid-handle error.
template <typename T>
T* DsArg_Container(const RValue* args, int32_t n, int32_t tag, const DsHandleTable<T>& table)
{
    const int32_t index = Arg_GetHandleIndex(args, n, tag, table.count, table.Raw(), false, false);
    return table.Get(index);
}

// result (released first) becomes a copy of value with its own reference and
// the top byte of its kind word cleared.
void DsValue_ReturnCopy(RValue* result, const RValue* value);

class CDS_List;
// The list in slot index of the list table; for a negative, past-the-end or
// free index the runtime error "Data structure with index does not exist."
// and null (the instance queries that fill a list use it).
CDS_List* DsList_GetChecked(int32_t index);

BuiltinBindings DsList_Bindings();
BuiltinBindings DsMap_Bindings();
BuiltinBindings DsStackQueuePriority_Bindings();
BuiltinBindings DsGrid_Bindings();

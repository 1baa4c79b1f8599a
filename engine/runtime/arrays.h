// Script arrays: creation of an ArrayRecord with its collected holder, copy
// of a range, the copy-on-write rule, growth on write, immutability and the
// index checks of the element routines that compiled code calls.
// Invariant: while copy-on-write is on, a write never lands in a record that
// another value can see unless the running self owns it or the writer holds
// its only reference; records are only freed by the collector.
// A write hands out an element with the array's holder pushed on the
// collector's owner stack: the caller stores, then pops one owner.
// May call: the value routines, the memory manager, the collector (holder
// creation, owner stack, write barrier), the run-time error report.
#pragma once

#include <cstdint>

#include "engine/runtime/array_record.h"
#include "engine/runtime/rvalue.h"
// The index error state of variable access lives with the access layer.
#include "engine/runtime/variables.h"

// A length argument of ArrayRecord_Copy meaning "the source's whole length".
constexpr int32_t kArrayWholeLength = 2147483647;

// A new holder and empty record; count 1 and no owner while copy-on-write is
// on. Null only when the collector could not make the holder.
ArrayRecord* ArrayRecord_Create();
// Elements start .. start + length - 1 of source into a new record owned by
// owner; lowers source's count while copy-on-write is on.
ArrayRecord* ArrayRecord_Copy(ArrayRecord* source, KZObjectBase* owner, int32_t start, int32_t length);

// Makes value a writable array that holds index; the element, or null for a
// negative index.
RValue* RValue_PrepareArrayWrite(RValue* value, int32_t index);
// The same, then pushes the array's holder on the owner stack: the caller
// stores into the element and pops one owner (also when null is returned).
RValue* RValue_ArrayElementForWrite(RValue* value, int32_t index);
// The element, or null after an index report; a value that is not an array
// is reported and returned itself.
RValue* RValue_ArrayElementForRead(RValue* value, int32_t index);
// The element when there is one; null otherwise (an unset value is reported).
RValue* RValue_ArrayElementIfAny(RValue* value, int32_t index);
// Stores v at index of the array that arrayValue holds, growing it; owner is
// the object whose variable holds the array.
// Grows the record to index + 1 elements, the new ones zero bytes (real 0).
// False when the index cannot be a length or the storage cannot be had; the
// record is unchanged then.
bool ArrayRecord_GrowToHold(ArrayRecord* record, int32_t index);
void ArrayRecord_SetGrow(RValue* arrayValue, const RValue* v, KZObjectBase* owner, int32_t index);

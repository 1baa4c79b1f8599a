// Array access, shape and copying: the element readers and writers called by
// name (with the legacy 2D forms, where a 2D array is an array of row
// arrays), lengths, creation, resizing, the end operations, insertion and
// deletion of runs, comparison and joining; plus the typed entries that
// compiled code calls directly (Array_Get, Array_Set, Array_Resize).
// Invariant: these built-ins change the record they are given in place, so
// every holder of the array sees the change; no copy-on-write copy is made
// (the owner is switched to the array's own owner around slot writes). New
// arrays they make belong to g_ArrayOwnerSelf.
// May call: the array and value routines, variable slot access, the value
// comparison, the argument getters, method calls, the run-time error report.
#pragma once

#include <cstdint>

#include "engine/runtime/array_record.h"
#include "engine/runtime/rvalue.h"

class CInstance;
struct ArrayRecord;

// array_get: result becomes element index (a copy), or with forWrite a
// pointer value to the element itself. A value that is not an array leaves
// result undefined without a report.
RValue* Array_Get(RValue* result, RValue* arrayValue, int32_t index, bool forWrite);
// array_set: writes value at index, growing the array.
void Array_Set(RValue* arrayValue, int32_t index, const RValue* value);
// Shrinks (releasing the cut elements) or grows (new elements real 0) the
// record to length (below 0 counts as 0). Always true; a failed growth is
// reported by the memory manager and leaves the record as it was.
bool Array_Resize(ArrayRecord* record, int32_t length);
// 0 when equal: the length difference (b - a) first, then element by element
// (arrays recursively, others by RValue_Compare(b's, a's, g_MathEpsilon)).
int32_t ArrayRecord_Equals(const ArrayRecord* a, const ArrayRecord* b);

// result (undefined) becomes a new empty array owned by g_ArrayOwnerSelf;
// the record, or null when none could be made.
ArrayRecord* Array_NewResult(RValue* result);
// The element count of a record that may be null or hold no storage.
inline int32_t ArrayRecord_Length(const ArrayRecord* record)
{
    return record != nullptr && record->items != nullptr ? record->length : 0;
}

void F_ArrayLength(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayLength2D(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayHeight2D(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayGet(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArraySet(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArraySetPre(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArraySetPost(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayGet2D(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArraySet2D(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArraySet2DPre(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArraySet2DPost(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayEquals(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayCreate(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayCreateExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayCopy(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayResize(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayPush(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayPop(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayShift(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayFirst(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayLast(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayInsert(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayDelete(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayConcat(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArraySetOwner(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

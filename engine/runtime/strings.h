// String values: making, sharing and releasing the reference-counted
// StringRecords behind string values, and the small C-string helpers of the
// value code. A record made from a copy owns its text; a constant record
// (a literal of the compiled game) points at the literal and never frees it.
// Invariant: text is never changed in place, so a record may be shared by any
// number of values; only the last release frees it.
// May call: the memory manager (allocation and its lock), the value routines.
#pragma once

#include <cstdint>

#include "engine/runtime/string_record.h"

struct RValue;

// value (uninitialised) becomes a string sharing the literal's bytes.
void RValue_MakeConstString(RValue* value, const char* literal);
// Releases what value held; a null text gives a record with null text.
void RValue_SetStringCopy(RValue* value, const char* text);
// The same for a value that holds nothing yet.
void RValue_InitStringCopy(RValue* value, const char* text);

// Count - 1 under the manager's lock; the last release frees the record and
// (unless constant) its text. A null record is ignored.
void StringRecord_Release(StringRecord* record);
inline const char* StringRecord_Text(const StringRecord* record) { return record->text; }
// text: n + 1 bytes, not zeroed, for the caller to fill with n bytes and NUL.
void StringRecord_InitBuffer(StringRecord* record, int32_t n);
void StringRecord_InitCopy(StringRecord* record, const char* text);

// Copies live in engine memory (Mem_Free them); null in gives null out.
char* String_Duplicate(const char* text);
// a then b; a copy of the other when one is null; null when both are.
char* String_Concat(const char* a, const char* b);
int32_t String_BoundedLength(const char* bytes, int32_t n);
const char* String_Empty();
char* IntToString(int32_t value, char* buffer, int32_t radix);

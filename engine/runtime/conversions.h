// Conversions of script values to C types, the kind names that messages
// print, and the hash keys of values. A conversion never fails: a value it
// cannot convert is reported through the run-time error routine with the
// texts below, and the neutral result is returned when the report returns.
// Invariant: the kind names here are the ones every message of the runtime
// uses for a value's kind; a value counts as true when its real is above 0.5.
// May call: the string readers, the script number conversion, the CRC-32,
// the run-time error report.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

// "number", "string", "array", ...; "method" for a function object;
// "unknown" for unset and unknown kinds.
const char* RValue_KindName(const RValue* value);

double RValue_ToReal(const RValue* value);
bool RValue_ToBool(const RValue* value);
int32_t RValue_ToInt32(const RValue* value);
int64_t RValue_ToInt64(const RValue* value);
int64_t RValue_ToPointer(const RValue* value);
// Strings key by the CRC-32 register of their text; undefined keys as 1.
uint64_t RValue_Hash(const RValue* value);
// The 32-bit form handed to extensions.
uint32_t RValue_Hash32(const RValue* value);

// Truncation toward zero as the processor's conversion does it: NaN and
// values beyond the target range give the most negative integer.
int64_t Real_TruncateToInt64(double value);
int32_t Real_TruncateToInt32(double value);

// Conversions of script values to C types, and the kind names that error
// messages print. A conversion never fails: a value it cannot convert is
// reported through the run-time error routine and gives the neutral result.
// Invariant: the kind names here are the ones every message of the runtime
// uses for a value's kind.
// May call: the value and string routines, the run-time error report.
#pragma once

#include "engine/runtime/rvalue.h"

// "number", "string", "array", ... ; "unknown" for unset and unknown kinds.
const char* RValue_KindName(const RValue* value);
double RValue_ToReal(const RValue* value);
// Reads "0b" binary, then the C library's decimal/scientific form, then
// "ref <number>". Trailing text is allowed; false only when nothing was read
// (out then holds what the parse produced, 0 when nothing).
bool String_ParseNumber(const char* text, double* out);

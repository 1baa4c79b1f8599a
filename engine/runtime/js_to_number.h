// The script-visible number conversion of a value (JS_ToNumber), which the
// value conversions, the built-in argument getters and the abstract
// comparisons apply to objects and digit strings: primitives, number text
// (hexadecimal, infinities, decimal, between script blanks), instances
// (their id) and other objects through their primitive (number order).
// Invariant: the result is written as a real, or as an int64 for hex text
// beyond the 32-bit range or when keepInt64 is asked (a bool is copied as
// it is); kinds that have no number form (array, pointer, vec3, vec4,
// vec44, accessor, iterator) leave the result as the caller set it.
// May call: the number text (blank test), the string readers (decimal
// text), the conversions to primitive, the instances.
#pragma once

#include <cstdint>

struct RValue;

// 0 converted; 1 the value has no number form; 2 an exception is unwinding.
int32_t JS_ToNumber(RValue* result, const RValue* value, bool keepInt64);

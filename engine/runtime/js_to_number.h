// The script-visible number conversion of a value (JS_ToNumber), which the
// value conversions and the built-in argument getters apply to objects and
// digit strings. Least form of the script-object layer's conversion: strings,
// primitives, instances (their id) and objects through a callable "valueOf"
// (number order); the Unicode blank test is limited to the ASCII blanks and
// the common Unicode spaces until the number-text layer supplies it.
// Invariant: the result is written as a real, or as an int64 for hex text
// beyond the 32-bit range or when keepInt64 is asked; kinds that have no
// number form (array, pointer, vec3, vec4, vec44, accessor, iterator) leave
// the result as the caller set it.
// May call: the object model, the method calls, the instances.
#pragma once

#include <cstdint>

struct RValue;

// 0 converted; 1 the value has no number form; 2 an exception is unwinding.
int32_t JS_ToNumber(RValue* result, const RValue* value, bool keepInt64);

// What the built-in variable accessor files share: the value conversions of
// the setters, the result makers of the getters, and the lists each file
// contributes to the table. The runner's BuiltinVariable_Init registers the
// lists in the table's order; the order is the variables' ids, so a list is
// never reordered.
// Invariant: every getter writes its result completely (kind and payload);
// every setter converts its value before it stores anything.
// May call: the conversions, string values, the ref type table.
#pragma once

#include <cstdint>
#include <span>

#include "engine/runtime/builtin_variables.h"
#include "engine/runtime/rvalue.h"

struct BuiltinVariableSpec {
    const char* name;
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;  // null: read-only
};
using BuiltinVariableList = std::span<const BuiltinVariableSpec>;

// Appends a list to the table, in its order.
void BuiltinVariable_AddList(BuiltinVariableList list);

namespace BuiltinAccess {

// real(v): a real as it is, any other kind through the conversion.
double Real(const RValue* v);
// int(v): real(v) rounded to the nearest integer, ties to even; NaN and
// values outside 32 bits give INT32_MIN, as the hardware conversion does.
int32_t Int(const RValue* v);
// bool(v): only values that round to 1 or more are true.
inline bool Bool(const RValue* v) { return Int(v) > 0; }
// flag(v): rounded in single precision, true when not 0 (-1 is true).
bool Flag(const RValue* v);
inline float Float(const RValue* v) { return static_cast<float>(Real(v)); }
// The index of a ref, else the value as an int32.
int32_t HandleIndex(const RValue* v);
// A string value's text, null for any other kind.
const char* StringOrNull(const RValue* v);

inline bool SetReal(RValue* result, double value)
{
    RValue_InitReal(result, value);
    return true;
}
bool SetRef(RValue* result, int32_t type, int32_t index);
bool SetUndefined(RValue* result);
bool SetString(RValue* result, const char* text);
bool SetInt64(RValue* result, int64_t value);
bool SetPointer(RValue* result, int64_t value);

}  // namespace BuiltinAccess

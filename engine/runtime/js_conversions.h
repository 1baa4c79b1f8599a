// The abstract conversions and comparisons of the script-object layer:
// to primitive (through "valueOf"/"toString"), to boolean, to string, to
// 32-bit integers, callability, ==, === and <.
// Invariant: a primitive is a real, string, undefined, int32, int64, null,
// bool or ref; results are written into uninitialised values (the caller
// releases them); answers are 0 done, 1 the conversion failed, 2 an
// exception is unwinding through a called method.
// May call: the object layer (property reads, accessors), the method calls,
// the number text, the number conversion, the run-time error report.
#pragma once

#include <cstdint>

struct RValue;
class KZObjectBase;

// Whether the kind is one of the primitives above.
bool JS_IsPrimitiveKind(uint32_t kind);
// The code point that starts at *text (UTF-8; a malformed byte reads as
// itself), advancing *text past it. The NUL is answered without advancing.
uint32_t JS_NextCodePoint(const char** text);

// hint is a value kind: 1 asks for a string; 0, 7 and 10 for a number; any
// other hint asks for a string only on "Date" objects.
int32_t JS_DefaultValue(KZObjectBase* object, RValue* result, int32_t hint);
int32_t F_JS_ToPrimitive(RValue* result, const RValue* value, int32_t hint);

// Results are reals.
int32_t JS_ToInt32(RValue* result, const RValue* value);
int32_t JS_ToUint32(RValue* result, const RValue* value);
int32_t JS_ToString(RValue* result, const RValue* value);
bool JS_ToBoolean(const RValue* value);
bool JS_IsCallable(const RValue* value);

// out becomes 1.0 or 0.0. Int32, int64 and ref operands take part as the
// reals of their integer values.
int32_t JS_AbstractEquals(double* out, const RValue* left, const RValue* right);
bool JS_StrictEquals(const RValue* left, const RValue* right);
// result becomes 1.0 or 0.0, or undefined when a NaN is involved; leftFirst
// orders the two conversions to primitive (they may call script methods).
int32_t JS_LessThan(RValue* result, const RValue* left, const RValue* right, bool leftFirst);

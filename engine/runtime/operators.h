// The arithmetic and comparison routines that compiled game code calls on
// script values: compound assignments that change a value in place, copying
// forms that build a new value from a copy of the left operand, forms with a
// constant operand, and the six comparisons. Their kind rules are the
// compiled code's own (a bool keeps its kind through +=, a number times a
// string repeats the string), not the bytecode interpreter's.
// Invariant: a failed operation reports through the run-time error routine
// and leaves its target as the failure table of each routine says (mostly
// unchanged); no routine crashes on any pair of kinds.
// May call: the conversions, strings, the text buffer and value printing,
// the value comparison, the run-time error report.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

// In place: a is changed, b is read.
void RValue_AddAssign(RValue* a, const RValue* b);
void RValue_AddAssignReal(RValue* a, double x);
void RValue_AddAssignInt(RValue* a, int32_t n);
void RValue_SubAssign(RValue* a, const RValue* b);
void RValue_MulAssign(RValue* a, const RValue* b);
void RValue_DivAssign(RValue* a, const RValue* b);
void RValue_ModAssign(RValue* a, const RValue* b);
void RValue_Increment(RValue* a);
void RValue_Decrement(RValue* a);

// Copying: result (uninitialised) receives a copy of the left operand and
// the in-place routine is applied to it; a constant becomes a real first.
void RValue_Add(RValue* result, const RValue* a, const RValue* b);
void RValue_Sub(RValue* result, const RValue* a, const RValue* b);
void RValue_Mul(RValue* result, const RValue* a, const RValue* b);
void RValue_Div(RValue* result, const RValue* a, const RValue* b);
void RValue_Mod(RValue* result, const RValue* a, const RValue* b);
void RValue_AddReal(RValue* result, const RValue* a, double x);
void RValue_AddInt(RValue* result, const RValue* a, int32_t x);
void RValue_AddFloat(RValue* result, const RValue* a, float x);
void RValue_SubReal(RValue* result, const RValue* a, double x);
void RValue_SubInt(RValue* result, const RValue* a, int32_t x);
void RValue_SubFloat(RValue* result, const RValue* a, float x);
void RValue_MulReal(RValue* result, const RValue* a, double x);
void RValue_MulInt(RValue* result, const RValue* a, int32_t x);
void RValue_DivReal(RValue* result, const RValue* a, double x);
// Constant on the left: the result starts as a real holding the constant.
void RValue_RealAdd(RValue* result, double x, const RValue* b);
void RValue_IntAdd(RValue* result, int32_t x, const RValue* b);
void RValue_FloatAdd(RValue* result, float x, const RValue* b);
void RValue_RealSub(RValue* result, double x, const RValue* b);
void RValue_IntSub(RValue* result, int32_t x, const RValue* b);
void RValue_FloatSub(RValue* result, float x, const RValue* b);
void RValue_RealMul(RValue* result, double x, const RValue* b);
void RValue_IntMul(RValue* result, int32_t x, const RValue* b);
void RValue_RealDiv(RValue* result, double x, const RValue* b);
void RValue_Mod360(RValue* result, const RValue* a);

// Comparisons through RValue_Compare with g_MathEpsilon. Equality asks for
// no reports; ordering asks for them ("Illegal array use"), and a pair
// without order (-2) is false for every ordering.
bool RValue_Equal(const RValue* a, const RValue* b);
bool RValue_EqualInt(const RValue* a, int32_t x);
bool RValue_EqualReal(const RValue* a, double x);
bool RValue_EqualInt64(const RValue* a, int64_t x);
bool RValue_NotEqual(const RValue* a, const RValue* b);
bool RValue_NotEqualInt(const RValue* a, int32_t x);
bool RValue_NotEqualReal(const RValue* a, double x);
bool RValue_NotEqualInt64(const RValue* a, int64_t x);
bool RValue_Less(const RValue* a, const RValue* b);
bool RValue_LessInt(const RValue* a, int32_t x);
bool RValue_LessReal(const RValue* a, double x);
bool RValue_LessEqual(const RValue* a, const RValue* b);
bool RValue_LessEqualInt(const RValue* a, int32_t x);
bool RValue_LessEqualReal(const RValue* a, double x);
bool RValue_Greater(const RValue* a, const RValue* b);
bool RValue_GreaterInt(const RValue* a, int32_t x);
bool RValue_GreaterReal(const RValue* a, double x);
bool RValue_GreaterEqual(const RValue* a, const RValue* b);
bool RValue_GreaterEqualInt(const RValue* a, int32_t x);
bool RValue_GreaterEqualReal(const RValue* a, double x);

// a (a number value) becomes b's text repeated RValue_ToInt32(a) times; the
// empty string for a count of 0 or less or when b is not a string.
void RValue_RepeatString(RValue* a, const RValue* b);
// "invalid type for <op> lhs=<a> (type=<kind>), rhs=<b> (type=<kind>)";
// a and b are unchanged.
void ReportBadOperandTypes(const char* op, const RValue* a, const RValue* b);

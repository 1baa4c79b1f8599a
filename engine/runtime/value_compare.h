// The one three-way comparison of two script values: compiled comparisons,
// the ds_* containers and the array built-ins all order and match values
// through RValue_Compare. Each pair of kinds is settled by one fixed rule;
// numbers meet with an absolute epsilon, strings are converted only when
// they meet numbers or bools, and arrays, undefined and unset values keep
// their own answers.
// Invariant: no value is changed and nothing is allocated; the only side
// effects are the run-time error reports ("Illegal array use" when asked,
// "Cannot compare unset variables" always, and the string conversions' own
// failures when asked).
// May call: the string readers, the conversions, the run-time error report.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/runtime/rvalue.h"

// The epsilon of compiled comparisons (math_set_epsilon); 1e-05 at start.
extern double g_MathEpsilon;
// The epsilon of every container operation (ds_set_precision); 1e-08 at
// start, process-wide and never reset.
extern double g_DsPrecision;

// 0 equal; -1 first before second; 1 first after second, and also the
// answer for unequal pairs without an order; -2 only for undefined against
// a number, bool, ref or object (so it counts as "less" for callers that
// test the sign). report asks for "Illegal array use" and for the string
// conversions' failure messages.
int32_t RValue_Compare(const RValue* first, const RValue* second, double epsilon, bool report);

// The rule for two reals, inline for compiled code's hot comparisons: equal
// within epsilon; two infinities of one sign are equal, a NaN is unequal to
// everything (it compares as greater).
inline int32_t RValue_CompareDifference(double d, double epsilon)
{
    if (std::fabs(d) <= epsilon)
        return 0;
    return d < 0 ? -1 : 1;
}
inline int32_t RValue_CompareReals(double a, double b, double epsilon)
{
    double d = a - b;
    if (std::isnan(d))
        d = std::isinf(a) && std::isinf(b) ? 0.0 : epsilon + epsilon;
    return RValue_CompareDifference(d, epsilon);
}

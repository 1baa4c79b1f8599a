// Results of the drawing families: a new script array of reals.
// May call: the runtime's arrays and collector.
#pragma once

#include <cstdint>

struct RValue;

// result becomes a new array holding the count values in order.
void Array_FromReals(RValue* result, const double* values, int32_t count);

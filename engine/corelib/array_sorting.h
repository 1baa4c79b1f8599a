// Array sorting, shuffling and set built-ins: array_sort with the shared
// value comparison or a script comparison function, the shuffles drawn from
// the runtime's random generator, and array_unique, array_union and
// array_intersection, which decide sameness by each value's 64-bit hash key.
// Invariant: SortContextStack holds one record per running sort with a
// function (nested sorts push and pop last in, first out; a comparison
// function that throws still pops its record); the sort only swaps elements
// in place, so whatever a comparison function does (throw, resize the array)
// the array holds a permutation of its elements or the function's own
// changes, never a duplicated or lost value.
// May call: the array and value routines, the random generator, method
// calls, the value comparison, the argument getters, the run-time error
// report.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

class CInstance;

// The comparators of array_sort: negative when x orders before y.
int32_t Sort_CompareAscending(const RValue* x, const RValue* y);
int32_t Sort_CompareDescending(const RValue* x, const RValue* y);
// The innermost sort's function called with copies of x and y, its result
// truncated to an integer.
int32_t Sort_CompareByMethod(const RValue* x, const RValue* y);
// How many sorts with a function are running (0 between sorts).
int32_t Sort_ContextDepth();

void F_ArraySort(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayShuffle(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayShuffleExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayUnique(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayUniqueExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayUnion(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayIntersection(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

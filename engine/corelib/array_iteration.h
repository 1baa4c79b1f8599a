// Array iteration and search: the built-ins that walk a run of an array
// calling a script function per element, or comparing elements with values,
// and the reversals; plus ArrayRange, the one rule for choosing a run that
// the copying, shuffling, sorting and set built-ins share.
// Invariant: a walk reads the element storage afresh at every step (a
// callback may resize the array it walks) and never visits an index past the
// array's current end; every value copied for a callback is released on every
// way out, also when the callback throws.
// May call: the array and value routines, method calls, the value comparison,
// the argument getters, the run-time error report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/runtime/rvalue.h"

class CInstance;
struct ArrayRecord;

// A run of an array: count elements at start, start + step, ...
struct ArrayRun {
    int32_t start;
    int32_t step;  // +1 or -1
    int32_t count;
};

// The run that offset (args[offsetArg]) and length (args[lengthArg]) choose
// in record; each defaults (0, the whole length) when argc does not reach it.
// A negative offset counts from the end; a negative length walks backwards.
// A backward run asked to start at or past the end starts at the last
// element, so every index of a run lies inside the array.
ArrayRun ArrayRange(const ArrayRecord* record, const RValue* args, int32_t argc, int32_t offsetArg,
                    int32_t lengthArg);

// A scratch value released when it goes out of scope.
struct ArrayTempValue {
    RValue value;
    ArrayTempValue()
    {
        value.i64 = 0;
        value.flags = 0;
        value.kind = VALUE_UNDEFINED;
    }
    ~ArrayTempValue() { RValue_Release(&value); }
    ArrayTempValue(const ArrayTempValue&) = delete;
    ArrayTempValue& operator=(const ArrayTempValue&) = delete;
};

// count scratch values (undefined at first), all released at the end.
class ArrayTempValues {
public:
    explicit ArrayTempValues(int32_t count) : m_values(count > 0 ? static_cast<size_t>(count) : 0)
    {
        for (RValue& value : m_values) {
            value.i64 = 0;
            value.flags = 0;
            value.kind = VALUE_UNDEFINED;
        }
    }
    ~ArrayTempValues()
    {
        for (RValue& value : m_values)
            RValue_Release(&value);
    }
    ArrayTempValues(const ArrayTempValues&) = delete;
    ArrayTempValues& operator=(const ArrayTempValues&) = delete;
    RValue* At(int32_t i) { return &m_values[static_cast<size_t>(i)]; }
    // Appends a copy of value (reference taken).
    void Add(const RValue* value)
    {
        m_values.emplace_back();
        RValue_CopyConstruct(&m_values.back(), value);
    }
    int32_t Count() const { return static_cast<int32_t>(m_values.size()); }

private:
    std::vector<RValue> m_values;
};

void F_ArrayForeach(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayAll(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayAny(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayFindIndex(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayGetIndex(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayContains(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayContainsExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayFilter(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayFilterExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayMap(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayMapExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayReduce(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayCopyWhile(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayReverse(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_ArrayReverseExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args);

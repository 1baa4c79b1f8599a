#include "engine/corelib/array_iteration.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/corelib/array_access.h"
#include "engine/corelib/math_family.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/conversions.h"
#include "engine/runtime/method_call.h"
#include "engine/runtime/value_compare.h"
#include "engine/vm/builtin_args.h"
#include "engine/runtime/runtime_error.h"

namespace {

KZObjectBase* AsObject(CInstance* instance) { return reinterpret_cast<KZObjectBase*>(instance); }

bool IsArray(const RValue* value) { return RValue_GetKind(value) == VALUE_ARRAY; }

// One walk with a callback: the array, its run and the function.
struct Walk {
    ArrayRecord* record = nullptr;
    ArrayRun run{0, 1, 0};
    RValue callee{};
    KZObjectBase* self = nullptr;
    KZObjectBase* other = nullptr;

    int32_t IndexAt(int32_t k) const { return run.start + k * run.step; }
    bool Holds(int32_t index) const { return index >= 0 && index < ArrayRecord_Length(record); }

    // result = f(copy of element index, index); false (no call) when a
    // callback has cut the array below index.
    bool Call(int32_t index, RValue* result)
    {
        if (!Holds(index))
            return false;
        ArrayTempValues arguments(2);
        RValue_CopyConstruct(arguments.At(0), &record->items[index]);
        RValue_InitReal(arguments.At(1), index);
        Method_CallValue(self, other, result, &callee, 2, arguments.At(0));
        return true;
    }
    // Whether f(element index) is true; false when not called.
    bool Test(int32_t index)
    {
        ArrayTempValue answer;
        return Call(index, &answer.value) && RValue_ToBool(&answer.value);
    }
};

// Reads the array (argument 0), the function (argument 1) and the run
// (arguments runArg and runArg + 1); false after a getter's report.
bool BeginWalk(Walk* walk, CInstance* self, CInstance* other, int32_t argc, RValue* args, bool inPlace,
               int32_t runArg = 2)
{
    if (argc < 2) {
        if (argc == 1)
            Arg_GetArray(args, 0, inPlace);
        return false;
    }
    walk->record = Arg_GetArray(args, 0, inPlace);
    if (!IsArray(&args[0]) || (inPlace && walk->record == nullptr && args[0].arr != nullptr))
        return false;
    const RValue* callee = Arg_GetMethod(args, 1, self, other);
    if (callee == nullptr)
        return false;
    walk->callee = *callee;
    walk->self = AsObject(self);
    walk->other = AsObject(other);
    walk->run = ArrayRange(walk->record, args, argc, runArg, runArg + 1);
    return true;
}

// The array (argument 0) and the run of the value-search built-ins.
const ArrayRecord* BeginSearch(int32_t argc, RValue* args, int32_t runArg, ArrayRun* run)
{
    if (argc < 1)
        return nullptr;
    const ArrayRecord* record = Arg_GetArray(args, 0, false);
    if (!IsArray(&args[0]))
        return nullptr;
    *run = ArrayRange(record, args, argc, runArg, runArg + 1);
    return record;
}

bool Same(const RValue* element, const RValue* value) { return RValue_Compare(element, value, g_MathEpsilon, false) == 0; }

// The index of the first element of the run equal to value, or -1.
int32_t FindValue(const ArrayRecord* record, const ArrayRun& run, const RValue* value)
{
    for (int32_t k = 0; k < run.count; ++k) {
        const int32_t index = run.start + k * run.step;
        if (Same(&record->items[index], value))
            return index;
    }
    return -1;
}

} // namespace

ArrayRun ArrayRange(const ArrayRecord* record, const RValue* args, int32_t argc, int32_t offsetArg,
                    int32_t lengthArg)
{
    const int32_t length = ArrayRecord_Length(record);
    const double offset = argc > offsetArg ? KZGR(args, offsetArg) : 0.0;
    double wanted = argc > lengthArg ? KZGR(args, lengthArg) : static_cast<double>(length);
    // fmax turns a NaN offset into 0.
    const double first = offset >= 0.0 ? std::fmin(offset, length) : std::fmax(offset + length, 0.0);
    ArrayRun run{static_cast<int32_t>(first), 1, 0};
    double room;
    if (wanted < 0.0) {
        run.step = -1;
        wanted = -wanted;
        if (run.start >= length)
            run.start = length - 1;  // the end position holds no element: start at the last one
        room = run.start + 1;
    } else {
        room = length - run.start;
    }
    // fmin takes the room for a NaN length.
    run.count = static_cast<int32_t>(std::fmax(std::fmin(wanted, room), 0.0));
    if (run.count == 0)
        run.start = std::max(run.start, 0);
    return run;
}

void F_ArrayForeach(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    Walk walk;
    if (!BeginWalk(&walk, self, other, argc, args, false))
        return;
    for (int32_t k = 0; k < walk.run.count; ++k) {
        ArrayTempValue ignored;
        walk.Call(walk.IndexAt(k), &ignored.value);
    }
}

void F_ArrayAll(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    RValue_AssignBool(result, true);
    Walk walk;
    if (!BeginWalk(&walk, self, other, argc, args, false))
        return;
    for (int32_t k = 0; k < walk.run.count; ++k) {
        const int32_t index = walk.IndexAt(k);
        if (walk.Holds(index) && !walk.Test(index)) {
            RValue_AssignBool(result, false);
            return;
        }
    }
}

void F_ArrayAny(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    RValue_AssignBool(result, false);
    Walk walk;
    if (!BeginWalk(&walk, self, other, argc, args, false))
        return;
    for (int32_t k = 0; k < walk.run.count; ++k) {
        if (walk.Test(walk.IndexAt(k))) {
            RValue_AssignBool(result, true);
            return;
        }
    }
}

void F_ArrayFindIndex(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    RValue_AssignReal(result, -1.0);
    Walk walk;
    if (!BeginWalk(&walk, self, other, argc, args, false))
        return;
    for (int32_t k = 0; k < walk.run.count; ++k) {
        const int32_t index = walk.IndexAt(k);
        if (walk.Test(index)) {
            RValue_AssignReal(result, index);
            return;
        }
    }
}

void F_ArrayGetIndex(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_AssignReal(result, -1.0);
    ArrayRun run;
    const ArrayRecord* record = BeginSearch(argc, args, 2, &run);
    if (record == nullptr || argc < 2)
        return;
    RValue_AssignReal(result, FindValue(record, run, &args[1]));
}

void F_ArrayContains(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_AssignBool(result, false);
    ArrayRun run;
    const ArrayRecord* record = BeginSearch(argc, args, 2, &run);
    if (record == nullptr || argc < 2)
        return;
    RValue_AssignBool(result, FindValue(record, run, &args[1]) >= 0);
}

void F_ArrayContainsExt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_AssignBool(result, false);
    if (argc < 2)
        return;
    ArrayRun run;
    const ArrayRecord* record = BeginSearch(argc, args, 3, &run);
    if (!IsArray(&args[0]))
        return;
    const ArrayRecord* values = Arg_GetArray(args, 1, false);
    if (!IsArray(&args[1]))
        return;
    const bool all = argc > 2 && KZGB(args, 2);
    const int32_t valueCount = ArrayRecord_Length(values);
    if (valueCount == 0) {
        RValue_AssignBool(result, true);
        return;
    }
    int32_t matched = 0;
    for (int32_t k = 0; k < run.count; ++k) {
        const RValue* element = &record->items[run.start + k * run.step];
        bool equal = false;
        for (int32_t v = 0; v < valueCount && !equal; ++v)
            equal = Same(element, &values->items[v]);
        if (!equal)
            continue;
        if (!all) {
            RValue_AssignBool(result, true);
            return;
        }
        ++matched;
    }
    RValue_AssignBool(result, all && matched == valueCount);
}

void F_ArrayFilter(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (Array_NewResult(result) == nullptr)
        return;
    Walk walk;
    if (!BeginWalk(&walk, self, other, argc, args, false))
        return;
    int32_t kept = 0;
    for (int32_t k = 0; k < walk.run.count; ++k) {
        const int32_t index = walk.IndexAt(k);
        if (!walk.Test(index) || !walk.Holds(index))
            continue;
        ArrayRecord_SetGrow(result, &walk.record->items[index], walk.self, kept++);
    }
    Array_Resize(result->arr, kept);
}

void F_ArrayFilterExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    RValue_AssignReal(result, 0.0);
    Walk walk;
    if (!BeginWalk(&walk, self, other, argc, args, true))
        return;
    int32_t kept = 0;
    for (int32_t k = 0; k < walk.run.count; ++k) {
        const int32_t index = walk.IndexAt(k);
        if (!walk.Test(index) || !walk.Holds(index))
            continue;
        const int32_t at = walk.run.start + kept * walk.run.step;
        ArrayRecord_SetGrow(&args[0], &walk.record->items[index], walk.self, at);
        ++kept;
    }
    RValue_AssignReal(result, kept);
}

void F_ArrayMap(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    ArrayRecord* mapped = Array_NewResult(result);
    if (mapped == nullptr)
        return;
    if (argc < 2) {
        ReportRuntimeError("array_map : requires at least 2 arguments");
        return;
    }
    Walk walk;
    if (!BeginWalk(&walk, self, other, argc, args, false))
        return;
    if (walk.run.count > 0 && !ArrayRecord_GrowToHold(mapped, walk.run.count - 1))
        return;
    for (int32_t k = 0; k < walk.run.count; ++k) {
        ArrayTempValue made;
        if (walk.Call(walk.IndexAt(k), &made.value))
            ArrayRecord_SetGrow(result, &made.value, walk.self, k);
    }
}

void F_ArrayMapExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    RValue_AssignReal(result, 0.0);
    Walk walk;
    if (!BeginWalk(&walk, self, other, argc, args, true))
        return;
    for (int32_t k = 0; k < walk.run.count; ++k) {
        const int32_t index = walk.IndexAt(k);
        ArrayTempValue made;
        if (walk.Call(index, &made.value))
            ArrayRecord_SetGrow(&args[0], &made.value, walk.self, index);
    }
    RValue_AssignReal(result, walk.run.count);
}

void F_ArrayReduce(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    Walk walk;
    if (!BeginWalk(&walk, self, other, argc, args, false, 3))
        return;
    ArrayTempValue accumulator;
    int32_t k = 0;
    if (argc > 2) {
        RValue_CopyConstruct(&accumulator.value, &args[2]);
    } else if (walk.run.count == 0) {
        ReportRuntimeError("array_reduce :: called with both empty array and no initial value");
        return;
    } else {
        RValue_CopyConstruct(&accumulator.value, &walk.record->items[walk.run.start]);
        k = 1;
    }
    for (; k < walk.run.count; ++k) {
        const int32_t index = walk.IndexAt(k);
        if (!walk.Holds(index))
            continue;
        ArrayTempValues arguments(3);
        std::swap(*arguments.At(0), accumulator.value);  // the accumulator moves into the call
        RValue_CopyConstruct(arguments.At(1), &walk.record->items[index]);
        RValue_InitReal(arguments.At(2), index);
        Method_CallValue(walk.self, walk.other, &accumulator.value, &walk.callee, 3, arguments.At(0));
    }
    RValue_Release(result);
    *result = accumulator.value;
    accumulator.value.kind = VALUE_UNDEFINED;
}

void F_ArrayCopyWhile(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (Array_NewResult(result) == nullptr)
        return;
    Walk walk;
    if (!BeginWalk(&walk, self, other, argc, args, false))
        return;
    int32_t kept = 0;
    for (int32_t k = 0; k < walk.run.count; ++k) {
        const int32_t index = walk.IndexAt(k);
        if (!walk.Test(index) || !walk.Holds(index))
            break;
        ArrayRecord_SetGrow(result, &walk.record->items[index], walk.self, kept++);
    }
    Array_Resize(result->arr, kept);
}

void F_ArrayReverse(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (Array_NewResult(result) == nullptr)
        return;
    ArrayRun run;
    const ArrayRecord* record = BeginSearch(argc, args, 1, &run);
    if (record == nullptr)
        return;
    // The first write (the run's first element, at the far end) grows the result once.
    for (int32_t k = 0; k < run.count; ++k)
        ArrayRecord_SetGrow(result, &record->items[run.start + k * run.step], AsObject(self), run.count - 1 - k);
}

void F_ArrayReverseExt(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_AssignReal(result, 0.0);
    if (argc < 1)
        return;
    ArrayRecord* record = Arg_GetArray(args, 0, true);
    if (record == nullptr)
        return;
    const ArrayRun run = ArrayRange(record, args, argc, 1, 2);
    for (int32_t k = 0; k < run.count / 2; ++k) {
        const int32_t a = run.start + k * run.step;
        const int32_t b = run.start + (run.count - 1 - k) * run.step;
        std::swap(record->items[a], record->items[b]);
    }
    RValue_AssignReal(result, run.count);
}

namespace {
constexpr BuiltinBinding kBindings[] = {
    {"array_find_index", F_ArrayFindIndex},
    {"array_get_index", F_ArrayGetIndex},
    {"array_contains", F_ArrayContains},
    {"array_contains_ext", F_ArrayContainsExt},
    {"array_any", F_ArrayAny},
    {"array_all", F_ArrayAll},
    {"array_foreach", F_ArrayForeach},
    {"array_reduce", F_ArrayReduce},
    {"array_filter", F_ArrayFilter},
    {"array_filter_ext", F_ArrayFilterExt},
    {"array_map", F_ArrayMap},
    {"array_map_ext", F_ArrayMapExt},
    {"array_copy_while", F_ArrayCopyWhile},
    {"array_reverse", F_ArrayReverse},
    {"array_reverse_ext", F_ArrayReverseExt},
};
} // namespace

BuiltinBindings ArrayIteration_Bindings() { return kBindings; }

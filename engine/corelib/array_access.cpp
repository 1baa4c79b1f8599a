#include "engine/corelib/array_access.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/corelib/array_iteration.h"
#include "engine/corelib/math_family.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/array_owner.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/method_call.h"
#include "engine/runtime/value_compare.h"
#include "engine/runtime/variables.h"
#include "engine/vm/builtin_args.h"
#include "engine/runtime/runtime_error.h"

namespace {

KZObjectBase* AsObject(CInstance* instance) { return reinterpret_cast<KZObjectBase*>(instance); }

bool IsArray(const RValue* value) { return RValue_GetKind(value) == VALUE_ARRAY; }

// Compiled code hands arrays over by reference as a pointer to the holding
// value; follow it once.
RValue* Follow(RValue* value)
{
    if (RValue_GetKind(value) == VALUE_PTR && value->ptr != nullptr && (value->flags & kRValueFlagOwnsPointer) == 0)
        return static_cast<RValue*>(value->ptr);
    return value;
}

// A slot write runs as the array's own owner (when there is an array), so
// that copy-on-write leaves the record in place.
KZObjectBase* OwnerOf(const ArrayRecord* record) { return record != nullptr ? record->owner : g_ArrayOwnerSelf; }

// Reads element index of arrayValue into result (Variable_ReadSlot) with the
// index error cleared first; true when it was out of range.
bool ReadElement(RValue* result, RValue* arrayValue, KZObjectBase* self, int32_t index, bool forWrite, bool grow)
{
    Variable_ClearIndexError();
    if (index == kNoArrayIndex) {
        // That index means "the whole variable" to the slot reader.
        RValue_Release(result);
        RValue_InitReal(result, 0.0);
        Variable_SetIndexError(index, ArrayRecord_Length(arrayValue->arr));
        return true;
    }
    Variable_ReadSlot(result, arrayValue, self, index, forWrite, grow);
    return g_VarIndexError.set;
}

// ArrayRecord_SetGrow with the index error cleared first; true when the
// index was refused.
bool WriteElement(RValue* arrayValue, const RValue* value, KZObjectBase* self, int32_t index)
{
    Variable_ClearIndexError();
    ArrayRecord_SetGrow(arrayValue, value, self, index);
    return g_VarIndexError.set;
}

void CopyInto(RValue* result, const RValue* value)
{
    RValue_Release(result);
    RValue_CopyConstruct(result, value);
}

void MakeUndefined(RValue* value)
{
    value->i64 = 0;
    value->kind = VALUE_UNDEFINED;
}

// The comparison path of ArrayRecord_Equals: a pair already being compared
// further up counts as equal, so arrays that contain themselves end.
struct EqualsPath {
    const ArrayRecord* a;
    const ArrayRecord* b;
};

int32_t EqualsOnPath(const ArrayRecord* a, const ArrayRecord* b, std::vector<EqualsPath>* path)
{
    for (const EqualsPath& entry : *path)
        if (entry.a == a && entry.b == b)
            return 0;
    const int32_t lengthA = ArrayRecord_Length(a);
    const int32_t lengthB = ArrayRecord_Length(b);
    if (lengthB != lengthA)
        return lengthB - lengthA;
    path->push_back({a, b});
    int32_t answer = 0;
    for (int32_t i = 0; i < lengthA && answer == 0; ++i) {
        const RValue* x = &a->items[i];
        const RValue* y = &b->items[i];
        if (IsArray(x) && IsArray(y))
            answer = EqualsOnPath(x->arr, y->arr, path);
        else
            answer = RValue_Compare(y, x, g_MathEpsilon, false);
    }
    path->pop_back();
    return answer;
}

// The shared body of array_get and Array_Get.
void GetElement(RValue* result, RValue* arrayValue, KZObjectBase* self, int32_t index, bool forWrite)
{
    if (ReadElement(result, arrayValue, self, index, forWrite, false))
        ReportRuntimeError("array_get :: Index [%d] out of range [%d]", g_VarIndexError.index, g_VarIndexError.length);
}

// The checks of the 1D and 2D setters: the array value, or null after the
// report. Names: {count text, not-an-array text}.
struct SetterTexts {
    const char* takes;
    const char* notArray;
    const char* notRow;
    const char* index;
};

constexpr SetterTexts kSet = {"array_set :: takes 3 arguments", "array_set :: argument 0 is not an array", nullptr,
                              "array_set :: variable Index [%d] out of range [%d]"};
constexpr SetterTexts kSetPre = {"array_set_pre :: takes 3 arguments", "array_set_pre :: argument 0 is not an array",
                                 nullptr, "array_set_pre :: variable Index [%d] out of range [%d]"};
constexpr SetterTexts kSet2D = {"array_set_2d :: takes 4 arguments", "array_set_2d :: argument 0 is not an array",
                                "array_set_2D :: first referenced entry is not an array",
                                "array_set_2d :: variable Index [%d] out of range [%d]"};
constexpr SetterTexts kSet2DPre = {"array_set_2d_pre :: takes 4 arguments",
                                   "array_set_2d_pre :: argument 0 is not an array",
                                   "array_set_2D_pre :: first referenced entry is not an array",
                                   "array_set_2d_pre :: variable Index [%d] out of range [%d]"};
constexpr SetterTexts kSet2DPost = {"array_set_2d_post :: takes 4 arguments",
                                    "array_set_2d_post :: argument 0 is not an array",
                                    "array_set_2D_post :: first referenced entry is not an array",
                                    "array_set_2d_post :: variable Index [%d] out of range [%d]"};

// array_set and array_set_pre; true when v was written.
bool Set1D(const SetterTexts& texts, KZObjectBase* self, int32_t argc, RValue* args)
{
    RValue* arrayValue = Follow(&args[0]);
    if (!IsArray(arrayValue)) {
        ReportRuntimeError("%s", texts.notArray);
        return false;
    }
    if (argc != 3 || arrayValue->arr == nullptr) {
        ReportRuntimeError("%s", texts.takes);
        return false;
    }
    const int32_t index = KZGI32(args, 1);
    if (WriteElement(arrayValue, &args[2], self, index)) {
        ReportRuntimeError(texts.index, g_VarIndexError.index, g_VarIndexError.length);
        return false;
    }
    return true;
}

// The 2D setters: fetches row i for writing, then (reading the old element
// into oldValue when asked) writes v at j.
void Set2D(const SetterTexts& texts, RValue* oldValue, KZObjectBase* self, int32_t argc, RValue* args)
{
    RValue* arrayValue = argc > 0 ? Follow(&args[0]) : nullptr;
    if (arrayValue == nullptr || !IsArray(arrayValue)) {
        ReportRuntimeError("%s", texts.notArray);
        return;
    }
    if (argc != 4) {
        ReportRuntimeError("%s", texts.takes);
        return;
    }
    if (arrayValue->arr == nullptr)
        return;
    const int32_t i = KZGI32(args, 1);
    const int32_t j = KZGI32(args, 2);
    RValue rowPointer;
    MakeUndefined(&rowPointer);
    rowPointer.flags = 0;
    bool refused;
    {
        ArrayOwnerScope owner(OwnerOf(arrayValue->arr));
        refused = ReadElement(&rowPointer, arrayValue, self, i, true, true);
    }
    if (refused) {
        ReportRuntimeError(texts.index, g_VarIndexError.index, g_VarIndexError.length);
        return;
    }
    RValue* row = RValue_GetKind(&rowPointer) == VALUE_PTR ? static_cast<RValue*>(rowPointer.ptr) : nullptr;
    if (row == nullptr || !IsArray(row) || row->arr == nullptr) {
        RValue_Release(&rowPointer);
        ReportRuntimeError("%s", texts.notRow);
        return;
    }
    if (oldValue != nullptr) {
        const int32_t length = ArrayRecord_Length(row->arr);
        if (j >= 0 && j < length) {
            CopyInto(oldValue, &row->arr->items[j]);
        } else {
            RValue_AssignReal(oldValue, 0.0);
            ReportRuntimeError(texts.index, j, length);
        }
    }
    if (WriteElement(row, &args[3], self, j))
        ReportRuntimeError(texts.index, g_VarIndexError.index, g_VarIndexError.length);
}

// The storage of record grown to hold index; false (after the memory
// manager's report) when it could not be.
bool Grow(ArrayRecord* record, int64_t index)
{
    if (index < record->length)
        return true;
    if (index >= 0x7FFFFFFF) {
        ReportRuntimeError("Memory allocation failed: Attempting to allocate %llu bytes\n",
                           static_cast<unsigned long long>((index + 1) * static_cast<int64_t>(sizeof(RValue))));
        return false;
    }
    return ArrayRecord_GrowToHold(record, static_cast<int32_t>(index));
}

// Stores x1 ... xk (args[first] on) at at ... at + k - 1, last first, through
// the slot writer with the array's own owner.
void WriteRun(RValue* arrayValue, KZObjectBase* self, int64_t at, int32_t first, int32_t argc, RValue* args)
{
    ArrayOwnerScope owner(OwnerOf(arrayValue->arr));
    for (int32_t n = argc - 1; n >= first; --n) {
        const int64_t index = at + (n - first);
        if (index >= 0x7FFFFFFF)
            continue;  // refused by Grow below already
        Variable_WriteSlot(arrayValue, &args[n], self, static_cast<int32_t>(index));
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Shared routines

ArrayRecord* Array_NewResult(RValue* result)
{
    ArrayRecord* record = ArrayRecord_Create();
    result->arr = record;
    result->flags = 0;
    result->kind = VALUE_ARRAY;
    if (record == nullptr)
        return nullptr;
    record->owner = g_ArrayOwnerSelf;
    KZObjectBase* holder = GC_TopOwner();
    GC_WriteBarrier(holder != nullptr ? holder : g_GlobalObject, record->thing);
    return record;
}

bool Array_Resize(ArrayRecord* record, int32_t length)
{
    if (record == nullptr)
        return true;
    length = std::max(length, 0);
    const int32_t old = ArrayRecord_Length(record);
    if (length < old) {
        for (int32_t i = length; i < old; ++i) {
            RValue_Release(&record->items[i]);
            MakeUndefined(&record->items[i]);
        }
        if (length == 0) {
            Mem_Free(record->items);
            record->items = nullptr;
        } else if (auto* items = static_cast<RValue*>(
                       KAVO_REALLOC(record->items, static_cast<size_t>(length) * sizeof(RValue)))) {
            record->items = items;
        }
        record->length = length;
    } else if (length > old) {
        ArrayRecord_GrowToHold(record, length - 1);
    }
    return true;
}

int32_t ArrayRecord_Equals(const ArrayRecord* a, const ArrayRecord* b)
{
    std::vector<EqualsPath> path;
    return EqualsOnPath(a, b, &path);
}

RValue* Array_Get(RValue* result, RValue* arrayValue, int32_t index, bool forWrite)
{
    RValue* value = Follow(arrayValue);
    if (!IsArray(value) || value->arr == nullptr) {
        RValue_Release(result);
        MakeUndefined(result);
        return result;
    }
    GetElement(result, value, g_ArrayOwnerSelf, index, forWrite);
    return result;
}

void Array_Set(RValue* arrayValue, int32_t index, const RValue* value)
{
    RValue args[3];
    args[0] = *arrayValue;
    args[1].flags = 0;
    RValue_InitReal(&args[1], index);
    args[2] = *value;
    Set1D(kSet, g_ArrayOwnerSelf, 3, args);
}

// ---------------------------------------------------------------------------
// Lengths

void F_ArrayLength(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const bool array = argc > 0 && IsArray(&args[0]);
    RValue_AssignReal(result, array ? ArrayRecord_Length(args[0].arr) : 0);
}

void F_ArrayHeight2D(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const bool array = argc == 1 && IsArray(&args[0]);
    RValue_AssignReal(result, array ? ArrayRecord_Length(args[0].arr) : 0);
}

void F_ArrayLength2D(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_AssignReal(result, 0.0);
    if (argc < 2)
        return;
    const int32_t index = KZGI32(args, 1);
    if (!IsArray(&args[0]) || index < 0 || index >= ArrayRecord_Length(args[0].arr))
        return;
    const RValue* element = &args[0].arr->items[index];
    if (IsArray(element))
        RValue_AssignReal(result, ArrayRecord_Length(element->arr));
}

// ---------------------------------------------------------------------------
// Element access

void F_ArrayGet(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    RValue* arrayValue = argc > 0 ? Follow(&args[0]) : nullptr;
    if (arrayValue == nullptr || !IsArray(arrayValue)) {
        const uint32_t kind = arrayValue != nullptr ? RValue_GetKind(arrayValue) : VALUE_UNDEFINED;
        ReportRuntimeError("array_get :: argument 0 is not an array %d(%08x)", static_cast<int32_t>(kind), kind);
        return;
    }
    if (arrayValue->arr == nullptr || argc < 2) {
        ReportRuntimeError("array_get :: takes 2 arguments");
        return;
    }
    const int32_t index = KZGI32(args, 1);
    const bool forWrite = argc > 2 && KZGB(args, 2);
    GetElement(result, arrayValue, AsObject(self), index, forWrite);
}

void F_ArraySet(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1) {
        ReportRuntimeError("%s", kSet.notArray);
        return;
    }
    Set1D(kSet, AsObject(self), argc, args);
}

void F_ArraySetPre(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1) {
        ReportRuntimeError("%s", kSetPre.notArray);
        return;
    }
    if (Set1D(kSetPre, AsObject(self), argc, args))
        CopyInto(result, &args[2]);
}

void F_ArraySetPost(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (argc != 3) {
        // Without the value there is nothing to write.
        ReportRuntimeError("array_set_post :: takes 3 arguments");
        return;
    }
    RValue* arrayValue = Follow(&args[0]);
    const int32_t index = KZGI32(args, 1);
    if (!IsArray(arrayValue)) {
        ReadElement(result, arrayValue, AsObject(self), index, false, false);  // reports the non-array
        return;
    }
    if (ReadElement(result, arrayValue, AsObject(self), index, false, false)) {
        ReportRuntimeError("array_set_post :: variable Index [%d] out of range [%d]", g_VarIndexError.index,
                           g_VarIndexError.length);
        return;
    }
    if (WriteElement(arrayValue, &args[2], AsObject(self), index))
        ReportRuntimeError("array_set_post :: variable Index [%d] out of range [%d]", g_VarIndexError.index,
                           g_VarIndexError.length);
}

void F_ArrayGet2D(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    RValue* arrayValue = argc > 0 ? Follow(&args[0]) : nullptr;
    if (arrayValue == nullptr || !IsArray(arrayValue)) {
        ReportRuntimeError("array_get_2D :: argument 0 is not an array");
        return;
    }
    if (argc != 3 || arrayValue->arr == nullptr) {
        ReportRuntimeError("array_get_2D :: takes 3 arguments");
        return;
    }
    const int32_t i = KZGI32(args, 1);
    const int32_t j = KZGI32(args, 2);
    const int32_t height = ArrayRecord_Length(arrayValue->arr);
    if (i < 0 || i >= height) {
        RValue_AssignReal(result, 0.0);
        ReportRuntimeError("array_get_2d :: variable Index [%d] out of range [%d]", i, height);
        return;
    }
    RValue* row = &arrayValue->arr->items[i];
    if (!IsArray(row)) {
        ReportRuntimeError("array_get_2D :: first referenced entry is not an array");
        return;
    }
    if (ReadElement(result, row, AsObject(self), j, false, false))
        ReportRuntimeError("array_get_2d :: variable Index [%d] out of range [%d]", g_VarIndexError.index,
                           g_VarIndexError.length);
}

void F_ArraySet2D(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    Set2D(kSet2D, nullptr, AsObject(self), argc, args);
}

void F_ArraySet2DPre(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    Set2D(kSet2DPre, nullptr, AsObject(self), argc, args);
    if (argc == 4 && IsArray(Follow(&args[0])))
        CopyInto(result, &args[3]);
}

void F_ArraySet2DPost(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    Set2D(kSet2DPost, result, AsObject(self), argc, args);
}

// ---------------------------------------------------------------------------
// Creation and shape

void F_ArrayCreate(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    const int32_t count = argc > 0 ? KZGI32(args, 0) : 0;
    ArrayRecord* record = Array_NewResult(result);
    if (record == nullptr || count <= 0)
        return;
    if (argc < 2) {
        Grow(record, count - 1);
        return;
    }
    // The first write grows the array once; stop when it could not.
    for (int32_t i = count - 1; i >= 0; --i) {
        ArrayRecord_SetGrow(result, &args[1], AsObject(self), i);
        if (record->length < count)
            return;
    }
}

void F_ArrayCreateExt(RValue* result, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    ArrayRecord* record = Array_NewResult(result);
    if (record == nullptr || argc < 2)
        return;
    const int32_t count = KZGI32(args, 0);
    const RValue* function = Arg_GetMethod(args, 1, self, other);
    if (function == nullptr || count <= 0)
        return;
    const RValue callee = *function;
    for (int32_t i = 0; i < count; ++i) {
        ArrayTempValue made;
        ArrayTempValue index;
        RValue_InitReal(&index.value, i);
        Method_CallValue(AsObject(self), AsObject(other), &made.value, &callee, 1, &index.value);
        ArrayRecord_SetGrow(result, &made.value, AsObject(self), i);
        if (record->length <= i)
            return;  // the storage could not be had (reported)
    }
}

void F_ArrayResize(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 2) {
        ReportRuntimeError("array_resize :: takes 2 arguments");
        return;
    }
    ArrayRecord* record = Arg_GetArray(args, 0, true);
    if (record == nullptr)
        return;
    const int32_t length = KZGI32(args, 1);
    Array_Resize(record, length);
}

void F_ArrayCopy(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (argc != 5) {
        ReportRuntimeError("array_copy :: takes 5 arguments");
        return;
    }
    ArrayRecord* dest = Arg_GetArray(args, 0, true);
    if (dest == nullptr)
        return;
    ArrayRecord* source = Arg_GetArray(args, 2, false);
    if (!IsArray(&args[2]))
        return;
    const ArrayRun run = ArrayRange(source, args, argc, 3, 4);
    if (run.count <= 0)
        return;
    const int32_t destLength = ArrayRecord_Length(dest);
    int64_t at = KZGI32(args, 1);
    if (at < 0)
        at = std::max<int64_t>(at + destLength, 0);
    if (!Grow(dest, at + run.count - 1))
        return;
    // Copies first, so that a run of dest itself is read before it is
    // overwritten whichever way the two overlap.
    ArrayTempValues copies(run.count);
    for (int32_t k = 0; k < run.count; ++k)
        RValue_CopyConstruct(copies.At(k), &source->items[run.start + k * run.step]);
    for (int32_t k = run.count - 1; k >= 0; --k)
        ArrayRecord_SetGrow(&args[0], copies.At(k), AsObject(self), static_cast<int32_t>(at + k));
}

// ---------------------------------------------------------------------------
// Ends

void F_ArrayPush(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1)
        return;
    ArrayRecord* record = Arg_GetArray(args, 0, true);
    if (record == nullptr)
        return;
    ArrayOwnerScope owner(OwnerOf(record));
    for (int32_t n = 1; n < argc; ++n) {
        const int32_t length = ArrayRecord_Length(args[0].arr);
        if (!Grow(args[0].arr, length))
            return;
        Variable_WriteSlot(&args[0], &args[n], AsObject(self), length);
    }
}

void F_ArrayPop(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ArrayRecord* record = argc > 0 ? Arg_GetArray(args, 0, true) : nullptr;
    const int32_t length = ArrayRecord_Length(record);
    if (length == 0)
        return;
    // The element moves into the result with its reference.
    RValue_Release(result);
    *result = record->items[length - 1];
    MakeUndefined(&record->items[length - 1]);
    Array_Resize(record, length - 1);
}

void F_ArrayShift(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ArrayRecord* record = argc > 0 ? Arg_GetArray(args, 0, true) : nullptr;
    const int32_t length = ArrayRecord_Length(record);
    if (length == 0)
        return;
    RValue_Release(result);
    *result = record->items[0];
    std::memmove(static_cast<void*>(record->items), record->items + 1,
                 static_cast<size_t>(length - 1) * sizeof(RValue));
    MakeUndefined(&record->items[length - 1]);
    Array_Resize(record, length - 1);
}

void F_ArrayFirst(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const ArrayRecord* record = argc > 0 ? Arg_GetArray(args, 0, false) : nullptr;
    if (ArrayRecord_Length(record) > 0)
        CopyInto(result, &record->items[0]);
}

void F_ArrayLast(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    const ArrayRecord* record = argc > 0 ? Arg_GetArray(args, 0, false) : nullptr;
    const int32_t length = ArrayRecord_Length(record);
    if (length > 0)
        CopyInto(result, &record->items[length - 1]);
}

void F_ArrayInsert(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 3) {
        ReportRuntimeError("array_insert :: takes at least 3 arguments.");
        return;
    }
    ArrayRecord* record = Arg_GetArray(args, 0, true);
    if (record == nullptr)
        return;
    const int32_t length = ArrayRecord_Length(record);
    int64_t at = KZGI32(args, 1);
    at = std::max<int64_t>(at, -static_cast<int64_t>(length));
    if (at < 0)
        at += length;
    const int32_t count = argc - 2;
    if (at < length) {
        if (!Grow(record, static_cast<int64_t>(length) + count - 1))
            return;
        RValue* items = record->items;
        std::memmove(static_cast<void*>(items + at + count), items + at,
                     static_cast<size_t>(length - at) * sizeof(RValue));
        std::memset(static_cast<void*>(items + at), 0, static_cast<size_t>(count) * sizeof(RValue));
    } else if (!Grow(record, at + count - 1)) {
        return;
    }
    WriteRun(&args[0], AsObject(self), at, 2, argc, args);
}

void F_ArrayDelete(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 3) {
        ReportRuntimeError("array_delete :: takes 3 arguments.");
        return;
    }
    ArrayRecord* record = Arg_GetArray(args, 0, true);
    if (record == nullptr)
        return;
    const double index = KZGR(args, 1);
    const double wanted = KZGR(args, 2);
    const int32_t length = ArrayRecord_Length(record);
    double from = index >= 0.0 ? std::fmin(index, length) : std::fmax(index + length, 0.0);
    if (std::isnan(from))
        from = 0.0;
    const int64_t f = static_cast<int64_t>(from);
    int64_t start;
    int64_t count;
    if (wanted >= 0.0) {
        count = static_cast<int64_t>(std::fmin(wanted, static_cast<double>(length - f)));
        start = f;
    } else {
        count = static_cast<int64_t>(std::fmin(-wanted, static_cast<double>(f + 1)));
        start = f - count + 1;
    }
    count = std::min<int64_t>(count, length - start);
    if (count <= 0 || start < 0)
        return;
    RValue* items = record->items;
    for (int64_t i = start; i < start + count; ++i)
        RValue_Release(&items[i]);
    std::memmove(static_cast<void*>(items + start), items + start + count,
                 static_cast<size_t>(length - start - count) * sizeof(RValue));
    for (int64_t i = length - count; i < length; ++i)
        MakeUndefined(&items[i]);
    Array_Resize(record, static_cast<int32_t>(length - count));
}

// ---------------------------------------------------------------------------
// Whole arrays

void F_ArrayEquals(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_AssignBool(result, false);
    if (argc != 2)
        ReportRuntimeError("array_equals :: takes 2 arguments");
    if (argc < 2)
        return;
    const ArrayRecord* a = Arg_GetArray(args, 0, false);
    if (!IsArray(&args[0]))
        return;
    const ArrayRecord* b = Arg_GetArray(args, 1, false);
    if (!IsArray(&args[1]))
        return;
    RValue_AssignBool(result, ArrayRecord_Equals(a, b) == 0);
}

void F_ArrayConcat(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 2) {
        ReportRuntimeError("array_concat :: needs at least 2 arguments to operate on");
        return;
    }
    ArrayRecord* record = Array_NewResult(result);
    if (record == nullptr)
        return;
    int64_t total = 0;
    for (int32_t n = 0; n < argc; ++n) {
        const ArrayRecord* part = Arg_GetArray(args, n, false);
        if (!IsArray(&args[n]))
            return;
        total += ArrayRecord_Length(part);
    }
    if (total == 0 || !Grow(record, total - 1))
        return;
    int64_t at = total;
    for (int32_t n = argc - 1; n >= 0; --n) {
        const ArrayRecord* part = args[n].arr;
        for (int32_t i = ArrayRecord_Length(part) - 1; i >= 0; --i)
            ArrayRecord_SetGrow(result, &part->items[i], AsObject(self), static_cast<int32_t>(--at));
    }
}

void F_ArraySetOwner(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1)
        return;
    g_ArrayOwnerSelf = reinterpret_cast<KZObjectBase*>(static_cast<intptr_t>(Arg_GetInt64(args, 0)));
}

namespace {
constexpr BuiltinBinding kBindings[] = {
    {"array_length", F_ArrayLength},
    {"array_length_1d", F_ArrayLength},
    {"array_length_2d", F_ArrayLength2D},
    {"array_height_2d", F_ArrayHeight2D},
    {"array_get", F_ArrayGet},
    {"array_set", F_ArraySet},
    {"array_set_pre", F_ArraySetPre},
    {"array_set_post", F_ArraySetPost},
    {"array_get_2D", F_ArrayGet2D},
    {"array_set_2D", F_ArraySet2D},
    {"array_set_2D_pre", F_ArraySet2DPre},
    {"array_set_2D_post", F_ArraySet2DPost},
    {"array_equals", F_ArrayEquals},
    {"array_create", F_ArrayCreate},
    {"array_copy", F_ArrayCopy},
    {"array_resize", F_ArrayResize},
    {"array_push", F_ArrayPush},
    {"array_pop", F_ArrayPop},
    {"array_shift", F_ArrayShift},
    {"array_insert", F_ArrayInsert},
    {"array_delete", F_ArrayDelete},
    {"array_first", F_ArrayFirst},
    {"array_last", F_ArrayLast},
    {"array_create_ext", F_ArrayCreateExt},
    {"array_concat", F_ArrayConcat},
    {"@@array_set_owner@@", F_ArraySetOwner},
};
} // namespace

BuiltinBindings ArrayAccess_Bindings() { return kBindings; }

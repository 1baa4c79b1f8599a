#include "engine/corelib/array_sorting.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/corelib/array_access.h"
#include "engine/corelib/array_iteration.h"
#include "engine/corelib/math_family.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/conversions.h"
#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/random.h"
#include "engine/runtime/value_compare.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/entry_points.h"
#include "engine/runtime/runtime_error.h"

namespace {

KZObjectBase* AsObject(CInstance* instance) { return reinterpret_cast<KZObjectBase*>(instance); }

bool IsArray(const RValue* value) { return RValue_GetKind(value) == VALUE_ARRAY; }

using SortComparator = int32_t (*)(const RValue* x, const RValue* y);

struct SortContext {
    RValue method;
    CInstance* self;
    CInstance* other;
};

std::vector<SortContext>& SortContextStack()
{
    static std::vector<SortContext> s_stack;
    return s_stack;
}

// Pushes a record for the length of one sort, popping it on every way out.
class SortContextScope {
public:
    explicit SortContextScope(const SortContext& context) { SortContextStack().push_back(context); }
    ~SortContextScope() { SortContextStack().pop_back(); }
    SortContextScope(const SortContextScope&) = delete;
    SortContextScope& operator=(const SortContextScope&) = delete;
};

// An in-place heap sort of the record's first n elements that only swaps
// and reads the storage afresh after every comparison: a comparison function
// may run any script, including one that resizes this array. When the array
// has been cut below n the sort stops where it is.
class RecordSorter {
public:
    RecordSorter(ArrayRecord* record, SortComparator compare)
        : m_record(record), m_count(ArrayRecord_Length(record)), m_compare(compare)
    {
    }

    void Sort()
    {
        for (int32_t start = m_count / 2 - 1; start >= 0 && !m_broken; --start)
            SiftDown(start, m_count);
        for (int32_t end = m_count - 1; end > 0 && !m_broken; --end) {
            Swap(0, end);
            SiftDown(0, end);
        }
    }

private:
    bool Less(int32_t i, int32_t j)
    {
        if (m_broken)
            return false;
        const int32_t answer = m_compare(&m_record->items[i], &m_record->items[j]);
        if (ArrayRecord_Length(m_record) < m_count)
            m_broken = true;
        return answer < 0;
    }
    void Swap(int32_t i, int32_t j)
    {
        if (!m_broken && i != j)
            std::swap(m_record->items[i], m_record->items[j]);
    }
    void SiftDown(int32_t root, int32_t end)
    {
        while (!m_broken) {
            int32_t child = 2 * root + 1;
            if (child >= end)
                return;
            if (child + 1 < end && Less(child, child + 1))
                ++child;
            if (!Less(root, child))
                return;
            Swap(root, child);
            root = child;
        }
    }

    ArrayRecord* m_record;
    int32_t m_count;
    SortComparator m_compare;
    bool m_broken = false;
};

// The lowest index of a run and the 8 x count random swaps over count
// elements from there; i is drawn before j.
void ShuffleRange(RValue* items, int32_t low, int32_t count)
{
    const int64_t swaps = 8 * static_cast<int64_t>(count);
    for (int64_t n = 0; n < swaps; ++n) {
        const int32_t i = static_cast<int32_t>(Random_Int(count));
        const int32_t j = static_cast<int32_t>(Random_Int(count));
        if (i != j)
            std::swap(items[low + i], items[low + j]);
    }
}

int32_t LowestIndex(const ArrayRun& run) { return run.step > 0 ? run.start : run.start - run.count + 1; }

// The array (argument 0) and the run of arguments 1 and 2.
ArrayRecord* BeginRun(int32_t argc, RValue* args, bool inPlace, ArrayRun* run)
{
    if (argc < 1)
        return nullptr;
    ArrayRecord* record = Arg_GetArray(args, 0, inPlace);
    if (!IsArray(&args[0]) || record == nullptr)
        return nullptr;
    *run = ArrayRange(record, args, argc, 1, 2);
    return record;
}

} // namespace

int32_t Sort_CompareAscending(const RValue* x, const RValue* y) { return RValue_Compare(x, y, g_MathEpsilon, false); }

int32_t Sort_CompareDescending(const RValue* x, const RValue* y) { return -Sort_CompareAscending(x, y); }

int32_t Sort_CompareByMethod(const RValue* x, const RValue* y)
{
    // Copied: a nested sort may grow the stack under this call.
    const SortContext context = SortContextStack().back();
    ArrayTempValues arguments(2);
    RValue_CopyConstruct(arguments.At(0), x);
    RValue_CopyConstruct(arguments.At(1), y);
    RValue* pointers[2] = {arguments.At(0), arguments.At(1)};
    ArrayTempValue answer;
    CallMethodValue(context.self, context.other, &answer.value, 2, &context.method, pointers);
    return RValue_ToInt32(&answer.value);
}

int32_t Sort_ContextDepth() { return static_cast<int32_t>(SortContextStack().size()); }

void F_ArraySort(RValue*, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    if (argc < 2) {
        ReportRuntimeError("array_sort :: takes 2 arguments");
        return;
    }
    ArrayRecord* record = Arg_GetArray(args, 0, true);
    if (record == nullptr)
        return;
    if (RValue_GetKind(&args[1]) == VALUE_BOOL) {
        RecordSorter(record, args[1].real != 0.0 ? Sort_CompareAscending : Sort_CompareDescending).Sort();
        return;
    }
    const RValue* method = Arg_GetMethod(args, 1, self, other);
    if (method == nullptr)
        return;
    SortContextScope context(SortContext{*method, self, other});
    RecordSorter(record, Sort_CompareByMethod).Sort();
}

void F_ArrayShuffle(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ArrayRecord* shuffled = Array_NewResult(result);
    ArrayRun run;
    const ArrayRecord* record = BeginRun(argc, args, false, &run);
    if (shuffled == nullptr || record == nullptr || run.count <= 0)
        return;
    if (!ArrayRecord_GrowToHold(shuffled, run.count - 1))
        return;
    const int32_t low = LowestIndex(run);
    {
        GCOwnerScope storing(shuffled->thing);
        for (int32_t k = 0; k < run.count; ++k)
            RValue_CopyConstruct(&shuffled->items[k], &record->items[low + k]);
    }
    ShuffleRange(shuffled->items, 0, run.count);
}

void F_ArrayShuffleExt(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ArrayRun run;
    ArrayRecord* record = BeginRun(argc, args, true, &run);
    if (record == nullptr || run.count <= 0)
        return;
    ShuffleRange(record->items, LowestIndex(run), run.count);
}

void F_ArrayUnique(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    ArrayRecord* unique = Array_NewResult(result);
    ArrayRun run;
    const ArrayRecord* record = BeginRun(argc, args, false, &run);
    if (unique == nullptr || record == nullptr)
        return;
    std::unordered_set<uint64_t> seen;
    int32_t appended = 0;
    for (int32_t k = 0; k < run.count; ++k) {
        const RValue* element = &record->items[run.start + k * run.step];
        if (seen.insert(RValue_Hash(element)).second)
            ArrayRecord_SetGrow(result, element, AsObject(self), appended++);
    }
    Array_Resize(unique, appended);
}

void F_ArrayUniqueExt(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    RValue_AssignReal(result, 0.0);
    ArrayRun run;
    const ArrayRecord* record = BeginRun(argc, args, true, &run);
    if (record == nullptr)
        return;
    std::unordered_set<uint64_t> seen;
    ArrayTempValues kept(0);
    for (int32_t k = 0; k < run.count; ++k) {
        const RValue* element = &record->items[run.start + k * run.step];
        if (seen.insert(RValue_Hash(element)).second)
            kept.Add(element);
    }
    for (int32_t n = 0; n < kept.Count(); ++n)
        ArrayRecord_SetGrow(&args[0], kept.At(n), AsObject(self), run.start + n * run.step);
    RValue_AssignReal(result, kept.Count());
}

void F_ArrayUnion(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 2) {
        ReportRuntimeError("array_union :: needs at least 2 arguments to operate on");
        return;
    }
    if (Array_NewResult(result) == nullptr)
        return;
    std::unordered_set<uint64_t> seen;
    std::vector<const RValue*> firstSeen;
    for (int32_t n = 0; n < argc; ++n) {
        const ArrayRecord* record = Arg_GetArray(args, n, false);
        if (!IsArray(&args[n]))
            return;
        for (int32_t i = 0; i < ArrayRecord_Length(record); ++i)
            if (seen.insert(RValue_Hash(&record->items[i])).second)
                firstSeen.push_back(&record->items[i]);
    }
    for (size_t n = firstSeen.size(); n-- > 0;)
        ArrayRecord_SetGrow(result, firstSeen[n], AsObject(self), static_cast<int32_t>(n));
}

void F_ArrayIntersection(RValue* result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 2) {
        ReportRuntimeError("array_intersection :: needs at least 2 arguments to operate on");
        return;
    }
    ArrayRecord* common = Array_NewResult(result);
    if (common == nullptr)
        return;
    // A key's mark is i - 1 after array i (counted from 1) when it occurred
    // in every array from the second to the i-th.
    std::unordered_map<uint64_t, int32_t> marks;
    for (int32_t i = 2; i <= argc; ++i) {
        const ArrayRecord* record = Arg_GetArray(args, i - 1, false);
        if (!IsArray(&args[i - 1]))
            return;
        for (int32_t n = 0; n < ArrayRecord_Length(record); ++n) {
            const uint64_t key = RValue_Hash(&record->items[n]);
            if (i == 2) {
                marks[key] = 1;
            } else if (auto found = marks.find(key); found != marks.end() && found->second == i - 2) {
                found->second = i - 1;
            }
        }
    }
    const ArrayRecord* first = Arg_GetArray(args, 0, false);
    if (!IsArray(&args[0]))
        return;
    int32_t appended = 0;
    for (int32_t n = 0; n < ArrayRecord_Length(first); ++n) {
        auto found = marks.find(RValue_Hash(&first->items[n]));
        if (found == marks.end() || found->second != argc - 1)
            continue;
        found->second = -1;
        ArrayRecord_SetGrow(result, &first->items[n], AsObject(self), appended++);
    }
    Array_Resize(common, appended);
}

namespace {
constexpr BuiltinBinding kBindings[] = {
    {"array_sort", F_ArraySort},
    {"array_shuffle", F_ArrayShuffle},
    {"array_shuffle_ext", F_ArrayShuffleExt},
    {"array_unique", F_ArrayUnique},
    {"array_unique_ext", F_ArrayUniqueExt},
    {"array_union", F_ArrayUnion},
    {"array_intersection", F_ArrayIntersection},
};
} // namespace

BuiltinBindings ArraySorting_Bindings() { return kBindings; }

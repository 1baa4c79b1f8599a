#include "engine/corelib/array_sorting.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/corelib/array_access.h"
#include "engine/runtime/method_call.h"
#include "engine/runtime/random.h"
#include "engine/vm/exceptions.h"
#include "tests/engine/corelib/corelib_fixture.h"

namespace {

using Reals = std::vector<double>;
void ExpectReals(const Reals& got, const Reals& want) { EXPECT_EQ(got, want); }

int g_compares = 0;
int g_throwAtCompare = -1;
double g_constantAnswer = 0;
RValue* g_sorted = nullptr;  // the array a comparator may resize
RValue* g_inner = nullptr;   // the array a comparator sorts
RValue g_innerComparator;

RValue* vsl_Script_YMinusX(CInstance*, CInstance*, RValue* result, int32_t, RValue** args)
{
    ++g_compares;
    RValue_AssignReal(result, RValue_AsReal(args[1]) - RValue_AsReal(args[0]));
    return result;
}

RValue* vsl_Script_XMinusY(CInstance*, CInstance*, RValue* result, int32_t, RValue** args)
{
    ++g_compares;
    RValue_AssignReal(result, RValue_AsReal(args[0]) - RValue_AsReal(args[1]));
    return result;
}

RValue* vsl_Script_Constant(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    RValue_AssignReal(result, g_constantAnswer);
    return result;
}

// Orders by text and throws at the chosen comparison.
RValue* vsl_Script_ByTextThrowing(CInstance*, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (++g_compares == g_throwAtCompare) {
        RValue thrown;
        thrown.flags = 0;
        RValue_InitReal(&thrown, 13);
        throw KZVSLException(thrown);
    }
    RValue_AssignReal(result, std::strcmp(RValue_StringTextOrEmpty(args[0]), RValue_StringTextOrEmpty(args[1])));
    return result;
}

// Sorts another array with its own function, then orders descending.
RValue* vsl_Script_NestedDescending(CInstance* self, CInstance* other, RValue* result, int32_t, RValue** args)
{
    EXPECT_EQ(Sort_ContextDepth(), 1);
    RValue innerArgs[2] = {*g_inner, g_innerComparator};
    RValue ignored;
    ignored.i64 = 0;
    ignored.flags = 0;
    ignored.kind = VALUE_UNDEFINED;
    F_ArraySort(&ignored, self, other, 2, innerArgs);
    EXPECT_EQ(Sort_ContextDepth(), 1);
    RValue_AssignReal(result, RValue_AsReal(args[1]) - RValue_AsReal(args[0]));
    return result;
}

// Cuts the sorted array to two elements at the first comparison.
RValue* vsl_Script_Cutting(CInstance*, CInstance*, RValue* result, int32_t, RValue** args)
{
    if (++g_compares == 1)
        Array_Resize(g_sorted->arr, 2);
    RValue_AssignReal(result, RValue_AsReal(args[0]) - RValue_AsReal(args[1]));
    return result;
}

class ArraySortingTest : public CorelibTest {
protected:
    void SetUp() override
    {
        CorelibTest::SetUp();
        g_compares = 0;
        g_throwAtCompare = -1;
        RValue_MakeMethod(&g_innerComparator, &vsl_Script_XMinusY, nullptr);
    }
    static RValue Arr(std::vector<double> reals)
    {
        RValue value;
        value.flags = 0;
        value.kind = VALUE_ARRAY;
        value.arr = ArrayRecord_Create();
        for (int32_t i = static_cast<int32_t>(reals.size()) - 1; i >= 0; --i) {
            RValue element = Real(reals[static_cast<size_t>(i)]);
            ArrayRecord_SetGrow(&value, &element, nullptr, i);
        }
        return value;
    }
    static RValue Share(const RValue& array)
    {
        RValue copy;
        RValue_CopyConstruct(&copy, &array);
        return copy;
    }
    static Reals Items(const RValue& array)
    {
        if (RValue_GetKind(&array) != VALUE_ARRAY)
            return {-999};
        Reals reals;
        for (int32_t i = 0; i < ArrayRecord_Length(array.arr); ++i)
            reals.push_back(RValue_AsReal(&array.arr->items[i]));
        return reals;
    }
    Reals CallItems(const char* name, std::vector<RValue> arguments)
    {
        RValue result = Call(name, std::move(arguments));
        Reals reals = Items(result);
        RValue_Release(&result);
        return reals;
    }
    static RValue Method(CompiledScriptFunction function)
    {
        RValue method;
        RValue_MakeMethod(&method, function, nullptr);
        return method;
    }
    Reals Sorted(Reals start, RValue order)
    {
        RValue a = Arr(std::move(start));
        RValue result = Call("array_sort", {Share(a), order});
        EXPECT_EQ(RValue_GetKind(&result), VALUE_UNDEFINED);
        return Items(a);
    }
};

TEST_F(ArraySortingTest, SortsByFlagAndByFunction)
{
    ExpectReals(Sorted({3, 1, 2}, Bool(true)), {1, 2, 3});
    ExpectReals(Sorted({3, 1, 2}, Bool(false)), {3, 2, 1});
    ExpectReals(Sorted({3, 1, 2}, Method(&vsl_Script_YMinusX)), {3, 2, 1});
    ExpectReals(Sorted({5, 4, 3, 9, 1, 1, 0, 7}, Method(&vsl_Script_XMinusY)), {0, 1, 1, 3, 4, 5, 7, 9});
    EXPECT_EQ(Sort_ContextDepth(), 0);
    EXPECT_STREQ(Error_GetLastText(), "");

    // A number is taken as a function index, not as an order: -7 names no
    // function, so nothing is sorted.
    Error_ClearLast();
    ExpectReals(Sorted({3, 1, 2}, Real(-7)), {3, 1, 2});
    EXPECT_STREQ(Error_GetLastText(), "array_sort :: argument 1 is neither a method or a function");
}

TEST_F(ArraySortingTest, TheSortIsNotStableAndTruncatesTheFunctionsAnswer)
{
    // Equal elements may change places: two elements the function calls
    // equal end up swapped.
    g_constantAnswer = 0;
    ExpectReals(Sorted({1, 2}, Method(&vsl_Script_Constant)), {2, 1});
    g_constantAnswer = -0.9;  // truncated to 0: the same as equal
    ExpectReals(Sorted({1, 2}, Method(&vsl_Script_Constant)), {2, 1});
    g_constantAnswer = -1;
    ExpectReals(Sorted({1, 2}, Method(&vsl_Script_Constant)), {1, 2});
}

TEST_F(ArraySortingTest, AComparatorMaySortAnotherArray)
{
    RValue inner = Arr({9, 8, 7});
    g_inner = &inner;
    ExpectReals(Sorted({1, 3, 2, 5, 4}, Method(&vsl_Script_NestedDescending)), {5, 4, 3, 2, 1});
    ExpectReals(Items(inner), {7, 8, 9});
    EXPECT_EQ(Sort_ContextDepth(), 0);
}

TEST_F(ArraySortingTest, AComparatorThatThrowsLeavesEveryElementOnce)
{
    const char* texts[] = {"d", "b", "a", "e", "c", "f"};
    for (int throwAt = 1; throwAt <= 8; ++throwAt) {
        SCOPED_TRACE(throwAt);
        RValue a = Arr({});
        for (int32_t i = 0; i < 6; ++i) {
            RValue text = Text(texts[i]);
            ArrayRecord_SetGrow(&a, &text, nullptr, i);
            RValue_Release(&text);
        }
        g_compares = 0;
        g_throwAtCompare = throwAt;
        EXPECT_THROW(Call("array_sort", {Share(a), Method(&vsl_Script_ByTextThrowing)}), KZVSLException);
        EXPECT_EQ(Sort_ContextDepth(), 0);
        std::vector<std::string> held;
        for (int32_t i = 0; i < ArrayRecord_Length(a.arr); ++i)
            held.push_back(RValue_StringTextOrEmpty(&a.arr->items[i]));
        std::sort(held.begin(), held.end());
        EXPECT_EQ(held, (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
        Array_Resize(a.arr, 0);  // each text is released exactly once
    }
}

TEST_F(ArraySortingTest, AComparatorThatCutsTheArrayStopsTheSort)
{
    RValue a = Arr({5, 4, 3, 2, 1});
    g_sorted = &a;
    Call("array_sort", {Share(a), Method(&vsl_Script_Cutting)});
    EXPECT_EQ(ArrayRecord_Length(a.arr), 2);
    EXPECT_EQ(Sort_ContextDepth(), 0);
}

TEST_F(ArraySortingTest, ShufflesFollowTheSeededGenerator)
{
    // Seed 1234 gives the draws (i, j) mod 3: (2,0) (2,1) (2,0) (2,1) (1,0)
    // (2,1) (2,2) (1,2) (1,0) (1,0) (2,1) (0,2) (0,2) (1,0) (0,1) (2,1) (0,0)
    // (1,2) (2,0) (1,1) (2,2) (2,0) (0,0) (0,1); swapping [10, 20, 30] by
    // them in turn leaves [10, 30, 20].
    Random_SetSeed(1234);
    ASSERT_EQ(Random_Next32(), 3168832223u);  // the generator the draws came from
    Random_SetSeed(1234);
    ExpectReals(CallItems("array_shuffle", {Arr({10, 20, 30})}), {10, 30, 20});
    Random_SetSeed(1234);
    RValue a = Arr({1, 10, 20, 30, 2});
    Call("array_shuffle_ext", {Share(a), Real(1), Real(3)});
    ExpectReals(Items(a), {1, 10, 30, 20, 2});
    Random_SetSeed(1234);
    RValue b = Arr({1, 10, 20, 30, 2});
    Call("array_shuffle_ext", {Share(b), Real(3), Real(-3)});  // the same elements, walked backwards
    ExpectReals(Items(b), {1, 10, 30, 20, 2});

    // An empty run draws nothing.
    Random_SetSeed(1234);
    ExpectReals(CallItems("array_shuffle", {Arr({})}), {});
    EXPECT_EQ(Random_Next32(), 3168832223u);

    Reals middle = CallItems("array_shuffle", {Arr({1, 2, 3, 4}), Real(1), Real(2)});
    std::sort(middle.begin(), middle.end());
    ExpectReals(middle, {2, 3});
    Reals backward = CallItems("array_shuffle", {Arr({1, 2, 3, 4}), Real(1), Real(-2)});
    std::sort(backward.begin(), backward.end());
    ExpectReals(backward, {1, 2});
    EXPECT_STREQ(Error_GetLastText(), "");
}

TEST_F(ArraySortingTest, SetOperationsMatchByHashKey)
{
    ExpectReals(CallItems("array_unique", {Arr({1, 2, 1, 3, 2})}), {1, 2, 3});
    RValue a = Arr({1, 2, 1, 3, 2});
    EXPECT_EQ(CallReal("array_unique_ext", {Share(a)}), 3.0);
    ExpectReals(Items(a), {1, 2, 3, 3, 2});
    ExpectReals(CallItems("array_union", {Arr({1, 2}), Arr({2, 3}), Arr({3, 4})}), {1, 2, 3, 4});
    ExpectReals(CallItems("array_intersection", {Arr({1, 2, 2, 3}), Arr({2, 3, 4}), Arr({3, 2})}), {2, 3});
    ExpectReals(CallItems("array_intersection", {Arr({1}), Arr({})}), {});
    ExpectReals(CallItems("array_intersection", {Arr({1, 2, 3}), Arr({3, 1}), Arr({2, 3}), Arr({3, 3})}), {3});

    // The real 1 and the int32 1 are different elements; equal texts are one.
    RValue mixed = Arr({1});
    RValue one;
    one.flags = 0;
    one.i64 = 0;
    one.i32 = 1;
    one.kind = VALUE_INT32;
    ArrayRecord_SetGrow(&mixed, &one, nullptr, 1);
    RValue unique = Call("array_unique", {Share(mixed)});
    EXPECT_EQ(ArrayRecord_Length(unique.arr), 2);
    RValue texts = Arr({});
    for (int32_t i = 0; i < 3; ++i) {
        RValue text = Text(i == 1 ? "y" : "x");
        ArrayRecord_SetGrow(&texts, &text, nullptr, i);
        RValue_Release(&text);
    }
    RValue uniqueTexts = Call("array_unique", {Share(texts)});
    EXPECT_EQ(ArrayRecord_Length(uniqueTexts.arr), 2);
    EXPECT_STREQ(Error_GetLastText(), "");

    ExpectReals(CallItems("array_union", {Arr({1}), Real(5)}), {});
    EXPECT_STREQ(Error_GetLastText(), "array_union :: argument 1 is not an array");
    RValue none = Call("array_union", {Arr({1})});
    EXPECT_EQ(RValue_GetKind(&none), VALUE_UNDEFINED);
    EXPECT_STREQ(Error_GetLastText(), "array_union :: needs at least 2 arguments to operate on");
    none = Call("array_intersection", {Arr({1})});
    EXPECT_EQ(RValue_GetKind(&none), VALUE_UNDEFINED);
    EXPECT_STREQ(Error_GetLastText(), "array_intersection :: needs at least 2 arguments to operate on");
}

} // namespace

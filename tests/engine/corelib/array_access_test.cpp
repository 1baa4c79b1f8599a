#include "engine/corelib/array_access.h"

#include <sys/resource.h>

#include <string>
#include <vector>

#include "engine/runtime/method_call.h"
#include "tests/engine/corelib/corelib_fixture.h"

namespace {

#if defined(KAVO_SANITIZE) || defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

RValue* vsl_Script_Square(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    const double x = argc > 0 ? RValue_AsReal(args[0]) : 0.0;
    RValue_AssignReal(result, x * x);
    return result;
}

class ArrayAccessTest : public CorelibTest {
protected:
    // A new array of reals; the test keeps it and passes Share(a) to calls.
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
    // Another holder of the same array (a reference taken).
    static RValue Share(const RValue& array)
    {
        RValue copy;
        RValue_CopyConstruct(&copy, &array);
        return copy;
    }
    // The elements as reals (nested arrays read as -1).
    static std::vector<double> Items(const RValue& array)
    {
        std::vector<double> reals;
        if (RValue_GetKind(&array) != VALUE_ARRAY)
            return {-999};
        for (int32_t i = 0; i < ArrayRecord_Length(array.arr); ++i) {
            const RValue* e = &array.arr->items[i];
            reals.push_back(RValue_GetKind(e) == VALUE_ARRAY ? -1.0 : RValue_AsReal(e));
        }
        return reals;
    }
    std::vector<double> CallReals(const char* name, std::vector<RValue> arguments)
    {
        RValue result = Call(name, std::move(arguments));
        std::vector<double> reals = Items(result);
        RValue_Release(&result);
        return reals;
    }
    static RValue Method(CompiledScriptFunction function)
    {
        RValue method;
        RValue_MakeMethod(&method, function, nullptr);
        return method;
    }
    static std::string LastError() { return Error_GetLastText(); }
};

using Reals = std::vector<double>;

// Plain functions: the braced argument lists would split a macro's arguments.
void ExpectReals(const Reals& got, const Reals& want) { EXPECT_EQ(got, want); }
void ExpectReal(double got, double want) { EXPECT_EQ(got, want); }

TEST_F(ArrayAccessTest, CreationGivesTheExpectedArraysAndNeutralResultsForBadCounts)
{
    ExpectReals(CallReals("array_create", {Real(3)}), (Reals{0, 0, 0}));
    ExpectReals(CallReals("array_create", {Real(3), Real(7)}), (Reals{7, 7, 7}));
    ExpectReals(CallReals("array_create", {Real(0), Real(5)}), Reals{});
    ExpectReals(CallReals("array_create", {Real(-4), Real(5)}), Reals{});
    ExpectReals(CallReals("array_create", {}), Reals{});
    ExpectReals(CallReals("array_create_ext", {Real(3), Method(&vsl_Script_Square)}), (Reals{0, 1, 4}));
    ExpectReals(CallReals("array_create_ext", {Real(-3), Method(&vsl_Script_Square)}), Reals{});
    ExpectReals(CallReals("array_concat", {Arr({1}), Arr({}), Arr({2, 3})}), (Reals{1, 2, 3}));
    EXPECT_STREQ(Error_GetLastText(), "");

    RValue single = Call("array_concat", {Arr({1})});
    EXPECT_EQ(RValue_GetKind(&single), VALUE_UNDEFINED);
    EXPECT_EQ(LastError(), "array_concat :: needs at least 2 arguments to operate on");
    Error_ClearLast();
    ExpectReals(CallReals("array_concat", {Arr({1}), Real(4)}), Reals{});
    EXPECT_EQ(LastError(), "array_concat :: argument 1 is not an array");
}

TEST_F(ArrayAccessTest, ElementWritesGrowInPlaceAndBadIndicesAreReportedInTheirOwnWords)
{
    RValue a = Arr({1, 2});
    RValue other = Share(a);  // a second holder sees every change
    Call("array_set", {Share(a), Real(5), Real(9)});
    EXPECT_EQ(Items(other), (Reals{1, 2, 0, 0, 0, 9}));
    EXPECT_STREQ(Error_GetLastText(), "");

    RValue b = Arr({1, 2});
    RValue old = Call("array_set_post", {Share(b), Real(5), Real(9)});
    EXPECT_EQ(LastError(), "array_set_post :: variable Index [5] out of range [2]");
    EXPECT_EQ(Items(b), (Reals{1, 2}));
    EXPECT_EQ(RValue_AsReal(&old), 0.0);
    Error_ClearLast();
    old = Call("array_set_post", {Share(b), Real(1), Real(9)});
    EXPECT_EQ(RValue_AsReal(&old), 2.0);
    EXPECT_EQ(Items(b), (Reals{1, 9}));

    const struct {
        const char* name;
        std::vector<RValue> args;
        const char* error;
        double result;
    } cases[] = {
        {"array_get", {Share(b), Real(7)}, "array_get :: Index [7] out of range [2]", 0},
        {"array_get", {Share(b), Real(-1)}, "array_get :: Index [-1] out of range [2]", 0},
        {"array_get", {Real(3), Real(0)}, "array_get :: argument 0 is not an array 0(00000000)", -1},
        {"array_set", {Share(b), Real(-2), Real(1)}, "array_set :: variable Index [-2] out of range [2]", -1},
        {"array_set", {Share(b), Real(0)}, "array_set :: takes 3 arguments", -1},
        {"array_set", {Real(1), Real(0), Real(1)}, "array_set :: argument 0 is not an array", -1},
        {"array_set_pre", {Share(b), Real(-1), Real(1)}, "array_set_pre :: variable Index [-1] out of range [2]", -1},
        {"array_get_2D", {Share(b), Real(0)}, "array_get_2D :: takes 3 arguments", -1},
        {"array_get_2D", {Share(b), Real(0), Real(0)}, "array_get_2D :: first referenced entry is not an array", -1},
        {"array_get_2D", {Share(b), Real(4), Real(0)}, "array_get_2d :: variable Index [4] out of range [2]", 0},
        {"array_set_2D", {Share(b), Real(-1), Real(0), Real(1)}, "array_set_2d :: variable Index [-1] out of range [2]",
         -1},
        {"array_set_2D", {Real(0), Real(0), Real(0), Real(1)}, "array_set_2d :: argument 0 is not an array", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Error_ClearLast();
        RValue result = Call(c.name, c.args);
        EXPECT_EQ(LastError(), c.error);
        if (c.result >= 0) {
            EXPECT_EQ(RValue_GetKind(&result), VALUE_REAL);
            EXPECT_EQ(RValue_AsReal(&result), c.result);
        }
        RValue_Release(&result);
    }
    EXPECT_EQ(Items(b), (Reals{1, 9}));  // none of the refused writes landed
}

TEST_F(ArrayAccessTest, TwoDimensionalFormsMakeRowsAndReadThem)
{
    RValue grid = Arr({});
    Call("array_set_2D", {Share(grid), Real(1), Real(2), Real(5)});
    ASSERT_EQ(Items(grid), (Reals{0, -1}));
    EXPECT_EQ(Items(grid.arr->items[1]), (Reals{0, 0, 5}));
    RValue pre = Call("array_set_2D_pre", {Share(grid), Real(1), Real(0), Real(4)});
    EXPECT_EQ(RValue_AsReal(&pre), 4.0);
    RValue post = Call("array_set_2D_post", {Share(grid), Real(1), Real(2), Real(6)});
    EXPECT_EQ(RValue_AsReal(&post), 5.0);
    ExpectReal(CallReal("array_get_2D", {Share(grid), Real(1), Real(2)}), 6.0);
    ExpectReal(CallReal("array_length_2d", {Share(grid), Real(1)}), 3.0);
    ExpectReal(CallReal("array_length_2d", {Share(grid), Real(0)}), 0.0);
    ExpectReal(CallReal("array_length_2d", {Share(grid), Real(-1)}), 0.0);
    ExpectReal(CallReal("array_height_2d", {Share(grid)}), 2.0);
    ExpectReal(CallReal("array_height_2d", {Share(grid), Real(0)}), 0.0);
    ExpectReal(CallReal("array_length", {Real(3)}), 0.0);
    EXPECT_STREQ(Error_GetLastText(), "");

    // array_get for writing hands out the element itself.
    RValue element = Undefined();
    Array_Get(&element, &grid, 1, true);
    ASSERT_EQ(RValue_GetKind(&element), VALUE_PTR);
    EXPECT_EQ(element.ptr, &grid.arr->items[1]);
    RValue none = Undefined();
    RValue number = Real(3);
    Array_Get(&none, &number, 0, false);
    EXPECT_EQ(RValue_GetKind(&none), VALUE_UNDEFINED);
    EXPECT_STREQ(Error_GetLastText(), "");
}

TEST_F(ArrayAccessTest, EndsInsertAndDeleteChangeTheGivenArray)
{
    struct Case {
        const char* name;
        Reals start;
        std::vector<double> extra;
        Reals expected;
    };
    const Case cases[] = {
        {"array_insert", {1, 2, 3}, {-1, 9}, {1, 2, 9, 3}},
        {"array_insert", {1}, {3, 9}, {1, 0, 0, 9}},
        {"array_insert", {1, 2}, {-10, 7, 8}, {7, 8, 1, 2}},
        {"array_insert", {1, 2}, {1, 7, 8}, {1, 7, 8, 2}},
        {"array_delete", {1, 2, 3, 4}, {-1, -2}, {1, 2}},
        {"array_delete", {1, 2, 3}, {1, 10}, {1}},
        {"array_delete", {1, 2, 3}, {3, -1}, {1, 2, 3}},
        {"array_delete", {1, 2, 3}, {-10, 1}, {2, 3}},
        {"array_delete", {1, 2, 3}, {0, -5}, {2, 3}},
        {"array_push", {1}, {2, 3}, {1, 2, 3}},
        {"array_resize", {1, 2, 3}, {1}, {1}},
        {"array_resize", {1}, {3}, {1, 0, 0}},
        {"array_resize", {1, 2}, {-5}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.extra[0]));
        RValue a = Arr(c.start);
        std::vector<RValue> args{Share(a)};
        for (double x : c.extra)
            args.push_back(Real(x));
        Call(c.name, args);
        EXPECT_EQ(Items(a), c.expected);
    }
    EXPECT_STREQ(Error_GetLastText(), "");

    RValue a = Arr({4, 5, 6});
    ExpectReal(CallReal("array_pop", {Share(a)}), 6.0);
    ExpectReal(CallReal("array_shift", {Share(a)}), 4.0);
    ExpectReal(CallReal("array_first", {Share(a)}), 5.0);
    ExpectReal(CallReal("array_last", {Share(a)}), 5.0);
    EXPECT_EQ(Items(a), (Reals{5}));
    RValue empty = Arr({});
    for (const char* name : {"array_pop", "array_shift", "array_first", "array_last"}) {
        RValue result = Call(name, {Share(empty)});
        EXPECT_EQ(RValue_GetKind(&result), VALUE_UNDEFINED) << name;
    }
    EXPECT_EQ(Items(empty), Reals{});

    Call("array_insert", {Share(a), Real(0)});
    EXPECT_EQ(LastError(), "array_insert :: takes at least 3 arguments.");
    Call("array_delete", {Share(a), Real(0)});
    EXPECT_EQ(LastError(), "array_delete :: takes 3 arguments.");
    a.arr->flags |= kArrayFlagImmutable;
    Call("array_push", {Share(a), Real(1)});
    EXPECT_EQ(LastError(), "array_push :: argument 0 cannot be an immutable array");
    EXPECT_EQ(Items(a), (Reals{5}));
}

TEST_F(ArrayAccessTest, CopyTakesTheRunAndSurvivesOverlap)
{
    RValue d = Arr({});
    Call("array_copy", {Share(d), Real(0), Arr({1, 2, 3}), Real(2), Real(-3)});
    EXPECT_EQ(Items(d), (Reals{3, 2, 1}));
    Call("array_copy", {Share(d), Real(5), Arr({7}), Real(0), Real(1)});
    EXPECT_EQ(Items(d), (Reals{3, 2, 1, 0, 0, 7}));
    Call("array_copy", {Share(d), Real(-1), Arr({8, 9}), Real(0), Real(2)});
    EXPECT_EQ(Items(d), (Reals{3, 2, 1, 0, 0, 8, 9}));

    // Within one array, in both directions.
    RValue s = Arr({1, 2, 3, 4});
    Call("array_copy", {Share(s), Real(0), Share(s), Real(1), Real(3)});
    EXPECT_EQ(Items(s), (Reals{2, 3, 4, 4}));
    RValue t = Arr({1, 2, 3, 4});
    Call("array_copy", {Share(t), Real(1), Share(t), Real(0), Real(3)});
    EXPECT_EQ(Items(t), (Reals{1, 1, 2, 3}));
    EXPECT_STREQ(Error_GetLastText(), "");
    Call("array_copy", {Share(t), Real(1), Share(t), Real(0)});
    EXPECT_EQ(LastError(), "array_copy :: takes 5 arguments");
}

TEST_F(ArrayAccessTest, EqualsComparesLengthsThenElementsWithTheEpsilon)
{
    RValue nested1 = Arr({1, 0});
    RValue nested2 = Arr({1, 0});
    RValue inner1 = Arr({2});
    RValue inner2 = Arr({2});
    ArrayRecord_SetGrow(&nested1, &inner1, nullptr, 1);
    ArrayRecord_SetGrow(&nested2, &inner2, nullptr, 1);
    EXPECT_TRUE(ArrayRecord_Equals(nested1.arr, nested2.arr) == 0);
    ExpectReal(CallReal("array_equals", {Arr({1}), Arr({1.000001})}), 1.0);
    ExpectReal(CallReal("array_equals", {Arr({1}), Arr({1, 2})}), 0.0);
    EXPECT_EQ(ArrayRecord_Equals(Arr({1}).arr, Arr({1, 2}).arr), 1);
    EXPECT_EQ(ArrayRecord_Equals(Arr({1, 5}).arr, Arr({1, 2}).arr), -1);

    // An array that holds itself ends the comparison instead of recursing.
    RValue self1 = Arr({1});
    RValue self2 = Arr({1});
    ArrayRecord_SetGrow(&self1, &self1, nullptr, 1);
    ArrayRecord_SetGrow(&self2, &self2, nullptr, 1);
    EXPECT_EQ(ArrayRecord_Equals(self1.arr, self2.arr), 0);

    ExpectReal(CallReal("array_equals", {Arr({1}), Arr({1}), Real(3)}), 1.0);
    EXPECT_EQ(LastError(), "array_equals :: takes 2 arguments");
}

TEST_F(ArrayAccessTest, AHugeLengthGoesThroughTheMemoryManagersFailureReport)
{
    if (kSanitized)
        GTEST_SKIP() << "sanitizer allocators stop on requests they cannot map";
    // A fixed address-space ceiling, so that the request fails on any machine.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    rlimit limited = saved;
    limited.rlim_cur = rlim_t{8} << 30;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);

    RValue a = Arr({1, 2});
    Call("array_resize", {Share(a), Real(2147483647)});
    const std::string resizeError = LastError();
    Error_ClearLast();
    RValue made = Call("array_create", {Real(2147483647), Real(3)});
    const std::string createError = LastError();
    Error_ClearLast();
    Call("array_set", {Share(a), Real(2147483600), Real(3)});
    const std::string setError = LastError();
    setrlimit(RLIMIT_AS, &saved);

    EXPECT_EQ(resizeError, "Memory allocation failed: Attempting to allocate 34359738352 bytes\n");
    EXPECT_EQ(Items(a), (Reals{1, 2}));
    EXPECT_EQ(createError, "Memory allocation failed: Attempting to allocate 34359738352 bytes\n");
    EXPECT_EQ(Items(made), Reals{});
    EXPECT_EQ(setError.rfind("Memory allocation failed", 0), 0u) << setError;
    EXPECT_EQ(Items(a), (Reals{1, 2}));
}

TEST_F(ArrayAccessTest, SetOwnerSetsTheRunningOwner)
{
    KZObjectBase* saved = g_ArrayOwnerSelf;
    Call("@@array_set_owner@@", {Real(4096)});
    EXPECT_EQ(reinterpret_cast<intptr_t>(g_ArrayOwnerSelf), 4096);
    g_ArrayOwnerSelf = saved;
}

} // namespace

#include "engine/corelib/array_iteration.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/corelib/array_access.h"
#include "engine/runtime/method_call.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/vm/exceptions.h"
#include "tests/engine/corelib/corelib_fixture.h"

namespace {

using Reals = std::vector<double>;
void ExpectReals(const Reals& got, const Reals& want) { EXPECT_EQ(got, want); }

// What the callbacks saw, as (element, index) pairs or reduce triples.
std::vector<std::vector<double>> g_calls;
// The array a callback may change, and the element that makes one throw.
RValue* g_walked = nullptr;
double g_throwAt = -1;

void Record(int32_t argc, RValue** args)
{
    std::vector<double> call;
    for (int32_t i = 0; i < argc; ++i)
        call.push_back(RValue_AsReal(args[i]));
    g_calls.push_back(call);
}

RValue* vsl_Script_Even(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    Record(argc, args);
    const int64_t x = static_cast<int64_t>(RValue_AsReal(args[0]));
    RValue_AssignBool(result, x % 2 == 0);
    return result;
}

RValue* vsl_Script_Double(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    Record(argc, args);
    if (RValue_AsReal(args[0]) == g_throwAt) {
        RValue thrown;
        thrown.flags = 0;
        RValue_InitStringCopy(&thrown, "stop");
        KZVSLException exception(thrown);
        RValue_Release(&thrown);
        throw exception;
    }
    RValue_AssignReal(result, 2 * RValue_AsReal(args[0]));
    return result;
}

RValue* vsl_Script_Add(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    Record(argc, args);
    RValue_AssignReal(result, RValue_AsReal(args[0]) + RValue_AsReal(args[1]));
    return result;
}

// Cuts the walked array to one element at the first call, or grows it.
RValue* vsl_Script_Cut(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    Record(argc, args);
    if (g_calls.size() == 1)
        Array_Resize(g_walked->arr, 1);
    RValue_AssignBool(result, true);
    return result;
}
RValue* vsl_Script_Grow(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    Record(argc, args);
    RValue more;
    more.flags = 0;
    RValue_InitReal(&more, 100);
    ArrayRecord_SetGrow(g_walked, &more, nullptr, ArrayRecord_Length(g_walked->arr));
    RValue_AssignBool(result, true);
    return result;
}

// A native built-in used as the callback: true for values above 1.
void NativeAboveOne(RValue* result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_AssignBool(result, RValue_AsReal(&args[0]) > 1.0);
}

class ArrayIterationTest : public CorelibTest {
protected:
    void SetUp() override
    {
        CorelibTest::SetUp();
        g_calls.clear();
        g_walked = nullptr;
        g_throwAt = -1;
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
};

TEST_F(ArrayIterationTest, RangesCountFromEitherEndAndStayInsideTheArray)
{
    RValue a = Arr({10, 20, 30});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        std::vector<double> offsetLength;
        ArrayRun expected;
    } cases[] = {
        {{}, {0, 1, 3}},
        {{1}, {1, 1, 2}},
        {{-1, -2}, {2, -1, 2}},
        {{10, 2}, {3, 1, 0}},
        {{-10, 2}, {0, 1, 2}},
        {{1, -5}, {1, -1, 2}},
        {{10, -2}, {2, -1, 2}},  // a backward run from past the end starts at the last element
        {{nan, nan}, {0, 1, 3}},
        {{0.9, 1.9}, {0, 1, 1}},
    };
    for (const auto& c : cases) {
        std::vector<RValue> args{Share(a)};
        for (double x : c.offsetLength)
            args.push_back(Real(x));
        const ArrayRun run = ArrayRange(a.arr, args.data(), static_cast<int32_t>(args.size()), 1, 2);
        EXPECT_EQ(run.start, c.expected.start);
        EXPECT_EQ(run.step, c.expected.step);
        EXPECT_EQ(run.count, c.expected.count);
    }
}

TEST_F(ArrayIterationTest, CallbacksSeeTheRunInOrderWithTheirIndices)
{
    Call("array_foreach", {Arr({10, 20, 30}), Method(&vsl_Script_Even), Real(-1), Real(-2)});
    EXPECT_EQ(g_calls, (std::vector<Reals>{{30, 2}, {20, 1}}));

    EXPECT_EQ(CallReal("array_all", {Arr({}), Method(&vsl_Script_Even)}), 1.0);
    EXPECT_EQ(CallReal("array_any", {Arr({}), Method(&vsl_Script_Even)}), 0.0);
    EXPECT_EQ(CallReal("array_find_index", {Arr({1, 2, 3}), Method(&vsl_Script_Even)}), 1.0);
    EXPECT_EQ(CallReal("array_all", {Arr({2, 3, 4}), Method(&vsl_Script_Even)}), 0.0);
    EXPECT_EQ(CallReal("array_any", {Arr({1, 3, 4}), Method(&vsl_Script_Even)}), 1.0);
    ExpectReals(CallItems("array_filter", {Arr({1, 2, 3, 4}), Method(&vsl_Script_Even)}), {2, 4});
    ExpectReals(CallItems("array_copy_while", {Arr({2, 4, 5, 6}), Method(&vsl_Script_Even)}), {2, 4});
    ExpectReals(CallItems("array_map", {Arr({1, 2}), Method(&vsl_Script_Double)}), {2, 4});
    ExpectReals(CallItems("array_reverse", {Arr({1, 2, 3, 4}), Real(1), Real(2)}), {3, 2});

    RValue a = Arr({1, 2, 3, 4});
    EXPECT_EQ(CallReal("array_filter_ext", {Share(a), Method(&vsl_Script_Even)}), 2.0);
    ExpectReals(Items(a), {2, 4, 3, 4});
    RValue b = Arr({1, 2});
    EXPECT_EQ(CallReal("array_map_ext", {Share(b), Method(&vsl_Script_Double)}), 2.0);
    ExpectReals(Items(b), {2, 4});
    RValue c = Arr({1, 2, 3, 4});
    EXPECT_EQ(CallReal("array_reverse_ext", {Share(c)}), 4.0);
    ExpectReals(Items(c), {4, 3, 2, 1});

    // A built-in made into a method works as a callback too.
    RValue native;
    RValue_InitObject(&native, JS_NewNativeFunction(&NativeAboveOne, 2, false));
    GC_AddRoot(native.obj);
    ExpectReals(CallItems("array_filter", {Arr({0, 1, 2, 3}), Share(native)}), {2, 3});
    // So does a built-in named by its function index.
    const int32_t abs = BuiltinFunction_FindIndex("abs");
    ASSERT_GE(abs, 0);
    ExpectReals(CallItems("array_map", {Arr({-1, 2, -3}), Real(abs)}), {1, 2, 3});
    EXPECT_STREQ(Error_GetLastText(), "");
}

TEST_F(ArrayIterationTest, ReduceStartsFromTheInitialValueOrTheFirstElement)
{
    EXPECT_EQ(CallReal("array_reduce", {Arr({1, 2, 3}), Method(&vsl_Script_Add)}), 6.0);
    EXPECT_EQ(g_calls, (std::vector<Reals>{{1, 2, 1}, {3, 3, 2}}));
    g_calls.clear();
    EXPECT_EQ(CallReal("array_reduce", {Arr({}), Method(&vsl_Script_Add), Real(10)}), 10.0);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(CallReal("array_reduce", {Arr({1, 2, 3}), Method(&vsl_Script_Add), Real(0), Real(-1), Real(-2)}), 5.0);
    EXPECT_STREQ(Error_GetLastText(), "");
    RValue none = Call("array_reduce", {Arr({}), Method(&vsl_Script_Add)});
    EXPECT_EQ(RValue_GetKind(&none), VALUE_UNDEFINED);
    EXPECT_STREQ(Error_GetLastText(), "array_reduce :: called with both empty array and no initial value");
}

TEST_F(ArrayIterationTest, SearchesMatchWithinTheEpsilon)
{
    EXPECT_EQ(CallReal("array_get_index", {Arr({1, 2, 3}), Real(2.000001)}), 1.0);
    EXPECT_EQ(CallReal("array_get_index", {Arr({1, 2, 3}), Real(2), Real(2)}), -1.0);
    EXPECT_EQ(CallReal("array_contains", {Arr({1, 2}), Real(3)}), 0.0);
    EXPECT_EQ(CallReal("array_contains", {Arr({1, 2}), Real(1)}), 1.0);
    const struct {
        Reals array;
        Reals values;
        bool all;
        bool expected;
    } cases[] = {
        {{1, 2, 3}, {1, 2}, true, true},
        {{1, 1, 2}, {1, 2}, true, false},
        {{1, 1}, {1, 2}, true, true},
        {{5}, {}, false, true},
        {{}, {1}, false, false},
        {{4, 5}, {9, 5}, false, true},
        {{4, 5}, {9, 8}, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CallReal("array_contains_ext", {Arr(c.array), Arr(c.values), Bool(c.all)}), c.expected ? 1.0 : 0.0);
    EXPECT_STREQ(Error_GetLastText(), "");
}

TEST_F(ArrayIterationTest, BadArgumentsGiveTheInitialResults)
{
    const struct {
        const char* name;
        double expected;  // -999: an empty array
    } cases[] = {
        {"array_all", 1}, {"array_any", 0}, {"array_find_index", -1}, {"array_filter", -999},
        {"array_map", -999}, {"array_copy_while", -999}, {"array_filter_ext", 0}, {"array_map_ext", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Error_ClearLast();
        RValue result = Call(c.name, {Real(3), Method(&vsl_Script_Even)});
        EXPECT_EQ(std::string(Error_GetLastText()), std::string(c.name) + " :: argument 0 is not an array");
        if (c.expected == -999) {
            ASSERT_EQ(RValue_GetKind(&result), VALUE_ARRAY);
            EXPECT_EQ(ArrayRecord_Length(result.arr), 0);
        } else {
            EXPECT_EQ(RValue_AsReal(&result), c.expected);
        }
        RValue_Release(&result);
    }
    Error_ClearLast();
    EXPECT_EQ(CallReal("array_any", {Arr({1}), Text("nope")}), 0.0);
    EXPECT_STREQ(Error_GetLastText(), "array_any :: argument 1 is neither a method or a function");
    Error_ClearLast();
    RValue frozen = Arr({1, 2});
    frozen.arr->flags |= kArrayFlagImmutable;
    EXPECT_EQ(CallReal("array_reverse_ext", {Share(frozen)}), 0.0);
    EXPECT_STREQ(Error_GetLastText(), "array_reverse_ext :: argument 0 cannot be an immutable array");
    ExpectReals(Items(frozen), {1, 2});
    Error_ClearLast();
    EXPECT_EQ(CallItems("array_map", {Arr({1})}), Reals{});
    EXPECT_STREQ(Error_GetLastText(), "array_map : requires at least 2 arguments");
}

TEST_F(ArrayIterationTest, ACallbackThatThrowsLeavesTheArrayAndTheWalkCleanly)
{
    RValue a = Arr({1, 2, 3});
    g_throwAt = 2;
    bool thrown = false;
    try {
        Call("array_map_ext", {Share(a), Method(&vsl_Script_Double)});
    } catch (const KZVSLException& exception) {
        thrown = true;
        EXPECT_STREQ(RValue_StringTextOrEmpty(&exception.Value()), "stop");
    }
    EXPECT_TRUE(thrown);
    // The first element was mapped before the throw; nothing after it.
    ExpectReals(Items(a), {2, 2, 3});
    EXPECT_EQ(g_calls.size(), 2u);
    // The next call works as usual.
    g_throwAt = -1;
    EXPECT_EQ(CallReal("array_map_ext", {Share(a), Method(&vsl_Script_Double)}), 3.0);
    ExpectReals(Items(a), {4, 4, 6});
}

TEST_F(ArrayIterationTest, ACallbackThatResizesTheWalkedArrayIsSafe)
{
    RValue a = Arr({1, 2, 3, 4});
    g_walked = &a;
    // Cut to one element at the first call: nothing past the new end is visited.
    ExpectReals(CallItems("array_filter", {Share(a), Method(&vsl_Script_Cut)}), {1});
    EXPECT_EQ(g_calls.size(), 1u);
    ExpectReals(Items(a), {1});

    // Grown at every call: the run keeps its count.
    g_calls.clear();
    RValue b = Arr({1, 2});
    g_walked = &b;
    EXPECT_EQ(CallReal("array_find_index", {Share(b), Method(&vsl_Script_Grow), Real(-1), Real(-2)}), 1.0);
    g_calls.clear();
    Call("array_foreach", {Share(b), Method(&vsl_Script_Grow)});
    EXPECT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(ArrayRecord_Length(b.arr), 6);
    EXPECT_STREQ(Error_GetLastText(), "");
}

} // namespace

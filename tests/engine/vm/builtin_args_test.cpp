// The argument getters of built-ins: what each accepts and converts, the
// exact text of each argument error (naming the running built-in), and the
// fallback each returns after reporting.
#include "engine/runtime/arrays.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/strings.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/builtin_registry.h"
#include "engine/vm/current_builtin.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/gc_owner.h"
#include "tests/engine/runtime/gc_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

RValue Make(uint32_t kind, int64_t payload)
{
    RValue v;
    v.i64 = payload;
    v.flags = 0;
    v.kind = kind;
    return v;
}
RValue Real(double d, uint32_t kind = VALUE_REAL)
{
    RValue v = Make(kind, 0);
    v.real = d;
    return v;
}
RValue Ref(int32_t type, int32_t index) { return Make(VALUE_REF, RefValue_Make(type, index)); }

// The stand-in for the `method` built-in: the result records the id asked for.
int g_MethodCalls = 0;
void FakeMethod(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ++g_MethodCalls;
    const bool shape = argc == 2 && RValue_GetKind(&args[0]) == VALUE_UNDEFINED && args[1].kind == VALUE_REAL;
    RValue_InitReal(result, shape ? args[1].real : -1.0);
}
void NoOp(RValue*, CInstance*, CInstance*, int32_t, RValue*) {}

const BuiltinFunction kRunning = {"array_sort", &NoOp, 2};

class BuiltinArgsTest : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        Error_SetCatching(false);
        Error_ClearLast();
        g_CurrentBuiltin = &kRunning;
        BuiltinFunction_FreeTable();
        BuiltinFunction_Register("abs", &NoOp, 1);
        BuiltinFunction_Register("method", &FakeMethod, 2);
        BuiltinFunction_Register("round", &NoOp, 1);
        g_MethodCalls = 0;
    }
    void TearDown() override
    {
        g_CurrentBuiltin = nullptr;
        BuiltinFunction_FreeTable();
        for (RValue& v : m_values)
            RValue_Release(&v);
        m_values.clear();
        CollectorTest::TearDown();
    }

    RValue String(const char* text)
    {
        RValue v = Make(VALUE_REAL, 0);
        RValue_InitStringCopy(&v, text);
        m_values.push_back(v);
        return v;
    }
    RValue Array(bool immutable)
    {
        RValue v = Make(VALUE_UNSET, 0);
        RValue* element = RValue_ArrayElementForWrite(&v, 0);
        RValue_AssignReal(element, 1);
        GC_PopOwners(1);
        if (immutable)
            v.arr->flags |= kArrayFlagImmutable;
        m_values.push_back(v);
        return v;
    }
    RValue Object(KZObjectBase* object)
    {
        GC_AddRoot(object);
        RValue v = Make(VALUE_OBJECT, 0);
        v.obj = object;
        return v;
    }
    RValue Struct()
    {
        KZObjectBase* object = NewStruct();
        JS_InitPlainStruct(object);
        return Object(object);
    }

    // The last report, then cleared.
    static std::string Report()
    {
        std::string text = Error_GetLastText();
        Error_ClearLast();
        return text;
    }

    std::vector<RValue> m_values;
};

// One getter's answer for one argument, with the report it gives.
struct NumberCase {
    const char* label;
    RValue arg;
    double expected;
    const char* report;  // "" for none
};

template <typename Getter>
void CheckNumbers(const char* getter, Getter get, const std::vector<NumberCase>& cases)
{
    for (const NumberCase& c : cases) {
        RValue args[3] = {Make(VALUE_UNDEFINED, 0), Make(VALUE_UNDEFINED, 0), c.arg};
        Error_ClearLast();
        const double actual = static_cast<double>(get(args, 2));
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(actual)) << getter << " " << c.label;
        } else {
            EXPECT_EQ(actual, c.expected) << getter << " " << c.label;
        }
        EXPECT_STREQ(Error_GetLastText(), c.report) << getter << " " << c.label;
    }
}

TEST_F(BuiltinArgsTest, RealAndFloatGetters)
{
    const RValue s5 = String("5"), sMinus5 = String("-5"), sMinus = String("-"), sHex = String("0x10"),
                 s12abc = String("12abc"), sAbc = String("abc");
    const RValue object = Struct();
    CheckNumbers("KZGR", KZGR,
                 {{"real", Real(2.5), 2.5, ""},
                  {"bool", Real(1, VALUE_BOOL), 1, ""},
                  {"text 5", s5, 5, ""},
                  {"text 0x10", sHex, 16, ""},
                  {"text 12abc", s12abc, kNaN, ""},
                  {"text -5", sMinus5, 0, "array_sort argument 3 incorrect type (string) expecting a Number (KZGR)"},
                  {"text abc", sAbc, 0, "array_sort argument 3 incorrect type (string) expecting a Number (KZGR)"},
                  {"struct", object, kNaN, ""},
                  {"int32", Make(VALUE_INT32, 0xFFFFFFFF), -1, ""},
                  {"ref", Ref(kRefTypeSprite, 9), 9, ""},
                  {"int64", Make(VALUE_INT64, (int64_t{1} << 53) + 1), 9007199254740992.0, ""},
                  {"undefined", Make(VALUE_UNDEFINED, 0), 0,
                   "array_sort argument 3 incorrect type (undefined) expecting a Number (KZGR)"},
                  {"ptr", Make(VALUE_PTR, 8), 0, "array_sort argument 3 incorrect type (ptr) expecting a Number (KZGR)"},
                  {"unset", Make(VALUE_UNSET, 0), 0,
                   "array_sort argument 3 incorrect type (unknown) expecting a Number (KZGR)"}});
    CheckNumbers("KZGF", KZGF,
                 {{"real", Real(0.1), static_cast<double>(0.1f), ""},
                  {"text -5", sMinus5, -5, ""},
                  {"text -", sMinus, 0, "array_sort argument 3 incorrect type (string) expecting a Number (KZGF)"},
                  {"int64", Make(VALUE_INT64, 7), 7, ""},
                  {"array", Array(false), 0, "array_sort argument 3 incorrect type (array) expecting a Number (KZGF)"},
                  {"null", Make(VALUE_NULL, 0), 0,
                   "array_sort argument 3 incorrect type (null) expecting a Number (KZGF)"}});
}

TEST_F(BuiltinArgsTest, IntegerGetters)
{
    const RValue s42 = String("42.9"), sBig = String("4294967301");
    CheckNumbers("KZGI32", KZGI32,
                 {{"3.99", Real(3.99), 3, ""},
                  {"-3.99", Real(-3.99), -3, ""},
                  {"2^32 + 5", Real(4294967301.0), 5, ""},
                  {"NaN", Real(kNaN), 0, ""},
                  {"text 42.9", s42, 42, ""},
                  {"text 2^32 + 5", sBig, 5, ""},
                  {"int64", Make(VALUE_INT64, 0x1FFFFFFFF), -1, ""},
                  {"ref", Ref(kRefTypeRoom, 3), 3, ""},
                  {"bool", Real(1, VALUE_BOOL), 1, ""},
                  {"vec3", Make(VALUE_VEC3, 0), 0,
                   "array_sort argument 3 incorrect type (vec3) expecting a Number (KZGI32)"}});
    CheckNumbers("KZGU32", KZGU32,
                 {{"-1.0", Real(-1.0), 4294967295.0, ""},
                  {"-2.5", Real(-2.5), 4294967294.0, ""},
                  {"3e9", Real(3e9), 3000000000.0, ""},
                  {"2^32 + 5", Real(4294967301.0), 5, ""},
                  {"int32 -1", Make(VALUE_INT32, 0xFFFFFFFF), 4294967295.0, ""},
                  {"undefined", Make(VALUE_UNDEFINED, 0), 0,
                   "array_sort argument 3 incorrect type (undefined) expecting a Number (KZGU32)"}});
    CheckNumbers("Arg_GetInt64", Arg_GetInt64,
                 {{"-3.99", Real(-3.99), -3, ""},
                  {"int32 -1", Make(VALUE_INT32, 0xFFFFFFFF), -1, ""},
                  {"ref -2", Ref(kRefTypeRoom, -2), -2, ""},
                  {"text 2^32 + 5", sBig, 4294967301.0, ""},
                  {"ptr", Make(VALUE_PTR, 1), 0,
                   "array_sort argument 3 incorrect type (ptr) expecting a Number"}});
    CheckNumbers("Arg_GetNumberOrPtr", Arg_GetNumberOrPtr,
                 {{"real", Real(-7.9), -7, ""},
                  {"ptr", Make(VALUE_PTR, 0x1000), 0x1000, ""},
                  {"int32", Make(VALUE_INT32, 0xFFFFFFFE), -2, ""},
                  {"bool", Real(1, VALUE_BOOL), -1,
                   "array_sort argument 3 incorrect type (bool) expecting a Number or Pointer"},
                  {"undefined", Make(VALUE_UNDEFINED, 0), -1,
                   "array_sort argument 3 incorrect type (undefined) expecting a Number or Pointer"}});
}

TEST_F(BuiltinArgsTest, BoolGetter)
{
    const RValue s1 = String("1"), sTrue = String("true");
    const RValue object = Struct();
    CheckNumbers("KZGB", KZGB,
                 {{"0.5", Real(0.5), 0, ""},
                  {"0.51", Real(0.51), 1, ""},
                  {"bool 0.25", Real(0.25, VALUE_BOOL), 1, ""},
                  {"bool NaN", Real(kNaN, VALUE_BOOL), 1, ""},
                  {"int32 -1", Make(VALUE_INT32, 0xFFFFFFFF), 0, ""},
                  {"int64", Make(VALUE_INT64, 2), 1, ""},
                  {"ptr", Make(VALUE_PTR, 0x10), 1, ""},
                  {"null ptr", Make(VALUE_PTR, 0), 0, ""},
                  {"struct", object, 1, ""},
                  {"undefined", Make(VALUE_UNDEFINED, 0), 0, ""},
                  {"text 1", s1, 1, ""},
                  {"text true", sTrue, 0,
                   "array_sort argument 3 incorrect type (string) expecting a Boolean (KZGB)"},
                  {"array", Array(false), 0, "array_sort argument 3 incorrect type (array) expecting a Boolean (KZGB)"}});
}

TEST_F(BuiltinArgsTest, StringGetter)
{
    RValue array = Array(false);
    RValue* element = RValue_ArrayElementForWrite(&array, 1);
    RValue text = String("a");
    RValue_Assign(element, &text);
    GC_PopOwners(1);
    RValue noRecord = Make(VALUE_STRING, 0);
    struct Case {
        const char* label;
        RValue arg;
        const char* text;
        const char* report;
    } cases[] = {
        {"string", String("hello"), "hello", ""},
        {"no record", noRecord, "", ""},
        {"2.5", Real(2.5), "2.50", ""},
        {"undefined", Make(VALUE_UNDEFINED, 0), "undefined", ""},
        {"array", array, "[ 1,\"a\" ]", ""},
        {"bool", Real(1, VALUE_BOOL), "1", ""},
        {"int64", Make(VALUE_INT64, -5), "-5", ""},
        {"ref", Ref(kRefTypeDsMap, 4), "ref ds_map 4", ""},
        {"a long number", Real(-123456789012.5), "-123456789012.50", ""},
        {"vec3", Make(VALUE_VEC3, 0), "", "array_sort argument 1 incorrect type (vec3) expecting a String (KZGS)"},
        {"unset", Make(VALUE_UNSET, 0), "", "array_sort argument 1 incorrect type (unknown) expecting a String (KZGS)"},
    };
    for (const Case& c : cases) {
        Error_ClearLast();
        const char* result = KZGS(&c.arg, 0);
        ASSERT_NE(result, nullptr) << c.label;
        EXPECT_STREQ(result, c.text) << c.label;
        EXPECT_STREQ(Error_GetLastText(), c.report) << c.label;
    }
}

TEST_F(BuiltinArgsTest, PointerStructArrayAndInstanceChecks)
{
    int target = 0;
    const RValue pointer = Make(VALUE_PTR, reinterpret_cast<int64_t>(&target));
    EXPECT_EQ(Arg_GetPointer(&pointer, 0), &target);
    const RValue real = Real(1);
    EXPECT_EQ(Arg_GetPointer(&real, 0), nullptr);
    EXPECT_EQ(Report(), "array_sort argument 1 incorrect type (number) expecting a Pointer");

    const RValue object = Struct();
    EXPECT_EQ(Arg_GetStruct(&object, 0), object.obj);
    const RValue method = Object(JS_NewNativeFunction(&NoOp, 0, false));
    EXPECT_EQ(Arg_GetStruct(&method, 0), method.obj);
    EXPECT_EQ(Report(), "");
    RValue args[2] = {real, Make(VALUE_UNDEFINED, 0)};
    EXPECT_EQ(Arg_GetStruct(args, 1), nullptr);
    EXPECT_EQ(Report(), "array_sort argument 2 incorrect type (undefined) needs to be a struct");

    // Array errors count the argument from 0.
    RValue arrays[3] = {Array(false), Array(true), real};
    EXPECT_EQ(Arg_GetArray(arrays, 0, true), arrays[0].arr);
    EXPECT_EQ(Arg_GetArray(arrays, 1, false), arrays[1].arr);
    EXPECT_EQ(Report(), "");
    EXPECT_EQ(Arg_GetArray(arrays, 1, true), nullptr);
    EXPECT_EQ(Report(), "array_sort :: argument 1 cannot be an immutable array");
    EXPECT_EQ(Arg_GetArray(arrays, 2, false), nullptr);
    EXPECT_EQ(Report(), "array_sort :: argument 2 is not an array");
    const RValue nullArray = Make(VALUE_ARRAY, 0);
    EXPECT_EQ(Arg_GetArray(&nullArray, 0, true), nullptr);
    EXPECT_EQ(Report(), "");

    Arg_RequireInstance(nullptr);
    EXPECT_EQ(Report(), "array_sort() must be called in an instance context");
    Arg_RequireInstance(reinterpret_cast<CInstance*>(object.obj));
    EXPECT_EQ(Report(), "array_sort() must be called in an instance context");
}

TEST_F(BuiltinArgsTest, MessagesNameUnknownFunctionWhenNoBuiltinRuns)
{
    g_CurrentBuiltin = nullptr;
    const RValue undefined = Make(VALUE_UNDEFINED, 0);
    KZGR(&undefined, 0);
    EXPECT_EQ(Report(), "Unknown Function argument 1 incorrect type (undefined) expecting a Number (KZGR)");
    Arg_GetArray(&undefined, 0, false);
    EXPECT_EQ(Report(), "Unknown Function :: argument 0 is not an array");
}

TEST_F(BuiltinArgsTest, FallbacksWhileErrorsAreCaught)
{
    Error_SetCatching(true);
    const RValue vec = Make(VALUE_VEC4, 0);
    EXPECT_EQ(KZGI32(&vec, 0), 0);
    EXPECT_STREQ(KZGS(&vec, 0), "");
    EXPECT_EQ(Arg_GetNumberOrPtr(&vec, 0), -1);
    EXPECT_EQ(Arg_GetRefIndex(&vec, 0, kRefTypeSprite, false), 0);
    EXPECT_TRUE(Error_Happened());
    EXPECT_EQ(Report(), "");
    Error_SetCatching(false);
}

TEST_F(BuiltinArgsTest, RefAndHandleGetters)
{
    struct Case {
        const char* label;
        RValue arg;
        int32_t index;
        const char* report;
        const char* quietReport;
    } cases[] = {
        {"ds_map 4", Ref(kRefTypeDsMap, 4), 4, "", ""},
        {"ds_list 4", Ref(kRefTypeDsList, 4), -1,
         "array_sort argument 2 incorrect type (ds_list) expecting a ds_map", ""},
        {"undefined", Make(VALUE_UNDEFINED, 0), -1,
         "array_sort argument 2 incorrect type (undefined) expecting a ds_map", ""},
        {"real 6.7", Real(6.7), 6, "", ""},
        {"vec3", Make(VALUE_VEC3, 0), 0, "array_sort argument 2 incorrect type (vec3) expecting a Number (KZGI32)",
         "array_sort argument 2 incorrect type (vec3) expecting a Number (KZGI32)"},
    };
    for (const Case& c : cases) {
        RValue args[2] = {Make(VALUE_UNDEFINED, 0), c.arg};
        EXPECT_EQ(Arg_GetRefIndex(args, 1, kRefTypeDsMap, false), c.index) << c.label;
        EXPECT_EQ(Report(), c.report) << c.label;
        EXPECT_EQ(Arg_GetRefIndex(args, 1, kRefTypeDsMap, true), c.index) << c.label;
        EXPECT_EQ(Report(), c.quietReport) << c.label;
    }
    const RValue object = Struct();
    EXPECT_EQ(Arg_GetRefIndex(&object, 0, kRefTypeBuffer, false), -1);
    EXPECT_EQ(Report(), "array_sort argument 1 incorrect type (struct) expecting a buffer");

    int slot = 0;
    void* table[6] = {&slot, &slot, nullptr, &slot, &slot, &slot};
    struct HandleCase {
        RValue arg;
        int32_t maximum;
        void* const* table;
        bool skip;
        int32_t index;
        const char* report;
    } handles[] = {
        {Ref(kRefTypeBuffer, 4), 5, nullptr, false, 4, ""},
        {Ref(kRefTypeBuffer, 5), 5, nullptr, false, 5,
         "array_sort argument 1 invalid reference to (buffer) - requested 5 max is 5"},
        {Ref(kRefTypeBuffer, 5), 5, nullptr, true, 5, ""},
        {Real(-1), 5, nullptr, false, -1, "array_sort argument 1 invalid reference to (buffer) - requested -1 max is 5"},
        {Ref(kRefTypeBuffer, 2), 6, table, false, 2,
         "array_sort argument 1 invalid reference to (buffer) - requested 2 max is 6"},
        {Ref(kRefTypeBuffer, 3), 6, table, false, 3, ""},
    };
    for (const HandleCase& h : handles) {
        EXPECT_EQ(Arg_GetHandleIndex(&h.arg, 0, kRefTypeBuffer, h.maximum, h.table, h.skip, false), h.index);
        EXPECT_EQ(Report(), h.report);
    }
    const RValue unknownType = Ref(0x3000000, 1);
    EXPECT_EQ(Arg_GetHandleIndex(&unknownType, 0, 0x3000000, 1, nullptr, false, false), 1);
    EXPECT_EQ(Report(), "array_sort argument 1 invalid reference to (unknown) - requested 1 max is 1");

    auto evenOnly = [](int32_t index) { return index % 2 == 0; };
    const RValue three = Ref(kRefTypeSurface, 3), four = Ref(kRefTypeSurface, 4);
    EXPECT_EQ(Arg_GetHandleChecked(&four, 0, kRefTypeSurface, evenOnly, false, false), 4);
    EXPECT_EQ(Report(), "");
    EXPECT_EQ(Arg_GetHandleChecked(&three, 0, kRefTypeSurface, evenOnly, false, false), 3);
    EXPECT_EQ(Report(), "array_sort argument 1 invalid reference to (surface) - requested 3");
    EXPECT_EQ(Arg_GetHandleChecked(&three, 0, kRefTypeSurface, evenOnly, true, false), 3);
    EXPECT_EQ(Arg_GetHandleChecked(&three, 0, kRefTypeSurface, nullptr, false, false), 3);
    EXPECT_EQ(Report(), "");
}

TEST_F(BuiltinArgsTest, CallableValues)
{
    const RValue method = Object(JS_NewNativeFunction(&NoOp, 0, false));
    RValue topBits = method;
    topBits.kind |= 0x1000000;  // only the whole kind word 6 is a method value
    const int32_t count = BuiltinFunction_GetCount();
    const RValue structValue = Struct();
    const RValue text = String("1");
    struct Case {
        const char* label;
        RValue value;
        bool callable;
    } cases[] = {
        {"method", method, true},
        {"method with top bits", topBits, false},
        {"struct", structValue, false},
        {"real 0", Real(0), true},
        {"real last built-in", Real(count - 1), true},
        {"real past the built-ins", Real(count), false},
        {"real -1", Real(-1), false},
        {"int32 1", Make(VALUE_INT32, 1), true},
        {"int64 2", Make(VALUE_INT64, 2), true},
        {"bool", Real(1, VALUE_BOOL), true},
        {"script id without scripts", Real(100000), false},
        {"script ref 1", Ref(kRefTypeScript, 1), true},
        {"sprite ref 1", Ref(kRefTypeSprite, 1), false},
        {"string", text, false},
        {"undefined", Make(VALUE_UNDEFINED, 0), false},
        {"ptr", Make(VALUE_PTR, 1), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RValue_IsMethodOrScriptIndex(&c.value), c.callable) << c.label;
    EXPECT_EQ(Report(), "");
}

TEST_F(BuiltinArgsTest, MethodGetter)
{
    RValue args[4] = {Object(JS_NewNativeFunction(&NoOp, 0, false)), Real(2), Ref(kRefTypeScript, 0), String("x")};
    EXPECT_EQ(Arg_GetMethod(args, 0, nullptr, nullptr), &args[0]);
    EXPECT_EQ(g_MethodCalls, 0);

    RValue* made = Arg_GetMethod(args, 1, nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, &args[1]);
    EXPECT_EQ(g_MethodCalls, 1);
    EXPECT_EQ(made->kind, VALUE_REAL);
    EXPECT_EQ(made->real, 2.0);

    made = Arg_GetMethod(args, 2, nullptr, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->real, 0.0);
    EXPECT_EQ(Report(), "");

    EXPECT_EQ(Arg_GetMethod(args, 3, nullptr, nullptr), nullptr);
    EXPECT_EQ(Report(), "array_sort :: argument 3 is neither a method or a function");
    EXPECT_EQ(g_MethodCalls, 2);
}

} // namespace

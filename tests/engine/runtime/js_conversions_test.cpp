#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/runtime/js_conversions.h"
#include "engine/runtime/js_to_number.h"
#include "engine/runtime/method_call.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/runtime_error.h"
#include "tests/engine/runtime/gc_fixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

int g_calls = 0;
std::string g_callOrder;

void ValueOf42(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    g_callOrder += "v";
    ++g_calls;
    RValue_InitReal(result, 42);
}
void ToStringText(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    g_callOrder += "s";
    RValue_InitStringCopy(result, "text");
}
void ReturnsUndefinedFlagless(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    g_callOrder += "o";
    // An object is no primitive: the conversion must look further.
    JS_NewObject(result);
}

class JsConversionsTest : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        g_calls = 0;
        g_callOrder.clear();
        Error_ClearLast();
    }
    static KZObjectBase* NewPlain()
    {
        RValue value;
        JS_NewObject(&value);
        GC_AddRoot(value.obj);
        return value.obj;
    }
    // A plain struct with no prototype: no inherited "toString".
    static KZObjectBase* NewBare()
    {
        KZObjectBase* object = NewPlain();
        object->m_prototype = nullptr;
        return object;
    }
    static void AddMethod(KZObjectBase* object, const char* name, ScriptNativeFunction body)
    {
        RValue value;
        RValue_InitObject(&value, JS_NewNativeFunction(body, 0, false));
        value.flags = 6;
        JS_DefineOwnProperty(object, name, &value, false);
    }
    static RValue Object(KZObjectBase* object)
    {
        RValue value;
        RValue_InitObject(&value, object);
        value.flags = 0;
        return value;
    }
    static RValue Real(double real)
    {
        RValue value;
        RValue_InitReal(&value, real);
        value.flags = 0;
        return value;
    }
    static RValue Kind(uint32_t kind, int64_t payload = 0)
    {
        RValue value;
        value.i64 = payload;
        value.flags = 0;
        value.kind = kind;
        return value;
    }
    static RValue Text(const char* text)
    {
        RValue value;
        RValue_InitStringCopy(&value, text);
        value.flags = 0;
        return value;
    }
    static RValue Bool(bool b)
    {
        RValue value;
        RValue_InitBool(&value, b);
        value.flags = 0;
        return value;
    }
    static std::string ToText(const RValue& value, int32_t* answer = nullptr)
    {
        RValue out;
        const int32_t a = JS_ToString(&out, &value);
        if (answer != nullptr)
            *answer = a;
        std::string text = RValue_GetKind(&out) == VALUE_STRING ? out.str->text : "<not a string>";
        RValue_Release(&out);
        return text;
    }
};

TEST_F(JsConversionsTest, ToNumberReadsTextAndPrimitives)
{
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {" \t0x1F \n", 31},   {"0x", kNaN},       {"12abc", kNaN},  {"", 0},          {"   ", 0},
        {"-Infinity", -kInf}, {"+Infinity", kInf}, {"Infinity", kInf}, {"1X5", kNaN},  {"-1.5e2", -150},
        {"\xC2\xA0" "7\xE2\x80\xA8", 7}, {"abc", kNaN}, {".5", 0.5}, {"+", kNaN},
    };
    for (const Case& c : cases) {
        RValue text = Text(c.text);
        RValue out = Real(-999);
        EXPECT_EQ(JS_ToNumber(&out, &text, false), 0) << c.text;
        EXPECT_EQ(RValue_GetKind(&out), VALUE_REAL) << c.text;
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(out.real)) << c.text;
        else
            EXPECT_EQ(out.real, c.expected) << c.text;
        RValue_Release(&text);
    }
    RValue wide = Text("0xFFFFFFFF");
    RValue out;
    JS_ToNumber(&out, &wide, false);
    ASSERT_EQ(RValue_GetKind(&out), VALUE_INT64);
    EXPECT_EQ(out.i64, 4294967295);
    RValue_Release(&wide);

    const RValue primitives[] = {Kind(VALUE_UNDEFINED), Kind(VALUE_NULL), Kind(VALUE_INT32, 9), Kind(VALUE_INT64, 1 << 20)};
    const double numbers[] = {0, 0, 9, 1 << 20};
    for (size_t i = 0; i < std::size(primitives); ++i) {
        EXPECT_EQ(JS_ToNumber(&out, &primitives[i], false), 0);
        EXPECT_EQ(out.real, numbers[i]) << i;
    }
}

TEST_F(JsConversionsTest, ToNumberReadsDecimalTextWithTheCLibraryRules)
{
    // After a sign the C library's own forms still count (hexadecimal,
    // "inf"); junk after the number, a lone exponent mark included, is NaN.
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"-0", -0.0},
        {" 1e3 ", 1000},
        {"+.5", 0.5},
        {"-.5e1", -5},
        {"5.", 5},
        {"0.1", 0.1},
        {"-12345.5", -12345.5},
        {"1e", kNaN},
        {"1e+", kNaN},
        {"+-5", kNaN},
        {"-", kNaN},
        {"-0x10", -16},
        {"-inf", -kInf},
        {"-nan", kNaN},
        {"9007199254740993", 9007199254740992.0},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"1e400", kInf},
        {"-1e-400", -0.0},
        {"12.5\xE2\x80\xA8", 12.5},
    };
    for (const Case& c : cases) {
        RValue text = Text(c.text);
        RValue out = Real(-999);
        EXPECT_EQ(JS_ToNumber(&out, &text, false), 0) << c.text;
        EXPECT_EQ(RValue_GetKind(&out), VALUE_REAL) << c.text;
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(out.real)) << c.text;
        } else {
            EXPECT_EQ(out.real, c.expected) << c.text;
            EXPECT_EQ(std::signbit(out.real), std::signbit(c.expected)) << c.text;
        }
        RValue_Release(&text);
    }
}

TEST_F(JsConversionsTest, ObjectsConvertThroughValueOfInNumberOrder)
{
    KZObjectBase* withValue = NewPlain();
    AddMethod(withValue, "valueOf", &ValueOf42);
    RValue object = Object(withValue);
    RValue out;
    EXPECT_EQ(JS_ToNumber(&out, &object, false), 0);
    EXPECT_EQ(out.real, 42);

    // Number order never falls back to "toString".
    KZObjectBase* textOnly = NewPlain();
    AddMethod(textOnly, "toString", &ToStringText);
    object = Object(textOnly);
    EXPECT_EQ(JS_ToNumber(&out, &object, false), 0);
    EXPECT_TRUE(std::isnan(out.real));
    EXPECT_EQ(g_callOrder, "v");

    // The "Date" class asks for text first unless a number is hinted.
    KZObjectBase* date = NewPlain();
    date->m_className = "Date";
    AddMethod(date, "valueOf", &ValueOf42);
    AddMethod(date, "toString", &ToStringText);
    RValue primitive;
    g_callOrder.clear();
    EXPECT_EQ(JS_DefaultValue(date, &primitive, VALUE_UNDEFINED), 0);
    EXPECT_STREQ(primitive.str->text, "text");
    RValue_Release(&primitive);
    EXPECT_EQ(JS_DefaultValue(date, &primitive, VALUE_INT32), 0);
    EXPECT_EQ(primitive.real, 42);
    EXPECT_EQ(g_callOrder, "sv");
}

TEST_F(JsConversionsTest, StringOrderTriesToStringThenValueOf)
{
    KZObjectBase* both = NewPlain();
    AddMethod(both, "toString", &ReturnsUndefinedFlagless);
    AddMethod(both, "valueOf", &ValueOf42);
    RValue object = Object(both);
    int32_t answer = -1;
    EXPECT_EQ(ToText(object, &answer), "42");
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(g_callOrder, "ov");

    // The root prototype's "toString" serves plain structs.
    RValue plain = Object(NewPlain());
    EXPECT_FALSE(ToText(plain, &answer).empty());
    EXPECT_EQ(answer, 0);

    RValue bare = Object(NewBare());
    RValue out;
    EXPECT_EQ(JS_ToString(&out, &bare), 1);
    EXPECT_EQ(RValue_GetKind(&out), VALUE_UNSET);
    RValue primitive;
    RValue_InitUnset(&primitive);
    EXPECT_EQ(F_JS_ToPrimitive(&primitive, &bare, VALUE_STRING), 1);
}

TEST_F(JsConversionsTest, ToStringOfPrimitives)
{
    struct Case {
        RValue value;
        const char* expected;
    };
    const Case cases[] = {
        {Kind(VALUE_INT32, 7), "7"},   {Real(-0.0), "0"},          {Real(kNaN), "NaN"},
        {Real(kInf), "Infinity"},      {Real(-kInf), "-Infinity"}, {Real(0.1), "0.1"},
        {Real(1e21), "1e+21"},         {Kind(VALUE_INT64, -5), "-5"}, {Kind(VALUE_UNDEFINED), "undefined"},
        {Kind(VALUE_NULL), "null"},    {Bool(true), "true"},       {Bool(false), "false"},
        {Kind(VALUE_PTR), "[[unknown]]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToText(c.value), c.expected) << c.expected;
    RValue text = Text("same");
    EXPECT_EQ(ToText(text), "same");
    RValue_Release(&text);
}

TEST_F(JsConversionsTest, ToBooleanAndIsCallable)
{
    RValue empty = Text("");
    RValue full = Text("x");
    RValue function = Object(JS_NewNativeFunction(&ValueOf42, 0, false));
    GC_AddRoot(function.obj);
    RValue plain = Object(NewPlain());
    struct Case {
        RValue value;
        bool truthy;
        bool callable;
    };
    const Case cases[] = {
        {Real(0), false, false},          {Real(kNaN), false, false},       {Real(-2), true, false},
        {Kind(VALUE_INT32, 0), false, false}, {Kind(VALUE_INT64, 1LL << 40), true, false},
        {Kind(VALUE_REF, 3), true, false}, {empty, false, false},            {full, true, false},
        {Bool(true), true, false},        {Kind(VALUE_UNDEFINED), false, false}, {Kind(VALUE_NULL), false, false},
        {plain, true, false},             {function, true, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(JS_ToBoolean(&cases[i].value), cases[i].truthy) << i;
        EXPECT_EQ(JS_IsCallable(&cases[i].value), cases[i].callable) << i;
    }
    RValue vector = Kind(VALUE_VEC3);
    EXPECT_FALSE(JS_IsCallable(&vector));
    EXPECT_STREQ(Error_GetLastText(), "unhandled type for JS_IsCallable 4");
    EXPECT_FALSE(JS_ToBoolean(&vector));
    EXPECT_STREQ(Error_GetLastText(), "unhandled type (4) for JS_ToBoolean");
    RValue_Release(&empty);
    RValue_Release(&full);
}

TEST_F(JsConversionsTest, Int32AndUint32Wrap)
{
    struct Case {
        double in;
        double int32;
        double uint32;
    };
    const Case cases[] = {
        {4294967295.0, -1, 4294967295.0}, {2147483648.0, 2147483648.0, 2147483648.0},
        {-1.5, -1, 4294967295.0},         {kNaN, 0, 0},
        {kInf, 0, 0},                     {-0.0, 0, 0},
        {4294967298.7, 2, 2},             {-2147483649.0, 2147483647.0, 2147483647.0},
    };
    for (const Case& c : cases) {
        RValue in = Real(c.in);
        RValue out;
        EXPECT_EQ(JS_ToInt32(&out, &in), 0);
        EXPECT_EQ(out.real, c.int32) << c.in;
        EXPECT_EQ(JS_ToUint32(&out, &in), 0);
        EXPECT_EQ(out.real, c.uint32) << c.in;
    }
    RValue hex = Text("0xFFFFFFFF");
    RValue out;
    EXPECT_EQ(JS_ToInt32(&out, &hex), 0);
    EXPECT_EQ(out.real, -1);
    RValue_Release(&hex);
    RValue array = Kind(VALUE_ARRAY);
    array.arr = nullptr;
    EXPECT_EQ(JS_ToInt32(&out, &array), 1);
}

TEST_F(JsConversionsTest, AbstractEqualsAcrossKinds)
{
    KZObjectBase* a = NewPlain();
    KZObjectBase* b = NewPlain();
    KZObjectBase* valued = NewPlain();
    AddMethod(valued, "valueOf", &ValueOf42);
    RValue one = Text("1");
    RValue fortyTwo = Text("42");
    RValue empty = Text("");
    struct Case {
        RValue left;
        RValue right;
        double expected;
    };
    const Case cases[] = {
        {one, Real(1), 1},
        {Real(1), one, 1},
        {Kind(VALUE_UNDEFINED), Kind(VALUE_NULL), 1},
        {Kind(VALUE_NULL), Kind(VALUE_UNDEFINED), 1},
        {Kind(VALUE_NULL), Real(0), 0},
        {Object(a), Object(b), 0},
        {Object(a), Object(a), 1},
        {Real(kNaN), Real(kNaN), 0},
        {Real(0.0), Real(-0.0), 1},
        {Bool(true), Real(1), 1},
        {Bool(true), one, 1},
        {empty, Bool(false), 1},
        {Kind(VALUE_UNDEFINED), Bool(false), 0},
        {Object(valued), Real(42), 1},
        {fortyTwo, Object(valued), 1},
        {Object(valued), Kind(VALUE_NULL), 0},
        {Kind(VALUE_INT32, 5), Real(5), 1},
        {Kind(VALUE_INT64, 5), Kind(VALUE_INT32, 5), 1},
        {one, Text("1"), 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        double out = -1;
        EXPECT_EQ(JS_AbstractEquals(&out, &cases[i].left, &cases[i].right), 0) << i;
        EXPECT_EQ(out, cases[i].expected) << i;
    }
    RValue_Release(const_cast<RValue*>(&cases[std::size(cases) - 1].right));

    // A struct without "valueOf" reads as NaN in number order: unequal, no failure.
    RValue bare = Object(NewBare());
    double out = -1;
    EXPECT_EQ(JS_AbstractEquals(&out, &bare, &one), 0);
    EXPECT_EQ(out, 0.0);
    EXPECT_EQ(JS_AbstractEquals(&out, &one, &bare), 0);
    EXPECT_EQ(out, 0.0);
    RValue_Release(&one);
    RValue_Release(&fortyTwo);
    RValue_Release(&empty);
}

TEST_F(JsConversionsTest, StrictEqualsComparesNumbersAcrossKindsOnly)
{
    RValue same1 = Text("same");
    RValue same2 = Text("same");
    RValue one = Text("1");
    KZObjectBase* a = NewPlain();
    struct Case {
        RValue left;
        RValue right;
        bool expected;
    };
    const Case cases[] = {
        {Bool(true), Real(1), true},          {Kind(VALUE_INT32, 5), Real(5), true},
        {same1, same2, true},                 {one, Real(1), false},
        {Real(kNaN), Real(kNaN), false},      {Real(-0.0), Real(0.0), true},
        {Kind(VALUE_NULL), Kind(VALUE_UNDEFINED), false}, {Kind(VALUE_NULL), Kind(VALUE_NULL), true},
        {Object(a), Object(a), true},         {Object(a), Object(NewPlain()), false},
        {Kind(VALUE_REF, 3), Kind(VALUE_INT64, 3), true},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(JS_StrictEquals(&cases[i].left, &cases[i].right), cases[i].expected) << i;
    RValue_Release(&same1);
    RValue_Release(&same2);
    RValue_Release(&one);
}

TEST_F(JsConversionsTest, LessThanOrdersStringsNumbersAndNaN)
{
    RValue ab = Text("ab");
    RValue abc = Text("abc");
    RValue b = Text("b");
    RValue accent = Text("\xC3\xA9");  // U+00E9, above "z"
    RValue z = Text("z");
    RValue ten = Text("10");
    KZObjectBase* valued = NewPlain();
    AddMethod(valued, "valueOf", &ValueOf42);
    struct Case {
        RValue left;
        RValue right;
        int expected;  // -1: undefined
    };
    const Case cases[] = {
        {ab, abc, 1},           {abc, ab, 0},          {ab, ab, 0},         {abc, b, 1},
        {z, accent, 1},         {Real(kNaN), Real(1), -1}, {Real(1), Real(2), 1}, {Real(2), Real(1), 0},
        {Real(-kInf), Real(0), 1}, {Real(kInf), Real(kInf), 0}, {Real(-0.0), Real(0.0), 0},
        {ten, Real(9), 0},      {Real(9), ten, 1},     {Object(valued), Real(43), 1},
        {Kind(VALUE_UNDEFINED), Real(1), 1}, {Bool(false), Bool(true), 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        RValue out;
        EXPECT_EQ(JS_LessThan(&out, &cases[i].left, &cases[i].right, true), 0) << i;
        if (cases[i].expected < 0) {
            EXPECT_EQ(RValue_GetKind(&out), VALUE_UNDEFINED) << i;
        } else {
            ASSERT_EQ(RValue_GetKind(&out), VALUE_REAL) << i;
            EXPECT_EQ(out.real, cases[i].expected) << i;
        }
    }

    // The order of the two conversions follows leftFirst.
    KZObjectBase* other = NewPlain();
    AddMethod(other, "valueOf", &ReturnsUndefinedFlagless);
    RValue left = Object(valued);
    RValue right = Object(other);
    RValue out;
    g_callOrder.clear();
    JS_LessThan(&out, &left, &right, false);
    EXPECT_EQ(g_callOrder, "ov");

    RValue bare = Object(NewBare());
    Error_ClearLast();
    RValue undefined = Kind(VALUE_UNDEFINED);
    // A bare struct in number order gives NaN, not a failure.
    EXPECT_EQ(JS_LessThan(&out, &bare, &undefined, true), 0);
    RValue vector = Kind(VALUE_VEC3);
    EXPECT_EQ(JS_LessThan(&out, &vector, &undefined, true), 1);
    EXPECT_STREQ(Error_GetLastText(), "Comparison failed to convert left argument to primitive value.");
    for (RValue* v : {&ab, &abc, &b, &accent, &z, &ten})
        RValue_Release(v);
}

} // namespace

// Conversions of values to C types (each kind against each conversion, with
// its fallback and report text), the string readers, the ref type table, the
// hash keys, the script number conversion, the printed text of values and
// their save form.
#include "engine/platform/crc32.h"
#include "engine/platform/ibuffer.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/js_to_number.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/text_buffer.h"
#include "engine/runtime/value_save.h"
#include "engine/runtime/value_text.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/gc_owner.h"
#include "tests/engine/runtime/gc_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// In the kind table: "the value's raw payload".
constexpr int64_t kPayload = INT64_MIN + 1;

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

class ConversionTest : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        Error_SetCatching(false);
        Error_ClearLast();
    }
    void TearDown() override
    {
        for (RValue& v : m_values)
            RValue_Release(&v);
        m_values.clear();
        CollectorTest::TearDown();
    }

    // Values released at the end of the test.
    RValue Keep(const RValue& v)
    {
        m_values.push_back(v);
        return v;
    }
    RValue String(const char* text)
    {
        RValue v = Make(VALUE_REAL, 0);
        RValue_InitStringCopy(&v, text);
        return Keep(v);
    }
    RValue Array(std::initializer_list<RValue> items)
    {
        RValue v = Make(VALUE_UNSET, 0);
        int32_t i = 0;
        for (const RValue& item : items) {
            RValue* element = RValue_ArrayElementForWrite(&v, i++);
            RValue_Assign(element, &item);
            GC_PopOwners(1);
        }
        if (i == 0)
            RValue_PrepareArrayWrite(&v, -1);
        return Keep(v);
    }
    // A plain struct kept alive as a root for the test.
    KZObjectBase* Struct()
    {
        KZObjectBase* object = NewStruct();
        JS_InitPlainStruct(object);
        GC_AddRoot(object);
        return object;
    }

    std::vector<RValue> m_values;
};

void ExpectReal(double expected, double actual, const char* label)
{
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << label;
    } else {
        EXPECT_EQ(expected, actual) << label;
    }
}

// ---------------------------------------------------------------- conversions

struct KindRow {
    const char* label;
    RValue value;
    double real;
    const char* realReport;
    bool boolean;
    const char* boolReport;
    int32_t i32;
    const char* i32Report;
    int64_t i64;
    const char* i64Report;
    int64_t pointer;
    const char* pointerReport;
};

TEST_F(ConversionTest, EveryKindThroughEveryConversion)
{
    const RValue emptyArray = Array({});
    const RValue structValue = Keep(Make(VALUE_OBJECT, 0));
    RValue object = structValue;
    object.obj = Struct();
    RValue nullText = String("x");
    const char* savedText = nullText.str->text;
    nullText.str->text = nullptr;  // restored below
    const RValue noRecord = Make(VALUE_STRING, 0);

    const KindRow rows[] = {
        {"real 3.9", Real(3.9), 3.9, "", true, "", 3, "", 3, "", 3, ""},
        {"real -3.9", Real(-3.9), -3.9, "", false, "", -3, "", -3, "", -3, ""},
        {"real 0.5", Real(0.5), 0.5, "", false, "", 0, "", 0, "", 0, ""},
        {"real 0.51", Real(0.51), 0.51, "", true, "", 0, "", 0, "", 0, ""},
        {"real 3e9", Real(3e9), 3e9, "", true, "", INT32_MIN, "", 3000000000, "", 3000000000, ""},
        {"real +inf", Real(kInf), kInf, "", true, "", INT32_MIN, "", INT64_MAX, "", INT64_MIN, ""},
        {"real -inf", Real(-kInf), -kInf, "", false, "", INT32_MIN, "", INT64_MIN, "", INT64_MIN, ""},
        {"real NaN", Real(kNaN), kNaN, "", false, "", INT32_MIN, "", 0, "", INT64_MIN, ""},
        {"real 1e19", Real(1e19), 1e19, "", true, "", INT32_MIN, "", INT64_MIN, "", INT64_MIN, ""},
        {"bool true", Real(1.0, VALUE_BOOL), 1.0, "", true, "", 1, "", 1, "", 1, ""},
        {"string 12abc", String("12abc"), 12.0, "", true, "", 12, "", 12, "", 0x12abc, ""},
        {"string abc", String("abc"), 0.0, "unable to convert string \"abc\" to number", false,
         "unable to convert string \"abc\" to bool", 0, "unable to convert string \"abc\" to integer", 0,
         "unable to convert string \"abc\" to int64", 0xabc, ""},
        {"string TRUE", String("TRUE"), 0.0, "unable to convert string \"TRUE\" to number", true, "", 0,
         "unable to convert string \"TRUE\" to integer", 0, "unable to convert string \"TRUE\" to int64", 0, ""},
        // The C library's decimal reader also takes hexadecimal text.
        {"string 0x1F", String("0x1F"), 31.0, "", true, "", 31, "", 31, "", 0x1F, ""},
        {"string 0b101", String("0b101"), 5.0, "", true, "", 5, "", 5, "", 0xb101, ""},
        {"string ref 5", String("ref 5"), 5.0, "", true, "", 0, "unable to convert string \"ref 5\" to integer", 0,
         "unable to convert string \"ref 5\" to int64", 0, ""},
        {"string null text", nullText, 0.0, "", false, "", 0, "", 0, "", 0, ""},
        {"string no record", noRecord, 0.0, "", false, "", 0, "", 0, "", 0, ""},
        {"array", emptyArray, 0.0, "REAL argument incorrect type array", false, "bool argument is array", 0,
         "I32 argument is array", 0, "INT64 argument is array", kPayload, ""},
        {"ptr", Make(VALUE_PTR, 0x123456789), 0.0, "REAL argument incorrect type ptr", true, "", 0x23456789, "",
         0x123456789, "", 0x123456789, ""},
        {"null ptr", Make(VALUE_PTR, 0), 0.0, "REAL argument incorrect type ptr", false, "", 0, "", 0, "", 0, ""},
        {"vec3", Make(VALUE_VEC3, 0), 0.0, "REAL argument incorrect type vec3", false, "bool argument incorrect type 4",
         0, "I32 argument incorrect type 4", 0, "I64 argument incorrect type 4", 0, "PTR argument incorrect type 4"},
        {"undefined", Make(VALUE_UNDEFINED, 0), 0.0, "REAL argument incorrect type undefined", false, "", 0,
         "I32 argument is undefined", 0, "I64 argument is undefined", 0, "PTR argument is undefined"},
        {"struct", object, kNaN, "", true, "", INT32_MIN, "", 0, "", kPayload, ""},
        {"int32 -7", Make(VALUE_INT32, 0xFFFFFFF9), -7.0, "", false, "", -7, "", -7, "", -7, ""},
        {"vec4", Make(VALUE_VEC4, 0), 0.0, "REAL argument incorrect type vec4", false, "bool argument incorrect type 8",
         0, "I32 argument incorrect type 8", 0, "I64 argument incorrect type 8", 0, "PTR argument incorrect type 8"},
        {"vec44", Make(VALUE_VEC44, 0), 0.0, "REAL argument incorrect type vec44", false,
         "bool argument incorrect type 9", 0, "I32 argument incorrect type 9", 0, "I64 argument incorrect type 9", 0,
         "PTR argument incorrect type 9"},
        {"int64 2^32+5", Make(VALUE_INT64, 0x100000005), 4294967301.0, "", true, "", 5, "", 0x100000005, "",
         0x100000005, ""},
        {"accessor", Make(VALUE_ACCESSOR, 0), 0.0, "REAL argument incorrect type accessor", false,
         "bool argument incorrect type 11", 0, "I32 argument incorrect type 11", 0, "I64 argument incorrect type 11", 0,
         "PTR argument incorrect type 11"},
        {"null", Make(VALUE_NULL, 0), 0.0, "REAL argument incorrect type null", false,
         "bool argument incorrect type 12", 0, "I32 argument incorrect type 12", 0, "I64 argument incorrect type 12", 0,
         "PTR argument incorrect type 12"},
        {"iterator", Make(VALUE_ITERATOR, 0), 0.0, "REAL argument incorrect type iterator", false,
         "bool argument incorrect type 14", 0, "I32 argument incorrect type 14", 0, "I64 argument incorrect type 14",
         0, "PTR argument incorrect type 14"},
        {"ref sprite -2", Ref(kRefTypeSprite, -2), -2.0, "", false, "", -2, "", -2, "", -2, ""},
        {"ref sprite 4", Ref(kRefTypeSprite, 4), 4.0, "", true, "", 4, "", 4, "", 4, ""},
        {"unset", Make(VALUE_UNSET, 0), 0.0, "REAL argument is unset", false, "bool argument is unset", 0,
         "I32 argument is unset", 0, "I64 argument is unset", 0, "PTR argument is unset"},
    };

    for (const KindRow& row : rows) {
        const RValue* v = &row.value;
        Error_ClearLast();
        ExpectReal(row.real, RValue_ToReal(v), row.label);
        EXPECT_STREQ(Error_GetLastText(), row.realReport) << row.label;
        Error_ClearLast();
        EXPECT_EQ(RValue_ToBool(v), row.boolean) << row.label;
        EXPECT_STREQ(Error_GetLastText(), row.boolReport) << row.label;
        Error_ClearLast();
        EXPECT_EQ(RValue_ToInt32(v), row.i32) << row.label;
        EXPECT_STREQ(Error_GetLastText(), row.i32Report) << row.label;
        Error_ClearLast();
        EXPECT_EQ(RValue_ToInt64(v), row.i64) << row.label;
        EXPECT_STREQ(Error_GetLastText(), row.i64Report) << row.label;
        Error_ClearLast();
        EXPECT_EQ(RValue_ToPointer(v), row.pointer == kPayload ? v->i64 : row.pointer) << row.label;
        EXPECT_STREQ(Error_GetLastText(), row.pointerReport) << row.label;
    }
    nullText.str->text = savedText;
}

TEST_F(ConversionTest, FallbacksHoldWhileErrorsAreCaught)
{
    Error_SetCatching(true);
    const RValue abc = String("abc");
    const RValue unset = Make(VALUE_UNSET, 0);
    EXPECT_EQ(RValue_ToReal(&abc), 0.0);
    EXPECT_EQ(RValue_ToInt32(&unset), 0);
    EXPECT_FALSE(RValue_ToBool(&abc));
    EXPECT_STREQ(Error_GetLastText(), "");
    EXPECT_TRUE(Error_Happened());
    Error_SetCatching(false);
}

TEST_F(ConversionTest, ObjectsConvertThroughValueOf)
{
    KZObjectBase* object = Struct();
    auto valueOf = [](RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(result, 41.6); };
    KZObjectBase_AddObject(object, "valueOf", JS_NewNativeFunction(valueOf, 0, false), 0);
    const RValue v = Keep(Make(VALUE_OBJECT, 0));
    RValue value = v;
    value.obj = object;
    EXPECT_EQ(RValue_ToReal(&value), 41.6);
    EXPECT_EQ(RValue_ToInt32(&value), 41);
    EXPECT_EQ(RValue_ToInt64(&value), 41);
    EXPECT_STREQ(Error_GetLastText(), "");
}

TEST_F(ConversionTest, KindNames)
{
    const char* names[] = {"number", "string", "array", "ptr", "vec3", "undefined", "struct", "int32",
                           "vec4", "vec44", "int64", "accessor", "null", "bool", "iterator", "ref"};
    for (uint32_t kind = 0; kind < 16; ++kind) {
        const RValue v = Make(kind | 0x5000000u, 0);
        EXPECT_STREQ(RValue_KindName(&v), names[kind]) << kind;
    }
    EXPECT_STREQ(RValue_KindName(&m_values.emplace_back(Make(VALUE_UNSET, 0))), "unknown");
    const RValue sixteen = Make(16, 0);
    EXPECT_STREQ(RValue_KindName(&sixteen), "unknown");
    RValue method = Make(VALUE_OBJECT, 0);
    method.obj = JS_NewNativeFunction(nullptr, 0, false);
    GC_AddRoot(method.obj);
    EXPECT_STREQ(RValue_KindName(&method), "method");
    method.obj = Struct();
    EXPECT_STREQ(RValue_KindName(&method), "struct");
}

// ---------------------------------------------------------------- string readers

TEST(StringParseTest, Numbers)
{
    struct Case {
        const char* text;
        bool read;
        double value;
    } cases[] = {
        {"12abc", true, 12},     {"abc", false, 0},      {"0b101", true, 5},       {"0b", false, 0},
        {"0b2", false, 0},       {"ref 5", true, 5},      {"ref5", false, 0},       {"  -2.5e1x", true, -25},
        {"", false, 0},          {".5", true, 0.5},
        // The C library's forms beyond plain decimals, also after "ref ".
        {"+5", true, 5},         {" \n7", true, 7},      {"0x1p4", true, 16},      {"ref 0x10", true, 16},
        {"ref -2.5", true, -2.5}, {"ref abc", false, 0},  {"-inf", true, -std::numeric_limits<double>::infinity()},
        {"1e400", true, std::numeric_limits<double>::infinity()}, {"9007199254740993", true, 9007199254740992.0},
    };
    for (const Case& c : cases) {
        double out = -1;
        EXPECT_EQ(String_ParseNumber(c.text, &out), c.read) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }
    double out = -1;
    EXPECT_FALSE(String_ParseNumber(nullptr, &out));
    EXPECT_EQ(out, 0.0);
}

TEST(StringParseTest, BoolsAndIntegers)
{
    struct BoolCase {
        const char* text;
        bool read;
        bool value;
    } bools[] = {{"TRUE", true, true}, {"False", true, false}, {"0.51", true, true}, {"0.5", true, false},
                 {"yes", false, false}, {"truex", false, false}, {"ref 1", true, true}};
    for (const BoolCase& c : bools) {
        bool out = !c.value;
        EXPECT_EQ(String_ParseBool(c.text, &out), c.read) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }

    struct IntCase {
        const char* text;
        bool read;
        int64_t i32;
        int64_t i64;
    } ints[] = {
        {"0x1F", true, 31, 31},
        {"0b1101z", true, 13, 13},
        {"  -42abc", true, -42, -42},
        {"+7", true, 7, 7},
        {"99999999999", true, INT32_MAX, 99999999999},
        {"-99999999999", true, INT32_MIN, -99999999999},
        {"99999999999999999999", true, INT32_MAX, INT64_MAX},
        {"0x", false, 0, 0},
        {"1.9", true, 1, 1},
        {"x1", false, 0, 0},
    };
    for (const IntCase& c : ints) {
        int32_t out32 = -1;
        int64_t out64 = -1;
        EXPECT_EQ(String_ParseInt32(c.text, &out32), c.read) << c.text;
        EXPECT_EQ(out32, c.i32) << c.text;
        EXPECT_EQ(String_ParseInt64(c.text, &out64), c.read) << c.text;
        EXPECT_EQ(out64, c.i64) << c.text;
    }
}

// ---------------------------------------------------------------- ref types

TEST(RefTypeTest, TableLookups)
{
    EXPECT_STREQ(RefType_Name(0x8000005), "time source");
    EXPECT_STREQ(RefType_Name(0x100000D), "particle system resource");
    EXPECT_STREQ(RefType_Name(0x4000001), "instance");
    EXPECT_STREQ(RefType_Name(0x1000010), "unknown");
    EXPECT_STREQ(RefType_Name(-1), "unknown");
    EXPECT_EQ(RefType_FromName("Sprite"), -1);
    EXPECT_EQ(RefType_FromName("sprite"), 0x1000001);
    EXPECT_EQ(RefType_FromName("ds_priority"), 0x2000020);
    EXPECT_EQ(RefType_FromName("sprit"), -1);
    EXPECT_EQ(RefType_FromName(nullptr), -1);

    std::set<int32_t> codes;
    std::set<std::string> names;
    for (const RefTypeEntry& entry : g_RefTypes) {
        codes.insert(entry.code);
        names.insert(entry.name);
        EXPECT_EQ(RefType_FromName(entry.name), entry.code) << entry.name;
        EXPECT_STREQ(RefType_Name(entry.code), entry.name);
        const int32_t group = entry.code & 0x0F000000;
        EXPECT_TRUE(group == 0x1000000 || group == 0x2000000 || group == 0x4000000 || group == 0x8000000)
            << entry.name;
    }
    EXPECT_EQ(codes.size(), 30u);
    EXPECT_EQ(names.size(), 30u);
}

// ---------------------------------------------------------------- hashes

TEST(Crc32Test, RegisterWithoutFinalInversion)
{
    // The standard check value of "123456789" is 0xCBF43926 after inversion.
    EXPECT_EQ(CRC32_ComputeString("123456789"), ~0xCBF43926u);
    EXPECT_EQ(CRC32_ComputeString(""), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_ComputeString(nullptr), 0xFFFFFFFFu);
    EXPECT_NE(CRC32_ComputeString("a"), CRC32_ComputeString("b"));
}

TEST_F(ConversionTest, HashKeys)
{
    const RValue text = String("123456789");
    RValue nullText = String("y");
    const char* saved = nullText.str->text;
    nullText.str->text = nullptr;
    const RValue noRecord = Make(VALUE_STRING, 0);
    const RValue undefinedA = Make(VALUE_UNDEFINED, 0);
    const RValue undefinedB = Make(VALUE_UNDEFINED, 0x1234);
    const RValue minusOne = Make(VALUE_INT32, 0xFFFFFFFF);
    const RValue int64 = Make(VALUE_INT64, 0x123456789AB);
    const RValue real = Real(3.9);
    const RValue negative = Real(-3.9);
    const RValue array = Array({Real(1)});
    const RValue nullArray = Make(VALUE_ARRAY, 0);

    EXPECT_EQ(RValue_Hash(&text), uint64_t{~0xCBF43926u});
    EXPECT_EQ(RValue_Hash(&nullText), 0xFFFFFFFFu);
    EXPECT_EQ(RValue_Hash(&noRecord), 0u);
    EXPECT_EQ(RValue_Hash(&undefinedA), 1u);
    EXPECT_EQ(RValue_Hash(&undefinedB), 1u);
    EXPECT_EQ(RValue_Hash(&minusOne), UINT64_MAX);
    EXPECT_EQ(RValue_Hash(&int64), 0x123456789ABu);
    EXPECT_EQ(RValue_Hash(&real), static_cast<uint64_t>(real.i64));
    EXPECT_STREQ(Error_GetLastText(), "");
    const RValue unset = Make(VALUE_UNSET, 77);
    EXPECT_EQ(RValue_Hash(&unset), 77u);
    EXPECT_STREQ(Error_GetLastText(), "HASH argument is unset");

    EXPECT_EQ(RValue_Hash32(&text), ~0xCBF43926u);
    EXPECT_EQ(RValue_Hash32(&noRecord), 0u);
    EXPECT_EQ(RValue_Hash32(&real), 3u);
    EXPECT_EQ(RValue_Hash32(&negative), static_cast<uint32_t>(-3));
    EXPECT_EQ(RValue_Hash32(&array), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(array.arr->items)));
    EXPECT_EQ(RValue_Hash32(&nullArray), 0u);
    EXPECT_EQ(RValue_Hash32(&undefinedB), 1u);
    EXPECT_EQ(RValue_Hash32(&int64), 0x456789ABu);
    nullText.str->text = saved;
}

// ---------------------------------------------------------------- script number conversion

TEST_F(ConversionTest, ScriptNumberOfStrings)
{
    struct Case {
        const char* text;
        uint32_t kind;
        double value;
    } cases[] = {
        {" 0x1F ", VALUE_REAL, 31},
        {"0XfF", VALUE_REAL, 255},
        {"0xFFFFFFFF", VALUE_INT64, 4294967295.0},
        {"0x", VALUE_REAL, kNaN},
        {"12abc", VALUE_REAL, kNaN},
        {"", VALUE_REAL, 0},
        {" \t\n", VALUE_REAL, 0},
        {"-Infinity", VALUE_REAL, -kInf},
        {"+Infinity ", VALUE_REAL, kInf},
        {"Infinityx", VALUE_REAL, kNaN},
        {"1X5", VALUE_REAL, kNaN},
        {"\xC2\xA0 -2.5e1 \xE3\x80\x80", VALUE_REAL, -25},
        {".5", VALUE_REAL, 0.5},
        {"-", VALUE_REAL, kNaN},
        {"abc", VALUE_REAL, kNaN},
    };
    for (const Case& c : cases) {
        const RValue text = String(c.text);
        RValue out = Real(-1);
        EXPECT_EQ(JS_ToNumber(&out, &text, false), 0) << c.text;
        EXPECT_EQ(RValue_GetKind(&out), c.kind) << c.text;
        ExpectReal(c.value, c.kind == VALUE_INT64 ? static_cast<double>(out.i64) : out.real, c.text);
    }
    const RValue small = String("0x10");
    RValue out = Real(-1);
    JS_ToNumber(&out, &small, true);
    EXPECT_EQ(RValue_GetKind(&out), VALUE_INT64);
    EXPECT_EQ(out.i64, 16);

    // Kinds without a number form leave the result alone.
    const RValue array = Array({});
    out = Real(-1);
    EXPECT_EQ(JS_ToNumber(&out, &array, false), 1);
    EXPECT_EQ(out.real, -1.0);
}

// ---------------------------------------------------------------- printing

std::string Print(const RValue* value, int32_t startCapacity = 4)
{
    int32_t capacity = startCapacity;
    char* start = static_cast<char*>(KAVO_ALLOC(static_cast<size_t>(capacity), false));
    start[0] = '\0';
    char* cursor = start;
    RValue_PrintToBuffer(&cursor, &start, &capacity, value);
    EXPECT_EQ(static_cast<size_t>(cursor - start), std::strlen(start));
    EXPECT_LT(static_cast<int32_t>(std::strlen(start)), capacity);
    std::string text(start);
    Mem_Free(start);
    return text;
}

TEST_F(ConversionTest, PrintedTextOfEachKind)
{
    struct Case {
        const char* label;
        RValue value;
        const char* text;
    } cases[] = {
        {"2.5", Real(2.5), "2.50"},
        {"3.0", Real(3.0), "3"},
        {"-0.0", Real(-0.0), "0"},
        {"-7", Real(-7), "-7"},
        {"1/3", Real(1.0 / 3), "0.33"},
        {"2^53", Real(9007199254740992.0), "9007199254740992"},
        {"-2^63", Real(-9223372036854775808.0), "-9223372036854775808"},
        {"1e19", Real(1e19), "10000000000000000000.00"},
        {"NaN", Real(kNaN), "NaN"},
        {"inf", Real(kInf), "inf"},
        {"-inf", Real(-kInf), "-inf"},
        {"bool true", Real(1, VALUE_BOOL), "1"},
        {"bool 0", Real(0, VALUE_BOOL), "0"},
        {"bool NaN", Real(kNaN, VALUE_BOOL), "1"},
        {"string", String("a long text that outgrows the buffer"), "a long text that outgrows the buffer"},
        {"string no record", Make(VALUE_STRING, 0), ""},
        {"int32", Make(VALUE_INT32, 0xFFFFFFF9), "-7"},
        {"int64", Make(VALUE_INT64, INT64_MIN), "-9223372036854775808"},
        {"ref", Ref(kRefTypeTimeSource, 12), "ref time source 12"},
        {"ref of no type", Ref(0x77, -1), "ref unknown -1"},
        {"undefined", Make(VALUE_UNDEFINED, 0), "undefined"},
        {"null ptr", Make(VALUE_PTR, 0), "null"},
        {"ptr", Make(VALUE_PTR, 0xABC), "0xabc"},
        {"null object", Make(VALUE_OBJECT, 0), "null"},
        {"vec3", Make(VALUE_VEC3, 0), ""},
        {"null", Make(VALUE_NULL, 0), ""},
        {"iterator", Make(VALUE_ITERATOR, 0), ""},
        {"array", Array({String("a"), Real(1)}), "[ \"a\",1 ]"},
        {"empty array", Array({}), "[  ]"},
        {"nested", Array({Array({Real(2.5), String("b")}), Make(VALUE_UNDEFINED, 0)}),
         "[ [ 2.50,\"b\" ],undefined ]"},
        {"null array record", Make(VALUE_ARRAY, 0), "\"Warning: recursive array found\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Print(&c.value), c.text) << c.label;
        EXPECT_EQ(ValuePrint_Depth(), 0) << c.label;
    }
    EXPECT_STREQ(Error_GetLastText(), "");
    const RValue unset = Make(VALUE_UNSET, 0);
    EXPECT_EQ(Print(&unset), "");
    EXPECT_STREQ(Error_GetLastText(), "STRING argument is unset");
}

TEST_F(ConversionTest, ArrayThatHoldsItselfPrintsAWarning)
{
    RValue array = Array({Real(1)});
    RValue* element = RValue_ArrayElementForWrite(&array, 1);
    RValue_Assign(element, &array);
    GC_PopOwners(1);
    EXPECT_EQ(Print(&array), "[ 1,\"Warning: recursive array found\" ]");
    EXPECT_FALSE(ValuePrint_IsVisited(array.arr));
    // The same array twice side by side is not a recursion.
    const RValue pair = Array({Array({Real(1)}), Real(0)});
    RValue* second = RValue_ArrayElementForWrite(const_cast<RValue*>(&pair), 1);
    RValue_Assign(second, &pair.arr->items[0]);
    GC_PopOwners(1);
    EXPECT_EQ(Print(&pair), "[ [ 1 ],[ 1 ] ]");
}

// A "toString" that prints the struct's member "me" through the value printer.
void PrintMemberMe(RValue* result, CInstance* self, CInstance*, int32_t, RValue*)
{
    auto* object = reinterpret_cast<KZObjectBase*>(self);
    RValue* me = KZObjectBase_FindMember(object, "me");
    int32_t capacity = 8;
    char* start = static_cast<char*>(KAVO_ALLOC(8, false));
    start[0] = '\0';
    char* cursor = start;
    TextBuffer text;
    TextBuffer_AppendText(&text, "<");
    RValue_PrintToBuffer(&cursor, &start, &capacity, me);
    TextBuffer_AppendText(&text, start);
    TextBuffer_AppendText(&text, ">");
    RValue_SetStringCopy(result, text.data);
    TextBuffer_Free(&text);
    Mem_Free(start);
}

TEST_F(ConversionTest, StructsPrintThroughTheirToString)
{
    KZObjectBase* object = Struct();
    RValue value = Keep(Make(VALUE_OBJECT, 0));
    value.obj = object;
    // The default "toString" of the root prototype.
    EXPECT_FALSE(Print(&value).empty());

    KZObjectBase_AddObject(object, "toString", JS_NewNativeFunction(&PrintMemberMe, 0, false), 0);
    KZObjectBase_AddString(object, "me", "text", 0);
    EXPECT_EQ(Print(&value), "<\"text\">");  // inside a struct, strings are quoted
    KZObjectBase_AddObject(object, "me", object, 0);
    EXPECT_EQ(Print(&value), "<\"Warning: recursive struct found\">");
    EXPECT_FALSE(ValuePrint_IsVisited(object));
    EXPECT_EQ(ValuePrint_Depth(), 0);

    // A struct whose toString gives no string prints nothing.
    auto givesNumber = [](RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(result, 1); };
    KZObjectBase_AddObject(object, "toString", JS_NewNativeFunction(givesNumber, 0, false), 0);
    EXPECT_EQ(Print(&value), "");
}

TEST_F(ConversionTest, VisitedListStaysSortedAcrossGrowth)
{
    char items[40];
    for (int i = 39; i >= 0; i -= 2)
        ValuePrint_Enter(&items[i]);
    for (int i = 0; i < 40; i += 2)
        ValuePrint_Enter(&items[i]);
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(ValuePrint_IsVisited(&items[i])) << i;
    for (int i = 0; i < 40; ++i)
        ValuePrint_Leave(&items[i]);
    for (int i = 0; i < 40; ++i)
        EXPECT_FALSE(ValuePrint_IsVisited(&items[i])) << i;
    ValuePrint_Leave(&items[0]);  // not on the list: changes nothing
    EXPECT_FALSE(ValuePrint_IsVisited(&items[0]));
}

TEST_F(ConversionTest, TextBufferAppendsValues)
{
    TextBuffer buffer;
    const RValue values[] = {Real(2.5), String(" and "), Array({String("x")}), Ref(kRefTypeSprite, 3)};
    for (const RValue& v : values)
        TextBuffer_AppendValue(&buffer, &v);
    ASSERT_NE(buffer.data, nullptr);
    EXPECT_STREQ(buffer.data, "2.50 and [ \"x\" ]ref sprite 3");
    EXPECT_EQ(buffer.length, static_cast<int32_t>(std::strlen(buffer.data)));
    EXPECT_LT(buffer.length, buffer.capacity);
    TextBuffer_Free(&buffer);
    EXPECT_EQ(buffer.data, nullptr);
}

// ---------------------------------------------------------------- save form

// An in-memory buffer that keeps each typed item, so the save form's layout
// can be read back item by item.
class RecordingBuffer final : public IBuffer {
public:
    struct Item {
        int32_t type;  // 11 for a C string
        int64_t integer;
        double real;
        std::string text;
        bool nullText;
    };

    int32_t Write(int32_t type, const RValue* value) override
    {
        Item item{type, 0, 0.0, {}, false};
        if (type == BUFFER_F64)
            item.real = RValue_ToReal(value);
        else
            item.integer = RValue_ToInt64(value);
        if (type == BUFFER_U32)
            item.integer &= 0xFFFFFFFF;
        if (type == BUFFER_S32)
            item.integer = static_cast<int32_t>(item.integer);
        items.push_back(item);
        return 0;
    }
    int32_t Read(int32_t type, RValue* value) override
    {
        if (cursor >= items.size() || Size(items[cursor].type) != Size(type)) {
            ++mismatches;
            return -1;
        }
        const Item& item = items[cursor++];
        if (type == BUFFER_F64)
            RValue_InitReal(value, item.real);
        else if (type == BUFFER_S32)
            RValue_InitInt(value, static_cast<int32_t>(item.integer));
        else
            RValue_InitInt64(value, item.integer);
        return 0;
    }
    void WriteCString(const char* text) override
    {
        items.push_back({11, 0, 0.0, text != nullptr ? text : "\x04", text == nullptr});
    }
    char* ReadCString() override
    {
        if (cursor >= items.size() || items[cursor].type != 11) {
            ++mismatches;
            return nullptr;
        }
        return String_Duplicate(items[cursor++].text.c_str());
    }

    // What a reader sees is only the item's width.
    static int Size(int32_t type) { return type == BUFFER_U32 || type == BUFFER_S32 ? 4 : type == 11 ? 0 : 8; }

    std::vector<Item> items;
    size_t cursor = 0;
    int mismatches = 0;
};

TEST_F(ConversionTest, SaveFormLayout)
{
    RecordingBuffer buffer;
    const RValue values[] = {Real(2.5), Real(1, VALUE_BOOL), String("hi"), Make(VALUE_INT32, 0xFFFFFFFE),
                             Make(VALUE_INT64, 0x123456789), Ref(kRefTypeBuffer, 7), Make(VALUE_UNDEFINED, 0),
                             Array({Real(1), String("x")}), Make(VALUE_ARRAY, 0)};
    for (const RValue& v : values)
        RValue_WriteToBuffer(&v, &buffer);
    struct Expected {
        int32_t type;
        int64_t integer;
        double real;
        const char* text;
    } expected[] = {
        {BUFFER_U32, 0, 0, nullptr},  {BUFFER_F64, 0, 2.5, nullptr},
        {BUFFER_U32, 13, 0, nullptr}, {BUFFER_F64, 0, 1, nullptr},
        {BUFFER_U32, 1, 0, nullptr},  {11, 0, 0, "hi"},
        {BUFFER_U32, 7, 0, nullptr},  {BUFFER_S32, -2, 0, nullptr},
        {BUFFER_U32, 10, 0, nullptr}, {BUFFER_U64, 0x123456789, 0, nullptr},
        {BUFFER_U32, 15, 0, nullptr}, {BUFFER_U64, RefValue_Make(kRefTypeBuffer, 7), 0, nullptr},
        {BUFFER_U32, 5, 0, nullptr},  {BUFFER_U32, 2, 0, nullptr},
        {BUFFER_S32, 2, 0, nullptr},  {BUFFER_U32, 0, 0, nullptr},
        {BUFFER_F64, 0, 1, nullptr},  {BUFFER_U32, 1, 0, nullptr},
        {11, 0, 0, "x"},              {BUFFER_U32, 2, 0, nullptr},
    };
    ASSERT_EQ(buffer.items.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(buffer.items[i].type, expected[i].type) << i;
        EXPECT_EQ(buffer.items[i].integer, expected[i].integer) << i;
        EXPECT_EQ(buffer.items[i].real, expected[i].real) << i;
        if (expected[i].text != nullptr) {
            EXPECT_EQ(buffer.items[i].text, expected[i].text) << i;
        }
    }
}

TEST_F(ConversionTest, SaveFormReadsBackEqualValues)
{
    RecordingBuffer buffer;
    const RValue values[] = {Real(-0.25),
                             String("text"),
                             Make(VALUE_INT32, 0x80000000),
                             Make(VALUE_INT64, INT64_MIN),
                             Ref(kRefTypeSurface, 2),
                             Make(VALUE_PTR, 0xFEED),
                             Make(VALUE_UNDEFINED, 0),
                             Make(VALUE_UNSET, 0),
                             Array({Array({String("deep"), Real(3)}), Real(1, VALUE_BOOL)})};
    for (const RValue& v : values)
        RValue_WriteToBuffer(&v, &buffer);
    for (const RValue& v : values) {
        RValue read;
        std::memset(&read, 0xCD, sizeof read);
        RValue_ReadFromBuffer(&read, &buffer);
        Keep(read);
        EXPECT_EQ(read.kind, RValue_GetKind(&v));
        EXPECT_EQ(Print(&read), Print(&v));
        if (RValue_GetKind(&v) != VALUE_STRING && RValue_GetKind(&v) != VALUE_ARRAY) {
            EXPECT_EQ(read.i64, v.kind == VALUE_UNDEFINED || v.kind == VALUE_UNSET ? 0 : v.i64);
        }
    }
    EXPECT_EQ(buffer.mismatches, 0);
    EXPECT_EQ(buffer.cursor, buffer.items.size());
    const RValue& array = m_values.back();
    ASSERT_EQ(RValue_GetKind(&array), VALUE_ARRAY);
    EXPECT_NE(array.arr, values[8].arr);
    EXPECT_EQ(Print(&array), "[ [ \"deep\",3 ],1 ]");
}

TEST_F(ConversionTest, DamagedSaveKindReadsAsUndefined)
{
    RecordingBuffer buffer;
    buffer.items.push_back({BUFFER_S32, 0x22, 0.0, {}, false});
    RValue read;
    RValue_ReadFromBuffer(&read, &buffer);
    EXPECT_EQ(RValue_GetKind(&read), VALUE_UNDEFINED);
    RValue_Release(&read);
}

} // namespace

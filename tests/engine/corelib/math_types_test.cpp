// The type tests, conversions, character conversions and handle_parse,
// called through the built-in table as compiled code calls them: every kind
// test over every value kind, the conversions and their error texts, the
// UTF-8 encoding of chr and decoding of ord, the class names of instanceof,
// and handle_parse on good and bad text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/corelib/math_types.h"
#include "engine/ds/ds_tables.h"
#include "engine/world/objects.h"
#include "engine/world/debug_value_refs.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/builtin_variables.h"
#include "engine/world/instance.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/ref_types.h"
#include "engine/sprites/sprite_table.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runner/builtin_variable_order.h"
#include "tests/engine/corelib/corelib_fixture.h"

namespace {

class MathTypesTest : public CorelibTest {
protected:
    void SetUp() override
    {
        CorelibTest::SetUp();
        BuiltinVariable_Init();
        m_instance = CInstance_Create(0.0f, 0.0f, 100001, -1, true);
        GC_AddRoot(m_instance);
        Instance_AddToIdTable(m_instance);
    }
    void TearDown() override
    {
        DbgRef_FreeAll();
        CorelibTest::TearDown();
        ObjectTable_Free();
        Sprite_ResetTable();
        BuiltinVariable_Reset();
    }

    static RValue Object(KZObjectBase* object)
    {
        RValue v;
        v.flags = 0;
        RValue_InitObject(&v, object);
        return v;
    }
    static RValue Ref(int32_t type, int32_t index)
    {
        RValue v;
        v.i64 = RefValue_Make(type, index);
        v.flags = 0;
        v.kind = VALUE_REF;
        return v;
    }
    static RValue Array(std::vector<RValue> elements)
    {
        RValue v;
        v.flags = 0;
        v.kind = VALUE_ARRAY;
        v.arr = ArrayRecord_Create();
        for (size_t i = 0; i < elements.size(); ++i) {
            ArrayRecord_SetGrow(&v, &elements[i], nullptr, static_cast<int32_t>(i));
            RValue_Release(&elements[i]);
        }
        return v;
    }

    // A fresh value of the named kind (each call makes its own references).
    RValue Make(const std::string& kind)
    {
        RValue v = Undefined();
        if (kind == "real")
            return Real(1.5);
        if (kind == "string")
            return Text("abc");
        if (kind == "digits")
            return Text("12");
        if (kind == "array")
            return Array({Real(1)});
        if (kind == "ptr") {
            v.ptr = this;
            v.kind = VALUE_PTR;
            return v;
        }
        if (kind == "undefined")
            return v;
        if (kind == "struct")
            return Object(NewStruct());
        if (kind == "int32") {
            v.i32 = 7;
            v.kind = VALUE_INT32;
            return v;
        }
        if (kind == "int64") {
            RValue_InitInt64(&v, 1);
            return v;
        }
        if (kind == "bool")
            return Bool(true);
        if (kind == "ref")
            return Ref(kRefTypeDsMap, 0);
        if (kind == "method")
            return Object(JS_NewNativeFunction(nullptr, 0, false));
        if (kind == "instance")
            return Object(m_instance);
        ADD_FAILURE() << "no such kind " << kind;
        return v;
    }

    bool CallBool(const char* name, RValue argument)
    {
        RValue result = Call(name, {argument});
        EXPECT_EQ(result.kind, static_cast<uint32_t>(VALUE_BOOL)) << name;
        return result.kind == VALUE_BOOL && result.real == 1.0;
    }

    CInstance* m_instance = nullptr;
};

const std::vector<std::string> kKinds = {"real",   "string", "digits", "array", "ptr",    "undefined", "struct",
                                         "int32",  "int64",  "bool",   "ref",   "method", "instance"};

struct KindTestCase {
    const char* builtin;
    std::set<std::string> trueFor;
};

const KindTestCase kKindTests[] = {
    {"is_real", {"real"}},
    {"is_string", {"string", "digits"}},
    {"is_array", {"array"}},
    {"is_ptr", {"ptr"}},
    {"is_undefined", {"undefined"}},
    {"is_int32", {"int32"}},
    {"is_int64", {"int64"}},
    {"is_bool", {"bool"}},
    {"is_handle", {"ref"}},
    {"is_numeric", {"real", "int32", "int64", "bool", "ref"}},
    {"is_struct", {"struct", "method"}},
    {"is_method", {"method"}},
    {"is_nan", {"string", "array", "undefined", "struct", "method", "instance"}},
    {"is_infinity", {}},
};

TEST_F(MathTypesTest, KindTestsOverEveryValueKind)
{
    for (const KindTestCase& test : kKindTests) {
        for (const std::string& kind : kKinds) {
            const bool expected = test.trueFor.count(kind) != 0;
            EXPECT_EQ(CallBool(test.builtin, Make(kind)), expected) << test.builtin << "(" << kind << ")";
        }
    }
    EXPECT_STREQ(Error_GetLastText(), "") << "the kind tests never report";
}

TEST_F(MathTypesTest, IsCallableNamesBuiltinsAndMethods)
{
    EXPECT_TRUE(CallBool("is_callable", Make("method")));
    EXPECT_TRUE(CallBool("is_callable", Real(BuiltinFunction_FindIndex("typeof"))));
    EXPECT_FALSE(CallBool("is_callable", Real(BuiltinFunction_GetCount())));
    EXPECT_FALSE(CallBool("is_callable", Make("struct")));
    EXPECT_FALSE(CallBool("is_callable", Make("string")));
}

TEST_F(MathTypesTest, NanAndInfinity)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(CallBool("is_nan", Real(nan)));
    EXPECT_FALSE(CallBool("is_nan", Real(inf)));
    EXPECT_TRUE(CallBool("is_nan", Text("")));
    EXPECT_FALSE(CallBool("is_nan", Text("0b101")));
    EXPECT_TRUE(CallBool("is_infinity", Real(inf)));
    EXPECT_TRUE(CallBool("is_infinity", Real(-inf)));
    EXPECT_FALSE(CallBool("is_infinity", Real(nan)));
    EXPECT_FALSE(CallBool("is_infinity", Text("letters")));
    EXPECT_STREQ(Error_GetLastText(), "") << "the quiet read reports nothing";
    EXPECT_FALSE(Error_IsCatching());
}

TEST_F(MathTypesTest, TypeofNamesEveryKind)
{
    const std::pair<const char*, const char*> cases[] = {
        {"real", "number"}, {"string", "string"}, {"array", "array"}, {"ptr", "ptr"},   {"undefined", "undefined"},
        {"struct", "struct"}, {"int32", "int32"}, {"int64", "int64"}, {"bool", "bool"}, {"ref", "ref"},
        {"method", "method"},
    };
    for (const auto& [kind, name] : cases)
        EXPECT_EQ(CallText("typeof", {Make(kind)}), name) << kind;

    RValue unset = Undefined();
    RValue_InitUnset(&unset);
    RValue result = Call("typeof", {unset});
    EXPECT_EQ(result.kind, static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_STREQ(Error_GetLastText(), "typeof : argument is unset");
}

TEST_F(MathTypesTest, Conversions)
{
    RValue r = Call("real", {Text("12.5")});
    EXPECT_EQ(r.kind, static_cast<uint32_t>(VALUE_REAL));
    EXPECT_DOUBLE_EQ(r.real, 12.5);
    EXPECT_DOUBLE_EQ(CallReal("real", {Bool(true)}), 1.0);

    RValue b = Call("bool", {Real(0.6)});
    EXPECT_EQ(b.kind, static_cast<uint32_t>(VALUE_BOOL));
    EXPECT_EQ(b.real, 1.0);
    b = Call("bool", {Real(0.4)});
    EXPECT_EQ(b.real, 0.0);

    RValue i = Call("int64", {Real(-3.9)});
    EXPECT_EQ(i.kind, static_cast<uint32_t>(VALUE_INT64));
    EXPECT_EQ(i.i64, -3);

    RValue p = Call("ptr", {Real(7.8)});
    EXPECT_EQ(p.kind, static_cast<uint32_t>(VALUE_PTR));
    EXPECT_EQ(p.i64, 7);
    p = Call("ptr", {Text("ff")});
    EXPECT_EQ(p.i64, 255);
    EXPECT_STREQ(Error_GetLastText(), "");
}

TEST_F(MathTypesTest, ConversionErrorsLeaveTheNeutralValue)
{
    struct ErrorCase {
        const char* builtin;
        std::string kind;
        const char* message;
        uint32_t resultKind;
    };
    const ErrorCase cases[] = {
        {"real", "string", "unable to convert string \"abc\" to number", VALUE_REAL},
        {"ptr", "undefined", "PTR argument is undefined", VALUE_PTR},
        {"ptr", "ref", "", VALUE_PTR},
    };
    for (const ErrorCase& c : cases) {
        Error_ClearLast();
        RValue result = Call(c.builtin, {Make(c.kind)});
        EXPECT_EQ(result.kind, c.resultKind) << c.builtin;
        if (c.message[0] != '\0') {
            EXPECT_TRUE(result.i64 == 0 || result.real == 0.0) << c.builtin;
        }
        EXPECT_STREQ(Error_GetLastText(), c.message) << c.builtin << "(" << c.kind << ")";
    }
    Error_ClearLast();
    RValue unset = Undefined();
    RValue_InitUnset(&unset);
    Call("ptr", {unset});
    EXPECT_STREQ(Error_GetLastText(), "PTR argument is unset");
}

TEST_F(MathTypesTest, CharactersEncodeAndDecodeUtf8)
{
    const std::pair<double, std::string> chr[] = {
        {65, "A"},
        {0, ""},
        {0xE9, "\xC3\xA9"},
        {0x20AC, "\xE2\x82\xAC"},
        {0x1F600, "\xF0\x9F\x98\x80"},
    };
    for (const auto& [code, bytes] : chr)
        EXPECT_EQ(CallText("chr", {Real(code)}), bytes) << code;

    EXPECT_EQ(CallText("ansi_char", {Real(200)}), "\xC8");
    EXPECT_EQ(CallText("ansi_char", {Real(0x141)}), "A") << "only the low byte";
    EXPECT_EQ(CallText("ansi_char", {Real(0)}), "");

    EXPECT_EQ(CallReal("ord", {Text("")}), 0.0);
    EXPECT_EQ(CallReal("ord", {Text("Abc")}), 65.0);
    EXPECT_EQ(CallReal("ord", {Text("\xE2\x82\xAC")}), 8364.0);
    EXPECT_EQ(CallReal("ord", {Text("\xF0\x9F\x98\x80")}), 0x1F600);
}

TEST_F(MathTypesTest, InstanceofNamesTheClass)
{
    KZObjectBase* literalClass = NewStruct();
    literalClass->m_className = "___struct___12";
    KZObjectBase* literal = NewStruct();
    literal->m_prototype = literalClass;
    KZObjectBase* constructorClass = NewStruct();
    constructorClass->m_className = "vsl_Script_Player";
    KZObjectBase* constructed = NewStruct();
    constructed->m_prototype = constructorClass;
    KZObjectBase* named = NewStruct();
    named->m_className = "Vector";

    EXPECT_EQ(CallText("instanceof", {Object(literal)}), "struct");
    EXPECT_EQ(CallText("instanceof", {Object(constructed)}), "Player");
    EXPECT_EQ(CallText("instanceof", {Object(named)}), "Vector");
    EXPECT_EQ(CallText("instanceof", {Make("method")}), "function");
    EXPECT_EQ(CallText("instanceof", {Make("instance")}), "instance");
    CWeakRef* weakRef = CWeakRef_Create();
    EXPECT_EQ(CallText("instanceof", {Object(weakRef)}), "weakref");
    EXPECT_EQ(Call("instanceof", {Real(1)}).kind, static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_STREQ(Error_GetLastText(), "");

    RValue twoArguments = Call("instanceof", {Object(literal), Real(1)});
    EXPECT_EQ(twoArguments.kind, static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_STREQ(Error_GetLastText(), "too many arguments to instanceof");
}

RValue* PlayerConstructor(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

TEST_F(MathTypesTest, IsInstanceofWalksThePrototypeChain)
{
    const int32_t code = AddScriptCode("vsl_Script_Player", PlayerConstructor);
    ASSERT_TRUE(LoadScripts(BuildScripts({{"vsl_Script_Player", static_cast<uint32_t>(code)}})));
    ASSERT_TRUE(Script_Prepare());

    KZObjectBase* player = NewStruct();
    player->m_className = "vsl_Script_Player";
    KZObjectBase* enemy = NewStruct();
    enemy->m_className = "Enemy";
    enemy->m_prototype = player;
    KZObjectBase* boss = NewStruct();
    boss->m_prototype = enemy;
    boss->m_className = "vsl_Script_Player";  // the struct's own name does not count

    RValue result = Call("is_instanceof", {Object(boss), Real(100000)});
    EXPECT_EQ(result.real, 1.0) << "a prototype further up the chain";
    result = Call("is_instanceof", {Object(player), Real(100000)});
    EXPECT_EQ(result.real, 0.0) << "only prototypes are looked at";
    result = Call("is_instanceof", {Object(boss), Real(-1)});
    EXPECT_EQ(result.real, 0.0);
    result = Call("is_instanceof", {Make("method"), Real(BuiltinFunction_FindIndex("is_real"))});
    EXPECT_EQ(result.real, 0.0);
    result = Call("is_instanceof", {Real(3), Real(100000)});
    EXPECT_EQ(result.kind, static_cast<uint32_t>(VALUE_BOOL));
    EXPECT_EQ(result.real, 0.0);
}

// handle_parse on the printed forms of handles.
class HandleParseTest : public MathTypesTest {
protected:
    RValue Parse(const char* text) { return Call("handle_parse", {Text(text)}); }
    void ExpectRef(const char* text, int32_t type, int32_t index)
    {
        RValue result = Parse(text);
        ASSERT_EQ(result.kind, static_cast<uint32_t>(VALUE_REF)) << text;
        EXPECT_EQ(RefValue_Type(result.i64), type) << text;
        EXPECT_EQ(RefValue_Index(result.i64), index) << text;
    }
    void ExpectUndefined(const char* text)
    {
        EXPECT_EQ(Parse(text).kind, static_cast<uint32_t>(VALUE_UNDEFINED)) << text;
    }
};

TEST_F(HandleParseTest, GoodTextGivesTheRef)
{
    g_LastInstanceId = 100010;
    ExpectRef("ref instance 100001", kRefTypeInstance, 100001);
    ExpectRef("ref time source 1", kRefTypeTimeSource, 1);
    ExpectRef("ref foo 3", -1, 3);  // an unknown type name is not checked
    ExpectRef("ref unknown_kind -4 trailing", -1, -4);
    const int32_t handle = DbgRef_CreateVariable("x", m_self, 100000, kNoArrayIndex);
    ExpectRef("ref dbgref 0", kRefTypeDbgRef, handle);
    EXPECT_STREQ(Error_GetLastText(), "") << "handle_parse never reports";
}

TEST_F(HandleParseTest, TextOfNothingThatExistsGivesUndefined)
{
    g_LastInstanceId = 100010;
    const char* const cases[] = {
        "ref instance 100010",   // not below the last id
        "ref time source 9",     // no such time source
        "ref ds_map 0",          // no map
        "ref dbgref 0",          // none registered
        "ref sprite 0",          // no sprite
        "ref script 100000",     // no script
        "ref ds_map",            // no blank after the type name
        "ref ",                  //
        "REF ds_map 0",          // not the four characters "ref "
        " ref ds_map 0",         //
        "",
    };
    for (const char* text : cases)
        ExpectUndefined(text);
    EXPECT_EQ(Call("handle_parse", {Ref(kRefTypeDsMap, 0)}).kind, static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(Call("handle_parse", {Real(0)}).kind, static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_STREQ(Error_GetLastText(), "");
}

TEST_F(HandleParseTest, ContainersLiveAndDestroyed)
{
    // A map in slot 1 of the map table stands for ds_map_create's work.
    DsHandleTable<CDS_HashMap>& table = DsMap_HandleTable();
    const DsHandleTable<CDS_HashMap> saved = table;
    CDS_HashMap* slots[2] = {nullptr, reinterpret_cast<CDS_HashMap*>(&slots)};
    table.count = 2;
    table.capacity = 2;
    table.slots = slots;
    ExpectRef("ref ds_map 1", kRefTypeDsMap, 1);
    ExpectUndefined("ref ds_map 0");
    ExpectUndefined("ref ds_list 1");
    slots[1] = nullptr;  // destroyed
    ExpectUndefined("ref ds_map 1");
    table = saved;
}

TEST_F(HandleParseTest, TheArgumentIsLeftUnchanged)
{
    RValue text = Text("ref time source 1");
    RValue* argument = &text;
    RValue result = Undefined();
    CallBuiltinByIndex(Self(), Self(), &result, 1, BuiltinFunction_FindIndex("handle_parse"), &argument);
    EXPECT_EQ(result.kind, static_cast<uint32_t>(VALUE_REF));
    EXPECT_STREQ(RValue_StringText(&text), "ref time source 1");
    RValue_Release(&text);
}

TEST(HandleIsValid, ClassesOfCodes)
{
    EXPECT_TRUE(Handle_IsValid(-1, 12345)) << "unknown codes pass";
    EXPECT_TRUE(Handle_IsValid(0x10000001, 0)) << "codes of other classes pass";
    EXPECT_TRUE(Handle_IsValid(kRefTypeParticleEmitter, 9)) << "run-time codes without a test pass";
    EXPECT_FALSE(Handle_IsValid(kRefTypeBuffer, 0)) << "no buffer exists";
    EXPECT_TRUE(Handle_IsValid(kRefTypeTimeSource, 0));
    EXPECT_FALSE(Handle_IsValid(kRefTypeTimeSource, 3));
    EXPECT_FALSE(Handle_IsValid(kRefTypeFont, 0)) << "no font is loaded";
}

} // namespace

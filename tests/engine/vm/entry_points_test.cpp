#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/platform/console.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/strings.h"
#include "tests/engine/vm/vm_fixture.h"

namespace {
struct Seen {
    int calls = 0;
    KZObjectBase* self = nullptr;
    KZObjectBase* other = nullptr;
    double firstArgument = 0;
};
Seen g_Seen;

RValue* vsl_Script_probe(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** argv)
{
    ++g_Seen.calls;
    g_Seen.self = reinterpret_cast<KZObjectBase*>(self);
    g_Seen.other = reinterpret_cast<KZObjectBase*>(other);
    g_Seen.firstArgument = argc > 0 ? RValue_AsReal(argv[0]) : -1;
    RValue_AssignReal(result, 11);
    return result;
}
RValue* vsl_Script_Point(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }
RValue* vsl_Script_unbound(CInstance*, CInstance*, RValue* result, int32_t, RValue**) { return result; }

void Handler_Twice(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_AssignReal(result, argc > 0 ? RValue_AsReal(&args[0]) * 2 : 0);
}
} // namespace

class EntryPointsTest : public VmTest {
protected:
    void SetUp() override
    {
        VmTest::SetUp();
        g_Seen = {};
        const int32_t probe = AddScriptCode("vsl_Script_probe", &vsl_Script_probe);
        const int32_t point = AddScriptCode("vsl_Script_Point", &vsl_Script_Point);
        ASSERT_TRUE(LoadScripts(BuildScripts({{"vsl_Script_probe", static_cast<uint32_t>(probe)},
                                              {"vsl_Script_Point", static_cast<uint32_t>(point) | 0x80000000u}})));
        ASSERT_TRUE(Script_Prepare());
        BuiltinFunction_Register("twice", &Handler_Twice, 1);
        m_self = NewStruct();
        m_other = NewStruct();
        m_bound = NewStruct();
        for (KZObjectBase* object : {m_self, m_other, m_bound})
            GC_AddRoot(object);
    }

    RValue Call(const RValue& callee, double argument)
    {
        RValue arg = Real(argument);
        RValue* args[] = {&arg};
        RValue result = Real(-99);
        CallMethodValue(Self(), Other(), &result, 1, &callee, args);
        return result;
    }
    CInstance* Self() { return reinterpret_cast<CInstance*>(m_self); }
    CInstance* Other() { return reinterpret_cast<CInstance*>(m_other); }

    KZObjectBase* m_self = nullptr;
    KZObjectBase* m_other = nullptr;
    KZObjectBase* m_bound = nullptr;
};

TEST_F(EntryPointsTest, BoundMethodRunsOnItsObjectWithTheCallersOther)
{
    RValue method;
    RValue_MakeMethod(&method, &vsl_Script_probe, m_bound);
    GC_AddRoot(method.obj);
    const RValue result = Call(method, 5);
    EXPECT_EQ(g_Seen.calls, 1);
    EXPECT_EQ(g_Seen.self, m_bound);
    EXPECT_EQ(g_Seen.other, m_other);
    EXPECT_EQ(g_Seen.firstArgument, 5.0);
    EXPECT_EQ(RValue_AsReal(&result), 11.0);

    RValue unbound;
    RValue_MakeMethod(&unbound, &vsl_Script_probe, nullptr);
    GC_AddRoot(unbound.obj);
    Call(unbound, 1);
    EXPECT_EQ(g_Seen.self, m_self);
}

TEST_F(EntryPointsTest, MethodsShareTheScriptsStaticObject)
{
    RValue first;
    RValue second;
    RValue constructor;
    RValue_MakeMethod(&first, &vsl_Script_probe, nullptr);
    RValue_MakeMethod(&second, &vsl_Script_probe, m_bound);
    RValue_MakeMethod(&constructor, &vsl_Script_Point, nullptr);
    auto* a = static_cast<CScriptRef*>(first.obj);
    auto* b = static_cast<CScriptRef*>(second.obj);
    auto* c = static_cast<CScriptRef*>(constructor.obj);
    ASSERT_NE(a->m_staticObject, nullptr);
    EXPECT_EQ(a->m_staticObject, b->m_staticObject);
    EXPECT_EQ(a->m_staticObject, Method_StaticObjectOf(100000));
    EXPECT_STREQ(a->m_staticObject->m_className, "vsl_Script_probe");
    EXPECT_EQ(a->m_flags & 0x4u, 0u);
    EXPECT_NE(c->m_flags & 0x4u, 0u);
    EXPECT_EQ(Method_StaticObjectOf(99999), nullptr);
    EXPECT_EQ(Method_StaticObjectOf(100005), nullptr);
    // A function that is no script's gets no static object.
    RValue other;
    RValue_MakeMethod(&other, &vsl_Script_unbound, nullptr);
    EXPECT_EQ(static_cast<CScriptRef*>(other.obj)->m_staticObject, nullptr);
}

// Callees by kind: which run, and which are refused with which report.
TEST_F(EntryPointsTest, CalleeKinds)
{
    RValue scriptRef;
    scriptRef.flags = 0;
    scriptRef.kind = VALUE_REF;
    scriptRef.i64 = static_cast<int64_t>((static_cast<uint64_t>(kRefTypeScript) << 32) | 100000u);
    RValue spriteRef = scriptRef;
    spriteRef.i64 = static_cast<int64_t>((static_cast<uint64_t>(kRefTypeSprite) << 32) | 100000u);
    RValue array;
    array.flags = 0;
    array.kind = VALUE_PTR;
    array.ptr = nullptr;
    RValue nullObject;
    RValue_InitObject(&nullObject, nullptr);
    nullObject.flags = 0;
    RValue plainStruct;
    RValue_InitObject(&plainStruct, m_bound);
    plainStruct.flags = 0;

    struct Case {
        const char* what;
        RValue callee;
        bool runsScript;
        double result;       // -99: left as it was
        const char* report;  // the last report's start, "" for none
    };
    const Case cases[] = {
        {"script id as a real", Real(100000), true, 11, ""},
        {"script ref", scriptRef, true, 11, ""},
        {"built-in id", Real(0), false, 8, ""},
        {"missing script", Real(100005), false, -99, "argument is not a method"},
        {"id past the built-ins", Real(1), false, -99, "argument is not a method"},
        {"negative id", Real(-2), false, -99, "argument is not a method"},
        {"ref of another type", spriteRef, false, -99, "argument is not a method"},
        {"pointer", array, false, -99, "argument is not a method"},
        {"null object", nullObject, false, -99, "argument is not a method"},
        {"struct", plainStruct, false, -99, "argument is not a method"},
        {"undefined", Undefined(), false, -99, "argument is not a method"},
    };
    for (const Case& c : cases) {
        g_Seen = {};
        Error_ClearLast();
        const RValue result = Call(c.callee, 4);
        EXPECT_EQ(g_Seen.calls, c.runsScript ? 1 : 0) << c.what;
        EXPECT_EQ(RValue_AsReal(&result), c.result) << c.what;
        EXPECT_EQ(std::string(Error_GetLastText()).rfind(c.report, 0), 0u) << c.what << ": " << Error_GetLastText();
        if (c.runsScript) {
            EXPECT_EQ(g_Seen.self, m_self) << c.what;
        }
    }
}

TEST_F(EntryPointsTest, InvalidScriptIndexIsNamedInTheReport)
{
    static std::string printed;
    printed.clear();
    Console_SetOutputCallback([](const char* text) { printed += text; });
    Call(Real(100005), 0);
    Console_SetOutputCallback(nullptr);
    const size_t index = printed.find("attempting to call invalid function with script index 100005");
    const size_t refusal = printed.find("argument is not a method, unable to call");
    EXPECT_NE(index, std::string::npos) << printed;
    EXPECT_NE(refusal, std::string::npos) << printed;
    EXPECT_LT(index, refusal);

    // While errors are being caught only the flag is set.
    Error_ClearLast();
    Error_SetCatching(true);
    Call(Real(100005), 0);
    Error_SetCatching(false);
    EXPECT_TRUE(Error_Happened());
    EXPECT_STREQ(Error_GetLastText(), "");
}

TEST_F(EntryPointsTest, ExtensionIdsAreRefused)
{
    RValue result = Real(3);
    CallExtensionFunction(Self(), Other(), &result, 0, 500000, nullptr);
    EXPECT_EQ(RValue_AsReal(&result), 3.0);
    EXPECT_NE(std::string(Error_GetLastText()).find("500000"), std::string::npos);
}

TEST_F(EntryPointsTest, FunctionToStringNamesTheScript)
{
    RValue method;
    RValue_MakeMethod(&method, &vsl_Script_probe, nullptr);
    RValue text = Undefined();
    Function_ToStringNative(&text, reinterpret_cast<CInstance*>(method.obj), nullptr, 0, nullptr);
    EXPECT_STREQ(RValue_StringText(&text), "function probe");
    RValue anonymous;
    RValue_NewMethodObject(&anonymous);
    Function_ToStringNative(&text, reinterpret_cast<CInstance*>(anonymous.obj), nullptr, 0, nullptr);
    EXPECT_STREQ(RValue_StringText(&text), "function");
    RValue_Release(&text);
}

TEST_F(EntryPointsTest, DecodeOperands)
{
    uint8_t bytes[32] = {};
    const double real = 2.5;
    const float single = -1.5f;
    const int32_t i32 = -7;
    const int64_t i64 = 1ll << 40;
    struct Case {
        int32_t type;
        const void* source;
        size_t size;
        uint32_t kind;
        double expected;
        size_t advance;
    };
    const Case cases[] = {
        {VM_OPERAND_DOUBLE, &real, 8, VALUE_REAL, 2.5, 8},   {VM_OPERAND_FLOAT, &single, 4, VALUE_REAL, -1.5, 4},
        {VM_OPERAND_INT32, &i32, 4, VALUE_REAL, -7, 4},      {VM_OPERAND_INT64, &i64, 8, VALUE_REAL, 1099511627776.0, 8},
        {VM_OPERAND_BOOL, &i32, 4, VALUE_BOOL, -7, 4},       {VM_OPERAND_UNDEFINED, nullptr, 0, VALUE_UNDEFINED, 0, 0},
    };
    for (const Case& c : cases) {
        if (c.size > 0)
            std::memcpy(bytes, c.source, c.size);
        RValue value = Real(99);
        EXPECT_EQ(VM_DecodeOperand(&value, c.type, bytes), bytes + c.advance) << c.type;
        EXPECT_EQ(RValue_GetKind(&value), c.kind) << c.type;
        if (c.kind != VALUE_UNDEFINED) {
            EXPECT_EQ(value.real, c.expected) << c.type;
        }
    }
    RValue value = Real(99);
    EXPECT_EQ(VM_DecodeOperand(&value, 7, bytes), bytes);
    EXPECT_EQ(value.real, 99.0);
}

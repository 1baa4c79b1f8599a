#include "engine/vm/internal_builtins.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/runtime/arrays.h"
#include "engine/runtime/method_call.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/strings.h"
#include "tests/engine/vm/vm_fixture.h"

namespace {

int g_constructorRuns = 0;

RValue* vsl_Script_Point(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    ++g_constructorRuns;
    if (argc > 0)
        KZObjectBase_AddValue(reinterpret_cast<KZObjectBase*>(self), "x", args[0], 7);
    return result;
}

void NativeBody(RValue*, CInstance*, CInstance*, int32_t, RValue*) { ++g_constructorRuns; }

class InternalBuiltinsTest : public VmTest {
protected:
    void SetUp() override
    {
        VmTest::SetUp();
        g_constructorRuns = 0;
        InternalBuiltins_Register();
        m_self = NewStruct();
        GC_AddRoot(m_self);
    }

    RValue Call(const char* name, std::vector<RValue> arguments)
    {
        std::vector<RValue*> pointers;
        for (RValue& argument : arguments)
            pointers.push_back(&argument);
        RValue result = Undefined();
        const int32_t index = BuiltinFunction_FindIndex(name);
        EXPECT_GE(index, 0) << name;
        CallBuiltinByIndex(Self(), Self(), &result, static_cast<int32_t>(pointers.size()), index,
                           pointers.empty() ? nullptr : pointers.data());
        return result;
    }
    static RValue Text(const char* text)
    {
        RValue value;
        RValue_InitStringCopy(&value, text);
        return value;
    }
    static RValue Object(KZObjectBase* object)
    {
        RValue value;
        value.flags = 0;
        RValue_InitObject(&value, object);
        return value;
    }
    CInstance* Self() { return reinterpret_cast<CInstance*>(m_self); }

    KZObjectBase* m_self = nullptr;
};

TEST_F(InternalBuiltinsTest, RegistersEveryNameInOrder)
{
    const struct {
        const char* name;
        int32_t count;
    } expected[] = {
        {"@@NewVSLObject@@", 0}, {"@@NewVSLArray@@", 0}, {"@@This@@", 0},      {"@@Global@@", 0},
        {"@@try_hook@@", 2},     {"@@try_unhook@@", 0},  {"@@throw@@", 1},     {"@@finish_catch@@", 0},
        {"@@finish_finally@@", 0}, {"$PRINT", 1},        {"$FAIL", 1},         {"$ERROR", 1},
        {"ERROR", 1},            {"testFailed", 1},      {"@@typeof@@", 1},    {"@@new@@", 1},
        {"@@delete@@", 1},       {"exception_unhandled_handler", 1},           {"@@instanceof@@", 2},
        {"@@Null@@", 0},         {"@@NullObject@@", 0},  {"@@Other@@", 0},     {"@@GetInstance@@", 1},
        {"@@GlobalScope@@", 0},  {"@@NewObject@@", 0},   {"@@NewProperty@@", 0}, {"@@CopyStatic@@", 1},
    };
    const int32_t first = BuiltinFunction_FindIndex("@@NewVSLObject@@");
    ASSERT_GE(first, 0);
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(expected)); ++i) {
        const BuiltinFunction* entry = BuiltinFunction_Get(first + i);
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->name, expected[i].name);
        EXPECT_EQ(entry->argumentCount, expected[i].count) << expected[i].name;
        EXPECT_NE(entry->handler, nullptr);
    }
}

TEST_F(InternalBuiltinsTest, TypeOfNamesEachKind)
{
    RValue int64;
    RValue_InitInt64(&int64, 1);
    int64.flags = 0;
    RValue method;
    RValue_MakeMethod(&method, nullptr, nullptr);
    RValue array = Call("@@NewVSLArray@@", {});
    RValue nullObject = Call("@@NullObject@@", {});
    RValue null = Call("@@Null@@", {});
    RValue boolean;
    RValue_InitBool(&boolean, true);
    boolean.flags = 0;
    RValue unset;
    RValue_InitUnset(&unset);
    const struct {
        RValue value;
        const char* name;
    } cases[] = {
        {Real(1), "number"},     {int64, "number"},        {Text("a"), "string"},       {Undefined(), "undefined"},
        {unset, "undefined"},    {method, "function"},     {Object(m_self), "object"},  {nullObject, "object"},
        {null, "object"},        {boolean, "boolean"},     {array, "[[unknown]]"},
    };
    for (const auto& c : cases) {
        RValue result = Call("@@typeof@@", {c.value});
        EXPECT_STREQ(RValue_StringText(&result), c.name) << c.name;
        RValue_Release(&result);
    }
    RValue_Release(&array);
}

TEST_F(InternalBuiltinsTest, StructLiteralMembersAreEnumerableWritableConfigurable)
{
    RValue name = Text("hello");
    RValue result = Call("@@NewObject@@", {Text("a"), Real(1), Text("b"), name});
    ASSERT_EQ(RValue_GetKind(&result), VALUE_OBJECT);
    const RValue* a = KZObjectBase_FindMember(result.obj, "a");
    const RValue* b = KZObjectBase_FindMember(result.obj, "b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->real, 1.0);
    EXPECT_STREQ(RValue_StringText(b), "hello");
    EXPECT_EQ(a->flags, 7u);
    EXPECT_EQ(b->flags, 7u);
    EXPECT_STREQ(result.obj->m_className, "Object");
    RValue_Release(&name);
}

TEST_F(InternalBuiltinsTest, ArrayLiteralHoldsItsArgumentsInOrder)
{
    RValue empty = Call("@@NewVSLArray@@", {});
    ASSERT_EQ(RValue_GetKind(&empty), VALUE_ARRAY);
    EXPECT_EQ(empty.arr->items == nullptr ? 0 : empty.arr->length, 0);
    RValue full = Call("@@NewVSLArray@@", {Real(10), Real(20), Real(30)});
    ASSERT_EQ(RValue_GetKind(&full), VALUE_ARRAY);
    ASSERT_EQ(full.arr->length, 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(full.arr->items[i].real, 10.0 * (i + 1));
    RValue_Release(&empty);
    RValue_Release(&full);
}

TEST_F(InternalBuiltinsTest, NewOnAScriptIdMakesTheGlobalMethodAndRunsTheConstructor)
{
    const int32_t code = AddScriptCode("vsl_Script_Point", &vsl_Script_Point);
    ASSERT_TRUE(LoadScripts(BuildScripts({{"vsl_Script_Point", static_cast<uint32_t>(code) | 0x80000000u}})));
    ASSERT_TRUE(Script_Prepare());
    EXPECT_EQ(Variable_FindSlotId("Point") < 0 ? nullptr : KZObjectBase_FindSlot(g_GlobalObject, Variable_FindSlotId("Point")),
              nullptr);

    RValue made = Call("@@NewVSLObject@@", {Real(kScriptIdBase), Real(5)});
    ASSERT_EQ(RValue_GetKind(&made), VALUE_OBJECT);
    EXPECT_EQ(g_constructorRuns, 1);
    const RValue* x = KZObjectBase_FindMember(made.obj, "x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->real, 5.0);
    EXPECT_STREQ(made.obj->m_className, "vsl_Script_Point");

    const RValue* global = KZObjectBase_FindMember(g_GlobalObject, "Point");
    ASSERT_NE(global, nullptr);
    ASSERT_EQ(RValue_GetKind(global), VALUE_OBJECT);
    ASSERT_TRUE(global->obj->IsFunction());
    EXPECT_EQ(made.obj->m_prototype, static_cast<CScriptRef*>(global->obj)->m_staticObject);
    EXPECT_STREQ(Error_GetLastText(), "");

    // The second construction reuses the global.
    RValue again = Call("@@NewVSLObject@@", {Real(kScriptIdBase), Real(6)});
    EXPECT_EQ(again.obj->m_prototype, made.obj->m_prototype);
    EXPECT_EQ(KZObjectBase_FindMember(g_GlobalObject, "Point")->obj, global->obj);
}

TEST_F(InternalBuiltinsTest, ConstructionErrors)
{
    RValue plain;
    RValue_MakeMethod(&plain, &vsl_Script_Point, nullptr);
    const struct {
        const char* builtin;
        RValue callee;
        const char* error;
    } cases[] = {
        {"@@NewVSLObject@@", plain, "target function for 'new' must be a constructor"},
        {"@@NewVSLObject@@", Object(m_self), "Trying to construct something that isn't a function"},
        {"@@new@@", plain, "Trying to construct something that does not have a constructor"},
        {"@@new@@", Object(m_self), "Trying to construct something that isn't a function"},
        {"@@new@@", Real(3), "Trying to construct something which isn't an object"},
    };
    for (const auto& c : cases) {
        Error_ClearLast();
        RValue result = Call(c.builtin, {c.callee});
        EXPECT_STREQ(Error_GetLastText(), c.error) << c.builtin;
        RValue_Release(&result);
    }
    EXPECT_EQ(g_constructorRuns, 0);
}

TEST_F(InternalBuiltinsTest, NewThroughAConstructHookMakesAPlainStructWithoutRunningTheBody)
{
    CScriptRef* function = JS_NewNativeFunction(&NativeBody, 0, true);
    RValue result = Call("@@new@@", {Object(function)});
    ASSERT_EQ(RValue_GetKind(&result), VALUE_OBJECT);
    EXPECT_NE(result.obj, function);
    EXPECT_STREQ(result.obj->m_className, "Object");
    EXPECT_EQ(result.obj->m_prototype, JS_GetObjectPrototype());
    EXPECT_EQ(g_constructorRuns, 0);
}

TEST_F(InternalBuiltinsTest, InstanceOfWalksThePrototypeChain)
{
    CScriptRef* function = JS_NewNativeFunction(&NativeBody, 0, true);
    KZObjectBase* prototype = NewStruct();
    KZObjectBase_AddObject(function, "prototype", prototype, 0);
    RValue* target = KZObjectBase_GetOrAddSlot(function, 0);
    ASSERT_NE(target, nullptr);
    *target = Object(prototype);

    KZObjectBase* child = NewStruct();
    KZObjectBase* grandchild = NewStruct();
    child->m_prototype = prototype;
    grandchild->m_prototype = child;

    RValue yes = Call("@@instanceof@@", {Object(function), Object(grandchild)});
    EXPECT_EQ(RValue_GetKind(&yes), VALUE_BOOL);
    EXPECT_EQ(yes.real, 1.0);
    RValue self = Call("@@instanceof@@", {Object(function), Object(prototype)});
    EXPECT_EQ(self.real, 0.0) << "the value itself is not on its own chain";

    Error_ClearLast();
    RValue bad = Call("@@instanceof@@", {Real(1), Object(child)});
    EXPECT_STREQ(Error_GetLastText(), "Trying to look for instances of something which isn't an object");
    EXPECT_EQ(bad.real, 0.0);
    Error_ClearLast();
    Call("@@instanceof@@", {Object(m_self), Object(child)});
    EXPECT_STREQ(Error_GetLastText(), "Trying to find instances of something which isn't a function (2)");
}

TEST_F(InternalBuiltinsTest, PropertyPairsGetterFromTheSecondArgument)
{
    RValue getter;
    RValue_MakeMethod(&getter, &vsl_Script_Point, nullptr);
    RValue setter;
    RValue_MakeMethod(&setter, &vsl_Script_Point, nullptr);
    RValue pair = Call("@@NewProperty@@", {setter, getter});
    ASSERT_EQ(RValue_GetKind(&pair), VALUE_OBJECT);
    EXPECT_EQ(pair.obj->m_kind, OBJECT_KIND_SCRIPT_PROPERTY);
    EXPECT_EQ(pair.obj->m_fixedSlots[0].obj, getter.obj);
    EXPECT_EQ(pair.obj->m_fixedSlots[1].obj, setter.obj);
    EXPECT_EQ(RValue_GetKind(&pair.obj->m_fixedSlots[0]), VALUE_ACCESSOR);
}

TEST_F(InternalBuiltinsTest, SelfOtherGlobalAndFail)
{
    RValue self = Call("@@This@@", {});
    EXPECT_EQ(self.obj, m_self);
    RValue global = Call("@@Global@@", {});
    EXPECT_EQ(global.obj, g_GlobalObject);
    Error_ClearLast();
    Call("$FAIL", {Text("bad %s thing")});
    EXPECT_STREQ(Error_GetLastText(), "bad %s thing");
}

}  // namespace

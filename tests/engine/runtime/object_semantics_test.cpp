#include <cstring>

#include "engine/runtime/method_call.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/runtime_error.h"
#include "tests/engine/runtime/gc_fixture.h"

namespace {

int g_setterCalls = 0;
double g_setterValue = 0;

void Getter(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(result, 42); }
void Setter(RValue*, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ++g_setterCalls;
    g_setterValue = argc > 0 ? args[0].real : -1;
}

class ObjectSemanticsTest : public CollectorTest {
protected:
    static RValue Real(double real, uint32_t flags = 7)
    {
        RValue value;
        RValue_InitReal(&value, real);
        value.flags = flags;
        return value;
    }
    static KZObjectBase* NewPlain()
    {
        RValue value;
        JS_NewObject(&value);
        GC_AddRoot(value.obj);
        return value.obj;
    }
    // An accessor pair with the given halves (null: absent).
    static KZObjectBase* NewPair(ScriptNativeFunction getter, ScriptNativeFunction setter)
    {
        KZObjectBase* pair = KZObjectBase_Allocate(2, kSlotKindUnset, OBJECT_KIND_SCRIPT_PROPERTY, true);
        ScriptNativeFunction halves[2] = {getter, setter};
        for (int32_t i = 0; i < 2; ++i) {
            if (halves[i] == nullptr)
                continue;
            pair->m_fixedSlots[i].obj = JS_NewNativeFunction(halves[i], i, false);
            pair->m_fixedSlots[i].flags = 0;
            pair->m_fixedSlots[i].kind = VALUE_ACCESSOR;
        }
        return pair;
    }
    static double Read(KZObjectBase* object, const char* name)
    {
        RValue value;
        JS_GetPropertyValue(object, &value, name);
        const double real = RValue_GetKind(&value) == VALUE_REAL ? value.real : -1;
        RValue_Release(&value);
        return real;
    }
};

TEST_F(ObjectSemanticsTest, ArgumentsObjectPadsToTheDeclaredLengthAndAddressesElements)
{
    CScriptRef* function = JS_NewNativeFunction(&Getter, 3, false);
    RValue given[] = {Real(5)};
    RValue arguments;
    Method_MakeArguments(&arguments, function, 1, given, false);
    ASSERT_EQ(RValue_GetKind(&arguments), VALUE_OBJECT);
    KZObjectBase* object = arguments.obj;
    GC_AddRoot(object);
    EXPECT_STREQ(object->m_className, "Arguments");
    EXPECT_EQ(Read(object, "length"), 1.0);
    EXPECT_EQ(Read(object, "0"), 5.0);

    RValue missing;
    JS_GetPropertyValue(object, &missing, "2");
    EXPECT_EQ(RValue_GetKind(&missing), VALUE_UNDEFINED) << "the holder has the declared length's slots";
    RValue callee;
    JS_GetPropertyValue(object, &callee, "callee");
    EXPECT_EQ(callee.obj, function);

    RValue replaced = Real(9);
    Arguments_Put(object, &replaced, "0");
    EXPECT_EQ(Read(object, "0"), 9.0);
    RValue named = Real(3);
    Arguments_Put(object, &named, "x");
    EXPECT_NE(KZObjectBase_FindMember(object, "x"), nullptr);
    EXPECT_EQ(Read(object, "x"), 3.0);
    RValue beyond = Real(1);
    EXPECT_EQ(Arguments_Put(object, &beyond, "7"), 0) << "the holder does not grow";
}

TEST_F(ObjectSemanticsTest, AccessorPairsReadAndWriteThroughTheirHalves)
{
    KZObjectBase* object = NewPlain();
    RValue both;
    RValue_InitObject(&both, NewPair(&Getter, &Setter));
    both.flags = 7;
    JS_DefineOwnProperty(object, "both", &both, false);
    RValue setterOnly;
    RValue_InitObject(&setterOnly, NewPair(nullptr, &Setter));
    setterOnly.flags = 7;
    JS_DefineOwnProperty(object, "writeOnly", &setterOnly, false);

    EXPECT_EQ(Read(object, "both"), 42.0);
    RValue value;
    JS_GetPropertyValue(object, &value, "writeOnly");
    EXPECT_EQ(RValue_GetKind(&value), VALUE_UNDEFINED);

    g_setterCalls = 0;
    RValue written = Real(8);
    JS_Put(object, &written, "both", false);
    EXPECT_EQ(g_setterCalls, 1);
    EXPECT_EQ(g_setterValue, 8.0);
    EXPECT_TRUE(JS_CanPut(object, "writeOnly"));
}

TEST_F(ObjectSemanticsTest, AttributesGuardRedefinitionAndDeletion)
{
    KZObjectBase* object = NewPlain();
    RValue fixed = Real(1, 0);  // neither enumerable, configurable nor writable
    EXPECT_EQ(JS_DefineOwnProperty(object, "fixed", &fixed, false), 1);
    RValue other = Real(2, 0);
    EXPECT_EQ(JS_DefineOwnProperty(object, "fixed", &other, false), 0);
    EXPECT_EQ(JS_DefineOwnProperty(object, "fixed", &other, true), 2);
    EXPECT_EQ(Read(object, "fixed"), 1.0);
    EXPECT_FALSE(JS_CanPut(object, "fixed"));

    RValue result;
    Error_ClearLast();
    JS_DeleteProperty(object, &result, "fixed", true);
    EXPECT_EQ(RValue_GetKind(&result), VALUE_BOOL);
    EXPECT_EQ(result.real, 0.0);
    EXPECT_STREQ(Error_GetLastText(), "Trying to delete a non-configurable variable in a strict mode script.");

    RValue loose = Real(3);
    JS_Put(object, &loose, "loose", false);
    EXPECT_EQ(KZObjectBase_FindMember(object, "loose")->flags, 7u);
    JS_DeleteProperty(object, &result, "loose", true);
    EXPECT_EQ(result.real, 1.0);
    RValue gone;
    JS_GetOwnProperty(object, &gone, "loose");
    EXPECT_EQ(RValue_GetKind(&gone), VALUE_UNSET);

    object->m_flags &= ~kObjectFlagExtensible;
    RValue late = Real(4);
    EXPECT_EQ(JS_DefineOwnProperty(object, "late", &late, false), 0);
    EXPECT_FALSE(JS_CanPut(object, "late"));
}

TEST_F(ObjectSemanticsTest, ChainLookupAndInstanceTests)
{
    KZObjectBase* base = NewPlain();
    KZObjectBase* derived = NewPlain();
    derived->m_prototype = base;
    RValue inherited = Real(6);
    JS_DefineOwnProperty(base, "shared", &inherited, false);
    EXPECT_EQ(Read(derived, "shared"), 6.0);
    EXPECT_TRUE(JS_HasProperty(derived, "shared"));
    EXPECT_FALSE(JS_HasProperty(derived, "nowhere"));

    CScriptRef* function = JS_NewNativeFunction(&Getter, 0, true);
    RValue value;
    RValue_InitObject(&value, derived);
    value.flags = 0;
    EXPECT_EQ(JS_HasInstance(function, &value), 2) << "slot 0 holds no object";
    RValue* target = KZObjectBase_GetOrAddSlot(function, 0);
    RValue_InitObject(target, base);
    target->flags = 0;
    EXPECT_EQ(JS_HasInstance(function, &value), 1);
    RValue real = Real(1);
    EXPECT_EQ(JS_HasInstance(function, &real), 0);
}

TEST_F(ObjectSemanticsTest, ArrayElementsGrowAndFillWithUndefined)
{
    KZObjectBase* array = KZObjectBase_Allocate(2, kSlotKindUnset, OBJECT_KIND_STRUCT, true);
    JS_InitPlainStruct(array);
    array->m_className = "Array";
    GC_AddRoot(array);
    KZObjectBase* holder = KZObjectBase_Allocate(0, kSlotKindUnset, OBJECT_KIND_STRUCT, true);
    RValue_InitObject(&array->m_fixedSlots[1], holder);
    array->m_fixedSlots[1].flags = 0;

    RValue element = Real(7);
    JS_ArrayPut(array, &element, "3");
    EXPECT_EQ(holder->m_numFixedSlots, 4u);
    EXPECT_EQ(RValue_GetKind(&holder->m_fixedSlots[1]), VALUE_UNDEFINED);
    EXPECT_EQ(holder->m_fixedSlots[3].flags, 6u);

    RValue arrayValue;
    RValue_InitObject(&arrayValue, array);
    arrayValue.flags = 0;
    RValue key = Real(3.7);
    RValue read;
    ASSERT_TRUE(JS_ArrayGet(&arrayValue, &key, &read));
    EXPECT_EQ(read.real, 7.0);
    RValue far = Real(10);
    ASSERT_TRUE(JS_ArrayGet(&arrayValue, &far, &read));
    EXPECT_EQ(RValue_GetKind(&read), VALUE_UNDEFINED);

    RValue result;
    JS_DeleteProperty(array, &result, "3", false);
    EXPECT_EQ(result.real, 1.0);
    EXPECT_EQ(RValue_GetKind(&holder->m_fixedSlots[3]), VALUE_UNDEFINED);
    JS_DeleteProperty(array, &result, "9", false);
    EXPECT_EQ(result.real, 0.0);
}

}  // namespace

// The default struct text and the JSON form of structs: member order and
// separators, skipped members, the recursion warning, prototype members
// (native properties printed, nearer members winning in JSON, methods left
// out) and the value printer reaching the struct printer.
#include "engine/runtime/json_from_value.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/property_object.h"
#include "engine/runtime/string_record.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/struct_print.h"
#include "engine/runtime/value_text.h"
#include "engine/runtime/runtime_error.h"
#include "tests/engine/runtime/gc_fixture.h"

#include <json-c/json.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

RValue* GetFortyTwo(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    RValue_InitReal(result, 42);
    return result;
}

void NoOp(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitUnset(result); }

class StructPrintTest : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        Error_SetCatching(false);
        Error_ClearLast();
    }

    // A plain struct kept alive as a root for the test.
    static KZObjectBase* Struct()
    {
        KZObjectBase* object = NewStruct();
        JS_InitPlainStruct(object);
        GC_AddRoot(object);
        return object;
    }

    // The text of the root prototype's "toString" called on object.
    static std::string ToText(KZObjectBase* object)
    {
        RValue result;
        RValue_InitUnset(&result);
        StructPrint_ToString(&result, object);
        EXPECT_EQ(RValue_GetKind(&result), static_cast<uint32_t>(VALUE_STRING));
        std::string text = result.str != nullptr && result.str->text != nullptr ? result.str->text : "<none>";
        RValue_Release(&result);
        return text;
    }

    // The value printer's text of the struct (strings inside are quoted).
    static std::string Printed(KZObjectBase* object)
    {
        RValue value;
        RValue_InitObject(&value, object);
        PrintBuffer text(4);
        text.Append(&value);
        return text.Text();
    }

    static std::string Json(KZObjectBase* object)
    {
        json_object* json = Struct_ToJson(object);
        std::string text = json_object_to_json_string_ext(json, JSON_C_TO_STRING_PLAIN);
        json_object_put(json);
        return text;
    }
};

TEST_F(StructPrintTest, EmptyStructAndPlainMembers)
{
    KZObjectBase* object = Struct();
    EXPECT_EQ(ToText(object), "{  }");
    KZObjectBase_AddReal(object, "a", 1, 0);
    EXPECT_EQ(ToText(object), "{ a : 1 }");
    KZObjectBase_AddString(object, "b", "text", 0);
    RValue undefined;
    RValue_InitUnset(&undefined);
    undefined.kind = VALUE_UNDEFINED;
    KZObjectBase_AddValue(object, "c", &undefined, 0);
    KZObjectBase_AddReal(object, "d", 2.5, 0);
    // Called as a method the strings are bare; printed by the value printer,
    // which is inside the struct, they are quoted.
    EXPECT_EQ(ToText(object), "{ a : 1, b : text, c : undefined, d : 2.50 }");
    EXPECT_EQ(Printed(object), "{ a : 1, b : \"text\", c : undefined, d : 2.50 }");
    EXPECT_EQ(ValuePrint_Depth(), 0);
}

TEST_F(StructPrintTest, SkippedMembers)
{
    KZObjectBase* object = Struct();
    KZObjectBase_AddReal(object, "@@hidden", 7, 0);
    KZObjectBase_AddReal(object, "shown", 1, 0);
    RValue unset;
    RValue_InitUnset(&unset);
    KZObjectBase_AddValue(object, "gone", &unset, 0);
    RValue mark;
    RValue_InitReal(&mark, 1);
    RValue_Assign(object->FindOrAddOwnVarRef(kStaticsInitialisedSlotId), &mark);

    EXPECT_EQ(ToText(object), "{ shown : 1 }");
    // "@@" members are data to JSON; unset members and the statics mark are not.
    EXPECT_EQ(Json(object), "{\"@@hidden\":7,\"shown\":1}");
}

TEST_F(StructPrintTest, StructThatHoldsItselfPrintsTheQuotedWarning)
{
    KZObjectBase* object = Struct();
    KZObjectBase_AddReal(object, "a", 1, 0);
    KZObjectBase_AddObject(object, "me", object, 0);
    EXPECT_EQ(Printed(object), "{ a : 1, me : \"Warning: recursive struct found\" }");
    EXPECT_FALSE(ValuePrint_IsVisited(object));
    EXPECT_EQ(ValuePrint_Depth(), 0);

    // Two different structs nest normally; the inner one holding the outer
    // one warns at the point of recursion.
    KZObjectBase* inner = Struct();
    KZObjectBase_AddObject(inner, "up", object, 0);
    KZObjectBase_AddObject(object, "me", inner, 0);
    EXPECT_EQ(Printed(object), "{ a : 1, me : { up : \"Warning: recursive struct found\" } }");
    // JSON cannot express the cycle: it is cut with null instead of recursing.
    RValue value;
    RValue_InitObject(&value, object);
    json_object* json = Json_FromRValue(&value);
    EXPECT_STREQ(json_object_to_json_string_ext(json, JSON_C_TO_STRING_PLAIN), "{\"a\":1,\"me\":{\"up\":null}}");
    json_object_put(json);
}

TEST_F(StructPrintTest, PrototypeMembers)
{
    KZObjectBase* prototype = Struct();
    KZObjectBase_AddReal(prototype, "shared", 5, 0);
    KZObjectBase_AddReal(prototype, "a", 99, 0);
    KZObjectBase_AddObject(prototype, "size", CreatePropertyObject(nullptr, &GetFortyTwo, nullptr), 0);
    KZObjectBase_AddObject(prototype, "@@inner", CreatePropertyObject(nullptr, &GetFortyTwo, nullptr), 0);
    KZObjectBase_AddObject(prototype, "method", JS_NewNativeFunction(&NoOp, 0, false), 0);

    KZObjectBase* object = Struct();
    object->m_prototype = prototype;
    KZObjectBase_AddReal(object, "a", 1, 0);

    // Printing takes only the prototypes' native properties, read through
    // their getters.
    EXPECT_EQ(ToText(object), "{ a : 1, size : 42 }");
    // JSON takes every non-method member; the struct's own "a" wins.
    EXPECT_EQ(Json(object), "{\"a\":1,\"shared\":5,\"size\":42,\"@@inner\":42}");
}

TEST_F(StructPrintTest, JsonOfMemberKinds)
{
    KZObjectBase* object = Struct();
    KZObjectBase_AddReal(object, "half", 0.5, 0);
    KZObjectBase_AddInt64(object, "big", INT64_MAX, 0);
    KZObjectBase_AddBool(object, "yes", true, 0);
    KZObjectBase_AddString(object, "s", "q\"uote", 0);
    KZObjectBase_AddPtr(object, "p", nullptr, 0);
    json_object* json = Struct_ToJson(object);
    EXPECT_EQ(json_object_object_length(json), 5);
    const std::pair<const char*, const char*> expected[] = {
        {"half", "0.5"}, {"big", "9223372036854775807"}, {"yes", "true"}, {"s", "\"q\\\"uote\""}, {"p", "null"}};
    for (const auto& [key, text] : expected) {
        json_object* member = nullptr;
        EXPECT_TRUE(json_object_object_get_ex(json, key, &member)) << key;
        EXPECT_STREQ(json_object_to_json_string_ext(member, JSON_C_TO_STRING_PLAIN), text) << key;
    }
    json_object_put(json);
}

} // namespace

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/net/managed_objects.h"
#include "engine/platform/ibuffer.h"
#include "engine/runtime/global_save.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/method_call.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/array_record.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/name_hash_map.h"
#include "engine/runtime/property_object.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/slot_names.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/variables.h"
#include "tests/engine/runtime/instance_fixture.h"

namespace {

RValue Real(double value)
{
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, value);
    return v;
}

RValue Unset()
{
    RValue v;
    v.flags = 0;
    RValue_InitUnset(&v);
    return v;
}

class VariablesTest : public InstanceTest {
protected:
    void SetUp() override
    {
        InstanceTest::SetUp();
        g_ManagedObjectState = ManagedObjectState{};
    }

    void TearDown() override
    {
        g_ManagedObjectState = ManagedObjectState{};
        Variable_SetInterpreterHooks(nullptr, nullptr);
        InstanceTest::TearDown();
    }

    static int32_t Id(const char* name) { return Variable_SlotIdForName(name); }

    static double ReadReal(const RValue& target, const char* name, int32_t index = kNoArrayIndex)
    {
        RValue result = Unset();
        EXPECT_TRUE(Variable_GetOnTarget(&target, Id(name), index, &result, false, false));
        const double value = RValue_AsReal(&result);
        RValue_Release(&result);
        return value;
    }

    static std::string LastError() { return Error_GetLastText(); }
};

TEST_F(VariablesTest, NameTablesGiveBuiltinsAndSlotsTheirIds)
{
    const int32_t x = Variable_SlotIdForName("x");
    EXPECT_GE(x, 0);
    EXPECT_LT(x, g_InstanceBuiltinCount);
    EXPECT_EQ(BuiltinVariable_Find("x"), x);
    const int32_t score = Variable_SlotIdForName("points");
    EXPECT_GE(score, kSlotIdBase);
    EXPECT_EQ(Variable_SlotIdForName("points"), score);
    EXPECT_EQ(Variable_FindSlotId("points"), score);
    EXPECT_EQ(Variable_FindSlotId("never_named"), -1);
    EXPECT_STREQ(Variable_NameOfId(score), "points");
    EXPECT_STREQ(Variable_NameOfId(x), "x");
    EXPECT_STREQ(Variable_NameOfId(kSlotIdBase + 99999), "<unknown variable>");
    EXPECT_STREQ(BuiltinVariable_Name(-1), "<unknown built-in variable>");
    EXPECT_EQ(Variable_FindIdForKind("points", 3), -1);
    EXPECT_EQ(Variable_FindIdForKind("points", 1), score);
    Variable_AddSlotName("alias", 123456);
    EXPECT_EQ(Variable_FindSlotId("alias"), 123456);
    EXPECT_STREQ(Variable_NameOfId(123456), "alias");

    // Many names: the map grows and every one keeps its id.
    for (int32_t i = 0; i < 2000; ++i)
        Variable_SlotIdForName(("v" + std::to_string(i)).c_str());
    for (int32_t i = 0; i < 2000; ++i) {
        const std::string name = "v" + std::to_string(i);
        const int32_t id = Variable_FindSlotId(name.c_str());
        ASSERT_GE(id, kSlotIdBase);
        EXPECT_EQ(name, Variable_NameOfId(id));
    }
}

TEST_F(VariablesTest, NameHashMapReplacesAnExistingKey)
{
    NameHashMap* map = NameHashMap_Create(8);
    NameHashMap_Insert(map, "a", 1);
    NameHashMap_Insert(map, "a", 2);
    EXPECT_EQ(map->count, 1);
    EXPECT_EQ(NameHashMap_Find(map, "a")->value, 2);
    for (int32_t i = 0; i < 5; ++i)
        NameHashMap_Insert(map, i == 0 ? "b" : i == 1 ? "c" : i == 2 ? "d" : i == 3 ? "e" : "f", i);
    EXPECT_EQ(map->capacity, 16);  // the sixth key passes 0.6 of 8
    EXPECT_EQ(NameHashMap_Find(map, "f")->value, 4);
    NameHashMap_Destroy(map);
}

TEST_F(VariablesTest, SelfReadsAndWritesBuiltinsAndMembers)
{
    CInstance* instance = NewInstance(100000, -1, 1.0f, 2.0f);
    RValue self;
    self.flags = 0;
    RValue_InitObject(&self, instance);

    RValue seven = Real(7.0);
    EXPECT_TRUE(Variable_SetOnObject(instance, Id("x"), kNoArrayIndex, &seven));
    EXPECT_FLOAT_EQ(instance->i_x, 7.0f);
    EXPECT_TRUE(instance->HasFlag(kInstFlagBBoxDirty));
    EXPECT_DOUBLE_EQ(ReadReal(self, "x"), 7.0);

    RValue hundred = Real(100.0);
    EXPECT_TRUE(Variable_SetOnObject(instance, Id("points"), kNoArrayIndex, &hundred));
    EXPECT_DOUBLE_EQ(ReadReal(self, "points"), 100.0);

    // The alarm array: an index of 12 or more is alarm 0.
    RValue five = Real(5.9);
    EXPECT_TRUE(Variable_SetOnObject(instance, Id("alarm"), 3, &five));
    EXPECT_EQ(instance->timer[3], 5);
    EXPECT_TRUE(Variable_SetOnObject(instance, Id("alarm"), 40, &five));
    EXPECT_EQ(instance->timer[0], 5);

    // On a plain struct "x" is an ordinary member.
    KZObjectBase* object = NewStruct();
    GC_AddRoot(object);
    EXPECT_TRUE(Variable_SetOnObject(object, Id("x"), kNoArrayIndex, &seven));
    EXPECT_NE(KZObjectBase_FindSlot(object, Id("x")), nullptr);
}

TEST_F(VariablesTest, ReadOnlyBuiltinsRefuseWrites)
{
    CInstance* instance = NewInstance(100000);
    RValue one = Real(1.0);
    EXPECT_FALSE(Variable_SetOnObject(instance, Id("object_index"), kNoArrayIndex, &one));
    EXPECT_EQ(LastError(), "unable to set built in variable object_index\n");
    EXPECT_FALSE(Variable_SetOnObject(instance, Id("image_number"), kNoArrayIndex, &one));
    EXPECT_EQ(LastError(), "unable to set built in variable image_number\n");
}

TEST_F(VariablesTest, InstanceIdTargets)
{
    CInstance* instance = NewInstance(100001);
    RValue target = Real(100001.0);
    RValue value = Real(3.0);
    EXPECT_TRUE(Variable_SetOnTarget(&target, Id("hp"), kNoArrayIndex, &value));
    EXPECT_DOUBLE_EQ(KZObjectBase_FindSlot(instance, Id("hp"))->real, 3.0);
    EXPECT_DOUBLE_EQ(ReadReal(target, "hp"), 3.0);

    // A missing instance: the read succeeds and leaves the result alone.
    RValue missing = Real(100099.0);
    RValue result = Real(-8.0);
    EXPECT_TRUE(Variable_GetOnTarget(&missing, Id("hp"), kNoArrayIndex, &result, false, false));
    EXPECT_DOUBLE_EQ(result.real, -8.0);
    EXPECT_FALSE(Variable_SetOnTarget(&missing, Id("hp"), kNoArrayIndex, &value));
    EXPECT_EQ(LastError(), "Unable to find any instance for object index '100099'");

    // A destroyed one is passed over silently.
    Error_ClearLast();
    instance->m_Instflags |= kInstFlagDeleted;
    EXPECT_FALSE(Variable_SetOnTarget(&target, Id("hp"), kNoArrayIndex, &value));
    EXPECT_EQ(LastError(), "");
}

TEST_F(VariablesTest, NooneGlobalAndBadSpecialTargets)
{
    RValue noone = Real(-4.0);
    RValue result = Real(1.0);
    EXPECT_TRUE(Variable_GetOnTarget(&noone, Id("hp"), kNoArrayIndex, &result, false, false));
    EXPECT_EQ(RValue_GetKind(&result), VALUE_UNDEFINED);

    RValue global = Real(-5.0);
    RValue value = Real(12.0);
    EXPECT_TRUE(Variable_SetOnObject(g_GlobalObject, Id("level"), kNoArrayIndex, &value));
    EXPECT_DOUBLE_EQ(ReadReal(global, "level"), 12.0);

    RValue bad = Real(-7.0);
    EXPECT_FALSE(Variable_GetOnTarget(&bad, Id("hp"), 2, &result, false, false));
    EXPECT_EQ(LastError(), "Variable Get -7 (" + std::to_string(Id("hp")) + ", 2)");

    // A struct without the member: the object-value message.
    KZObjectBase* object = NewStruct();
    GC_AddRoot(object);
    RValue structValue;
    structValue.flags = 0;
    RValue_InitObject(&structValue, object);
    EXPECT_FALSE(Variable_GetOnTarget(&structValue, Id("nothing_here"), kNoArrayIndex, &result, false, false));
    EXPECT_EQ(LastError().rfind("Unable to get variable nothing_here from object ", 0), 0u);
}

TEST_F(VariablesTest, ObjectIndexAndAllTargetsReachEveryInstance)
{
    CObject* object = AddObject(3, "obj_coin");
    CInstance* first = NewInstance(100001, 3);
    CInstance* second = NewInstance(100002, 3);
    CInstance* other = NewInstance(100003);
    CRoom room;
    room.m_Active.Append(first);
    room.m_Active.Append(second);
    room.m_Active.Append(other);
    g_CurrentRoom = &room;

    RValue byObject = Real(3.0);
    RValue value = Real(9.0);
    EXPECT_TRUE(Variable_SetOnTarget(&byObject, Id("worth"), kNoArrayIndex, &value));
    EXPECT_DOUBLE_EQ(KZObjectBase_FindSlot(first, Id("worth"))->real, 9.0);
    EXPECT_DOUBLE_EQ(KZObjectBase_FindSlot(second, Id("worth"))->real, 9.0);
    EXPECT_EQ(KZObjectBase_FindSlot(other, Id("worth")), nullptr);

    // A read takes the first usable instance.
    RValue ten = Real(10.0);
    Variable_SetOnObject(second, Id("worth"), kNoArrayIndex, &ten);
    first->m_Instflags |= kInstFlagDeactivated;
    EXPECT_DOUBLE_EQ(ReadReal(byObject, "worth"), 10.0);
    first->m_Instflags &= ~kInstFlagDeactivated;

    RValue all = Real(-3.0);
    RValue one = Real(1.0);
    EXPECT_TRUE(Variable_SetOnTarget(&all, Id("seen"), kNoArrayIndex, &one));
    EXPECT_NE(KZObjectBase_FindSlot(other, Id("seen")), nullptr);
    EXPECT_DOUBLE_EQ(ReadReal(all, "seen"), 1.0);

    // An instance whose object change is pending is reached through the
    // pending list under its new object.
    AddObject(4, "obj_gem");
    CInstance_SetObjectIndex(other, 4);
    RValue gems = Real(4.0);
    RValue two = Real(2.0);
    EXPECT_TRUE(Variable_SetOnTarget(&gems, Id("worth"), kNoArrayIndex, &two));
    EXPECT_DOUBLE_EQ(KZObjectBase_FindSlot(other, Id("worth"))->real, 2.0);

    RValue unknown = Real(77.0);
    EXPECT_FALSE(Variable_SetOnTarget(&unknown, Id("worth"), kNoArrayIndex, &two));
    EXPECT_EQ(LastError(), "Unable to find any instance for object index '77' name '(null)'");
    EXPECT_EQ(object->instances.count, 2);

    room.m_Active.Remove(first);
    room.m_Active.Remove(second);
    room.m_Active.Remove(other);
}

TEST_F(VariablesTest, SelfOtherTargetsResolveThroughTheInstances)
{
    AddObject(2, "obj_missing_here");
    CInstance* self = NewInstance(100005);
    CInstance* other = NewInstance(100006);
    RValue value = Real(4.0);
    Variable_SetOnObject(other, Id("ammo"), kNoArrayIndex, &value);
    RValue target = Real(-2.0);
    RValue result = Unset();
    Variable_GetOnTargetSelfOther(&target, Id("ammo"), kNoArrayIndex, &result, self, other);
    EXPECT_DOUBLE_EQ(result.real, 4.0);

    RValue byObject = Real(2.0);
    Variable_GetOnTargetSelfOther(&byObject, Id("ammo"), kNoArrayIndex, &result, self, other);
    EXPECT_EQ(LastError(), "Unable to find any instance for object index '2' name 'obj_missing_here'");
}

TEST_F(VariablesTest, ArrayElementsThroughVariables)
{
    CInstance* instance = NewInstance(100000);
    RValue target = Real(100000.0);
    const int32_t list = Id("list");
    for (int32_t i = 0; i < 3; ++i) {
        RValue element = Real(i * 10.0);
        EXPECT_TRUE(Variable_SetOnObject(instance, list, i, &element));
    }
    EXPECT_DOUBLE_EQ(ReadReal(target, "list", 2), 20.0);

    RValue result = Real(5.0);
    EXPECT_FALSE(Variable_GetOnTarget(&target, list, 5, &result, false, false));
    EXPECT_EQ(RValue_GetKind(&result), VALUE_REAL);
    EXPECT_DOUBLE_EQ(result.real, 0.0);
    EXPECT_EQ(LastError(), "Variable Index [5] out of range [3] - 100000." + std::to_string(list) + "(" +
                               std::to_string(list) + ",5)");

    // A string variable written at index 4 becomes a five-element array.
    RValue text;
    text.flags = 0;
    RValue_InitStringCopy(&text, "hello");
    const int32_t name = Id("name");
    Variable_SetOnObject(instance, name, kNoArrayIndex, &text);
    RValue_Release(&text);
    RValue last = Real(1.5);
    EXPECT_TRUE(Variable_SetOnObject(instance, name, 4, &last));
    const RValue* slot = KZObjectBase_FindSlot(instance, name);
    ASSERT_EQ(RValue_GetKind(slot), VALUE_ARRAY);
    ASSERT_EQ(slot->arr->length, 5);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(RValue_GetKind(&slot->arr->items[i]), VALUE_REAL);
        EXPECT_DOUBLE_EQ(slot->arr->items[i].real, 0.0);
    }
    EXPECT_DOUBLE_EQ(slot->arr->items[4].real, 1.5);

    // Reading for write hands out the element and its holder.
    RValue pointer = Unset();
    EXPECT_TRUE(Variable_GetFromObject(instance, name, 7, &pointer, true, true));
    EXPECT_EQ(RValue_GetKind(&pointer), VALUE_PTR);
    EXPECT_EQ(g_ElementOwner, KZObjectBase_FindSlot(instance, name)->arr->thing);
    EXPECT_EQ(KZObjectBase_FindSlot(instance, name)->arr->length, 8);

    // A negative index stores nothing and records the error.
    EXPECT_TRUE(Variable_SetOnObject(instance, name, -1, &last));
    EXPECT_TRUE(g_VarIndexError.set);
    EXPECT_EQ(g_VarIndexError.index, -1);
    EXPECT_EQ(g_VarIndexError.length, 8);
}

// The property test's accessors record what they were given.
int64_t s_getterIndex = 0;
double s_setterValue = 0.0;

RValue* PropertyGetter(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    s_getterIndex = argc == 1 ? args[0]->i64 : -1;
    RValue_InitReal(result, 99.0);
    return result;
}

RValue* PropertySetter(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    s_setterValue = argc == 1 ? args[0]->real : -1.0;
    return result;
}

TEST_F(VariablesTest, PropertySlotsCallTheirAccessors)
{
    CInstance* instance = NewInstance(100000);
    KZObjectBase* property = CreatePropertyObject(nullptr, &PropertyGetter, &PropertySetter);
    RValue propertyValue;
    propertyValue.flags = 0;
    RValue_InitObject(&propertyValue, property);
    const int32_t id = Id("bound");
    {
        GCOwnerScope owner(instance);
        RValue_Assign(KZObjectBase_GetOrAddSlot(instance, id), &propertyValue);
    }
    RValue target = Real(100000.0);
    s_getterIndex = 0;
    EXPECT_DOUBLE_EQ(ReadReal(target, "bound"), 99.0);
    EXPECT_EQ(s_getterIndex, -2147483648LL);
    RValue value = Real(6.0);
    EXPECT_TRUE(Variable_SetOnObject(instance, id, kNoArrayIndex, &value));
    EXPECT_DOUBLE_EQ(s_setterValue, 6.0);
    EXPECT_EQ(KZObjectBase_FindSlot(instance, id)->obj, property);
}

// The not-set report names the object as the target names do and the
// variable by its id; the index is the one asked for (the whole variable's
// marker printed as a number).
TEST_F(VariablesTest, NotSetReportNamesTheObjectTheVariableAndTheIndex)
{
    AddObject(3, "obj_enemy");
    CInstance* enemy = NewInstance(100001, 3);
    CInstance* nameless = NewInstance(100002, -1);
    KZObjectBase* accessor = KZObjectBase_Allocate(2, kSlotKindUnset, OBJECT_KIND_SCRIPT_PROPERTY, true);
    accessor->m_className = "Accessor";
    KZObjectBase* method = CScriptRef_Create();
    const auto structNamed = [](const char* className) {
        KZObjectBase* object = NewStruct();
        object->m_className = className;
        return object;
    };
    struct Case {
        KZObjectBase* object;
        const char* name;
    };
    const Case cases[] = {
        {enemy, "obj_enemy"},
        {nameless, "<unknown_object>"},
        {nullptr, "<unknown_object>"},
        {accessor, "accessor"},
        {method, "function"},
        {structNamed("vsl_Script_Enemy"), "Enemy"},
        {structNamed("___struct___3@vsl_Object_obj_a_Create_0"), "struct"},
        {structNamed("Object"), "Object"},
        {structNamed(nullptr), ""},
    };
    const int32_t hp = Id("hp");
    for (const Case& c : cases) {
        EXPECT_STREQ(Variable_ObjectName(c.object), c.name);
        if (c.object != nullptr) {
            g_InstanceNotFound = false;
            EXPECT_STREQ(Variable_TargetName(c.object, nullptr, kTargetSelf), c.name);
            EXPECT_FALSE(g_InstanceNotFound) << c.name;
        }
        Error_ClearLast();
        Variable_ReportNotSet(c.object, hp, kNoArrayIndex);
        EXPECT_EQ(LastError(), std::string("Variable ") + c.name + ".hp(" + std::to_string(hp) +
                                   ", -2147483648) not set before reading it.");
    }
    // Nothing found: the same name, and the not-found flag.
    g_InstanceNotFound = false;
    EXPECT_STREQ(Variable_TargetName(nullptr, nullptr, kTargetOther), "<unknown_object>");
    EXPECT_TRUE(g_InstanceNotFound);

    // An element, and a global read by its position on the global object.
    Error_ClearLast();
    Variable_ReportNotSet(enemy, hp, 4);
    EXPECT_EQ(LastError(), "Variable obj_enemy.hp(" + std::to_string(hp) + ", 4) not set before reading it.");
    Variable_AddGlobalName("g_lives");
    Error_ClearLast();
    Variable_ReportNotSet(g_GlobalObject, 0, kNoArrayIndex);
    EXPECT_EQ(LastError(), "Variable Object.g_lives(0, -2147483648) not set before reading it.");
}

TEST_F(VariablesTest, GlobalNotSetReportNamesTheGlobalOrTheId)
{
    Variable_AddGlobalName("g_score");
    Variable_AddGlobalName("g_title");
    GlobalVariable_ReportNotSet(1);
    EXPECT_EQ(LastError(), "global variable name 'g_title' index (1) not set before reading it.");
    // No global at that index: the name its id has.
    Error_ClearLast();
    GlobalVariable_ReportNotSet(5);
    EXPECT_EQ(LastError(), std::string("global variable name '") + Variable_NameOfId(5) +
                               "' index (5) not set before reading it.");
    // While errors are caught the report only sets the flag.
    Error_ClearLast();
    Error_SetCatching(true);
    GlobalVariable_ReportNotSet(0);
    Variable_ReportNotSet(nullptr, 0, 0);
    Error_SetCatching(false);
    EXPECT_TRUE(Error_Happened());
    EXPECT_EQ(LastError(), "");
}

// The value constructors now write a zero flags word; the engine's writers
// that build in place on a member keep the member's property flags.
TEST_F(VariablesTest, PropertyFlagsOfAMemberSurviveTheInPlaceWriters)
{
    KZObjectBase* object = NewStruct();
    GC_AddRoot(object);
    constexpr uint32_t kFlags = kPropertyEnumerable | kPropertyWritable;

    // A member written again by name takes the flags it is given.
    KZObjectBase_AddString(object, "caption", "first", kPropertyWritable | kPropertyConfigurable);
    KZObjectBase_AddString(object, "caption", "second", kFlags);
    const RValue* caption = KZObjectBase_FindMember(object, "caption");
    EXPECT_STREQ(RValue_StringText(caption), "second");
    EXPECT_EQ(caption->flags, kFlags);

    // A member read into itself (the whole variable) is left as it is.
    KZObjectBase_AddReal(object, "pace", 3.0, kFlags);
    RValue* pace = KZObjectBase_FindMember(object, "pace");
    EXPECT_TRUE(Variable_GetFromObject(object, Id("pace"), kNoArrayIndex, pace, false, false));
    EXPECT_EQ(pace->real, 3.0);
    EXPECT_EQ(pace->flags, kFlags);

    // An argument replaced through the arguments object keeps its element
    // flags, though the value stored was built with none.
    RValue given[1] = {Real(1.0)};
    RValue arguments = Unset();
    Method_MakeArguments(&arguments, object, 1, given, true);
    GC_AddRoot(arguments.obj);
    RValue before = Unset();
    Arguments_Get(arguments.obj, &before, "0");
    const uint32_t elementFlags = before.flags;
    EXPECT_NE(elementFlags, 0u);
    RValue replacement = Real(9.0);
    Arguments_Put(arguments.obj, &replacement, "0");
    RValue after = Unset();
    Arguments_Get(arguments.obj, &after, "0");
    EXPECT_EQ(after.real, 9.0);
    EXPECT_EQ(after.flags, elementFlags);
}

TEST_F(VariablesTest, StructWithoutPrototypeReadsFromTheRunningCodesStaticObject)
{
    static KZObjectBase* s_static = nullptr;
    s_static = NewStruct();
    GC_AddRoot(s_static);
    RValue value = Real(31.0);
    Variable_SetOnObject(s_static, Id("shared"), kNoArrayIndex, &value);
    KZObjectBase* object = NewStruct();
    GC_AddRoot(object);
    object->m_prototype = nullptr;
    RValue result = Unset();
    EXPECT_FALSE(Variable_GetFromObject(object, Id("shared"), kNoArrayIndex, &result, false, false));
    Variable_SetInterpreterHooks(nullptr, [] { return s_static; });
    EXPECT_TRUE(Variable_GetFromObject(object, Id("shared"), kNoArrayIndex, &result, false, false));
    EXPECT_DOUBLE_EQ(result.real, 31.0);
}

TEST_F(VariablesTest, ManagedInstancesAreReadOnlyWhileTheRollbackLayerSaysSo)
{
    AddObject(8, "obj_managed", 0x12 | kObjectFlagManaged);
    CInstance* instance = NewInstance(100000, 8);
    CInstance* unmanaged = NewInstance(100001);
    g_ManagedObjectState.checks = true;
    g_ManagedObjectState.readOnlyDepth = 1;
    std::snprintf(g_ManagedObjectState.reason, sizeof g_ManagedObjectState.reason, "%s", "Not now");
    RValue value = Real(1.0);
    EXPECT_TRUE(Variable_SetOnObject(instance, Id("hp"), kNoArrayIndex, &value));
    EXPECT_EQ(KZObjectBase_FindSlot(instance, Id("hp")), nullptr);
    EXPECT_EQ(LastError(), "Writing to variable 'hp' in managed object 'obj_managed' which is read-only. Not now");

    g_ManagedObjectState.readOnlyDepth = 0;
    RValue reference;
    reference.flags = 0;
    reference.kind = VALUE_REF;
    reference.i64 = RefValue_Make(kRefTypeInstance, unmanaged->i_id);
    EXPECT_TRUE(Variable_SetOnObject(instance, Id("target"), kNoArrayIndex, &reference));
    EXPECT_EQ(KZObjectBase_FindSlot(instance, Id("target")), nullptr);
    EXPECT_EQ(LastError(),
              "Writing reference to unmanaged object '<undefined>' to variable 'target' in managed object "
              "'obj_managed'.");
    EXPECT_TRUE(Variable_SetOnObject(instance, Id("hp"), kNoArrayIndex, &value));
    EXPECT_NE(KZObjectBase_FindSlot(instance, Id("hp")), nullptr);

    // A variable the instance already has is refused too (the inline path).
    g_ManagedObjectState.readOnlyDepth = 1;
    RValue changed = Real(2.0);
    EXPECT_TRUE(Variable_SetOnObject(instance, Id("hp"), kNoArrayIndex, &changed));
    EXPECT_EQ(KZObjectBase_FindSlot(instance, Id("hp"))->real, 1.0);
    EXPECT_EQ(LastError(), "Writing to variable 'hp' in managed object 'obj_managed' which is read-only. Not now");
    g_ManagedObjectState.checks = false;
    EXPECT_TRUE(Variable_SetOnObject(instance, Id("hp"), kNoArrayIndex, &changed));
    EXPECT_EQ(KZObjectBase_FindSlot(instance, Id("hp"))->real, 2.0);
}

TEST_F(VariablesTest, TheFiveHundredAndFirstBuiltinIsRefused)
{
    // The refusal shows a message box: keep it on standard error.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    const int32_t before = g_BuiltinVariableCount;
    for (int32_t i = before; i < kMaxBuiltinVariables; ++i)
        BuiltinVariable_Add(("filler" + std::to_string(i)).c_str(), nullptr, nullptr);
    EXPECT_EQ(g_BuiltinVariableCount, kMaxBuiltinVariables);
    testing::internal::CaptureStderr();
    BuiltinVariable_Add("one_too_many", nullptr, nullptr);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find("INTERNAL ERROR: Adding too many variables"), std::string::npos);
    EXPECT_EQ(g_BuiltinVariableCount, kMaxBuiltinVariables);
    EXPECT_EQ(BuiltinVariable_Find("one_too_many"), -1);
}

// A buffer that keeps what is written, in order, as numbers and texts.
class QueueBuffer final : public IBuffer {
public:
    int32_t Write(int32_t, const RValue* value) override
    {
        m_numbers.push_back(RValue_AsReal(value));
        return 0;
    }
    int32_t Read(int32_t type, RValue* value) override
    {
        const double number = m_numbers.empty() ? 0.0 : m_numbers.front();
        if (!m_numbers.empty())
            m_numbers.pop_front();
        if (type == BUFFER_S32)
            RValue_InitInt(value, static_cast<int32_t>(number));
        else if (type == BUFFER_F64)
            RValue_InitReal(value, number);
        else
            RValue_InitInt64(value, static_cast<int64_t>(number));
        return 0;
    }
    void WriteCString(const char* text) override { m_texts.emplace_back(text != nullptr ? text : "\x04"); }
    char* ReadCString() override
    {
        if (m_texts.empty())
            return nullptr;
        const std::string text = m_texts.front();
        m_texts.pop_front();
        auto* copy = static_cast<char*>(KAVO_ALLOC(text.size() + 1, false));
        std::memcpy(copy, text.c_str(), text.size() + 1);
        return copy;
    }

private:
    std::deque<double> m_numbers;
    std::deque<std::string> m_texts;
};

TEST_F(VariablesTest, GlobalsSurviveASaveAndRefuseAnotherLayout)
{
    Variable_AddGlobalName("g_score");
    Variable_AddGlobalName("g_title");
    Variable_Global_Init();
    GlobalVariable_SetFlagByte(kSlotIdBase + 1, 1);
    RValue score = Real(250.0);
    Variable_SetOnObject(g_GlobalObject, Variable_AddLoadedName("g_score"), kNoArrayIndex, &score);
    RValue title;
    title.flags = 0;
    RValue_InitStringCopy(&title, "cave");
    Variable_SetOnObject(g_GlobalObject, Variable_AddLoadedName("g_title"), kNoArrayIndex, &title);
    RValue_Release(&title);

    QueueBuffer buffer;
    Debug_WriteGlobals(&buffer);
    RValue zero = Real(0.0);
    Variable_SetOnObject(g_GlobalObject, 0, kNoArrayIndex, &zero);
    GlobalVariable_SetFlagByte(kSlotIdBase + 1, 0);
    ASSERT_TRUE(Variable_LoadGlobals(&buffer));
    EXPECT_DOUBLE_EQ(KZObjectBase_FindSlot(g_GlobalObject, 0)->real, 250.0);
    EXPECT_STREQ(RValue_StringText(KZObjectBase_FindSlot(g_GlobalObject, 1)), "cave");
    EXPECT_EQ(GlobalVariable_FlagByte(kSlotIdBase + 1), 1);
    EXPECT_EQ(GlobalVariable_FlagCount(), 10000);

    QueueBuffer saved;
    Debug_WriteGlobals(&saved);
    Variable_AddGlobalName("g_new");
    EXPECT_FALSE(Variable_LoadGlobals(&saved));
    EXPECT_EQ(LastError(), "Save game format has changed");
}

TEST_F(VariablesTest, CodeLocalsAreReadAndBadDataRefused)
{
    // Block: texts at 0 ("gml_Script_go") and 14 ("speed"), the table at 20.
    std::vector<uint8_t> block(20, 0);
    std::memcpy(block.data(), "gml_Script_go", 14);
    std::memcpy(block.data() + 14, "speed", 6);
    const auto word = [&](uint32_t value) {
        for (int32_t i = 0; i < 4; ++i)
            block.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    word(1);   // entries
    word(1);   // locals
    word(0);   // code name
    word(9);   // not read
    word(14);  // local name
    const uint8_t* end = block.data() + block.size();
    ASSERT_TRUE(Variable_LoadCodeLocals(block.data(), block.data() + 20, end));
    ASSERT_EQ(Variable_CodeLocalsCount(), 1);
    EXPECT_STREQ(Variable_CodeLocalsAt(0)->codeName, "gml_Script_go");
    ASSERT_EQ(Variable_CodeLocalsAt(0)->localCount, 1);
    EXPECT_STREQ(Variable_CodeLocalsAt(0)->localNames[0], "speed");

    // A local name offset past the block, and a table cut short.
    block[block.size() - 4] = 0xF0;
    EXPECT_FALSE(Variable_LoadCodeLocals(block.data(), block.data() + 20, block.data() + block.size()));
    EXPECT_EQ(Variable_CodeLocalsCount(), 0);
    EXPECT_FALSE(Variable_LoadCodeLocals(block.data(), block.data() + 20, block.data() + 30));
    Variable_FreeCodeLocals();
}

}  // namespace

TEST(SlotNames, CompiledIdsAreNeverHandedToNewNames)
{
    Variable_ResetNameTables(0, 8);
    // The compiled code's references name their slot ids; a name made at run
    // time must not land on one of them.
    Variable_AddSlotName("score_total", 100005);
    EXPECT_EQ(Variable_FindSlotId("score_total"), 100005);
    EXPECT_STREQ(Variable_NameOfId(100005), "score_total");
    const int32_t fresh = Variable_SlotIdForName("fresh_name");
    EXPECT_GT(fresh, 100005);
    EXPECT_STREQ(Variable_NameOfId(fresh), "fresh_name");
    Variable_ResetNameTables(0, 0);
}

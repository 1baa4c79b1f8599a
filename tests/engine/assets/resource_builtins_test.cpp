// The resource family: its order against the documented list, the names
// bound so far entered in that order, and the object built-ins (getters,
// setters that leave existing instances alone, the ancestor test over
// missing definitions and parent cycles, and the range errors).
#include "engine/assets/resource_family.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/strings.h"
#include "engine/vm/entry_points.h"
#include "tests/engine/runner/event_fixture.h"
#include "tests/support/expected_builtins.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

TEST(ResourceFamily, OrderIsTheDocumentedOne)
{
    const std::span<const BuiltinName> order = Resource_BuiltinOrder();
    ASSERT_EQ(order.size(), 207u);
    ASSERT_EQ(order.size(), std::size(kExpectedResourceBuiltins));
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_STREQ(order[i].name, kExpectedResourceBuiltins[i].name) << i;
        EXPECT_EQ(order[i].argumentCount, kExpectedResourceBuiltins[i].argumentCount) << order[i].name;
    }
}

class ResourceBuiltins : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        Resource_RegisterBuiltins();
    }

    static RValue Ref(int32_t tag, int32_t index)
    {
        RValue v;
        v.i64 = RefValue_Make(tag, index);
        v.flags = 0;
        v.kind = VALUE_REF;
        return v;
    }

    // The built-in's result; errors reported on the way are left in the
    // last error text.
    static RValue CallValue(const char* name, std::vector<RValue> arguments)
    {
        std::vector<RValue*> pointers;
        for (RValue& argument : arguments)
            pointers.push_back(&argument);
        RValue result = Undefined();
        const int32_t index = BuiltinFunction_FindIndex(name);
        EXPECT_GE(index, 0) << name;
        testing::internal::CaptureStdout();
        CallBuiltinByIndex(nullptr, nullptr, &result, static_cast<int32_t>(pointers.size()), index,
                           pointers.empty() ? nullptr : pointers.data());
        testing::internal::GetCapturedStdout();
        for (RValue& argument : arguments)
            RValue_Release(&argument);
        return result;
    }
    static double Call(const char* name, std::vector<double> reals)
    {
        std::vector<RValue> arguments;
        for (double real : reals)
            arguments.push_back(Real(real));
        RValue result = CallValue(name, std::move(arguments));
        const double value = RValue_GetKind(&result) == VALUE_REAL  ? result.real
                             : RValue_GetKind(&result) == VALUE_BOOL ? static_cast<double>(result.i64 != 0)
                                                                     : -999.0;
        RValue_Release(&result);
        return value;
    }
    static std::string CallText(const char* name, std::vector<double> reals)
    {
        std::vector<RValue> arguments;
        for (double real : reals)
            arguments.push_back(Real(real));
        RValue result = CallValue(name, std::move(arguments));
        std::string text = RValue_GetKind(&result) == VALUE_STRING ? StringRecord_Text(result.str) : "<not a string>";
        RValue_Release(&result);
        return text;
    }
};

TEST_F(ResourceBuiltins, BoundNamesAreEnteredInTheFamilysOrder)
{
    BuiltinFunction_FreeTable();
    const int32_t entered = BuiltinFamily_Register(Resource_BuiltinOrder(),
                                                   {FontAssetBuiltins_Bindings(), PathBuiltins_Bindings(), ObjectBuiltins_Bindings()});
    ASSERT_EQ(entered, BuiltinFunction_GetCount());
    const std::span<const BuiltinName> order = Resource_BuiltinOrder();
    std::set<std::string> registered;
    size_t position = 0;
    for (int32_t index = 0; index < entered; ++index) {
        const char* name = nullptr;
        int32_t count = 0;
        ASSERT_TRUE(BuiltinFunction_GetInfo(index, &name, nullptr, &count));
        while (position < order.size() && std::strcmp(order[position].name, name) != 0)
            ++position;
        ASSERT_LT(position, order.size()) << name << " registered out of order";
        EXPECT_EQ(count, order[position].argumentCount) << name;
        registered.insert(name);
        ++position;
    }
    // font_set_cache_size, 16 further font names, the 32 path names and the
    // 15 object names.
    EXPECT_EQ(registered.size(), 1u + 16u + 32u + 15u);
    for (const char* name : {"font_set_cache_size", "font_add", "font_add_sprite", "font_get_last", "path_add",
                             "path_get_speed", "object_exists", "object_is_ancestor", "object_set_persistent"})
        EXPECT_EQ(registered.count(name), 1u) << name;
    for (const char* unbound : {"sprite_exists", "timeline_exists", "room_add", "asset_get_index"})
        EXPECT_EQ(registered.count(unbound), 0u) << unbound;
}

struct AncestorCase {
    int32_t object;
    int32_t ancestor;
    double expected;
};

TEST_F(ResourceBuiltins, ObjectIsAncestorFollowsParentLinks)
{
    // 0 <- 1 <- 2 <- 3; 4's parent 9 has no definition; 5 and 6 are each
    // other's parent (a cycle made at run time); 7 is not filed.
    AddObject(0);
    AddObject(1, 0);
    AddObject(2, 1);
    AddObject(3, 2);
    AddObject(4, 9);
    AddObject(5, 6);
    AddObject(6, 5);
    AddObject(8);
    const AncestorCase cases[] = {
        {1, 0, 1}, {3, 0, 1}, {3, 2, 1}, {2, 1, 1},  // parents and further ancestors
        {0, 0, 0}, {3, 3, 0},                        // not its own ancestor
        {0, 1, 0}, {1, 3, 0},                        // descendants are not ancestors
        {4, 9, 1}, {4, 0, 0},                        // the chain ends at a missing definition
        {5, 6, 1}, {5, 5, 1}, {5, 0, 0},             // a cycle ends the walk
        {7, 0, 0}, {8, -1, 0}, {0, -1, 0},           // missing first object, no parent
    };
    for (const AncestorCase& c : cases) {
        Error_ClearLast();
        EXPECT_EQ(Call("object_is_ancestor", {static_cast<double>(c.object), static_cast<double>(c.ancestor)}),
                  c.expected)
            << c.object << " " << c.ancestor;
        EXPECT_STREQ(Error_GetLastText(), "") << c.object << " " << c.ancestor;
    }
}

TEST_F(ResourceBuiltins, ObjectGettersAndSetters)
{
    CObject* wall = AddObject(0);
    wall->SetName("obj_wall");
    wall->spriteIndex = 4;
    wall->maskIndex = 5;
    wall->flags |= kObjectFlagSolid;
    wall->usesPhysics = true;
    AddObject(1, 0);  // no name
    AddObject(3, 0)->flags |= kObjectFlagPersistent;
    struct GetterCase {
        const char* name;
        int32_t object;
        double expected;
    };
    const GetterCase getters[] = {
        {"object_exists", 0, 1},         {"object_exists", 2, 0},          {"object_exists", -1, 0},
        {"object_exists", 99, 0},        {"object_get_sprite", 0, 4},      {"object_get_sprite", 1, -1},
        {"object_get_sprite", 2, -1},    {"object_get_mask", 0, 5},        {"object_get_parent", 0, -1},
        {"object_get_parent", 3, 0},     {"object_get_parent", 2, -1},     {"object_get_solid", 0, 1},
        {"object_get_solid", 1, 0},      {"object_get_visible", 0, 1},     {"object_get_visible", 2, 0},
        {"object_get_persistent", 3, 1}, {"object_get_persistent", 0, 0},  {"object_get_physics", 0, 1},
        {"object_get_physics", 1, 0},
    };
    for (const GetterCase& c : getters)
        EXPECT_EQ(Call(c.name, {static_cast<double>(c.object)}), c.expected) << c.name << " " << c.object;
    EXPECT_EQ(CallText("object_get_name", {0}), "obj_wall");
    EXPECT_EQ(CallText("object_get_name", {1}), "");
    EXPECT_EQ(CallText("object_get_name", {2}), "<undefined>");
    EXPECT_EQ(CallText("object_get_name", {500}), "<undefined>");

    // The setters change the definition; an instance made before keeps its
    // own copy, one made after takes the new one.
    CInstance* before = NewInstance(0);
    const bool visibleBefore = (before->m_Instflags & kInstFlagVisible) != 0;
    Call("object_set_visible", {0, 0});
    Call("object_set_solid", {0, 0});
    Call("object_set_persistent", {0, 1});
    Call("object_set_sprite", {0, 7});
    Call("object_set_mask", {0, -1});
    EXPECT_EQ(wall->flags & (kObjectFlagVisible | kObjectFlagSolid | kObjectFlagPersistent), kObjectFlagPersistent);
    EXPECT_EQ(wall->spriteIndex, 7);
    EXPECT_EQ(wall->maskIndex, -1);
    EXPECT_EQ((before->m_Instflags & kInstFlagVisible) != 0, visibleBefore);
    CInstance* after = NewInstance(0);
    EXPECT_EQ(after->m_Instflags & kInstFlagVisible, 0u);
    Call("object_set_visible", {0, 1});
    EXPECT_NE(wall->flags & kObjectFlagVisible, 0u);
    // A slot without a definition inside the table is ignored quietly.
    Error_ClearLast();
    Call("object_set_solid", {2, 1});
    EXPECT_STREQ(Error_GetLastText(), "");
}

TEST_F(ResourceBuiltins, ObjectArgumentsOutsideTheTableAreInvalidReferences)
{
    AddObject(0);
    AddObject(1, 0);
    struct ErrorCase {
        const char* name;
        RValue argument;
        const char* message;
    };
    const ErrorCase cases[] = {
        {"object_get_sprite", Real(2), "object_get_sprite argument 1 invalid reference to (object) - requested 2 max is 2"},
        {"object_get_solid", Real(-1), "object_get_solid argument 1 invalid reference to (object) - requested -1 max is 2"},
        {"object_is_ancestor", Ref(kRefTypeObject, 5),
         "object_is_ancestor argument 1 invalid reference to (object) - requested 5 max is 2"},
    };
    for (const ErrorCase& c : cases) {
        Error_ClearLast();
        std::vector<RValue> arguments = {c.argument};
        if (std::strcmp(c.name, "object_is_ancestor") == 0)
            arguments.push_back(Real(0));
        RValue result = CallValue(c.name, std::move(arguments));
        EXPECT_STREQ(Error_GetLastText(), c.message);
        RValue_Release(&result);
    }
    // A handle of the right type works as the index does.
    RValue parent = CallValue("object_get_parent", {Ref(kRefTypeObject, 1)});
    EXPECT_EQ(parent.real, 0.0);
}

} // namespace

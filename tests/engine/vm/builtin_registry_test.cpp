#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

#include "engine/datafile/game_file.h"
#include "engine/runtime/strings.h"
#include "engine/vm/builtin_family.h"
#include "engine/vm/compiled_api.h"
#include "engine/vm/current_builtin.h"
#include "engine/runner/builtin_families.h"
#include "tests/engine/vm/vm_fixture.h"

namespace {
// Names that families register twice on purpose (the second entry is
// reached by index only). None so far.
const std::set<std::string> kNamesRegisteredTwice = {};

int g_Calls = 0;
std::string g_SeenInside;
std::string g_SeenAfterInner;
std::string g_SeenFirstArgument;

void Handler_Count(RValue* result, CInstance*, CInstance*, int32_t argc, RValue*)
{
    ++g_Calls;
    RValue_AssignReal(result, argc);
}
void Handler_Other(RValue* result, CInstance*, CInstance*, int32_t, RValue*) { RValue_AssignReal(result, -1); }

void Handler_Inner(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    g_SeenInside = Builtin_CurrentName();
    RValue_AssignReal(result, 1);
}
void Handler_Outer(RValue* result, CInstance* self, CInstance* other, int32_t, RValue*)
{
    RValue inner;
    inner.flags = 0;
    RValue_InitUnset(&inner);
    CallBuiltinByIndex(self, other, &inner, 0, BuiltinFunction_FindIndex("inner"), nullptr);
    g_SeenAfterInner = Builtin_CurrentName();
    RValue_AssignReal(result, 2);
}
void Handler_ReadText(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    g_SeenFirstArgument = argc > 0 && RValue_StringText(&args[0]) != nullptr ? RValue_StringText(&args[0]) : "";
    RValue_SetStringCopy(result, "replaced");
}
} // namespace

class BuiltinRegistryTest : public VmTest {
protected:
    void SetUp() override
    {
        VmTest::SetUp();
        BuiltinFunction_FreeTable();
        g_Calls = 0;
    }
};

// The table the families' registrars build: every entry callable, no name
// twice unless a family means it.
TEST_F(BuiltinRegistryTest, RegisteredTableIsWellFormed)
{
    InitVSLFunctions();
    std::set<std::string> seen;
    for (int32_t i = 0; i < BuiltinFunction_GetCount(); ++i) {
        const BuiltinFunction* entry = BuiltinFunction_Get(i);
        ASSERT_NE(entry, nullptr);
        ASSERT_NE(entry->name, nullptr) << "entry " << i;
        EXPECT_NE(entry->handler, nullptr) << entry->name;
        EXPECT_GE(entry->argumentCount, -1) << entry->name;
        if (!seen.insert(entry->name).second) {
            EXPECT_TRUE(kNamesRegisteredTwice.count(entry->name)) << entry->name << " is registered twice";
        }
    }
    EXPECT_LT(BuiltinFunction_GetCount(), kBuiltinIdLimit);
}

TEST_F(BuiltinRegistryTest, IdsFollowRegistrationOrderAndTableGrowsBy500)
{
    static std::vector<std::string> names;
    names.clear();
    for (int i = 0; i <= 500; ++i)
        names.push_back("fn_" + std::to_string(i));
    EXPECT_EQ(BuiltinFunction_GetCapacity(), 0);
    for (int i = 0; i < 500; ++i)
        BuiltinFunction_Register(names[static_cast<size_t>(i)].c_str(), &Handler_Count, i % 3 - 1);
    EXPECT_EQ(BuiltinFunction_GetCapacity(), 500);
    BuiltinFunction_Register(names[500].c_str(), &Handler_Count, 2);
    EXPECT_EQ(BuiltinFunction_GetCapacity(), 1000);
    ASSERT_EQ(BuiltinFunction_GetCount(), 501);
    for (int i = 0; i <= 500; ++i) {
        int32_t id = -7;
        ASSERT_TRUE(Function_IdFromName(names[static_cast<size_t>(i)].c_str(), &id));
        EXPECT_EQ(id, i);
    }
    const char* name = nullptr;
    BuiltinHandler handler = nullptr;
    int32_t argc = 9;
    ASSERT_TRUE(BuiltinFunction_GetInfo(500, &name, &handler, &argc));
    EXPECT_STREQ(name, "fn_500");
    EXPECT_EQ(handler, &Handler_Count);
    EXPECT_EQ(argc, 2);
    name = "untouched";
    EXPECT_FALSE(BuiltinFunction_GetInfo(501, &name, &handler, &argc));
    EXPECT_FALSE(BuiltinFunction_GetInfo(-1, &name, &handler, &argc));
    EXPECT_STREQ(name, "untouched");
}

TEST_F(BuiltinRegistryTest, DuplicateNamesAndReplacement)
{
    BuiltinFunction_Register("twice", &Handler_Count, 0);
    BuiltinFunction_Register("twice", &Handler_Other, 0);
    int32_t id = -7;
    ASSERT_TRUE(Function_IdFromName("twice", &id));
    EXPECT_EQ(id, 0);
    RValue result = Undefined();
    CallBuiltinByIndex(nullptr, nullptr, &result, 0, 1, nullptr);
    EXPECT_EQ(RValue_AsReal(&result), -1.0);  // the second entry, by its own index

    EXPECT_EQ(BuiltinFunction_Replace("missing", &Handler_Other), -1);
    EXPECT_EQ(BuiltinFunction_Get(0)->handler, &Handler_Count);
    EXPECT_EQ(BuiltinFunction_Replace("twice", &Handler_Other), 0);
    CallBuiltinByIndex(nullptr, nullptr, &result, 0, 0, nullptr);
    EXPECT_EQ(RValue_AsReal(&result), -1.0);
    EXPECT_EQ(BuiltinFunction_Get(1)->handler, &Handler_Other);
}

// A family registers its order's names in that order, each bound to the
// first binding of that name (the first table that has it, and within it
// the first entry), skipping names that no table binds, whatever order the
// tables list their bindings in.
TEST_F(BuiltinRegistryTest, FamilyRegistersItsOrderWithTheFirstBindingOfEachName)
{
    void (*const handlers[])(RValue*, CInstance*, CInstance*, int32_t, RValue*) = {&Handler_Count, &Handler_Other,
                                                                                    &Handler_Inner, &Handler_Outer};
    const BuiltinBinding first[] = {{"zeta", handlers[0]}, {"alpha", handlers[1]}, {"alpha", handlers[2]},
                                    {"mid", handlers[3]}};
    const BuiltinBinding second[] = {{"mid", handlers[0]}, {"beta", handlers[2]}, {"zeta", handlers[3]}};
    const BuiltinName order[] = {{"mid", 1, false},  {"unbound", 0, false}, {"alpha", -1, false},
                                 {"beta", 2, true},  {"zeta", 3, false},   {"alphabet", 0, false}};
    EXPECT_EQ(BuiltinFamily_Register(order, {first, second}), 4);
    struct Expected {
        const char* name;
        BuiltinHandler handler;
        int32_t argumentCount;
    };
    const Expected expected[] = {
        {"mid", handlers[3], 1}, {"alpha", handlers[1], -1}, {"beta", handlers[2], 2}, {"zeta", handlers[0], 3}};
    ASSERT_EQ(BuiltinFunction_GetCount(), static_cast<int32_t>(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const BuiltinFunction* entry = BuiltinFunction_Get(static_cast<int32_t>(i));
        EXPECT_STREQ(entry->name, expected[i].name) << i;
        EXPECT_EQ(entry->handler, expected[i].handler) << expected[i].name;
        EXPECT_EQ(entry->argumentCount, expected[i].argumentCount) << expected[i].name;
        EXPECT_EQ(BuiltinFamily_Find(expected[i].name, {first, second}), expected[i].handler) << expected[i].name;
    }
}

TEST_F(BuiltinRegistryTest, NameResolutionPrefersScripts)
{
    BuiltinFunction_Register("shared_name", &Handler_Count, 0);
    BuiltinFunction_Register("builtin_only", &Handler_Count, 0);
    ASSERT_TRUE(LoadScripts(BuildScripts({{"first", 0}, {"shared_name", 1}})));
    int32_t id = 0;
    EXPECT_TRUE(Function_IdFromName("shared_name", &id));
    EXPECT_EQ(id, kScriptIdBase + 1);
    EXPECT_TRUE(Function_IdFromName("builtin_only", &id));
    EXPECT_EQ(id, 1);
    for (const char* unknown : {"", "nobody", static_cast<const char*>(nullptr)}) {
        id = 0;
        EXPECT_FALSE(Function_IdFromName(unknown, &id));
        EXPECT_EQ(id, -1);
    }
}

TEST_F(BuiltinRegistryTest, BadIndexIsReportedAndNeverCalls)
{
    BuiltinFunction_Register("only", &Handler_Count, 0);
    for (const int32_t index : {-1, -5, 1, 99999, 100000, INT32_MAX}) {
        Error_ClearLast();
        RValue result = Real(42);
        CallBuiltinByIndex(nullptr, nullptr, &result, 0, index, nullptr);
        EXPECT_EQ(RValue_GetKind(&result), VALUE_UNDEFINED) << index;
        EXPECT_NE(std::string(Error_GetLastText()), "") << index;
    }
    // The same through the call with listed arguments.
    for (const int32_t index : {-1, 1, INT32_MAX}) {
        Error_ClearLast();
        RValue result = Real(42);
        RValue argument = Real(1);
        Builtin_Call(index, nullptr, nullptr, result, argument);
        EXPECT_EQ(RValue_GetKind(&result), VALUE_UNDEFINED) << index;
        EXPECT_NE(std::string(Error_GetLastText()), "") << index;
    }
    EXPECT_EQ(g_Calls, 0);
    RValue result = Undefined();
    CallBuiltinByIndex(nullptr, nullptr, &result, 0, 0, nullptr);
    EXPECT_EQ(g_Calls, 1);
}

TEST_F(BuiltinRegistryTest, CurrentBuiltinIsInnermostAndRestored)
{
    BuiltinFunction_Register("outer", &Handler_Outer, 0);
    BuiltinFunction_Register("inner", &Handler_Inner, 0);
    RValue result = Undefined();
    EXPECT_STREQ(Builtin_CurrentName(), "Unknown Function");
    CallBuiltinByIndex(nullptr, nullptr, &result, 0, 0, nullptr);
    EXPECT_EQ(g_SeenInside, "inner");
    EXPECT_EQ(g_SeenAfterInner, "outer");
    EXPECT_EQ(g_CurrentBuiltin, nullptr);
    EXPECT_EQ(RValue_AsReal(&result), 2.0);
}

// A call whose result is also its argument: the built-in still reads the
// argument's text after the result was cleared.
TEST_F(BuiltinRegistryTest, ResultThatIsAlsoAnArgumentStaysReadable)
{
    BuiltinFunction_Register("read_text", &Handler_ReadText, 1);
    RValue value;
    value.flags = 0;
    RValue_InitStringCopy(&value, "argument text");
    RValue* args[] = {&value};
    CallBuiltinByIndex(nullptr, nullptr, &value, 1, 0, args);
    EXPECT_EQ(g_SeenFirstArgument, "argument text");
    EXPECT_STREQ(RValue_StringText(&value), "replaced");
    // The same through the call with listed arguments.
    RValue_Release(&value);
    RValue_InitStringCopy(&value, "listed argument");
    Builtin_Call(0, nullptr, nullptr, value, value);
    EXPECT_EQ(g_SeenFirstArgument, "listed argument");
    EXPECT_STREQ(RValue_StringText(&value), "replaced");
    RValue_Release(&value);
}

TEST_F(BuiltinRegistryTest, ArgumentsReachTheHandlerInOrder)
{
    BuiltinFunction_Register("sum_weighted", [](RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args) {
        double sum = 0;
        for (int32_t i = 0; i < argc; ++i)
            sum += (i + 1) * RValue_AsReal(&args[i]);
        RValue_AssignReal(result, sum);
    }, -1);
    for (const int32_t count : {0, 1, 16, 17, 40}) {
        std::vector<RValue> values;
        std::vector<RValue*> pointers;
        double expected = 0;
        for (int32_t i = 0; i < count; ++i) {
            values.push_back(Real(i));
            expected += (i + 1) * i;
        }
        for (RValue& value : values)
            pointers.push_back(&value);
        RValue result = Undefined();
        CallBuiltinByIndex(nullptr, nullptr, &result, count, 0, pointers.data());
        EXPECT_EQ(RValue_AsReal(&result), expected) << count;
    }
    // Listed arguments: none, a few, and more than the common call copies.
    RValue v[9];
    for (int32_t i = 0; i < 9; ++i)
        v[i] = Real(i + 1);
    RValue result = Real(7);
    EXPECT_EQ(RValue_AsReal(&Builtin_Call(0, nullptr, nullptr, result)), 0.0);
    EXPECT_EQ(RValue_AsReal(&Builtin_Call(0, nullptr, nullptr, result, v[0], v[1], v[2])), 1 * 1 + 2 * 2 + 3 * 3);
    EXPECT_EQ(RValue_AsReal(&Builtin_Call(0, nullptr, nullptr, result, v[0], v[1], v[2], v[3], v[4], v[5], v[6],
                                          v[7], v[8])),
              285.0);
}

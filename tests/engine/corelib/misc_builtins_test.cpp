// The miscellaneous family's own members: debug output, overlay switches,
// collector controls, game speed, call stack, extension and native-library
// checks, and the names the family's files bind.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/corelib/misc_builtins.h"
#include "engine/corelib/misc_support.h"
#include "engine/platform/console.h"
#include "engine/platform/frame_clock.h"
#include "engine/runtime/gc.h"
#include "engine/runtime/script_stack.h"
#include "engine/runtime/slot_names.h"
#include "tests/engine/corelib/corelib_fixture.h"

namespace {

std::vector<std::string>& Printed()
{
    static std::vector<std::string> printed;
    return printed;
}

class MiscBuiltinsTest : public CorelibTest {
protected:
    void SetUp() override
    {
        CorelibTest::SetUp();
        Printed().clear();
        Console_SetOutputCallback([](const char* text) { Printed().emplace_back(text); });
        g_DebugOpenMask = 0;
        g_DebugCollapsedMask = 0;
        g_DebugOverlayScale = 1.0f;
        g_DebugOverlayAlpha = 0.8f;
    }
    void TearDown() override
    {
        Console_ResetSinks();
        GameClock.SetFixedFPS(0.0);
        g_GCEnabled = true;
        CorelibTest::TearDown();
    }
    static RValue NewArray(std::vector<RValue> items)
    {
        RValue array;
        array.flags = 0;
        array.arr = ArrayRecord_Create();
        array.kind = VALUE_ARRAY;
        for (int32_t i = static_cast<int32_t>(items.size()) - 1; i >= 0; --i)
            ArrayRecord_SetGrow(&array, &items[i], nullptr, i);
        for (RValue& item : items)
            RValue_Release(&item);
        return array;
    }
};

TEST_F(MiscBuiltinsTest, DebugMessagesArePrintedOnTheOutputConsole)
{
    struct Case {
        const char* builtin;
        std::vector<RValue> args;
        const char* printed;
    };
    const std::vector<Case> cases = {
        {"show_debug_message", {Text("x={0}"), Real(5)}, "x=5\n"},
        {"show_debug_message", {Real(5), Real(6)}, "5\n"},
        {"show_debug_message", {Text("{1}{0}{2}"), Text("a"), Real(2.5)}, "2.50a{2}\n"},
        {"show_debug_message", {Text("plain {0}")}, "plain {0}\n"},
        {"show_debug_message_ext", {Text("{0}-{1}"), NewArray({Real(1), Text("b")})}, "1-b\n"},
    };
    for (const Case& c : cases) {
        Printed().clear();
        Call(c.builtin, c.args);
        ASSERT_EQ(Printed().size(), 1u) << c.printed;
        EXPECT_EQ(Printed()[0], c.printed);
    }

    Printed().clear();
    Call("show_debug_message_ext", {Real(1), NewArray({})});
    EXPECT_STREQ(Error_GetLastText(), "string_build_ext :: argument 0 is not a string");
    Call("show_debug_message_ext", {Text("{0}"), Real(1)});
    EXPECT_STREQ(Error_GetLastText(), "string_build_ext :: argument 1 is not an array");
    for (const std::string& line : Printed())
        EXPECT_EQ(line.rfind("ERROR!!!", 0), 0u) << "only the reports are printed: " << line;
}

TEST_F(MiscBuiltinsTest, OverlaySwitchesSetTheMasks)
{
    Call("show_debug_overlay", {Bool(true)});
    EXPECT_EQ(CallReal("is_debug_overlay_open", {}), 1.0);
    EXPECT_EQ(g_DebugOpenMask, 0x40000002u);
    EXPECT_EQ(g_DebugCollapsedMask, 0x40000002u);

    Call("show_debug_overlay", {Bool(true), Undefined(), Real(10), Real(-1)});
    EXPECT_EQ(g_DebugOverlayScale, 4.0f);
    EXPECT_EQ(g_DebugOverlayAlpha, 0.0f);
    EXPECT_EQ(g_DebugCollapsedMask, 0x40000002u) << "an undefined second argument leaves the collapsed mask";
    Call("show_debug_overlay", {Bool(true), Bool(false), Real(0.1)});
    EXPECT_EQ(g_DebugCollapsedMask, 0x40000000u);
    EXPECT_EQ(g_DebugOverlayScale, 0.5f);

    Call("show_debug_log", {Bool(true)});
    EXPECT_EQ(g_DebugOpenMask, 0x40000006u);
    Call("show_debug_log", {Bool(false)});
    EXPECT_EQ(CallReal("is_debug_overlay_open", {}), 0.0);
    EXPECT_EQ(g_DebugOpenMask, 0x2u);
    Call("show_debug_overlay", {Bool(true)});
    Call("show_debug_overlay", {Bool(false)});
    EXPECT_EQ(g_DebugOpenMask, 0x2u) << "hiding keeps the window bits";
}

TEST_F(MiscBuiltinsTest, CollectorControls)
{
    Call("gc_enable", {Bool(false)});
    EXPECT_EQ(CallReal("gc_is_enabled", {}), 0.0);
    Call("gc_enable", {Bool(true)});
    EXPECT_EQ(CallReal("gc_is_enabled", {}), 1.0);

    Call("gc_target_frame_time", {Real(-5)});
    RValue budget = Call("gc_get_target_frame_time", {});
    EXPECT_EQ(budget.kind, VALUE_INT64);
    EXPECT_EQ(budget.i64, 0);
    Call("gc_target_frame_time", {Real(250)});
    EXPECT_EQ(CallReal("gc_get_target_frame_time", {}), 250.0);
    Call("gc_target_frame_time", {Real(100)});
}

TEST_F(MiscBuiltinsTest, GcStatsHasItsMembersInOrder)
{
    const char* const order[] = {"objects_touched",      "objects_collected", "traversal_time",
                                 "collection_time",      "gc_frame",          "generation_collected",
                                 "num_generations",      "num_objects_in_generation"};
    for (const char* name : order)
        ASSERT_LT(Variable_FindSlotId(name), 0) << name << " must be a new name for this test";
    RValue stats = Call("gc_get_stats", {});
    ASSERT_EQ(stats.kind, VALUE_OBJECT);
    // New names take increasing ids, so the ids show the order of entry.
    int32_t previous = -1;
    for (const char* name : order) {
        const int32_t id = Variable_FindSlotId(name);
        EXPECT_GT(id, previous) << name;
        previous = id;
        EXPECT_NE(KZObjectBase_FindMember(stats.obj, name), nullptr) << name;
    }
    EXPECT_EQ(KZObjectBase_FindMember(stats.obj, "num_generations")->real, 5.0);
    const RValue* counts = KZObjectBase_FindMember(stats.obj, "num_objects_in_generation");
    ASSERT_EQ(counts->kind, VALUE_ARRAY);
    ASSERT_EQ(counts->arr->length, 5);
    double live = 0;
    for (int32_t g = 0; g < 5; ++g)
        live += counts->arr->items[g].real;
    EXPECT_GT(live, 0.0) << "the global object, the fixture's self and the stats struct are alive";
}

TEST_F(MiscBuiltinsTest, GameSpeed)
{
    Call("game_set_speed", {Real(60), Real(0)});
    EXPECT_EQ(CallReal("game_get_speed", {Real(0)}), 60.0);
    EXPECT_NEAR(CallReal("game_get_speed", {Real(1)}), 16666.67, 0.01);
    Call("game_set_speed", {Real(30), Real(2)});
    EXPECT_EQ(CallReal("game_get_speed", {Real(0)}), 60.0) << "an unknown type changes nothing";
    Call("game_set_speed", {Real(20000), Real(1)});
    EXPECT_EQ(CallReal("game_get_speed", {Real(0)}), 50.0);
    Call("game_set_speed", {Real(-1), Real(0)});
    EXPECT_STREQ(Error_GetLastText(), "game_set_speed() - game time can't run backwards");
    EXPECT_EQ(CallReal("game_get_speed", {Real(0)}), 50.0);
    Call("game_set_speed", {Real(0), Real(0)});
    EXPECT_EQ(CallReal("game_get_speed", {Real(1)}), 0.0);
}

TEST_F(MiscBuiltinsTest, CallstackListsTheChainInnermostFirst)
{
    ScriptStackEntry* saved = g_ScriptStackHead;
    g_ScriptStackHead = nullptr;
    ScriptStackEntry event{}, script{}, native{};
    ScriptStack_Push(&event, "vsl_Object_objPlayer_Step_0", 11);
    ScriptStack_Push(&script, "vsl_Script_fire", 4);
    auto lines = [this](std::vector<RValue> args) {
        RValue stack = Call("debug_get_callstack", std::move(args));
        std::vector<std::string> out;
        for (int32_t i = 0; stack.kind == VALUE_ARRAY && i < stack.arr->length; ++i) {
            const RValue& item = stack.arr->items[i];
            out.push_back(item.kind == VALUE_STRING ? RValue_StringTextOrEmpty(&item) : std::to_string(item.real));
        }
        RValue_Release(&stack);
        return out;
    };
    const std::string zero = std::to_string(0.0);
    EXPECT_EQ(lines({Real(2)}), (std::vector<std::string>{"vsl_Script_fire:5", "vsl_Object_objPlayer_Step_0:12", zero}));
    EXPECT_EQ(lines({Real(1)}), (std::vector<std::string>{"vsl_Script_fire:5", zero}));
    ScriptStack_Push(&native, "debug_get_callstack", -1);
    EXPECT_EQ(lines({}), (std::vector<std::string>{"debug_get_callstack", "vsl_Script_fire:5",
                                                     "vsl_Object_objPlayer_Step_0:12", zero}));
    g_ScriptStackHead = saved;
}

TEST_F(MiscBuiltinsTest, ExtensionQueriesWithoutPackages)
{
    EXPECT_EQ(CallReal("extension_exists", {Text("nothing")}), 0.0);
    RValue version = Call("extension_get_version", {Text("nothing")});
    EXPECT_EQ(version.kind, VALUE_UNDEFINED);
    EXPECT_STREQ(Error_GetLastText(), "");
    Call("extension_exists", {});
    EXPECT_STREQ(Error_GetLastText(), "extension_exists() - requires one argument to be passed in");
    Call("extension_get_option_value", {Text("a")});
    EXPECT_STREQ(Error_GetLastText(), "extension_get_option_value() - requires two arguments to be passed in");
    RValue option;
    option.flags = 0;
    RValue_InitReal(&option, 1.0);
    Extension_OptionValueByName(&option, "nothing", "key");
    EXPECT_EQ(option.kind, VALUE_UNDEFINED);
}

TEST_F(MiscBuiltinsTest, ExternalDefineChecksItsArguments)
{
    struct Case {
        std::vector<RValue> args;
        const char* report;
    };
    auto define = [](int32_t declared, double type) {
        std::vector<RValue> args = {Text("lib.dll"), Text("fn"), Real(0), Real(0), Real(declared)};
        for (int32_t i = 0; i < declared; ++i)
            args.push_back(Real(type));
        return args;
    };
    std::vector<RValue> missing = define(4, 0);
    missing.pop_back();
    const std::vector<Case> cases = {
        {{Text("lib.dll"), Text("fn"), Real(0), Real(0)}, "Wrong number of arguments to external_define()"},
        {missing, "Wrong number of arguments to external_define()"},
        {define(17, 0), "DLL functions can have at most 16 arguments"},
        {define(5, 1), "DLL functions with more than 4 arguments cannot have string arguments"},
        {define(4, 1), "Error defining an external function."},
        {define(5, 0), "Error defining an external function."},
    };
    for (const Case& c : cases) {
        Error_ClearLast();
        EXPECT_EQ(CallReal("external_define", c.args), -1.0) << c.report;
        EXPECT_STREQ(Error_GetLastText(), c.report) << c.args.size();
    }
    EXPECT_EQ(CallReal("external_call", {Real(-1)}), -1.0);
}

// The family's files bind exactly these many names of the order table,
// each once, and the registrar enters every one of them.
TEST_F(MiscBuiltinsTest, BoundNamesAreRegistered)
{
    struct Table {
        BuiltinBindings bindings;
        size_t count;
    };
    const Table tables[] = {
        {MiscBuiltins_Bindings(), 33},
        {VariableBuiltins_Bindings(), 28},
        {ValueClone_Bindings(), 1},
    };
    for (const Table& table : tables) {
        EXPECT_EQ(table.bindings.size(), table.count);
        for (const BuiltinBinding& binding : table.bindings) {
            bool inOrder = false;
            for (const BuiltinName& name : Misc_BuiltinOrder())
                inOrder = inOrder || std::strcmp(name.name, binding.name) == 0;
            EXPECT_TRUE(inOrder) << binding.name;
            EXPECT_GE(BuiltinFunction_FindIndex(binding.name), 0) << binding.name;
            EXPECT_EQ(BuiltinFamily_Find(binding.name, {table.bindings}), binding.handler) << binding.name;
        }
    }
}

} // namespace

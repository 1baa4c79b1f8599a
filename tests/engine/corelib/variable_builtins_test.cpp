// Variables and struct members by name and by hash, struct iteration, the
// static struct built-ins, globals and instance targets.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/corelib/variable_builtins.h"
#include "engine/world/objects.h"
#include "engine/runner/step.h"
#include "engine/runtime/builtin_variables.h"
#include "engine/world/instance.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/value_text.h"
#include "engine/vm/entry_points.h"
#include "engine/runner/builtin_variable_order.h"
#include "tests/engine/corelib/corelib_fixture.h"

namespace {

class VariableBuiltinsTest : public CorelibTest {
protected:
    void SetUp() override
    {
        CorelibTest::SetUp();
        BuiltinVariable_Init();
        g_ObjectChanges.Clear();
        g_ActivationChanges.Clear();
        m_struct = NewPlainStruct();
    }
    void TearDown() override
    {
        g_ObjectChanges.Clear();
        g_ActivationChanges.Clear();
        CorelibTest::TearDown();
        Instance_ClearIdTable();
        ObjectTable_Free();
        Instance_ForgetPrototype();
        BuiltinVariable_Reset();
    }

    static KZObjectBase* NewPlainStruct()
    {
        RValue value;
        JS_NewObject(&value);
        GC_AddRoot(value.obj);
        return value.obj;
    }
    static RValue Obj(KZObjectBase* object)
    {
        RValue value;
        value.flags = 0;
        RValue_InitObject(&value, object);
        return value;
    }
    // The printed text of a result ("undefined", "5", "text", ...).
    static std::string Show(RValue value)
    {
        PrintBuffer printed(256);
        printed.Append(&value);
        std::string text = printed.Text();
        if (value.kind == VALUE_BOOL)
            text = value.real != 0.0 ? "<true>" : "<false>";
        RValue_Release(&value);
        return text;
    }
    std::string Names(KZObjectBase* object)
    {
        RValue names = Call("struct_get_names", {Obj(object)});
        std::string joined;
        if (names.kind == VALUE_ARRAY && names.arr->items != nullptr)
            for (int32_t i = 0; i < names.arr->length; ++i)
                joined += std::string(joined.empty() ? "" : ",") + RValue_StringTextOrEmpty(&names.arr->items[i]);
        RValue_Release(&names);
        return joined;
    }
    CInstance* NewInstance(int32_t objectIndex)
    {
        CInstance* instance = CInstance_Create(0, 0, ++m_lastId, objectIndex, true);
        Instance_AddToIdTable(instance);
        GC_AddRoot(instance);
        return instance;
    }

    KZObjectBase* m_struct = nullptr;
    int32_t m_lastId = kFirstInstanceId;
};

TEST_F(VariableBuiltinsTest, StructMembersByNameAndHash)
{
    Call("struct_set", {Obj(m_struct), Text("a"), Real(5)});
    Call("variable_struct_set", {Obj(m_struct), Text("b"), Text("text")});
    Call("variable_instance_set", {Obj(m_struct), Text("c"), Real(1.5)});
    const double hashB = CallReal("variable_get_hash", {Text("b")});
    Call("struct_set_from_hash", {Obj(m_struct), Real(CallReal("variable_get_hash", {Text("d")})), Real(7)});

    struct Case {
        const char* builtin;
        std::vector<RValue> args;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"struct_get", {Obj(m_struct), Text("a")}, "5"},
        {"variable_struct_get", {Obj(m_struct), Text("b")}, "text"},
        {"variable_instance_get", {Obj(m_struct), Text("c")}, "1.50"},
        {"struct_get", {Obj(m_struct), Text("d")}, "7"},
        {"struct_get", {Obj(m_struct), Text("missing")}, "undefined"},
        {"struct_get_from_hash", {Obj(m_struct), Real(hashB)}, "text"},
        {"struct_get_from_hash", {Obj(m_struct), Real(999999)}, "undefined"},
        {"struct_exists", {Obj(m_struct), Text("a")}, "<true>"},
        {"variable_struct_exists", {Obj(m_struct), Text("missing")}, "<false>"},
        {"variable_instance_exists", {Obj(m_struct), Text("d")}, "<true>"},
        {"struct_names_count", {Obj(m_struct)}, "4"},
        {"variable_struct_names_count", {Real(kTargetNoone)}, "-1"},
        {"variable_get_hash", {Text("@@Dispose@@")}, "-1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(Call(c.builtin, c.args)), c.expected) << c.builtin;
    EXPECT_EQ(CallReal("variable_get_hash", {Text("b")}), hashB) << "a name keeps its hash";
    EXPECT_STREQ(Error_GetLastText(), "");
}

TEST_F(VariableBuiltinsTest, InternalAndEmptyNamesAreReported)
{
    struct Case {
        const char* builtin;
        const char* name;
        const char* report;
    };
    const Case cases[] = {
        {"struct_set", "@@hidden", "illegal to use internal names (names that start with @@)"},
        {"variable_struct_set", "", "variable_struct_set: illegal to use empty names"},
        {"variable_struct_set_pre", "", "illegal to use empty names"},
        {"variable_struct_set_post", "", "variable_struct_set: illegal to use empty names"},
    };
    for (const Case& c : cases) {
        Error_ClearLast();
        Call(c.builtin, {Obj(m_struct), Text(c.name), Real(1)});
        EXPECT_STREQ(Error_GetLastText(), c.report) << c.builtin;
    }
}

TEST_F(VariableBuiltinsTest, SetPostReturnsTheOldValueAndPreTheNew)
{
    Call("struct_set", {Obj(m_struct), Text("hp"), Real(5)});
    EXPECT_EQ(CallReal("variable_struct_set_post", {Obj(m_struct), Text("hp"), Real(6)}), 5.0);
    EXPECT_EQ(CallReal("struct_get", {Obj(m_struct), Text("hp")}), 6.0);
    EXPECT_EQ(CallReal("variable_struct_set_pre", {Obj(m_struct), Text("hp"), Real(8)}), 8.0);
    // The compiled code's direct entry writes as the built-in does.
    RValue target = Obj(m_struct), name = Text("direct"), value = Real(12);
    VariableStruct_Set(Self(), Self(), &target, &name, &value);
    RValue_Release(&name);
    EXPECT_EQ(CallReal("struct_get", {Obj(m_struct), Text("direct")}), 12.0);
    EXPECT_EQ(CallReal("struct_get", {Obj(m_struct), Text("hp")}), 8.0);
    EXPECT_EQ(Show(Call("variable_struct_set_post", {Obj(m_struct), Text("fresh"), Real(1)})), "undefined");
}

TEST_F(VariableBuiltinsTest, NamesFollowTheMapAndRemoveDeletesMembers)
{
    // Enough members that the map grows more than once.
    for (int32_t i = 0; i < 20; ++i)
        Call("struct_set", {Obj(m_struct), Text(("m" + std::to_string(i)).c_str()), Real(i)});
    Call("struct_set", {Obj(m_struct), Text("x"), Real(-1)});  // shares its name with a built-in
    EXPECT_EQ(CallReal("struct_names_count", {Obj(m_struct)}), 21.0);
    for (int32_t i = 0; i < 20; i += 2)
        Call(i % 4 == 0 ? "struct_remove" : "variable_struct_remove",
             {Obj(m_struct), Text(("m" + std::to_string(i)).c_str())});
    Call("struct_remove", {Obj(m_struct), Text("x")});
    Call("struct_remove", {Obj(m_struct), Text("never_there")});
    EXPECT_EQ(CallReal("struct_names_count", {Obj(m_struct)}), 10.0);
    // Every odd member survives the backward shifts with its value.
    for (int32_t i = 1; i < 20; i += 2)
        EXPECT_EQ(CallReal("struct_get", {Obj(m_struct), Text(("m" + std::to_string(i)).c_str())}), i) << i;
    const std::string names = Names(m_struct);
    EXPECT_EQ(names.find("m0,"), std::string::npos);
    EXPECT_NE(names.find("m19"), std::string::npos);
    EXPECT_EQ(names.find("x"), std::string::npos);
    EXPECT_EQ(Show(Call("struct_get", {Obj(m_struct), Text("m4")})), "undefined");
}

std::vector<std::string>& Visits()
{
    static std::vector<std::string> visits;
    return visits;
}

RValue* RecordVisit(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    PrintBuffer printed(64);
    if (argc == 2)
        printed.Append(args[1]);
    Visits().push_back(std::string(RValue_StringTextOrEmpty(args[0])) + "=" + printed.Text());
    return result;
}

TEST_F(VariableBuiltinsTest, ForeachCallsTheMethodWithEachNameAndValue)
{
    Visits().clear();
    Call("struct_set", {Obj(m_struct), Text("alpha"), Real(1)});
    Call("struct_set", {Obj(m_struct), Text("beta"), Text("two")});
    RValue method;
    RValue_MakeMethod(&method, RecordVisit, nullptr);
    Call("struct_foreach", {Obj(m_struct), method});
    std::vector<std::string> visits = Visits();
    std::sort(visits.begin(), visits.end());
    EXPECT_EQ(visits, (std::vector<std::string>{"alpha=1", "beta=two"}));

    Visits().clear();
    RValue again;
    RValue_MakeMethod(&again, RecordVisit, nullptr);
    Call("struct_foreach", {Real(3), again});
    EXPECT_STREQ(Error_GetLastText(), "struct_foreach :: argument 0 should be of type struct");
    EXPECT_TRUE(Visits().empty());
}

TEST_F(VariableBuiltinsTest, StaticGetAndSetFollowThePrototypeChain)
{
    KZObjectBase* statics = NewPlainStruct();
    Call("struct_set", {Obj(statics), Text("shared"), Real(3)});
    Call("struct_set", {Obj(m_struct), Text("own"), Real(4)});
    Call("static_set", {Obj(m_struct), Obj(statics)});
    EXPECT_STREQ(Error_GetLastText(), "");

    RValue found = Call("static_get", {Obj(m_struct)});
    EXPECT_EQ(found.kind, VALUE_OBJECT);
    EXPECT_EQ(found.obj, statics);
    RValue_Release(&found);
    EXPECT_EQ(Show(Call("struct_exists", {Obj(m_struct), Text("shared")})), "<true>");
    EXPECT_EQ(CallReal("struct_get", {Obj(m_struct), Text("shared")}), 3.0);
    EXPECT_EQ(Names(m_struct), "own") << "only the struct's own members are listed";

    struct Case {
        KZObjectBase* first;
        KZObjectBase* second;
    };
    for (const Case& c : {Case{statics, statics}, Case{statics, m_struct}}) {
        Error_ClearLast();
        Call("static_set", {Obj(c.first), Obj(c.second)});
        EXPECT_STREQ(Error_GetLastText(), "static_set :: infinite loop detected, unable to set");
    }
    Error_ClearLast();
    Call("static_set", {Real(5), Obj(statics)});
    EXPECT_STREQ(Error_GetLastText(), "static_set argument 1 incorrect type (number) needs to be a struct");
    RValue unchanged = Call("static_get", {Obj(statics)});
    EXPECT_NE(unchanged.obj, m_struct);
    RValue_Release(&unchanged);
    EXPECT_EQ(Show(Call("static_get", {Real(3)})), "undefined") << "indices below 100000 have no static struct";
}

TEST_F(VariableBuiltinsTest, GlobalsByName)
{
    Call("variable_global_set", {Text("points"), Real(3)});
    EXPECT_EQ(CallReal("variable_global_get", {Text("points")}), 3.0);
    EXPECT_EQ(Show(Call("variable_global_exists", {Text("points")})), "<true>");
    EXPECT_EQ(Show(Call("variable_global_exists", {Text("nothing")})), "<false>");
    EXPECT_EQ(Show(Call("variable_global_get", {Text("nothing")})), "undefined");
    EXPECT_EQ(Show(Call("variable_global_get", {Text("x")})), "undefined") << "x belongs to instances";
    Call("variable_global_set", {Text("x"), Real(9)});
    EXPECT_EQ(Show(Call("variable_global_get", {Text("x")})), "undefined");
    RValue room = Call("variable_global_get", {Text("room")});
    EXPECT_NE(room.kind, VALUE_UNDEFINED) << "global built-ins read through their accessors";
    RValue_Release(&room);
    // A global built-in goes through its accessors both ways.
    Call("variable_global_set", {Text("score"), Real(70)});
    EXPECT_EQ(CallReal("variable_global_get", {Text("score")}), 70.0);
    Call("variable_global_set", {Text("score"), Real(0)});
    // The global object is target -5 of the struct built-ins too.
    EXPECT_EQ(CallReal("variable_instance_get", {Real(kTargetGlobal), Text("points")}), 3.0);
}

TEST_F(VariableBuiltinsTest, InstanceTargetsUseTheFirstOrAnyLiveInstance)
{
    ObjectTable_Add(new CObject(3));
    CInstance* first = NewInstance(3);
    CInstance* second = NewInstance(3);
    CInstance* hidden = NewInstance(3);
    hidden->m_Instflags |= kInstFlagDeactivated;
    Call("variable_instance_set", {Real(second->i_id), Text("hp"), Real(10)});
    Call("variable_instance_set", {Real(hidden->i_id), Text("secret"), Real(1)});

    struct Case {
        const char* builtin;
        std::vector<RValue> args;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"variable_instance_exists", {Real(3), Text("hp")}, "<true>"},
        {"variable_instance_exists", {Real(3), Text("secret")}, "<false>"},
        {"variable_instance_exists", {Real(first->i_id), Text("hp")}, "<false>"},
        {"variable_instance_exists", {Real(first->i_id), Text("x")}, "<true>"},
        {"variable_instance_get", {Real(second->i_id), Text("hp")}, "10"},
        {"variable_instance_get", {Obj(second), Text("hp")}, "10"},
        {"variable_instance_names_count", {Real(second->i_id)}, "1"},
        {"variable_instance_get_names", {Real(second->i_id)}, "[ \"hp\" ]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(Call(c.builtin, c.args)), c.expected) << c.builtin;

    // Built-in variables are written through their setters.
    Call("variable_instance_set", {Obj(first), Text("x"), Real(42)});
    EXPECT_EQ(first->i_x, 42.0f);
    EXPECT_EQ(CallReal("variable_instance_get", {Real(first->i_id), Text("x")}), 42.0);
}

} // namespace

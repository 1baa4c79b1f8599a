// The compiled-code example of the architecture notes, run through a code
// object: a with-statement over an object's instances, variables by id on
// self and other, and a built-in through a bound function reference.
#include <gtest/gtest.h>

#include <memory>

#include "engine/world/objects.h"
#include "engine/runtime/compiled_frame.h"
#include "engine/world/instance.h"
#include "engine/vm/compiled_api.h"
#include "engine/world/with_scope.h"
#include "tests/engine/vm/vm_fixture.h"

namespace {
constexpr int32_t kCoinObject = 4;
CompiledNameRef g_FUNC_instance_destroy = {"instance_destroy", -1};

void Handler_Destroy(RValue*, CInstance* self, CInstance*, int32_t, RValue*)
{
    self->m_Instflags |= kInstFlagMarkedForDestroy;
}

RValue* vsl_Script_add_money(CInstance* self, CInstance*, RValue* result, int argc, RValue** argv)
{
    CompiledFrame frame("vsl_Script_add_money", self, result);
    RValue& total = frame.Local();
    frame.Line(3);
    RValue_AssignReal(&total, argc > 0 ? RValue_AsReal(argv[0]) * 2 : 0);
    RValue_Assign(result, &total);
    return result;
}

// with (obj_coin) if (value > 0) { other.money += value; instance_destroy(); }
void vsl_Object_obj_player_Step_0(CInstance* self, CInstance* other)
{
    CompiledFrame frame("vsl_Object_obj_player_Step_0", self);
    const VarId value = Var("value");
    const VarId money = Var("money");
    RValue& t0 = frame.Local();
    RValue& t1 = frame.Local();
    RValue target;
    target.flags = 0;
    RValue_InitReal(&target, kCoinObject);
    frame.Line(2);
    WithScope scope;
    if (WithScope_Begin(&scope, &self, &other, &target) > 0) {
        do {
            Var_Get(self, value, &t0);
            if (RValue_AsReal(&t0) > 0) {
                Var_Get(other, money, &t1);
                RValue_AssignReal(&t1, RValue_AsReal(&t1) + RValue_AsReal(&t0));
                Var_Set(other, money, t1);
                Builtin_Call(g_FUNC_instance_destroy, self, other, t1);
            }
        } while (WithScope_Next(&scope, &self));
    }
    WithScope_End(&scope, &self, &other);
}
} // namespace

class CompiledApiTest : public VmTest {
protected:
    void TearDown() override
    {
        VmTest::TearDown();
        ObjectTable_Free();
        Instance_ClearIdTable();
        Instance_ForgetPrototype();
    }

    CInstance* NewInstance(int32_t objectIndex, int32_t id)
    {
        CInstance* instance = CInstance_Create(0, 0, id, objectIndex, true);
        GC_AddRoot(instance);
        return instance;
    }
    static void SetReal(CInstance* instance, const char* name, double real)
    {
        RValue value;
        value.flags = 0;
        RValue_InitReal(&value, real);
        ASSERT_TRUE(Var_Set(instance, Var(name), value));
    }
    static double GetReal(CInstance* instance, const char* name)
    {
        RValue value;
        value.flags = 0;
        RValue_InitUnset(&value);
        Var_Get(instance, Var(name), &value);
        const double real = RValue_GetKind(&value) == VALUE_REAL ? value.real : -1;
        RValue_Release(&value);
        return real;
    }
};

TEST_F(CompiledApiTest, EventWithStatementThroughACodeObject)
{
    ObjectTable_Add(std::make_unique<CObject>(kCoinObject).release());
    BuiltinFunction_Register("instance_destroy", &Handler_Destroy, 0);
    ASSERT_TRUE(Function_IdFromName(g_FUNC_instance_destroy.name, &g_FUNC_instance_destroy.id));

    CInstance* player = NewInstance(-1, 100001);
    CInstance* coins[] = {NewInstance(kCoinObject, 100002), NewInstance(kCoinObject, 100003),
                          NewInstance(kCoinObject, 100004)};
    SetReal(player, "money", 1);
    SetReal(coins[0], "value", 10);
    SetReal(coins[1], "value", 0);
    SetReal(coins[2], "value", 100);

    CCode* step = Code_GetByIndex(Code_Add(AddCode("vsl_Object_obj_player_Step_0", &vsl_Object_obj_player_Step_0), 0));
    ASSERT_NE(step, nullptr);
    ScriptStackEntry* const stackBefore = g_ScriptStackHead;
    EXPECT_TRUE(Code_RunAndReport(player, player, step, nullptr, 0));
    EXPECT_EQ(g_ScriptStackHead, stackBefore);
    EXPECT_EQ(GetReal(player, "money"), 111.0);
    EXPECT_TRUE(coins[0]->IsGone());
    EXPECT_FALSE(coins[1]->IsGone());
    EXPECT_TRUE(coins[2]->IsGone());
    // The destroyed coins are no longer with-targets.
    EXPECT_TRUE(Code_RunAndReport(player, player, step, nullptr, 0));
    EXPECT_EQ(GetReal(player, "money"), 111.0);
}

TEST_F(CompiledApiTest, ScriptThroughItsIdAndThroughScriptCall)
{
    const int32_t code = AddScriptCode("vsl_Script_add_money", &vsl_Script_add_money);
    ASSERT_TRUE(LoadScripts(BuildScripts({{"vsl_Script_add_money", static_cast<uint32_t>(code)}})));
    ASSERT_TRUE(Script_Prepare());
    RValue argument = Real(21);
    RValue result = Undefined();
    EXPECT_TRUE(Script_RunById(Script_FindIdByName("add_money"), nullptr, nullptr, 1, &result, &argument));
    EXPECT_EQ(RValue_AsReal(&result), 42.0);
    Script_Call(&vsl_Script_add_money, nullptr, nullptr, result, argument);
    EXPECT_EQ(RValue_AsReal(&result), 42.0);
}

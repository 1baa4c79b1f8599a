// Calls, methods, literals, with-statements and exceptions through the layer,
// and the frame's promise: after any way out (an exception included) the
// call-stack record, the array owner and the with-statement's self and other
// are what they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gamecode/live_values.h"
#include "engine/runtime/script_stack.h"
#include "tests/engine/gamecode/game_code_fixture.h"

namespace {
constexpr int32_t kPlayer = 1;
constexpr int32_t kCoin = 2;

std::vector<std::string> g_visits;

// approach(a, b, amount): a moved toward b by amount, never past it.
GAME_SCRIPT(vsl_Script_approach)
{
    const Value a = args[0], b = args[1], amount = args[2];
    if (a < b)
        return Call(f_min, a + amount, b);
    return Call(f_max, a - amount, b);
}

// greet(word): "<word>, <self.name>!"; a number + ", " raises.
GAME_SCRIPT(vsl_Script_greet)
{
    Line(2);
    return args[0] + ", " + self[v_name] + "!";
}

GAME_EVENT(vsl_Object_player_Step_0)
{
    // The result replaces the argument it was computed from.
    self[v_hspeed] = Call(vsl_Script_approach, self[v_hspeed], 0, 0.5);
    Value h = self[v_vspeed];
    h = Call(vsl_Script_approach, h, 10, 4);
    self[v_vspeed] = h;
    self[v_x] += self[v_hspeed];
}

// with (obj_coin) { other.total += value; log the visit; }
GAME_EVENT(vsl_Object_player_Other_10)
{
    for (auto [self, other] : With(Value(kCoin))) {
        other[v_total] += self[v_value];
        g_visits.push_back(std::to_string(Value(self[v_id]).Int()) + "<" + std::to_string(Value(other[v_id]).Int()));
    }
    self[v_count] = 1;  // self is the player's again
}

// The same loop left by break and by an exception.
GAME_EVENT(vsl_Object_player_Other_11)
{
    for (auto [self, other] : With(Value(kCoin))) {
        g_visits.push_back(std::to_string(Value(self[v_id]).Int()));
        break;
    }
    try {
        for (auto [self, other] : With(Value(kCoin))) {
            Value never = self[v_never_set];
        }
    } catch (const ScriptException&) {
        g_visits.push_back("caught");
    }
    self[v_count] = 2;
}

// A run-time error in a called script, caught here; then a thrown value.
GAME_EVENT(vsl_Object_player_Other_12)
{
    self[v_log] = "";
    try {
        Call(vsl_Script_greet, 42);
    } catch (const ScriptException& e) {
        self[v_log] += "error: " + Of(Caught(e))[v_message];
    }
    try {
        Finally note([&] { self[v_log] += " | finally"; });
        Throw(Struct({{v_value, 7}}));
    } catch (const ScriptException& e) {
        self[v_log] += " | thrown " + Call(f_string, Of(Caught(e))[v_value]);
    }
    self[v_greet] = Call(vsl_Script_greet, "hello");
}

// Structs, methods and arrays as values.
GAME_EVENT(vsl_Object_player_Other_13)
{
    Value point = Struct({{v_x, 3}, {v_y, 4}, {v_name, "p"}});
    Value greeter = Method(vsl_Script_greet, Of(point));
    self[v_greet] = Call(greeter, "hi");
    self[v_point] = point;
    self[v_list] = Array({1, "two", Array({3})});
    self[v_count] = Call(f_array_length, self[v_list]);
}
} // namespace

class GameCodeCalls : public GameCodeTest {
protected:
    void SetUp() override
    {
        GameCodeTest::SetUp();
        g_visits.clear();
        AddObject(kPlayer);
        AddObject(kCoin);
        Prepare();
        m_player = NewInstance(kPlayer);
        Of(m_player)[v_name] = "pip";
        Of(m_player)[v_total] = 0;
    }

    Value Get(const Variable& variable) { return Of(m_player)[variable]; }

    CInstance* m_player = nullptr;
};

TEST_F(GameCodeCalls, ScriptResultsMayReplaceTheirArguments)
{
    struct Case {
        double hspeed, vspeed, x;
        double hspeedAfter, vspeedAfter, xAfter;
    };
    const Case cases[] = {
        {3, 0, 10, 2.5, 4, 12.5},
        {-0.2, 8, 0, 0, 10, 0},
        {0, 12, 5, 0, 10, 5},
    };
    for (const Case& c : cases) {
        Of(m_player)[v_hspeed] = c.hspeed;
        Of(m_player)[v_vspeed] = c.vspeed;
        Of(m_player)[v_x] = c.x;
        vsl_Object_player_Step_0(m_player, m_player);
        EXPECT_EQ(Get(v_hspeed), c.hspeedAfter);
        EXPECT_EQ(Get(v_vspeed), c.vspeedAfter);
        EXPECT_EQ(Get(v_x), c.xAfter);
    }
}

TEST_F(GameCodeCalls, WithVisitsEachInstanceLastFirstAndRestoresSelf)
{
    CInstance* coins[] = {NewInstance(kCoin), NewInstance(kCoin), NewInstance(kCoin)};
    const int32_t values[] = {1, 10, 100};
    for (int32_t i = 0; i < 3; ++i)
        Of(coins[i])[v_value] = values[i];
    vsl_Object_player_Other_10(m_player, m_player);
    const std::string player = std::to_string(m_player->i_id);
    EXPECT_EQ(g_visits, (std::vector<std::string>{std::to_string(coins[2]->i_id) + "<" + player,
                                                  std::to_string(coins[1]->i_id) + "<" + player,
                                                  std::to_string(coins[0]->i_id) + "<" + player}));
    EXPECT_EQ(Get(v_total), 111);
    EXPECT_EQ(Get(v_count), 1);
    for (CInstance* coin : coins) {
        const std::string error = RunCatching([&] { Value count = Of(coin)[v_count]; });
        EXPECT_NE(error.find("not set before reading it"), std::string::npos) << "count was written on a coin";
    }
}

TEST_F(GameCodeCalls, WithLeftByBreakOrExceptionRestoresTheFrame)
{
    NewInstance(kCoin);
    CInstance* last = NewInstance(kCoin);
    ScriptStackEntry* const stack = g_ScriptStackHead;
    KZObjectBase* const owner = g_ArrayOwnerSelf;
    vsl_Object_player_Other_11(m_player, m_player);
    EXPECT_EQ(g_visits, (std::vector<std::string>{std::to_string(last->i_id), "caught"}));
    EXPECT_EQ(Get(v_count), 2);
    EXPECT_EQ(g_ScriptStackHead, stack);
    EXPECT_EQ(g_ArrayOwnerSelf, owner);
    EXPECT_EQ(GameFrame::Innermost(), nullptr);
}

TEST_F(GameCodeCalls, ErrorsAndThrownValuesReachTheCatchAndFinallyRuns)
{
    ScriptStackEntry* const stack = g_ScriptStackHead;
    vsl_Object_player_Other_12(m_player, m_player);
    const std::string log = Get(v_log).Text();
    EXPECT_EQ(log.rfind("error: unable to convert string \", \" to number", 0), 0u) << log;
    EXPECT_NE(log.find(" | finally | thrown 7"), std::string::npos) << log;
    EXPECT_STREQ(Get(v_greet).Text(), "hello, pip!");
    EXPECT_EQ(g_ScriptStackHead, stack);
}

TEST_F(GameCodeCalls, StructsMethodsAndArraysAreValues)
{
    vsl_Object_player_Other_13(m_player, m_player);
    EXPECT_STREQ(Get(v_greet).Text(), "hi, p!") << "the method runs on the struct it is bound to";
    EXPECT_EQ(Value(Of(Get(v_point))[v_x]), 3);
    EXPECT_EQ(Get(v_count), 3);
    EXPECT_STREQ(Get(v_list)[1].Text(), "two");
    EXPECT_EQ(Get(v_list)[2][0], 3);
}

TEST_F(GameCodeCalls, AValueAliveAtTheEndOfAStepIsReported)
{
    EXPECT_EQ(GameCode_CheckNoLiveValues("end of step"), 0);
    testing::internal::CaptureStdout();
    int32_t alive = 0;
    {
        Value kept = "kept past its step";
        alive = GameCode_CheckNoLiveValues("end of step");
    }
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(alive, 1);
    EXPECT_NE(output.find("1 value(s) of compiled code still alive at the end of step"), std::string::npos) << output;
    EXPECT_EQ(GameCode_CheckNoLiveValues("end of step"), 0);
}

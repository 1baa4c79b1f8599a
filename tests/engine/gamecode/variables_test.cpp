// Variables through the layer: instance, global and built-in variables, array
// elements with copy-on-write and nested arrays, compound assignment, targets
// named by id, and the one "not set before reading it" error.
#include <gtest/gtest.h>

#include "engine/runtime/global_object.h"
#include "engine/runtime/variables.h"
#include "tests/engine/gamecode/game_code_fixture.h"

namespace {
constexpr int32_t kObject = 1;

// Each handler names what it does; the tests call them as events of an
// instance, so that they run inside their own frames.
GAME_EVENT(vsl_Object_t_Create_0)
{
    self[v_hp] = 10;
    self[v_hp] -= 3;
    self[v_name] = "pip";
    self[v_list][2] = "c";
    self[v_list][0] = 1;
    self[v_grid][1][2] = 5;
    global[v_score] = 100;
    global[v_score] += self[v_hp];
    self[v_x] = 64;
    self[v_alarm][1] = 7;
}

GAME_EVENT(vsl_Object_t_Other_10)
{
    // other shares its list with self; a write through self must copy it.
    self[v_list] = other[v_list];
    self[v_list][0] = "mine";
}

GAME_EVENT(vsl_Object_t_Other_14) { self[v_list] = Array({"a", "b"}); }
GAME_EVENT(vsl_Object_t_Other_11) { Value never = self[v_never_set]; }
GAME_EVENT(vsl_Object_t_Other_12) { Value never = global[v_label]; }
GAME_EVENT(vsl_Object_t_Other_13) { Value past = self[v_list][10]; }
} // namespace

class GameCodeVariables : public GameCodeTest {
protected:
    void SetUp() override
    {
        GameCodeTest::SetUp();
        AddObject(kObject);
        m_self = NewInstance(kObject, 5, 6);
    }

    Value Read(CInstance* instance, const Variable& variable) { return Target(instance)[variable]; }

    CInstance* m_self = nullptr;
};

TEST_F(GameCodeVariables, ReadsAndWritesEveryKindOfVariable)
{
    EXPECT_EQ(RunCatching([&] { vsl_Object_t_Create_0(m_self, m_self); }), "");
    EXPECT_EQ(Read(m_self, v_hp), 7);
    EXPECT_STREQ(Read(m_self, v_name).Text(), "pip");
    const Value list = Read(m_self, v_list);
    ASSERT_TRUE(list.IsArray());
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[1], 0);  // grown with zeros
    EXPECT_STREQ(list[2].Text(), "c");
    EXPECT_EQ(Read(m_self, v_grid)[1][2], 5);
    EXPECT_EQ(Value(global[v_score]), 107);
    // The compiled global lives in the global object's slot at its position.
    EXPECT_EQ(g_GlobalObject->m_fixedSlots[v_score.Slot()].real, 107);
    // Built-in instance variables go through their accessors.
    EXPECT_EQ(m_self->i_x, 64);
    EXPECT_EQ(Value(Of(m_self)[v_alarm][1]), 7);
    // A target named by its id reaches the same instance.
    EXPECT_EQ(Value(Target(Value(m_self->i_id))[v_hp]), 7);
}

TEST_F(GameCodeVariables, ElementWritesCopyAnArraySharedWithAnotherOwner)
{
    CInstance* other = NewInstance(kObject);
    vsl_Object_t_Other_14(other, other);  // other makes (and owns) the array
    vsl_Object_t_Other_10(m_self, other);
    EXPECT_STREQ(Read(m_self, v_list)[0].Text(), "mine");
    EXPECT_STREQ(Read(other, v_list)[0].Text(), "a");
    EXPECT_NE(Read(m_self, v_list).Raw()->arr, Read(other, v_list).Raw()->arr);
}

TEST_F(GameCodeVariables, ReadingWhatWasNeverSetRaisesOneError)
{
    vsl_Object_t_Create_0(m_self, m_self);
    struct Case {
        const char* what;
        void (*handler)(CInstance*, CInstance*);
        std::string message;
    };
    const Case cases[] = {
        {"instance variable", vsl_Object_t_Other_11,
         "Variable <unknown_object>.never_set(" + std::to_string(v_never_set.Id()) + ", -2147483648) not set before reading it."},
        {"global variable", vsl_Object_t_Other_12,
         "global variable name 'label' index (" + std::to_string(v_label.Slot()) + ") not set before reading it."},
        {"element past the end", vsl_Object_t_Other_13, "Variable Index [10] out of range [3]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string message = RunCatching([&] { c.handler(m_self, m_self); });
        EXPECT_EQ(message.substr(0, c.message.size()), c.message);
    }
}

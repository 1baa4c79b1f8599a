// The entry/exit guard of compiled functions: call-stack record and array
// owner restored on every way out, locals released before the owner is.
#include "engine/runtime/array_record.h"
#include "engine/runtime/compiled_frame.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/script_stack.h"
#include "engine/runtime/strings.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

KZObjectBase* Self(int n)
{
    static char tokens[4][16];
    return reinterpret_cast<KZObjectBase*>(&tokens[n][0]);
}

class CompiledFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_ArrayOwnerSelf = Self(0);
        g_CopyOnWriteArrays = 1;
        m_head = g_ScriptStackHead;
        RValue_InitStringCopy(&m_text, "shared");
    }
    void TearDown() override
    {
        EXPECT_EQ(g_ScriptStackHead, m_head);
        RValue_Release(&m_text);
        g_ArrayOwnerSelf = nullptr;
    }

    ScriptStackEntry* m_head = nullptr;
    RValue m_text{};
};

TEST_F(CompiledFrameTest, LinksNameAndLineAndUnlinksOnReturn)
{
    {
        CompiledFrame outer("vsl_Script_outer", Self(1));
        EXPECT_EQ(g_ArrayOwnerSelf, Self(1));
        ASSERT_NE(g_ScriptStackHead, m_head);
        EXPECT_STREQ(g_ScriptStackHead->name, "vsl_Script_outer");
        EXPECT_EQ(g_ScriptStackHead->line, 0);
        outer.Line(12);
        EXPECT_EQ(g_ScriptStackHead->line, 12);
        {
            CompiledFrame inner("vsl_Script_inner", Self(2));
            EXPECT_EQ(g_ArrayOwnerSelf, Self(2));
            EXPECT_STREQ(g_ScriptStackHead->name, "vsl_Script_inner");
            EXPECT_STREQ(g_ScriptStackHead->previous->name, "vsl_Script_outer");
            EXPECT_EQ(g_ScriptStackHead->previous->line, 12);
        }
        EXPECT_EQ(g_ArrayOwnerSelf, Self(1));
        EXPECT_STREQ(g_ScriptStackHead->name, "vsl_Script_outer");
    }
    EXPECT_EQ(g_ArrayOwnerSelf, Self(0));
}

TEST_F(CompiledFrameTest, ScriptResultStartsUndefined)
{
    RValue result;
    RValue_InitReal(&result, 5.0);
    result.flags = 3;
    CompiledFrame frame("vsl_Script_result", Self(1), &result);
    EXPECT_EQ(result.kind, VALUE_UNDEFINED);
    EXPECT_EQ(result.i64, 0);
}

TEST_F(CompiledFrameTest, LocalsStartUnsetAndAreReleasedOnReturn)
{
    {
        CompiledFrame frame("vsl_Script_locals", Self(1));
        // More locals than the frame holds inline.
        for (int i = 0; i < 40; ++i) {
            RValue& local = frame.Local();
            EXPECT_EQ(local.kind, VALUE_UNSET);
            EXPECT_EQ(local.flags, 0u);
            RValue_Assign(&local, &m_text);
        }
        EXPECT_EQ(m_text.str->count, 41);
    }
    EXPECT_EQ(m_text.str->count, 1);
}

// A compiled function that throws from its third statement.
void ThrowingScript(KZObjectBase* self, const RValue* text, int32_t* lineAtThrow)
{
    CompiledFrame frame("vsl_Script_thrower", self);
    RValue& kept = frame.Local();
    frame.Line(2);
    RValue_Assign(&kept, text);
    for (int i = 0; i < 20; ++i)
        RValue_Assign(&frame.Local(), text);
    frame.Line(3);
    *lineAtThrow = g_ScriptStackHead->line;
    throw std::runtime_error("script error");
}

TEST_F(CompiledFrameTest, UnwindingRestoresStateAndReleasesLocals)
{
    int32_t lineAtThrow = 0;
    {
        CompiledFrame caller("vsl_Script_caller", Self(1));
        ScriptStackEntry* callerEntry = g_ScriptStackHead;
        EXPECT_THROW(ThrowingScript(Self(2), &m_text, &lineAtThrow), std::runtime_error);
        EXPECT_EQ(g_ScriptStackHead, callerEntry);
        EXPECT_EQ(g_ArrayOwnerSelf, Self(1));
        EXPECT_EQ(m_text.str->count, 1);
    }
    EXPECT_EQ(lineAtThrow, 3);
    EXPECT_EQ(g_ArrayOwnerSelf, Self(0));
}

TEST_F(CompiledFrameTest, LocalsAreReleasedWhileTheFunctionsSelfStillOwns)
{
    // An unowned array dropped by a local is claimed by the running self, so
    // the release must come before the owner is restored.
    ArrayRecord record{};
    record.count = 2;
    {
        CompiledFrame frame("vsl_Script_drop", Self(2));
        RValue& local = frame.Local();
        local.kind = VALUE_ARRAY;
        local.arr = &record;
    }
    EXPECT_EQ(record.count, 1);
    EXPECT_EQ(record.owner, Self(2));
}

} // namespace

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "engine/runtime/strings.h"
#include "tests/engine/vm/vm_fixture.h"

namespace {
struct CallRecord {
    int calls = 0;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    int32_t argc = -1;
    RValue** argv = reinterpret_cast<RValue**>(1);
};
CallRecord g_Event;
CallRecord g_Script;

void vsl_Object_obj_test_Step_0(CInstance* self, CInstance* other)
{
    ++g_Event.calls;
    g_Event.self = self;
    g_Event.other = other;
}

RValue* vsl_GlobalScript_setup(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** argv)
{
    ++g_Script.calls;
    g_Script.self = self;
    g_Script.other = other;
    g_Script.argc = argc;
    g_Script.argv = argv;
    RValue_AssignReal(result, 7);
    return result;
}
} // namespace

class CodeTest : public VmTest {
protected:
    void SetUp() override
    {
        VmTest::SetUp();
        g_Event = {};
        g_Script = {};
        m_self = reinterpret_cast<CInstance*>(NewStruct());
        m_other = reinterpret_cast<CInstance*>(NewStruct());
        GC_AddRoot(reinterpret_cast<KZObjectBase*>(m_self));
        GC_AddRoot(reinterpret_cast<KZObjectBase*>(m_other));
    }
    CInstance* m_self = nullptr;
    CInstance* m_other = nullptr;
};

TEST_F(CodeTest, EventAndScriptShapes)
{
    const int32_t event = AddCode("vsl_Object_obj_test_Step_0", &vsl_Object_obj_test_Step_0);
    const int32_t script = AddScriptCode("vsl_GlobalScript_setup", &vsl_GlobalScript_setup);
    CCode* eventCode = Code_GetByIndex(Code_Add(event, 0));
    CCode* scriptCode = Code_GetByIndex(Code_Add(script, 0));
    ASSERT_NE(eventCode, nullptr);
    ASSERT_NE(scriptCode, nullptr);
    EXPECT_FALSE(eventCode->IsScriptShaped());
    EXPECT_TRUE(scriptCode->IsScriptShaped());
    EXPECT_STREQ(scriptCode->m_name, "vsl_GlobalScript_setup");

    RValue result = Undefined();
    EXPECT_TRUE(Code_Run(m_self, m_other, eventCode, &result, 0));
    EXPECT_EQ(g_Event.calls, 1);
    EXPECT_EQ(g_Event.self, m_self);
    EXPECT_EQ(g_Event.other, m_other);

    EXPECT_TRUE(Code_Run(m_self, m_other, scriptCode, &result, 0));
    EXPECT_EQ(g_Script.calls, 1);
    EXPECT_EQ(g_Script.argc, 0);
    EXPECT_EQ(g_Script.argv, nullptr);
    EXPECT_EQ(g_Script.self, m_self);
    EXPECT_EQ(RValue_AsReal(&result), 7.0);
    // Events and creation code run scripts without a result of their own.
    EXPECT_TRUE(Code_Run(m_self, m_other, scriptCode, nullptr, 0));
    EXPECT_EQ(g_Script.calls, 2);
}

TEST_F(CodeTest, OldExecRunsNothingAndAnswersTrue)
{
    CCode* code = Code_GetByIndex(Code_Add(AddCode("vsl_Object_obj_test_Step_0", &vsl_Object_obj_test_Step_0), 0));
    g_CodeExecutionEnabled = false;
    EXPECT_TRUE(Code_Run(m_self, m_other, code, nullptr, 0));
    g_CodeExecutionEnabled = true;
    EXPECT_EQ(g_Event.calls, 0);
}

TEST_F(CodeTest, ConstantCodeYieldsACopyEachRun)
{
    CCode code(5, 2);
    EXPECT_EQ(code.m_kind, kCodeKindConstant);
    RValue_InitStringCopy(&code.m_value, "constant");
    for (int run = 0; run < 2; ++run) {
        RValue result = Real(1);
        EXPECT_TRUE(Code_Run(m_self, m_other, &code, &result, 0));
        ASSERT_EQ(RValue_GetKind(&result), VALUE_STRING);
        EXPECT_STREQ(RValue_StringText(&result), "constant");
        RValue_Release(&result);
    }
    EXPECT_STREQ(RValue_StringText(&code.m_value), "constant");
}

TEST_F(CodeTest, TableAndListBounds)
{
    const int32_t before = Code_ListedCount();
    const int32_t entry = AddCode("vsl_Object_obj_test_Step_0", &vsl_Object_obj_test_Step_0);
    EXPECT_EQ(Code_Add(entry, 0), 0);
    EXPECT_EQ(Code_Add(-1, 0), 1);
    EXPECT_EQ(Code_Add(1234, 0), 2);  // outside the compiled table: nothing to run
    EXPECT_EQ(Code_GetCount(), 3);
    EXPECT_EQ(Code_GetByIndex(1), nullptr);
    EXPECT_EQ(Code_GetByIndex(3), nullptr);
    EXPECT_EQ(Code_GetByIndex(-1), nullptr);
    EXPECT_EQ(Code_ListedCount(), before + 2);
    EXPECT_EQ(Code_FindByCodeIndex(1234), Code_GetByIndex(2));
    EXPECT_TRUE(Code_Run(m_self, m_other, Code_GetByIndex(2), nullptr, 0));

    // A constructor's bit 31 is a flag, not part of the index.
    CCode constructor(static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(entry)), 0);
    EXPECT_EQ(constructor.m_codeIndex, entry);
    EXPECT_EQ(constructor.m_flags, kCodeIndexConstructorBit);
    EXPECT_NE(constructor.m_compiledEntry, nullptr);
    Code_Free();
    EXPECT_EQ(Code_ListedCount(), before + 1);  // the constructor above
}

// Freeing the table once unlinked each object by walking the list from its
// (newest) head, oldest first: n * n / 2 links for n objects, seconds of CPU
// at the end of a large game. The walk is counted, not timed.
TEST_F(CodeTest, FreeingTheTableVisitsOneLinkPerObject)
{
    const int32_t entry = AddCode("vsl_Object_obj_test_Step_0", &vsl_Object_obj_test_Step_0);
    constexpr int32_t kObjects = 10000;
    const int32_t listedBefore = Code_ListedCount();
    for (int32_t i = 0; i < kObjects; ++i)
        Code_Add(entry, 0);
    EXPECT_EQ(Code_ListedCount(), listedBefore + kObjects);
    const int64_t stepsBefore = Code_ListSteps();
    Code_Free();
    EXPECT_EQ(Code_ListedCount(), listedBefore);
    EXPECT_EQ(Code_GetCount(), 0);
    EXPECT_LE(Code_ListSteps() - stepsBefore, kObjects);
}

namespace {
void ShapeTestEvent(CInstance*, CInstance*) {}
} // namespace

// The shape by code index answers what the name answers, for every entry,
// also after the table grew or was swapped since an answer was kept.
TEST_F(CodeTest, ShapeByIndexFollowsTheNamesOfTheTableInUse)
{
    const char* const names[] = {"vsl_Script_s0",        "vsl_GlobalScript_g", "vsl_Object_o_Step_0",
                                 "vsl_Scrip",            "vsl_RoomCC_r0",      "Script_x",
                                 "vsl_ScriptLike_Event", ""};
    for (const char* name : names)
        AddCode(name, &ShapeTestEvent);
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(names)); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(Code_IndexIsScriptShaped(i), Code_NameIsScriptShaped(names[i]));
        EXPECT_EQ(Code_IndexIsScriptShaped(static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(i))),
                  Code_NameIsScriptShaped(names[i]));
    }
    EXPECT_FALSE(Code_IndexIsScriptShaped(static_cast<int32_t>(std::size(names))));
    EXPECT_FALSE(Code_IndexIsScriptShaped(-1));

    // An entry added after the answers were kept is answered from its name.
    const int32_t added = AddCode("vsl_Script_late", &ShapeTestEvent);
    EXPECT_TRUE(Code_IndexIsScriptShaped(added));
    // A code object takes its shape from the table in use.
    CCode code(added, 0);
    EXPECT_TRUE(code.IsScriptShaped());

    // Another program's table of the same size answers from its own names.
    CompiledGameInfo other = *g_CompiledGame;
    std::vector<CompiledCodeEntry> swapped(m_codes.begin(), m_codes.end());
    for (CompiledCodeEntry& entry : swapped)
        entry.name = "vsl_Script_swapped";
    other.codeTable = swapped.data();
    const CompiledGameInfo* saved = g_CompiledGame;
    g_CompiledGame = &other;
    EXPECT_TRUE(Code_IndexIsScriptShaped(2));
    g_CompiledGame = saved;
    EXPECT_FALSE(Code_IndexIsScriptShaped(2));
}

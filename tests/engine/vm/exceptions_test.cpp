#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/runtime/arrays.h"
#include "engine/runtime/compiled_frame.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/strings.h"
#include "engine/vm/error_report.h"
#include "engine/vm/exceptions.h"
#include "engine/runtime/runtime_error.h"
#include "tests/engine/runner/event_fixture.h"

namespace {

class ExceptionsTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        Exception_ResetUnhandledHandler();
        AddObject(kPlayer)->SetName("objPlayer");
    }
    void TearDown() override
    {
        Error_SetVariableNamesLoaded(false);
        Exception_ResetUnhandledHandler();
        ErrorDialog_SetHook(nullptr);
        Error_ResetAborting();
        EventTest::TearDown();
    }
    static std::string Member(const RValue& exception, const char* name)
    {
        const RValue* value = KZObjectBase_FindMember(exception.obj, name);
        return value != nullptr ? RValue_StringTextOrEmpty(value) : "<none>";
    }
    static std::vector<std::string> Stack(const RValue& exception)
    {
        std::vector<std::string> lines;
        RValue* stack = KZObjectBase_FindMember(exception.obj, "stacktrace");
        EXPECT_NE(stack, nullptr);
        if (stack == nullptr || RValue_GetKind(stack) != VALUE_ARRAY)
            return lines;
        for (int32_t i = 0; const RValue* element = RValue_ArrayElementIfAny(stack, i); ++i) {
            EXPECT_EQ(RValue_GetKind(element), static_cast<uint32_t>(VALUE_STRING));
            lines.push_back(RValue_StringTextOrEmpty(element));
        }
        return lines;
    }
    static constexpr int32_t kPlayer = 0;
};

// Two nested compiled functions: the inner one fails on its line 7.
void Inner()
{
    CompiledFrame frame("vsl_Script_inner", nullptr);
    RValue& temporary = frame.Local();
    RValue_InitStringCopy(&temporary, "released on the way out");
    frame.Line(7);
    ReportRuntimeError("division by %s", "zero");
}
void Outer(CInstance*, CInstance*)
{
    CompiledFrame frame("vsl_Object_objPlayer_Step_0", nullptr);
    frame.Line(3);
    Inner();
}

// The dialog as the user would see it, written where a death test can find
// it: the process's standard error.
bool ReportToStderr(const ErrorDialogRecord& record)
{
    std::fprintf(stderr, "[dialog ignore=%d]%s", record.ignoreOffered ? 1 : 0, record.text);
    return true;
}

TEST_F(ExceptionsTest, ExceptionStructCarriesItsMembersAndItsOwnPrototype)
{
    char* lines[2] = {String_Duplicate("inner (line 7)"), nullptr};
    RValue first;
    first.flags = 0;
    Exception_Create(&first, "msg", "long msg", nullptr, 12, lines, 2);
    RValue second;
    second.flags = 0;
    Exception_Create(&second, "other", "", "scr", 1, nullptr, 0);

    EXPECT_STREQ(first.obj->m_className, "KZVSLException");
    EXPECT_EQ(Member(first, "message"), "msg");
    EXPECT_EQ(Member(first, "longMessage"), "long msg");
    EXPECT_EQ(Member(first, "script"), "unknown");
    const RValue* line = KZObjectBase_FindMember(first.obj, "line");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(RValue_GetKind(line), static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(line->real, 12.0);
    EXPECT_EQ(Stack(first), (std::vector<std::string>{"inner (line 7)", ""}));
    EXPECT_TRUE(Stack(second).empty());

    KZObjectBase* prototype = first.obj->m_prototype;
    ASSERT_NE(prototype, nullptr);
    EXPECT_STREQ(prototype->m_className, "[[KZVSLException]]");
    EXPECT_EQ(prototype->m_kind, OBJECT_KIND_PROTOTYPE);
    EXPECT_EQ(prototype->m_prototype, nullptr);
    EXPECT_NE(KZObjectBase_FindMember(prototype, "toString"), nullptr);
    EXPECT_NE(second.obj->m_prototype, prototype) << "two exceptions never share a prototype";
    RValue_Release(&first);
    RValue_Release(&second);
}

TEST_F(ExceptionsTest, BeforeTheVariableNamesAnErrorIsNotThrown)
{
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(Outer(nullptr, nullptr));
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(Error_GetLastText(), "division by zero");
}

TEST_F(ExceptionsTest, AnErrorInNestedCompiledCodeIsThrownAndUnlinksTheCallStack)
{
    Error_SetVariableNamesLoaded(true);
    Event_SetCurrent({EVENT_STEP, 0, kPlayer});
    bool caught = false;
    try {
        Outer(nullptr, nullptr);
    } catch (const KZVSLException& exception) {
        caught = true;
        const RValue& value = exception.Value();
        ASSERT_EQ(RValue_GetKind(&value), static_cast<uint32_t>(VALUE_OBJECT));
        EXPECT_EQ(Member(value, "message"), "division by zero");
        EXPECT_EQ(Member(value, "longMessage"),
                  "ERROR in\naction number 1\nof  Step Event0\nfor object objPlayer:\n\n\ndivision by zero\n");
        EXPECT_EQ(Member(value, "script"), "vsl_Script_inner");
        EXPECT_EQ(KZObjectBase_FindMember(value.obj, "line")->real, 7.0);
        EXPECT_EQ(Stack(value),
                  (std::vector<std::string>{"vsl_Script_inner (line 7)", "vsl_Object_objPlayer_Step_0 (line 3)"}));
    }
    EXPECT_TRUE(caught);
    EXPECT_EQ(g_ScriptStackHead, nullptr) << "every call-stack record is unlinked on the way out";
    Event_ResetState();
}

TEST_F(ExceptionsTest, ThrowingANumberWithNoHandlerNamesIt)
{
    Error_SetVariableNamesLoaded(true);
    RValue three;
    three.flags = 0;
    RValue_InitReal(&three, 3.0);
    RValue result;
    result.flags = 0;
    RValue_InitUnset(&result);
    try {
        F_Throw(&result, nullptr, nullptr, 1, &three);
        ADD_FAILURE() << "@@throw@@ returned";
    } catch (const KZVSLException& exception) {
        EXPECT_EQ(Member(exception.Value(), "message"), "Unable to find a handler for exception 3\n");
    }
}

TEST_F(ExceptionsTest, TheHandlerBuiltinChecksAndReturnsThePreviousHandler)
{
    RValue result;
    result.flags = 0;
    RValue_InitUnset(&result);
    RValue bad;
    bad.flags = 0;
    RValue_InitReal(&bad, -5);
    testing::internal::CaptureStdout();
    F_ExceptionUnhandledHandler(&result, nullptr, nullptr, 1, &bad);
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(Error_GetLastText(), "attempting to call invalid function with script index -5");

    RValue method;
    method.flags = 0;
    RValue_MakeMethod(&method, [](CInstance*, CInstance*, RValue* r, int32_t, RValue**) { return r; }, nullptr);
    F_ExceptionUnhandledHandler(&result, nullptr, nullptr, 1, &method);
    EXPECT_EQ(RValue_GetKind(&result), static_cast<uint32_t>(VALUE_UNDEFINED));

    RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    F_ExceptionUnhandledHandler(&result, nullptr, nullptr, 1, &undefined);
    EXPECT_EQ(RValue_GetKind(&result), static_cast<uint32_t>(VALUE_OBJECT)) << "the previous handler comes back";
    EXPECT_EQ(result.obj, method.obj);
    EXPECT_EQ(RValue_GetKind(Exception_UnhandledHandler()), static_cast<uint32_t>(VALUE_UNDEFINED));
    RValue_Release(&result);
    RValue_Release(&method);
}

using ExceptionsDeathTest = ExceptionsTest;

TEST_F(ExceptionsDeathTest, AnUncaughtErrorInAnEventEndsTheProcessWithTheFramedReport)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AddEvent(kPlayer, EVENT_STEP, 0, Outer);
    Prepare();
    CInstance* player = NewInstance(kPlayer);
    Error_SetVariableNamesLoaded(true);
    ErrorDialog_SetHook(ReportToStderr);
    // The dialog shows the report with CR LF line ends.
    EXPECT_EXIT(Event_Dispatch(player, player, EVENT_STEP, 0), testing::ExitedWithCode(1),
                "\\[dialog ignore=0\\].*#{92}[\r\n]+ERROR in[\r\n]+action number 1[\r\n]+of  Step Event0[\r\n]+"
                "for object objPlayer:[\r\n]+division by zero[\r\n]+#{92}[\r\n]+vsl_Script_inner \\(line 7\\)"
                "[\r\n]+vsl_Object_objPlayer_Step_0 \\(line 3\\)");
}

RValue* HandlerReturningThree(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    // 3 only for the exception struct of the error; anything else shows.
    const bool isException = argc == 1 && RValue_GetKind(args[0]) == VALUE_OBJECT &&
                             std::string(args[0]->obj->m_className) == "KZVSLException";
    RValue_AssignReal(result, isException ? 3.0 : 4.0);
    return result;
}

TEST_F(ExceptionsDeathTest, AHandlerChoosesTheExitCodeAndNoReportIsShown)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AddEvent(kPlayer, EVENT_STEP, 0, Outer);
    Prepare();
    CInstance* player = NewInstance(kPlayer);
    Error_SetVariableNamesLoaded(true);
    // A shown report would end the child with 9.
    ErrorDialog_SetHook([](const ErrorDialogRecord&) -> bool { std::_Exit(9); });
    RValue handler;
    handler.flags = 0;
    RValue_MakeMethod(&handler, HandlerReturningThree, nullptr);
    RValue previous;
    previous.flags = 0;
    RValue_InitUnset(&previous);
    Exception_SetUnhandledHandler(&previous, &handler);
    RValue_Release(&handler);
    EXPECT_EXIT(Event_Dispatch(player, player, EVENT_STEP, 0), testing::ExitedWithCode(3), "");
}

TEST_F(ExceptionsDeathTest, AnUncaughtThrowOfANumberIsReported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AddEvent(kPlayer, EVENT_STEP, 0, [](CInstance*, CInstance*) {
        RValue three;
        three.flags = 0;
        RValue_InitReal(&three, 3.0);
        F_Throw(nullptr, nullptr, nullptr, 1, &three);
    });
    Prepare();
    CInstance* player = NewInstance(kPlayer);
    Error_SetVariableNamesLoaded(true);
    ErrorDialog_SetHook(ReportToStderr);
    EXPECT_EXIT(Event_Dispatch(player, player, EVENT_STEP, 0), testing::ExitedWithCode(1),
                "#{92}[\r\n]+ERROR in.*Unable to find a handler for exception 3[\r\n]+#{92}");
}

} // namespace

// A fixture for code written in the game-code layer: the event fixture's
// objects, room and instances, the test game's names (below) registered and
// bound as the loader binds a compiled game's, the built-in families
// registered, and run-time errors thrown as script exceptions, as they are
// once a game is loaded.
#pragma once

#include <algorithm>
#include <string>

#include "engine/datafile/variable_refs.h"
#include "engine/gamecode/game_code.h"
#include "engine/gamecode/live_values.h"
#include "engine/runner/builtin_families.h"
#include "engine/vm/error_report.h"
#include "tests/engine/runner/event_fixture.h"

#define TEST_GLOBALS(X) X(score) X(label) X(table)
#define TEST_VARIABLES(X)                                                                                   \
    X(hp) X(list) X(grid) X(money) X(value) X(name) X(x) X(y) X(id) X(alarm) X(room) X(hspeed) X(vspeed)    \
        X(facing) X(total) X(log) X(point) X(greet) X(count) X(never_set) X(message) X(drag) X(target)
#define TEST_FUNCTIONS(X)                                                                                   \
    X(string) X(real) X(array_length) X(max) X(min) X(abs) X(sign) X(string_upper) X(show_debug_message)

TEST_GLOBALS(GAME_DECLARE_GLOBAL)
TEST_VARIABLES(GAME_DECLARE_VARIABLE)
TEST_FUNCTIONS(GAME_DECLARE_FUNCTION)

class GameCodeTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        testing::internal::CaptureStdout();
        InitVSLFunctions();
        testing::internal::GetCapturedStdout();
        CompiledGame_BindReferences();
        Error_SetVariableNamesLoaded(true);
        m_countingBefore = GameCode_LiveValueChecksEnabled();
        GameCode_SetValueCounting(true);
    }

    void TearDown() override
    {
        EXPECT_EQ(GameCode_LiveValues(), 0) << "a Value outlived the test";
        GameCode_SetValueCounting(m_countingBefore);
        Error_SetVariableNamesLoaded(false);
        EventTest::TearDown();
    }

    int32_t PrepareNameTables() override
    {
        m_game.variableRefs = s_variableRefs;
        m_game.functionRefs = s_functionRefs;
        m_game.globalCount = kGlobalCount;
        m_game.instanceCount = kVariableCount;
        g_CompiledGame = &m_game;
        CompiledGame_RegisterGlobals();
        return std::max(kGlobalCount, kVariableCount);
    }

    // Runs fn as an event of self and answers the message of the script
    // exception it ended with ("" when none).
    template <typename Fn>
    static std::string RunCatching(Fn fn)
    {
        try {
            fn();
        } catch (const ScriptException& exception) {
            Value thrown = Caught(exception);
            if (thrown.IsObject()) {
                Value message = Target(thrown)[v_message];
                return message.Text();
            }
            return thrown.Text();
        }
        return "";
    }

    static constexpr int32_t kGlobalCount = 0 TEST_GLOBALS(GAME_COUNT);
    static constexpr int32_t kVariableCount = 0 TEST_VARIABLES(GAME_COUNT);
    static inline CompiledNameRef* s_variableRefs[] = {TEST_GLOBALS(GAME_REF) TEST_VARIABLES(GAME_REF) nullptr};
    static inline CompiledNameRef* s_functionRefs[] = {TEST_FUNCTIONS(GAME_FUNCTION_REF) nullptr};
    bool m_countingBefore = false;
};

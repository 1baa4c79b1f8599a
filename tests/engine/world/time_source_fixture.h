// A fixture for the time sources: the built-in families' fixture with the
// time built-ins registered, every source gone before and after each test,
// the debug console captured, and "test_fire", a built-in that callbacks
// name: it logs "<first argument>" (or "-" without one) and its self, and
// then runs the action the test attached to that first argument.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/console.h"
#include "engine/runtime/global_object.h"
#include "engine/vm/builtin_registry.h"
#include "engine/world/time_source_builtins.h"
#include "engine/world/time_sources.h"
#include "tests/engine/corelib/corelib_fixture.h"

class CapturingConsole final : public tagIConsole {
public:
    void Output(const char* format, ...) override
    {
        char line[1024];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        text += line;
    }
    std::string text;
};

class TimeSourceTest : public CorelibTest {
protected:
    static constexpr int64_t kStep = 16667;  // delta_time at 60 steps a second

    void SetUp() override
    {
        CorelibTest::SetUp();
        s_fixture = this;
        m_savedConsole = DebugConsole;
        DebugConsole = &m_console;
        TimeSource_ResetAll();
        TimeSource_RegisterBuiltins();
        BuiltinFunction_Register("test_fire", Fire, -1);
        m_fireIndex = BuiltinFunction_FindIndex("test_fire");
    }

    void TearDown() override
    {
        TimeSource_ResetAll();
        DebugConsole = m_savedConsole;
        s_fixture = nullptr;
        CorelibTest::TearDown();
    }

    // The callback value: test_fire's function id.
    RValue FireCallback() const { return Real(m_fireIndex); }
    // A one-element argument array holding tag.
    RValue Tag(double tag)
    {
        RValue array = Undefined();
        if (RValue* element = RValue_PrepareArrayWrite(&array, 0))
            RValue_InitReal(element, tag);
        return array;
    }

    // A source under parent with test_fire as its callback and tag as its
    // argument; started unless said otherwise.
    int32_t Make(int32_t parent, double period, int32_t units, double tag, int64_t repetitions = -1,
                 int32_t expiry = kTimeSourceExpireAfter, bool start = true)
    {
        RValue callback = FireCallback();
        RValue arguments = Tag(tag);
        const int32_t id = TimeSource_Create(parent, period, units, &callback, &arguments, repetitions, expiry);
        RValue_Release(&arguments);
        if (start)
            TimeSource_Start(id);
        return id;
    }

    static CConfigurableTimeSource* Source(int32_t id)
    {
        CTimeSource* source = TimeSource_Find(id);
        return source != nullptr && (source->Type() == kTimeSourceConfigurable)
                   ? static_cast<CConfigurableTimeSource*>(source)
                   : nullptr;
    }

    // One step as the frame loop and the step run it: wall-clock time to
    // roots 0 and 2, delta_time to root 1.
    static void Step(int64_t wall = kStep, int64_t delta = kStep)
    {
        TimeSource_AddWallClock(wall);
        TimeSource_RunStep(delta);
    }

    // Steps until the log grows; the step number (1-based), or 0 after max.
    int32_t StepsUntilFire(int32_t max, int64_t delta = kStep)
    {
        const size_t before = m_fires.size();
        for (int32_t step = 1; step <= max; ++step) {
            Step(0, delta);
            if (m_fires.size() > before)
                return step;
        }
        return 0;
    }

    std::string TakeConsole() { return std::exchange(m_console.text, {}); }

    std::vector<std::string> m_fires;
    std::vector<const void*> m_selves;
    std::map<int32_t, std::function<void()>> m_actions;

private:
    static void Fire(RValue*, CInstance* self, CInstance*, int32_t argc, RValue* args)
    {
        TimeSourceTest* fixture = s_fixture;
        const int32_t tag = argc > 0 ? static_cast<int32_t>(args[0].real) : -1;
        fixture->m_fires.push_back(argc > 0 ? std::to_string(tag) : "-");
        fixture->m_selves.push_back(self);
        auto found = fixture->m_actions.find(tag);
        if (found != fixture->m_actions.end())
            found->second();
    }

    static inline TimeSourceTest* s_fixture = nullptr;
    CapturingConsole m_console;
    tagIConsole* m_savedConsole = nullptr;
    int32_t m_fireIndex = -1;
};

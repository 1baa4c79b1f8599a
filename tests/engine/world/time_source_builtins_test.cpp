// The time-source built-ins as scripts call them: handles, undefined for
// the values a root or a missing source does not have, the messages for
// sources a built-in may not touch, call_later handles, the tempo
// conversions, argument counts, and the registrar's 21 names.
#include "tests/engine/world/time_source_fixture.h"

#include <cmath>
#include <iterator>

#include "engine/runtime/ref_types.h"
#include "tests/support/expected_builtins.h"

namespace {

class TimeSourceBuiltins : public TimeSourceTest {
protected:
    static RValue Handle(int32_t id)
    {
        RValue value;
        value.i64 = RefValue_Make(kRefTypeTimeSource, id);
        value.flags = 0;
        value.kind = VALUE_REF;
        return value;
    }
    // time_source_create(parent, period, units, test_fire) as a handle's id.
    int32_t Create(int32_t parent, double period, int32_t units)
    {
        RValue result = Call("time_source_create", {Handle(parent), Real(period), Real(units), FireCallback()});
        EXPECT_EQ(result.kind, static_cast<uint32_t>(VALUE_REF));
        EXPECT_EQ(RefValue_Type(result.i64), kRefTypeTimeSource);
        return RefValue_Index(result.i64);
    }
    static std::string Kind(const RValue& value)
    {
        switch (RValue_GetKind(&value)) {
        case VALUE_UNDEFINED: return "undefined";
        case VALUE_REAL: return "real " + std::to_string(value.real);
        case VALUE_BOOL: return value.real != 0.0 ? "true" : "false";
        case VALUE_REF: return "ref " + std::to_string(RefValue_Index(value.i64));
        default: return "kind " + std::to_string(value.kind);
        }
    }
    std::string CallKind(const char* name, std::vector<RValue> arguments)
    {
        RValue result = Call(name, std::move(arguments));
        std::string kind = Kind(result);
        RValue_Release(&result);
        return kind;
    }
};

TEST_F(TimeSourceBuiltins, GettersOfSourcesRootsAndUnknownIds)
{
    const int32_t id = Create(kTimeSourceGame, 0.5, 0);
    struct Case {
        const char* getter;
        int32_t id;
        const char* expected;
    };
    const Case cases[] = {
        {"time_source_get_period", id, "real 0.500000"},
        {"time_source_get_units", id, "real 0.000000"},
        {"time_source_get_state", id, "real 0.000000"},
        {"time_source_get_parent", id, "real 1.000000"},  // a number, not a handle
        {"time_source_get_reps_remaining", id, "real 1.000000"},
        {"time_source_get_reps_completed", id, "real 0.000000"},
        {"time_source_get_time_remaining", id, "real 0.500000"},
        {"time_source_get_period", kTimeSourceGame, "undefined"},
        {"time_source_get_parent", kTimeSourceGlobal, "undefined"},
        {"time_source_get_state", kTimeSourceGame, "real 1.000000"},
        {"time_source_get_state", kTimeSourceGlobal, "undefined"},
        {"time_source_get_state", 999, "undefined"},
        {"time_source_exists", id, "true"},
        {"time_source_exists", 999, "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.getter) + " " + std::to_string(c.id));
        EXPECT_EQ(CallKind(c.getter, {Handle(c.id)}), c.expected);
    }
    EXPECT_EQ(TakeConsole(), "Error: Index 999 does not correspond to an existing time source\n");
    EXPECT_EQ(CallKind("time_source_get_units", {Real(id)}), "real 0.000000") << "a number is an id too";
}

TEST_F(TimeSourceBuiltins, MinusOneRepetitionsReadAsUndefined)
{
    Call("time_source_create", {Handle(kTimeSourceGame), Real(1), Real(1), FireCallback(), Undefined(), Real(-1)});
    EXPECT_STREQ(Error_GetLastText(), "Time source callback arguments must be an array");
    Error_ClearLast();
    RValue args = Tag(1);
    RValue result = Call("time_source_create", {Handle(kTimeSourceGame), Real(1), Real(1), FireCallback(), args, Real(-1)});
    EXPECT_EQ(CallKind("time_source_get_reps_remaining", {result}), "undefined");
    EXPECT_STREQ(Error_GetLastText(), "");
}

TEST_F(TimeSourceBuiltins, DestroyingTheGameRootsTreeUnregistersHandleOne)
{
    const int32_t parent = Create(kTimeSourceGame, 1, 1);
    Create(parent, 1, 1);
    Call("time_source_destroy", {Handle(kTimeSourceGame)});
    EXPECT_EQ(TakeConsole(), "Error: Cannot destroy a built-in time source\n");
    Call("time_source_destroy", {Handle(parent)});
    EXPECT_EQ(TakeConsole(), "Error: Cannot destroy the time source (index 3) until its children have been destroyed\n");
    Call("time_source_destroy", {Handle(kTimeSourceGame), Bool(true)});
    EXPECT_EQ(TimeSource_GameRoot()->ChildCount(), 0u);
    EXPECT_EQ(CallKind("time_source_exists", {Handle(kTimeSourceGame)}), "false");
    EXPECT_EQ(CallKind("time_source_exists", {Handle(parent)}), "false");
    EXPECT_EQ(TakeConsole(), "");
}

TEST_F(TimeSourceBuiltins, CallLaterHandlesAreNotRegisteredSources)
{
    RValue handle = Call("call_later", {Real(1), Real(1), FireCallback()});
    ASSERT_EQ(Kind(handle), "ref 3");
    EXPECT_EQ(CallKind("time_source_exists", {handle}), "false");
    Call("time_source_start", {handle});
    EXPECT_EQ(TakeConsole(), "Error: Index 3 does not correspond to an existing time source\n");
    Call("call_cancel", {Handle(kTimeSourceCallLater)});
    EXPECT_EQ(TakeConsole(), "Error: Cannot destroy a built-in time source\n");
    Call("call_cancel", {handle});
    EXPECT_EQ(TimeSource_CallLaterRoot()->ChildCount(), 0u);
    Step();
    EXPECT_TRUE(m_fires.empty());
}

TEST_F(TimeSourceBuiltins, StateChangesOnRootsAreRefused)
{
    struct Case {
        const char* name;
        int32_t id;
        const char* message;
    };
    const Case cases[] = {
        {"time_source_start", kTimeSourceGlobal, "Error: Cannot change the state of a stateless built-in time source\n"},
        {"time_source_pause", kTimeSourceGlobal, "Error: Cannot change the state of a stateless built-in time source\n"},
        {"time_source_stop", kTimeSourceGame, "Error: Cannot stop a built-in time source\n"},
        {"time_source_reset", kTimeSourceGame, "Error: Cannot reset a built-in time source\n"},
        {"time_source_destroy", kTimeSourceGlobal, "Error: Cannot destroy a built-in time source\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Call(c.name, {Handle(c.id)});
        EXPECT_EQ(TakeConsole(), c.message);
    }
    Call("time_source_start", {Undefined()});
    EXPECT_STREQ(Error_GetLastText(), "time_source_start argument 1 incorrect type (undefined) expecting a time source");
}

TEST_F(TimeSourceBuiltins, TempoConversions)
{
    EXPECT_EQ(CallReal("time_seconds_to_bpm", {Real(0.5)}), 120.0);
    EXPECT_EQ(CallReal("time_bpm_to_seconds", {Real(120)}), 0.5);
    EXPECT_TRUE(std::isinf(CallReal("time_bpm_to_seconds", {Real(0)})));
    EXPECT_TRUE(std::isinf(CallReal("time_seconds_to_bpm", {Real(-1)})));
}

TEST_F(TimeSourceBuiltins, ArgumentCountsOutsideFourToSeven)
{
    RValue result = Call("time_source_create", {Handle(kTimeSourceGame), Real(1), Real(1)});
    EXPECT_EQ(Kind(result), "real -1.000000");
    EXPECT_STREQ(Error_GetLastText(), "time_source_create: 4-7 arguments are required");
    Error_ClearLast();
    Call("time_source_reconfigure", {Handle(kTimeSourceGame)});
    EXPECT_STREQ(Error_GetLastText(), "time_source_reconfigure: 4-7 arguments are required");
    EXPECT_EQ(TimeSource_GameRoot()->ChildCount(), 0u);
}

TEST_F(TimeSourceBuiltins, ChildrenInOrderAsNumbers)
{
    const int32_t a = Create(kTimeSourceGlobal, 1, 1);
    const int32_t b = Create(kTimeSourceGlobal, 1, 1);
    RValue children = Call("time_source_get_children", {Handle(kTimeSourceGlobal)});
    ASSERT_EQ(RValue_GetKind(&children), static_cast<uint32_t>(VALUE_ARRAY));
    ASSERT_EQ(children.arr->length, 2);
    EXPECT_EQ(children.arr->items[0].real, a);
    EXPECT_EQ(children.arr->items[1].real, b);
    RValue_Release(&children);
}

TEST(TimeRegistrar, EntersTheFamilysNamesInOrder)
{
    int32_t count = 0;
    const TimeBuiltin* table = TimeSource_Builtins(&count);
    ASSERT_EQ(count, static_cast<int32_t>(std::size(kExpectedTimeBuiltins)));
    ASSERT_EQ(count, 21);
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_STREQ(table[i].name, kExpectedTimeBuiltins[i].name) << i;
        EXPECT_EQ(table[i].argumentCount, kExpectedTimeBuiltins[i].argumentCount) << table[i].name;
    }
}

} // namespace

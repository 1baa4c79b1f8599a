// The ds_stack_*, ds_queue_* and ds_priority_* built-ins called by name as
// compiled code calls them.
#include <gtest/gtest.h>

#include <string>

#include "engine/ds/ds_priority.h"
#include "engine/ds/ds_stack_queue.h"
#include "engine/runtime/ref_types.h"
#include "tests/engine/ds/ds_fixture.h"

namespace {

class DsStackQueuePriorityBuiltinTest : public DsBuiltinTest {
protected:
    static int32_t IndexOf(const RValue& handle) { return RefValue_Index(handle.i64); }
};

TEST_F(DsStackQueuePriorityBuiltinTest, StackPushPopTop)
{
    const RValue s = Call("ds_stack_create", {});
    EXPECT_EQ(RefValue_Type(s.i64), kDsTagStack);
    EXPECT_EQ(CallShow("ds_stack_pop", {s}), "undefined");
    EXPECT_EQ(CallShow("ds_stack_top", {s}), "undefined");
    Call("ds_stack_push", {s, Real(1), Real(2), Text("three")});
    EXPECT_EQ(CallShow("ds_stack_pop", {s}), "'three'");
    EXPECT_EQ(CallShow("ds_stack_top", {s}), "2");
    EXPECT_EQ(CallReal("ds_stack_size", {s}), 2);
    EXPECT_EQ(CallReal("ds_stack_empty", {s}), 0);
    Call("ds_stack_push", {s});  // only the handle is checked
    EXPECT_EQ(CallReal("ds_stack_size", {s}), 2);

    const RValue copy = Call("ds_stack_create", {});
    Call("ds_stack_copy", {copy, s});
    Call("ds_stack_copy", {s, s});  // onto itself: unchanged
    EXPECT_EQ(CallReal("ds_stack_size", {s}), 2);
    EXPECT_EQ(CallShow("ds_stack_pop", {copy}), "2");
    Call("ds_stack_clear", {s});
    EXPECT_EQ(CallReal("ds_stack_empty", {s}), 1);
    EXPECT_EQ(LastError(), "");
}

TEST_F(DsStackQueuePriorityBuiltinTest, QueueOrderSurvivesCompaction)
{
    const RValue q = Call("ds_queue_create", {});
    EXPECT_EQ(RefValue_Type(q.i64), kDsTagQueue);
    EXPECT_EQ(CallShow("ds_queue_dequeue", {q}), "undefined");
    EXPECT_EQ(CallShow("ds_queue_head", {q}), "undefined");
    EXPECT_EQ(CallShow("ds_queue_tail", {q}), "undefined");
    Call("ds_queue_enqueue", {q, Text("a"), Text("b")});
    EXPECT_EQ(CallShow("ds_queue_dequeue", {q}), "'a'");
    EXPECT_EQ(CallShow("ds_queue_head", {q}), "'b'");
    EXPECT_EQ(CallShow("ds_queue_tail", {q}), "'b'");
    Call("ds_queue_clear", {q});

    for (int i = 0; i < 40; ++i)
        Call("ds_queue_enqueue", {q, Real(i)});
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(CallReal("ds_queue_dequeue", {q}), i);
    for (int i = 40; i < 70; ++i)
        Call("ds_queue_enqueue", {q, Real(i)});
    EXPECT_EQ(CallReal("ds_queue_size", {q}), 50);
    for (int i = 20; i < 70; ++i)
        EXPECT_EQ(CallReal("ds_queue_dequeue", {q}), i);
    EXPECT_EQ(CallReal("ds_queue_empty", {q}), 1);
    EXPECT_EQ(LastError(), "");
}

TEST_F(DsStackQueuePriorityBuiltinTest, PriorityTiesEmptyResultsAndChanges)
{
    const RValue p = Call("ds_priority_create", {});
    EXPECT_EQ(RefValue_Type(p.i64), kDsTagPriority);
    // Empty: the deletes give the real 0, the finds undefined.
    EXPECT_EQ(CallShow("ds_priority_delete_max", {p}), "0");
    EXPECT_EQ(CallShow("ds_priority_delete_min", {p}), "0");
    EXPECT_EQ(CallShow("ds_priority_find_max", {p}), "undefined");
    EXPECT_EQ(CallShow("ds_priority_find_min", {p}), "undefined");

    // Among equal priorities the lowest position wins, both ways.
    Call("ds_priority_add", {p, Text("x"), Real(5)});
    Call("ds_priority_add", {p, Text("y"), Real(5)});
    Call("ds_priority_add", {p, Text("low1"), Real(1)});
    Call("ds_priority_add", {p, Text("low2"), Real(1.000000001)});  // equal within the precision
    EXPECT_EQ(CallShow("ds_priority_find_max", {p}), "'x'");
    EXPECT_EQ(CallShow("ds_priority_find_min", {p}), "'low1'");
    EXPECT_EQ(CallShow("ds_priority_delete_max", {p}), "'x'");
    EXPECT_EQ(CallShow("ds_priority_find_max", {p}), "'y'");
    // The delete moved the last entry (low2) into x's place, first in line.
    EXPECT_EQ(CallShow("ds_priority_delete_min", {p}), "'low2'");
    EXPECT_EQ(CallShow("ds_priority_find_min", {p}), "'low1'");

    EXPECT_EQ(CallShow("ds_priority_find_priority", {p, Text("y")}), "5");
    EXPECT_EQ(CallShow("ds_priority_find_priority", {p, Text("z")}), "undefined");
    Call("ds_priority_change_priority", {p, Text("z"), Real(1)});  // absent: nothing
    EXPECT_EQ(CallReal("ds_priority_size", {p}), 2);
    Call("ds_priority_change_priority", {p, Text("low1"), Real(9)});
    EXPECT_EQ(CallShow("ds_priority_find_max", {p}), "'low1'");
    Call("ds_priority_delete_value", {p, Text("low1")});
    EXPECT_EQ(CallReal("ds_priority_size", {p}), 1);
    EXPECT_EQ(CallReal("ds_priority_empty", {p}), 0);

    const RValue copy = Call("ds_priority_create", {});
    Call("ds_priority_copy", {copy, p});
    EXPECT_EQ(CallShow("ds_priority_find_max", {copy}), "'y'");
    Call("ds_priority_clear", {p});
    EXPECT_EQ(CallReal("ds_priority_empty", {p}), 1);
    EXPECT_EQ(LastError(), "");
}

TEST_F(DsStackQueuePriorityBuiltinTest, DestroyingTwiceIsAnInvalidReferenceForEachKind)
{
    const char* kinds[] = {"stack", "queue", "priority"};
    for (const char* kind : kinds) {
        const std::string prefix = std::string("ds_") + kind;
        const RValue first = Call((prefix + "_create").c_str(), {});
        const RValue second = Call((prefix + "_create").c_str(), {});
        Call((prefix + "_destroy").c_str(), {first});
        EXPECT_EQ(LastError(), "") << kind;
        // The lowest free slot is reused.
        EXPECT_EQ(IndexOf(Call((prefix + "_create").c_str(), {})), IndexOf(first)) << kind;
        Call((prefix + "_destroy").c_str(), {second});
        int32_t count = 0;
        if (prefix == "ds_stack")
            count = DsStack_HandleTable().count;
        else if (prefix == "ds_queue")
            count = DsQueue_HandleTable().count;
        else
            count = DsPriority_HandleTable().count;
        Call((prefix + "_destroy").c_str(), {second});
        EXPECT_EQ(LastError(), prefix + "_destroy argument 1 invalid reference to (" + prefix + ") - requested " +
                                   std::to_string(IndexOf(second)) + " max is " + std::to_string(count));
        Error_ClearLast();
        Call((prefix + "_size").c_str(), {second});
        EXPECT_NE(LastError(), "") << kind;
        Error_ClearLast();
    }
}

TEST_F(DsStackQueuePriorityBuiltinTest, TextRoundTripsAndLegacyArguments)
{
    const RValue s = Call("ds_stack_create", {});
    const RValue q = Call("ds_queue_create", {});
    const RValue p = Call("ds_priority_create", {});
    Call("ds_stack_push", {s, Real(1), Text("two")});
    Call("ds_queue_enqueue", {q, Real(1), Text("two")});
    Call("ds_priority_add", {p, Text("v"), Real(3)});

    const RValue s2 = Call("ds_stack_create", {});
    const RValue q2 = Call("ds_queue_create", {});
    const RValue p2 = Call("ds_priority_create", {});
    Call("ds_stack_read", {s2, Call("ds_stack_write", {s})});
    Call("ds_queue_read", {q2, Call("ds_queue_write", {q})});
    Call("ds_priority_read", {p2, Call("ds_priority_write", {p})});
    EXPECT_EQ(CallShow("ds_stack_pop", {s2}), "'two'");
    EXPECT_EQ(CallShow("ds_queue_dequeue", {q2}), "1");
    EXPECT_EQ(CallShow("ds_priority_find_max", {p2}), "'v'");

    // A queue does not read a stack's text.
    Call("ds_queue_clear", {q2});
    Call("ds_queue_read", {q2, Call("ds_stack_write", {s})});
    EXPECT_EQ(CallReal("ds_queue_size", {q2}), 0);

    // 0.7 is legacy for the priority reader (a flag) but not for the stack
    // reader (read as the integer 0): legacy reads every value as a string.
    Call("ds_stack_clear", {s2});
    Call("ds_stack_read", {s2, Call("ds_stack_write", {s}), Real(0.7)});
    EXPECT_EQ(CallShow("ds_stack_pop", {s2}), "'two'");
    EXPECT_EQ(CallShow("ds_stack_pop", {s2}), "1");
    Call("ds_priority_clear", {p2});
    Call("ds_priority_read", {p2, Call("ds_priority_write", {p}), Real(0.7)});
    RValue legacy = Call("ds_priority_find_max", {p2});
    RValue plain = Call("ds_priority_find_max", {p});
    EXPECT_EQ(CallReal("ds_priority_size", {p2}), 1);
    RValue_Release(&legacy);
    RValue_Release(&plain);
    EXPECT_EQ(LastError(), "");
}

TEST_F(DsStackQueuePriorityBuiltinTest, PoppedAndDequeuedValuesKeepTheirOwnReference)
{
    const RValue s = Call("ds_stack_create", {});
    const RValue q = Call("ds_queue_create", {});
    Call("ds_stack_push", {s, Text("held")});
    Call("ds_queue_enqueue", {q, Text("held")});
    RValue popped = Call("ds_stack_pop", {s});
    RValue dequeued = Call("ds_queue_dequeue", {q});
    Call("ds_stack_push", {s, Text("other")});   // reuses the storage
    Call("ds_queue_enqueue", {q, Text("other")});
    EXPECT_EQ(Show(&popped), "'held'");
    EXPECT_EQ(Show(&dequeued), "'held'");
    EXPECT_EQ(popped.str->count, 1);
    EXPECT_EQ(dequeued.str->count, 1);
    RValue_Release(&popped);
    RValue_Release(&dequeued);
}

} // namespace

#include <gtest/gtest.h>

#include "engine/ds/ds_priority.h"
#include "engine/ds/ds_proxy.h"
#include "tests/engine/ds/ds_fixture.h"

namespace {

class PriorityTest : public DsTest {
protected:
    static void Add(CDS_Priority& queue, double value, double priority)
    {
        RValue v = Real(value);
        RValue p = Real(priority);
        queue.Add(&v, &p);
    }
};

TEST_F(PriorityTest, TiesGoToTheLowestIndexAndRemovalMovesTheLastPair)
{
    CDS_Priority queue;
    Add(queue, 1, 5);
    Add(queue, 2, 9);
    Add(queue, 3, 9);
    Add(queue, 4, 1);
    EXPECT_EQ(Text(queue.FindMax()), "2");
    EXPECT_EQ(Text(queue.FindMin()), "4");

    RValue result = Undefined();
    queue.DeleteMax(&result);
    EXPECT_EQ(Text(&result), "2");
    EXPECT_EQ(queue.Size(), 3);
    EXPECT_EQ(Text(&queue.m_values[1]), "4");  // the last pair moved in
    EXPECT_EQ(Text(queue.FindMax()), "3");

    queue.DeleteMin(&result);
    EXPECT_EQ(Text(&result), "4");
    EXPECT_EQ(Text(queue.FindMin()), "1");
}

TEST_F(PriorityTest, ChangeFindAndDeleteByValue)
{
    CDS_Priority queue;
    Add(queue, 10, 1);
    Add(queue, 20, 2);
    Add(queue, 30, 3);
    RValue v = Real(10);
    RValue p = Real(50);
    queue.ChangePriority(&v, &p);
    EXPECT_EQ(Text(queue.FindPriority(&v)), "50");
    EXPECT_EQ(Text(queue.FindMax()), "10");
    v = Real(99);
    queue.ChangePriority(&v, &p);  // absent: nothing
    EXPECT_EQ(queue.FindPriority(&v), nullptr);
    queue.DeleteValue(&v);
    EXPECT_EQ(queue.Size(), 3);
    v = Real(10.000000001);  // within the precision
    queue.DeleteValue(&v);
    EXPECT_EQ(queue.Size(), 2);
    EXPECT_EQ(Text(&queue.m_values[0]), "30");
}

TEST_F(PriorityTest, EmptyQueueAndUndefinedPriorities)
{
    CDS_Priority queue;
    RValue result = Str("old");
    RValue_Release(&result);
    queue.DeleteMin(&result);
    EXPECT_EQ(RValue_GetKind(&result), VALUE_REAL);
    EXPECT_EQ(result.real, 0.0);
    EXPECT_EQ(queue.FindMax(), nullptr);
    EXPECT_EQ(queue.FindMin(), nullptr);

    // undefined against a number is -2 in either order: each candidate that
    // meets an undefined best (or is undefined) wins a minimum test, never a
    // maximum one.
    Add(queue, 1, 3);
    RValue v = Real(2);
    RValue p = Undefined();
    queue.Add(&v, &p);
    EXPECT_EQ(Text(queue.FindMin()), "2");
    EXPECT_EQ(Text(queue.FindMax()), "1");
    Add(queue, 3, 7);
    EXPECT_EQ(Text(queue.FindMin()), "3");
    EXPECT_EQ(Text(queue.FindMax()), "3");
}

TEST_F(PriorityTest, GrowthCopyAndClear)
{
    CDS_Priority queue;
    for (int32_t i = 0; i < 17; ++i)
        Add(queue, i, i);
    EXPECT_EQ(queue.m_valueCapacity, 32);
    EXPECT_EQ(queue.m_priorityCapacity, 32);
    CDS_Priority copy;
    copy.Copy(&queue);
    EXPECT_EQ(copy.Size(), 17);
    EXPECT_EQ(Text(copy.FindMax()), "16");
    copy.Copy(nullptr);
    EXPECT_TRUE(copy.IsEmpty());
    queue.Clear();
    EXPECT_EQ(queue.m_valueCapacity, 0);
    EXPECT_EQ(queue.m_values, nullptr);
}

TEST_F(PriorityTest, CollectablePriorityMakesAProxyAndStaysAlive)
{
    CWeakRef* watch = nullptr;
    RValue priority = NewStructValue(&watch);
    CDS_Priority queue;
    RValue v = Real(1);
    queue.Add(&v, &priority);
    ASSERT_NE(queue.m_proxy, nullptr);
    EXPECT_EQ(queue.m_proxy->m_dsKind, kDsKindPriority);
    Collect(4);
    EXPECT_FALSE(Freed(watch));
    RValue result = Undefined();
    queue.DeleteMax(&result);
    Collect(4);
    EXPECT_TRUE(Freed(watch));
}

} // namespace

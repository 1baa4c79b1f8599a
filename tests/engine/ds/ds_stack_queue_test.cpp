#include <gtest/gtest.h>

#include "engine/ds/ds_proxy.h"
#include "engine/ds/ds_stack_queue.h"
#include "tests/engine/ds/ds_fixture.h"

namespace {

class StackQueueTest : public DsTest {
protected:
    // Takes the handed-over value, as a built-in does, and returns it as text.
    static std::string Take(RValue* slot)
    {
        if (slot == nullptr)
            return "null";
        RValue taken = *slot;
        std::string text = Text(&taken);
        RValue_Release(&taken);
        return text;
    }
};

TEST_F(StackQueueTest, StackIsLastInFirstOut)
{
    CDS_Stack stack;
    EXPECT_EQ(stack.Pop(), nullptr);
    EXPECT_EQ(stack.Top(), nullptr);
    for (int32_t i = 0; i < 20; ++i) {
        RValue v = Real(i);
        stack.Push(&v);
    }
    EXPECT_EQ(stack.m_capacity, 32);
    EXPECT_EQ(Text(stack.Top()), "19");
    EXPECT_EQ(Take(stack.Pop()), "19");
    EXPECT_EQ(Take(stack.Pop()), "18");
    EXPECT_EQ(stack.Size(), 18);

    CDS_Stack copy;
    copy.Copy(&stack);
    EXPECT_EQ(copy.Size(), 18);
    EXPECT_EQ(Text(copy.Top()), "17");
    copy.Copy(nullptr);
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(copy.m_capacity, 0);
    stack.Clear();
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(stack.m_values, nullptr);
}

TEST_F(StackQueueTest, PoppedStringIsHandedOverNotCopied)
{
    RValue text = Str("popped");
    CDS_Stack stack;
    stack.Push(&text);
    EXPECT_EQ(text.str->count, 2);
    RValue taken = *stack.Pop();
    EXPECT_EQ(text.str->count, 2);  // the reference moved to the caller
    stack.Clear();                  // and is not released again
    EXPECT_EQ(text.str->count, 2);
    RValue_Release(&taken);
    RValue_Release(&text);
}

TEST_F(StackQueueTest, QueueIsFirstInFirstOutAndCompacts)
{
    CDS_Queue queue;
    EXPECT_EQ(queue.Dequeue(), nullptr);
    EXPECT_EQ(queue.Head(), nullptr);
    EXPECT_EQ(queue.Tail(), nullptr);
    for (int32_t i = 1; i <= 20; ++i) {
        RValue v = Real(i);
        queue.Enqueue(&v);
    }
    EXPECT_EQ(Text(queue.Tail()), "20");
    for (int32_t i = 1; i <= 16; ++i)
        EXPECT_EQ(Take(queue.Dequeue()), std::to_string(i));
    EXPECT_EQ(queue.m_head, 16);
    // The 17th dequeue compacts: head 17 > 16 and 17 > 20 / 2.
    EXPECT_EQ(Take(queue.Dequeue()), "17");
    EXPECT_EQ(queue.m_head, 0);
    EXPECT_EQ(queue.m_tail, 3);
    EXPECT_EQ(Text(queue.Head()), "18");
    EXPECT_EQ(Text(queue.Tail()), "20");
    EXPECT_EQ(queue.Size(), 3);

    CDS_Queue copy;
    copy.Copy(&queue);
    EXPECT_EQ(Take(copy.Dequeue()), "18");
    EXPECT_EQ(queue.Size(), 3);
    queue.Clear();
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.m_capacity, 0);
    RValue v = Real(5);
    queue.Enqueue(&v);
    EXPECT_EQ(Text(queue.Head()), "5");
    EXPECT_EQ(queue.m_capacity, 16);
}

TEST_F(StackQueueTest, DequeuedValuesAreNotMarked)
{
    CWeakRef* firstWatch = nullptr;
    CWeakRef* secondWatch = nullptr;
    RValue first = NewArray(&firstWatch);
    RValue second = NewArray(&secondWatch);
    CDS_Queue queue;
    queue.Enqueue(&first);
    queue.Enqueue(&second);
    RValue_Release(&first);
    RValue_Release(&second);
    ASSERT_NE(queue.m_proxy, nullptr);
    EXPECT_EQ(queue.m_proxy->m_dsKind, kDsKindQueue);

    RValue taken = *queue.Dequeue();
    RValue_Release(&taken);
    Collect(4);
    EXPECT_TRUE(Freed(firstWatch));
    EXPECT_FALSE(Freed(secondWatch));
    queue.Clear();
    Collect(4);
    EXPECT_TRUE(Freed(secondWatch));
}

} // namespace

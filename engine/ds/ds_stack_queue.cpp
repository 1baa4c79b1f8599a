#include "engine/ds/ds_stack_queue.h"

#include <cstring>

#include "engine/ds/ds_proxy.h"
#include "engine/ds/ds_tables.h"
#include "engine/runtime/memory_manager.h"

namespace {
void Resize(RValue*& values, int32_t capacity)
{
    // Grown space reads as zero: the real 0.
    Mem_ReallocInPlace(values, sizeof(RValue) * static_cast<size_t>(capacity), __FILE__, __LINE__);
}

// Moves the slot's value (reference and all) into handOver; the slot keeps
// no reference.
RValue* HandOver(RValue* handOver, RValue* slot)
{
    *handOver = *slot;
    DsValue_SetZero(slot);
    return handOver;
}
} // namespace

// ---------------------------------------------------------------------------
// CDS_Stack

CDS_Stack::CDS_Stack() { DsValue_SetZero(&m_handOver); }

CDS_Stack::~CDS_Stack() { Clear(); }

void CDS_Stack::Push(const RValue* value)
{
    // value may point into this storage, which the growth below can move.
    const RValue held = *value;
    if (m_count >= m_capacity) {
        m_capacity = m_count + 16;
        Resize(m_values, m_capacity);
    }
    DsProxy_Store(m_proxy, kDsKindStack, this, &m_values[m_count], &held);
    ++m_count;
}

RValue* CDS_Stack::Pop()
{
    if (m_count == 0)
        return nullptr;
    --m_count;
    return HandOver(&m_handOver, &m_values[m_count]);
}

RValue* CDS_Stack::Top() const { return m_count == 0 ? nullptr : &m_values[m_count - 1]; }

void CDS_Stack::Clear()
{
    for (int32_t i = 0; i < m_count; ++i)
        DsValue_Clear(&m_values[i]);
    m_count = 0;
    m_capacity = 0;
    Mem_Free(m_values);
    m_values = nullptr;
    DsProxy_Release(m_proxy);
}

void CDS_Stack::Copy(const CDS_Stack* source)
{
    if (source == this)
        return;
    if (source == nullptr) {
        Clear();
        return;
    }
    for (int32_t i = 0; i < m_count; ++i)
        DsValue_Clear(&m_values[i]);
    if (source->m_proxy != nullptr)
        DsProxy_Ensure(m_proxy, kDsKindStack, this);
    m_capacity = source->m_capacity;
    Resize(m_values, m_capacity);
    m_count = source->m_count;
    for (int32_t i = 0; i < m_capacity; ++i)
        DsProxy_CopyInto(m_proxy, &m_values[i], &source->m_values[i]);
}

void CDS_Stack::QueueMarks() const
{
    for (int32_t i = 0; i < m_count; ++i)
        DsProxy_QueueValue(&m_values[i]);
}

// ---------------------------------------------------------------------------
// CDS_Queue

CDS_Queue::CDS_Queue() { DsValue_SetZero(&m_handOver); }

CDS_Queue::~CDS_Queue()
{
    Clear();
    Mem_Free(m_values);
    m_values = nullptr;
}

void CDS_Queue::Enqueue(const RValue* value)
{
    // value may point into this storage, which the growth below can move.
    const RValue held = *value;
    if (m_tail >= m_capacity) {
        m_capacity = m_tail + 16;
        Resize(m_values, m_capacity);
    }
    DsProxy_Store(m_proxy, kDsKindQueue, this, &m_values[m_tail], &held);
    ++m_tail;
}

RValue* CDS_Queue::Dequeue()
{
    if (m_head == m_tail)
        return nullptr;
    RValue* taken = HandOver(&m_handOver, &m_values[m_head]);
    const int32_t head = ++m_head;
    // Compaction keeps a queue that is always being fed from growing
    // without bound.
    if (head > 16 && head > m_tail / 2) {
        const int32_t live = m_tail - head;
        std::memmove(&m_values[0], &m_values[head], sizeof(RValue) * static_cast<size_t>(live));
        for (int32_t i = live; i < m_tail; ++i)
            DsValue_SetZero(&m_values[i]);
        m_tail = live;
        m_head = 0;
    }
    return taken;
}

RValue* CDS_Queue::Head() const { return m_head == m_tail ? nullptr : &m_values[m_head]; }

RValue* CDS_Queue::Tail() const { return m_head == m_tail ? nullptr : &m_values[m_tail - 1]; }

void CDS_Queue::Clear()
{
    // Slots outside head to tail hold no reference, so releasing every slot
    // releases exactly the live values.
    for (int32_t i = 0; i < m_capacity; ++i)
        DsValue_Clear(&m_values[i]);
    m_head = 0;
    m_tail = 0;
    m_capacity = 0;
    DsProxy_Release(m_proxy);
}

void CDS_Queue::Copy(const CDS_Queue* source)
{
    if (source == this)
        return;
    if (source == nullptr) {
        Clear();
        return;
    }
    for (int32_t i = m_head; i < m_tail; ++i)
        DsValue_Clear(&m_values[i]);
    if (source->m_proxy != nullptr)
        DsProxy_Ensure(m_proxy, kDsKindQueue, this);
    m_capacity = source->m_capacity;
    Resize(m_values, m_capacity);
    m_tail = source->m_tail;
    m_head = source->m_head;
    for (int32_t i = 0; i < m_capacity; ++i)
        DsProxy_CopyInto(m_proxy, &m_values[i], &source->m_values[i]);
}

void CDS_Queue::QueueMarks() const
{
    for (int32_t i = m_head; i < m_tail; ++i)
        DsProxy_QueueValue(&m_values[i]);
}

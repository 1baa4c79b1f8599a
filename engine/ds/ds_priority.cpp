#include "engine/ds/ds_priority.h"

#include "engine/ds/ds_proxy.h"
#include "engine/ds/ds_tables.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/value_compare.h"

namespace {
void Resize(RValue*& values, int32_t capacity)
{
    Mem_ReallocInPlace(values, sizeof(RValue) * static_cast<size_t>(capacity), __FILE__, __LINE__);
}
} // namespace

CDS_Priority::~CDS_Priority() { Clear(); }

void CDS_Priority::Add(const RValue* value, const RValue* priority)
{
    // Either may point into this storage, which the growth below can move.
    const RValue heldValue = *value;
    const RValue heldPriority = *priority;
    value = &heldValue;
    priority = &heldPriority;
    if (m_count >= m_valueCapacity) {
        const int32_t capacity = m_count + 16;
        Resize(m_values, capacity);
        Resize(m_priorities, capacity);
        m_valueCapacity = capacity;
        m_priorityCapacity = capacity;
    }
    if (DsValue_IsCollectable(value) || DsValue_IsCollectable(priority))
        DsProxy_Ensure(m_proxy, kDsKindPriority, this);
    DsProxy_CopyInto(m_proxy, &m_values[m_count], value);
    DsProxy_CopyInto(m_proxy, &m_priorities[m_count], priority);
    ++m_count;
}

int32_t CDS_Priority::IndexOf(const RValue* value) const
{
    for (int32_t i = 0; i < m_count; ++i) {
        if (RValue_Compare(&m_values[i], value, g_DsPrecision, false) == 0)
            return i;
    }
    return -1;
}

void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority)
{
    const int32_t index = IndexOf(value);
    if (index < 0)
        return;
    RValue old = m_priorities[index];
    DsProxy_Store(m_proxy, kDsKindPriority, this, &m_priorities[index], priority);
    RValue_Release(&old);
}

RValue* CDS_Priority::FindPriority(const RValue* value) const
{
    const int32_t index = IndexOf(value);
    return index < 0 ? nullptr : &m_priorities[index];
}

void CDS_Priority::RemoveAt(int32_t index)
{
    RValue_Release(&m_values[index]);
    RValue_Release(&m_priorities[index]);
    const int32_t last = m_count - 1;
    m_values[index] = m_values[last];
    m_priorities[index] = m_priorities[last];
    // The moved-from pair keeps no reference.
    DsValue_SetZero(&m_values[last]);
    DsValue_SetZero(&m_priorities[last]);
    --m_count;
}

void CDS_Priority::DeleteValue(const RValue* value)
{
    const int32_t index = IndexOf(value);
    if (index >= 0)
        RemoveAt(index);
}

int32_t CDS_Priority::SelectIndex(int32_t sign) const
{
    if (m_count == 0)
        return -1;
    int32_t best = 0;
    for (int32_t i = 1; i < m_count; ++i) {
        const int32_t order = RValue_Compare(&m_priorities[i], &m_priorities[best], g_DsPrecision, false);
        if (sign > 0 ? order > 0 : order < 0)
            best = i;
    }
    return best;
}

RValue* CDS_Priority::FindMax() const
{
    const int32_t index = SelectIndex(1);
    return index < 0 ? nullptr : &m_values[index];
}

RValue* CDS_Priority::FindMin() const
{
    const int32_t index = SelectIndex(-1);
    return index < 0 ? nullptr : &m_values[index];
}

void CDS_Priority::DeleteSelected(int32_t sign, RValue* result)
{
    RValue_InitReal(result, 0.0);
    result->flags = 0;
    const int32_t index = SelectIndex(sign);
    if (index < 0)
        return;
    RValue_CopyConstruct(result, &m_values[index]);
    result->kind &= kRValueKindMask;
    RemoveAt(index);
}

void CDS_Priority::DeleteMax(RValue* result) { DeleteSelected(1, result); }

void CDS_Priority::DeleteMin(RValue* result) { DeleteSelected(-1, result); }

void CDS_Priority::Clear()
{
    for (int32_t i = 0; i < m_valueCapacity; ++i)
        DsValue_Clear(&m_values[i]);
    for (int32_t i = 0; i < m_priorityCapacity; ++i)
        DsValue_Clear(&m_priorities[i]);
    m_count = 0;
    Mem_Free(m_values);
    Mem_Free(m_priorities);
    m_values = nullptr;
    m_priorities = nullptr;
    m_valueCapacity = 0;
    m_priorityCapacity = 0;
    DsProxy_Release(m_proxy);
}

void CDS_Priority::Copy(const CDS_Priority* source)
{
    if (source == this)
        return;
    if (source == nullptr) {
        Clear();
        return;
    }
    for (int32_t i = 0; i < m_count; ++i) {
        DsValue_Clear(&m_values[i]);
        DsValue_Clear(&m_priorities[i]);
    }
    if (source->m_proxy != nullptr)
        DsProxy_Ensure(m_proxy, kDsKindPriority, this);
    m_count = source->m_count;
    m_valueCapacity = source->m_valueCapacity;
    m_priorityCapacity = source->m_priorityCapacity;
    Resize(m_values, m_valueCapacity);
    Resize(m_priorities, m_priorityCapacity);
    for (int32_t i = 0; i < m_valueCapacity; ++i)
        DsProxy_CopyInto(m_proxy, &m_values[i], &source->m_values[i]);
    for (int32_t i = 0; i < m_priorityCapacity; ++i)
        DsProxy_CopyInto(m_proxy, &m_priorities[i], &source->m_priorities[i]);
}

void CDS_Priority::QueueMarks() const
{
    for (int32_t i = 0; i < m_count; ++i)
        DsProxy_QueueValue(&m_values[i]);
    for (int32_t i = 0; i < m_count; ++i)
        DsProxy_QueueValue(&m_priorities[i]);
}

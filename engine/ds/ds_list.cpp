#include "engine/ds/ds_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/ds/ds_proxy.h"
#include "engine/ds/ds_tables.h"
#include "engine/platform/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/random.h"
#include "engine/runtime/value_compare.h"
#include "engine/runtime/runtime_error.h"

namespace {
// The sort's direction, read by the comparator (sorts never run at once).
int32_t g_DsListSortDirection = 1;

int CompareSlots(const void* a, const void* b)
{
    return RValue_Compare(static_cast<const RValue*>(a), static_cast<const RValue*>(b), g_DsPrecision, false) *
           g_DsListSortDirection;
}
} // namespace

CDS_List::~CDS_List()
{
    Clear();
    Mem_Free(m_values);
    m_values = nullptr;
    m_capacity = 0;
    DsProxy_Release(m_proxy);
}

bool CDS_List::Reserve(int64_t capacity)
{
    // A capacity past the int32 range cannot be counted: reported as the
    // failed allocation it would be.
    if (capacity > kDsListMaxCapacity) {
        Mem_ReportAllocationFailure(sizeof(RValue) * static_cast<size_t>(capacity));
        return false;
    }
    // Grown space reads as zero: the real 0. A failed request (reported by
    // the memory manager) leaves the storage as it was.
    void* grown = Mem_Realloc(m_values, sizeof(RValue) * static_cast<size_t>(capacity), __FILE__, __LINE__);
    if (grown == nullptr && capacity > 0)
        return false;
    m_values = static_cast<RValue*>(grown);
    m_capacity = static_cast<int32_t>(capacity);
    return true;
}

void CDS_List::StoreAt(int32_t index, const RValue* value)
{
    DsProxy_Store(m_proxy, kDsKindList, this, &m_values[index], value);
}

void CDS_List::Add(const RValue* value)
{
    // value may point into this storage, which the growth below can move.
    const RValue held = *value;
    if (m_count >= m_capacity && !Reserve(int64_t{m_count} + std::max(m_capacity / 8, 16)))
        return;
    StoreAt(m_count, &held);
    ++m_count;
}

void CDS_List::Insert(int32_t index, const RValue* value)
{
    if (index < 0 || index > m_count)
        return;
    // value may point into this storage, which the growth below can move.
    const RValue held = *value;
    if (m_count >= m_capacity && !Reserve(int64_t{m_count} + 16))
        return;
    std::memmove(&m_values[index + 1], &m_values[index], sizeof(RValue) * static_cast<size_t>(m_count - index));
    RValue_InitUnset(&m_values[index]);
    m_values[index].flags = 0;
    StoreAt(index, &held);
    ++m_count;
}

void CDS_List::Set(int32_t index, const RValue* value, RValue* previous)
{
    if (index < 0) {
        ReportRuntimeError("DS_LIST index is negative (%d)\n", index);
        return;
    }
    const bool live = index < m_count;
    // value may point into this storage, which the growth below can move.
    const RValue held = *value;
    const int64_t count = live ? m_count : int64_t{index} + 1;
    if (count >= m_capacity && !Reserve(count + 16))
        return;
    m_count = static_cast<int32_t>(count);
    if (previous != nullptr)
        RValue_CopyConstruct(previous, &m_values[index]);
    // Copy before releasing: value may be the slot itself or hang off it.
    RValue old = m_values[index];
    StoreAt(index, &held);
    if (live)
        RValue_Release(&old);
}

void CDS_List::Replace(int32_t index, const RValue* value)
{
    if (index < 0 || index >= m_count) {
        ReportRuntimeError("ds_list_replace :: Trying to access an out-of-bounds index [| %d]", index);
        return;
    }
    RValue old = m_values[index];
    StoreAt(index, value);
    RValue_Release(&old);
}

void CDS_List::Delete(int32_t index)
{
    if (index < 0 || index >= m_count)
        return;
    RValue_Release(&m_values[index]);
    std::memmove(&m_values[index], &m_values[index + 1], sizeof(RValue) * static_cast<size_t>(m_count - index - 1));
    DsValue_SetZero(&m_values[m_count - 1]);
    --m_count;
}

int32_t CDS_List::FindIndex(const RValue* value) const
{
    for (int32_t i = 0; i < m_count; ++i) {
        if (RValue_Compare(&m_values[i], value, g_DsPrecision, false) == 0)
            return i;
    }
    return -1;
}

RValue* CDS_List::GetItem(int32_t index) const
{
    return index >= 0 && index < m_count ? &m_values[index] : nullptr;
}

void CDS_List::Clear()
{
    {
        DsNestedClearScope scope(&m_visitStamp);
        for (int32_t i = 0; i < m_count; ++i) {
            RValue* slot = &m_values[i];
            if ((slot->kind & kDsMarkerMask) != 0) {
                DsNested_DestroyMarked(slot);
                slot->kind &= 0xFFFFu;
            }
            DsValue_Clear(slot);
        }
        m_count = 0;
    }
    DsProxy_Release(m_proxy);
}

void CDS_List::Copy(const CDS_List* source)
{
    if (source == nullptr) {
        Clear();
        return;
    }
    if (source == this)
        return;
    for (int32_t i = 0; i < m_count; ++i)
        DsValue_Clear(&m_values[i]);
    if (source->m_proxy != nullptr)
        DsProxy_Ensure(m_proxy, kDsKindList, this);
    if (!Reserve(source->m_capacity))
        return;
    m_count = source->m_count;
    for (int32_t i = 0; i < source->m_capacity; ++i)
        DsProxy_CopyInto(m_proxy, &m_values[i], &source->m_values[i]);
}

void CDS_List::Sort(bool ascending)
{
    if (m_count < 2)
        return;
    g_DsListSortDirection = ascending ? 1 : -1;
    std::qsort(m_values, static_cast<size_t>(m_count), sizeof(RValue), &CompareSlots);
}

void CDS_List::Shuffle()
{
    const int32_t count = m_count;
    for (int32_t n = 0; n < count * 8; ++n) {
        const auto i = static_cast<int32_t>(Random_Int(count));
        const auto j = static_cast<int32_t>(Random_Int(count));
        if (i < 0 || i >= count) {
            if (DebugConsole != nullptr)
                DebugConsole->Output("ind1=%d", i);
            continue;
        }
        if (j < 0 || j >= count) {
            if (DebugConsole != nullptr)
                DebugConsole->Output("ind2=%d", j);
            continue;
        }
        std::swap(m_values[i], m_values[j]);
    }
}

void CDS_List::QueueMarks() const
{
    for (int32_t i = 0; i < m_count; ++i)
        DsProxy_QueueValue(&m_values[i]);
}

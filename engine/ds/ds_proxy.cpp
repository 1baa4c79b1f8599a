#include "engine/ds/ds_proxy.h"

#include "engine/ds/ds_list.h"
#include "engine/ds/ds_map.h"
#include "engine/ds/ds_tables.h"
#include "engine/runtime/conversions.h"
#include "engine/runtime/gc_mark.h"
#include "engine/runtime/object_kinds.h"

void DsProxy_QueueValue(const RValue* value) { RValue_QueueMark(value); }

DS_GCProxy::DS_GCProxy(int32_t dsKind, void* container, QueueMarksFn queueMarks, DS_GCProxy** holder)
    : KZObjectBase(0, kSlotKindUnset), m_dsKind(dsKind), m_container(container), m_queueMarks(queueMarks),
      m_holder(holder)
{
    m_kind = OBJECT_KIND_CONTAINER;
    KZObjectBase_Register(this);
    GC_AddRoot(this);
}

bool DS_GCProxy::Mark(uint32_t* bitmap, int32_t bits)
{
    if (!KZObjectBase::Mark(bitmap, bits))
        return false;
    if (m_dsKind != kDsProxyReleased && m_container != nullptr && m_queueMarks != nullptr)
        m_queueMarks(m_container);
    return true;
}

void DS_GCProxy::PreFree()
{
    if (m_dsKind != kDsProxyReleased && m_holder != nullptr && *m_holder == this)
        *m_holder = nullptr;
    m_dsKind = kDsProxyReleased;
    m_container = nullptr;
    m_holder = nullptr;
    KZObjectBase::PreFree();
}

void DS_GCProxy::Free(bool keepSmallMap)
{
    PreFree();
    ReleaseMembers(keepSmallMap, nullptr);
    delete this;
}

void DS_GCProxy::ThreadFree(bool keepSmallMap, GCDecrefList* list)
{
    ReleaseMembers(keepSmallMap, list);
    delete this;
}

void DsProxy_Release(DS_GCProxy*& proxy)
{
    if (proxy == nullptr)
        return;
    proxy->m_dsKind = kDsProxyReleased;
    proxy->m_container = nullptr;
    proxy->m_holder = nullptr;
    GC_RemoveRoot(proxy);
    proxy = nullptr;
}

void DsProxy_CopyInto(DS_GCProxy* proxy, RValue* slot, const RValue* src)
{
    GCOwnerScope owner(proxy);
    RValue_CopyConstruct(slot, src);
}

void DsValue_Clear(RValue* slot)
{
    RValue_Release(slot);
    slot->i64 = 0;
    slot->flags = 0;
    slot->kind = VALUE_UNDEFINED;
}

void DsValue_SetZero(RValue* slot)
{
    slot->real = 0.0;
    slot->flags = 0;
    slot->kind = VALUE_REAL;
}

// ---------------------------------------------------------------------------
// Nested destruction

uint32_t g_DsVisitCounter = 1;
uint32_t g_DsMapVisitMark = 1;
uint32_t g_DsListVisitMark = 1;

namespace {
// Depth of clears in progress (under "DsMutex"): a round spans the
// outermost clear and everything it destroys.
int32_t g_DsClearDepth = 0;
} // namespace

DsNestedClearScope::DsNestedClearScope(uint32_t* ownStamp)
{
    DsMutex_Lock();
    if (g_DsClearDepth++ == 0) {
        // One mark for the whole round: every container met in it gets this
        // stamp and is skipped when met again, however long the cycle.
        ++g_DsVisitCounter;
        g_DsMapVisitMark = g_DsVisitCounter;
        g_DsListVisitMark = g_DsVisitCounter;
    }
    if (ownStamp != nullptr)
        *ownStamp = g_DsVisitCounter;
}

DsNestedClearScope::~DsNestedClearScope()
{
    --g_DsClearDepth;
    DsMutex_Unlock();
}

void DsNested_DestroyMarked(const RValue* value)
{
    if ((value->kind & kDsMarkerMask) == 0)
        return;
    DsMutexGuard lock;
    const int32_t index = RValue_ToInt32(value);
    if ((value->kind & kDsMarkerMap) != 0) {
        DsHandleTable<CDS_HashMap>& table = DsMap_HandleTable();
        CDS_HashMap* map = table.Get(index);
        if (map == nullptr || map->m_visitStamp >= g_DsMapVisitMark)
            return;
        map->m_visitStamp = g_DsMapVisitMark;
        DsTable_Remove(table, index)->Destroy();
        return;
    }
    DsHandleTable<CDS_List>& table = DsList_HandleTable();
    CDS_List* list = table.Get(index);
    if (list == nullptr || list->m_visitStamp >= g_DsListVisitMark)
        return;
    list->m_visitStamp = g_DsListVisitMark;
    DsTable_Remove(table, index);
}

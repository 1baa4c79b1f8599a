#include <gtest/gtest.h>

#include "engine/ds/ds_list.h"
#include "engine/ds/ds_map.h"
#include "engine/ds/ds_priority.h"
#include "engine/ds/ds_proxy.h"
#include "engine/ds/ds_stack_queue.h"
#include "engine/runtime/object_kinds.h"
#include "tests/engine/ds/ds_fixture.h"

namespace {

class ProxyTest : public DsTest {
protected:
    static int32_t NewList()
    {
        DsMutexGuard lock;
        const int32_t index = DsList_NewIndex();
        DsList_HandleTable().slots[index] = new CDS_List();
        return index;
    }
    static int32_t NewMap()
    {
        const int32_t index = DsMap_NewIndex();
        DsMap_HandleTable().slots[index] = new CDS_HashMap();
        return index;
    }
    static CDS_List* List(int32_t index) { return DsList_HandleTable().Get(index); }
    static CDS_HashMap* Map(int32_t index) { return DsMap_HandleTable().Get(index); }
    static void DestroyList(int32_t index)
    {
        CDS_List* list = List(index);
        DsList_HandleTable().slots[index] = nullptr;
        delete list;
    }

    // A value naming a container by index, with the marker set.
    static RValue Marked(int32_t index, uint32_t marker)
    {
        RValue v = Real(index);
        v.kind |= marker;
        return v;
    }
    static void AddMarked(CDS_List* list, int32_t index, uint32_t marker)
    {
        RValue v = Marked(index, marker);
        list->Add(&v);
    }
    static void AddMarked(CDS_HashMap* map, const char* key, int32_t index, uint32_t marker)
    {
        RValue k = Str(key);
        RValue v = Marked(index, marker);
        map->Add(&k, &v);
        RValue_Release(&k);
    }
};

TEST_F(ProxyTest, ListProxyComesWithTheFirstCollectableValueAndGoesWithClear)
{
    CDS_List list;
    RValue v = Real(1);
    list.Add(&v);
    RValue text = Str("not collectable");
    list.Add(&text);
    RValue_Release(&text);
    EXPECT_EQ(list.m_proxy, nullptr);

    RValue array = NewArray(nullptr);
    list.Add(&array);
    RValue_Release(&array);
    DS_GCProxy* proxy = list.m_proxy;
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->m_dsKind, kDsKindList);
    EXPECT_EQ(proxy->m_kind, OBJECT_KIND_CONTAINER);
    EXPECT_EQ(proxy->m_container, &list);
    EXPECT_TRUE(GC_IsRoot(proxy));

    list.Clear();
    EXPECT_EQ(list.m_proxy, nullptr);
    EXPECT_EQ(proxy->m_dsKind, kDsProxyReleased);
    EXPECT_EQ(proxy->m_container, nullptr);
    EXPECT_FALSE(GC_IsRoot(proxy));

    CWeakRef* proxyWatch = Watch(proxy);
    GC_CollectAll();
    EXPECT_TRUE(Freed(proxyWatch));  // the collector deleted it

    array = NewArray(nullptr);
    list.Add(&array);
    RValue_Release(&array);
    ASSERT_NE(list.m_proxy, nullptr);
    EXPECT_EQ(list.m_proxy->m_dsKind, kDsKindList);
}

TEST_F(ProxyTest, ValuesHeldOnlyByContainersSurviveCollectionsUntilReleased)
{
    CWeakRef* listArray = nullptr;
    CWeakRef* listStruct = nullptr;
    CWeakRef* stackArray = nullptr;
    CWeakRef* queueStruct = nullptr;
    CWeakRef* priorityArray = nullptr;
    CDS_List list;
    CDS_Stack stack;
    CDS_Queue queue;
    CDS_Priority priority;
    {
        RValue a = NewArray(&listArray);
        RValue s = NewStructValue(&listStruct);
        list.Add(&a);
        list.Add(&s);
        RValue_Release(&a);
        RValue b = NewArray(&stackArray);
        stack.Push(&b);
        RValue_Release(&b);
        RValue t = NewStructValue(&queueStruct);
        queue.Enqueue(&t);
        RValue c = NewArray(&priorityArray);
        RValue p = Real(1);
        priority.Add(&c, &p);
        RValue_Release(&c);
    }
    for (int round = 0; round < 3; ++round) {
        GC_CollectAll();
        Collect(0);
        EXPECT_FALSE(Freed(listArray));
        EXPECT_FALSE(Freed(listStruct));
        EXPECT_FALSE(Freed(stackArray));
        EXPECT_FALSE(Freed(queueStruct));
        EXPECT_FALSE(Freed(priorityArray));
    }
    // A copy keeps them alive after the original lets go.
    CDS_List copy;
    copy.Copy(&list);
    ASSERT_NE(copy.m_proxy, nullptr);
    list.Clear();
    GC_CollectAll();
    EXPECT_FALSE(Freed(listArray));
    copy.Delete(1);
    GC_CollectAll();
    EXPECT_FALSE(Freed(listArray));
    EXPECT_TRUE(Freed(listStruct));
    copy.Clear();
    stack.Clear();
    queue.Clear();
    priority.Clear();
    GC_CollectAll();
    EXPECT_TRUE(Freed(listArray));
    EXPECT_TRUE(Freed(stackArray));
    EXPECT_TRUE(Freed(queueStruct));
    EXPECT_TRUE(Freed(priorityArray));
}

TEST_F(ProxyTest, StoresDuringIncrementalMarkingAreSeen)
{
    CWeakRef* watch = nullptr;
    CDS_List list;
    RValue first = NewArray(nullptr);
    list.Add(&first);  // the proxy exists and is old by the time marking runs
    RValue_Release(&first);
    GC_CollectAll();
    GC_SetTortureMode(true);
    GC_Collect(-1);  // a full collection, then the next one starts marking
    RValue late = NewArray(&watch);
    list.Add(&late);
    RValue_Release(&late);
    for (int i = 0; i < 50 && GC_State() != 0; ++i)
        GC_Collect(-1);
    GC_SetTortureMode(false);
    GC_CollectAll();
    EXPECT_FALSE(Freed(watch));
}

TEST_F(ProxyTest, DestroyingAMapDestroysTheChainOfMarkedContainers)
{
    const int32_t a = NewMap();
    const int32_t b = NewList();
    const int32_t c = NewMap();
    AddMarked(Map(a), "list", b, kDsMarkerList);
    AddMarked(List(b), c, kDsMarkerMap);
    DsMap_Destroy(a);
    EXPECT_EQ(Map(a), nullptr);
    EXPECT_EQ(List(b), nullptr);
    EXPECT_EQ(Map(c), nullptr);
    EXPECT_EQ(DsMap_HandleTable().count, 2);  // counts never shrink
}

TEST_F(ProxyTest, MarkedIndicesThatNameNothingAreIgnored)
{
    const int32_t list = NewList();
    const int32_t map = NewMap();
    AddMarked(List(list), map, kDsMarkerMap);
    AddMarked(List(list), map, kDsMarkerMap);       // the same map twice
    AddMarked(List(list), 40, kDsMarkerMap);        // past the table
    AddMarked(List(list), -1, kDsMarkerList);       // negative
    AddMarked(List(list), map, kDsMarkerMap | kDsMarkerList);  // both: a map
    const int32_t other = NewList();
    AddMarked(List(list), other, kDsMarkerMap);     // no map there
    List(list)->Clear();
    EXPECT_EQ(Map(map), nullptr);
    EXPECT_NE(List(other), nullptr);
    EXPECT_NE(List(list), nullptr);
    EXPECT_TRUE(List(list)->IsEmpty());
    for (int32_t i = 0; i < List(list)->m_capacity; ++i)
        EXPECT_EQ(List(list)->m_values[i].kind & kDsMarkerMask, 0u) << i;
}

TEST_F(ProxyTest, CopiedMarkersNameTheSameMap)
{
    const int32_t first = NewList();
    const int32_t second = NewList();
    const int32_t map = NewMap();
    AddMarked(List(first), map, kDsMarkerMap);
    List(second)->Copy(List(first));
    EXPECT_EQ(List(second)->GetItem(0)->kind, VALUE_REAL | kDsMarkerMap);
    DestroyList(second);
    EXPECT_EQ(Map(map), nullptr);
    // A map made since takes the freed slot: the old marker now names it.
    const int32_t reused = NewMap();
    EXPECT_EQ(reused, map);
    DestroyList(first);
    EXPECT_EQ(Map(reused), nullptr);
}

TEST_F(ProxyTest, CyclesOfMarkersAreDestroyedOnce)
{
    // A list that, through a marked map, names itself.
    const int32_t outer = NewList();
    const int32_t map = NewMap();
    AddMarked(List(outer), map, kDsMarkerMap);
    AddMarked(Map(map), "back", outer, kDsMarkerList);
    List(outer)->Clear();
    EXPECT_EQ(Map(map), nullptr);
    EXPECT_NE(List(outer), nullptr);
    EXPECT_TRUE(List(outer)->IsEmpty());

    // A longer ring reached from outside: a -> b -> c -> b, and a map that
    // names itself.
    const int32_t a = NewList();
    const int32_t b = NewList();
    const int32_t c = NewList();
    const int32_t self = NewMap();
    AddMarked(List(a), b, kDsMarkerList);
    AddMarked(List(b), c, kDsMarkerList);
    AddMarked(List(c), b, kDsMarkerList);
    AddMarked(List(c), self, kDsMarkerMap);
    AddMarked(Map(self), "me", self, kDsMarkerMap);
    DestroyList(a);
    EXPECT_EQ(List(b), nullptr);
    EXPECT_EQ(List(c), nullptr);
    EXPECT_EQ(Map(self), nullptr);
}

TEST_F(ProxyTest, DestroyAllEmptiesEveryTable)
{
    const int32_t list = NewList();
    const int32_t map = NewMap();
    AddMarked(List(list), map, kDsMarkerMap);
    NewMap();
    DsTable_Add(DsStack_HandleTable(), std::make_unique<CDS_Stack>());
    DsTable_Add(DsQueue_HandleTable(), std::make_unique<CDS_Queue>());
    DsTable_Add(DsPriority_HandleTable(), std::make_unique<CDS_Priority>());
    CWeakRef* watch = nullptr;
    RValue array = NewArray(&watch);
    DsStack_HandleTable().slots[0]->Push(&array);
    RValue_Release(&array);
    g_AsyncLoadMap = map;

    DS_DestroyAll();
    for (int32_t kind = kDsKindMap; kind <= kDsKindPriority; ++kind) {
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_FALSE(DsTable_Exists(kind, i)) << kind << " " << i;
    }
    int32_t highest = 0;
    int32_t size = 0;
    EXPECT_EQ(DsMap_CountLive(&highest, &size), 0);
    EXPECT_EQ(highest, -1);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(g_AsyncLoadMap, -1);
    GC_CollectAll();
    EXPECT_TRUE(Freed(watch));
}

} // namespace

#include <gtest/gtest.h>

#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/gc_object_table.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/method_call.h"
#include "engine/runtime/nursery.h"
#include "engine/runtime/object_hash_set.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/property_object.h"
#include "engine/runtime/strings.h"
#include "gc_fixture.h"

namespace {

using ObjectsTest = CollectorTest;

TEST_F(ObjectsTest, MemberMapStartsAtFourAndGrowsOnTheFourthAndSixthMember)
{
    KZObjectBase* object = NewStruct();
    Store(g_GlobalObject, "keep", object);
    EXPECT_EQ(object->MemberMap(), nullptr);
    // Growth when the used count exceeds int(capacity x 0.6): 2 at 4, 4 at 8.
    const int32_t expectedCapacity[] = {4, 4, 4, 8, 8, 16, 16, 16};
    for (int32_t i = 0; i < 8; ++i) {
        RValue* member = object->FindOrAddOwnVarRef(kSlotIdBase + 1000 + i);
        EXPECT_EQ(RValue_GetKind(member), VALUE_UNSET);
        member->real = i;
        member->kind = VALUE_REAL;
        EXPECT_EQ(object->MemberMap()->capacity, expectedCapacity[i]) << "after member " << i + 1;
    }
    EXPECT_EQ(SlotHashMap_Threshold(object->MemberMap()), 9);
    for (int32_t i = 0; i < 8; ++i) {
        // Values keep their addresses across growth and are found again.
        EXPECT_EQ(object->FindOrAddOwnVarRef(kSlotIdBase + 1000 + i)->real, i);
    }
    EXPECT_EQ(object->MemberMap()->used, 8);
}

TEST_F(ObjectsTest, LookupsFollowThePrototypeChainAndCreateOwnMembersOtherwise)
{
    KZObjectBase* prototype = NewStruct();
    KZObjectBase* object = NewStruct();
    object->m_prototype = prototype;
    Store(g_GlobalObject, "object", object);
    Store(g_GlobalObject, "prototype", prototype);
    KZObjectBase_AddReal(prototype, "shared", 5.0, 0);
    const int32_t shared = Variable_FindSlotId("shared");

    RValue* found = object->FindOrAddVarRef(shared);
    EXPECT_EQ(found, KZObjectBase_FindSlot(prototype, shared));
    found->real = 7.0;  // writing through the reference changes the prototype
    EXPECT_EQ(KZObjectBase_FindSlot(prototype, shared)->real, 7.0);
    EXPECT_EQ(KZObjectBase_FindSlot(object, shared), nullptr);

    const int32_t missing = Variable_SlotIdForName("missing");
    RValue* created = object->FindOrAddVarRef(missing);
    EXPECT_EQ(created, KZObjectBase_FindSlot(object, missing));
    EXPECT_EQ(RValue_GetKind(created), VALUE_UNSET);
    EXPECT_EQ(created->i64, 0);
    EXPECT_EQ(KZObjectBase_FindSlot(prototype, missing), nullptr);
}

TEST_F(ObjectsTest, MembersByName)
{
    KZObjectBase* object = NewStruct();
    Store(g_GlobalObject, "object", object);
    EXPECT_EQ(KZObjectBase_FindMember(object, "never_named"), nullptr);
    EXPECT_FALSE(KZObjectBase_HasMember(object, "x"));
    KZObjectBase_AddInt(object, "x", 3, 0);
    KZObjectBase_AddBool(object, "b", true, 0);
    KZObjectBase_AddString(object, "s", "text", 6);
    EXPECT_TRUE(KZObjectBase_HasMember(object, "x"));
    EXPECT_EQ(RValue_GetKind(KZObjectBase_FindMember(object, "x")), VALUE_REAL);
    EXPECT_EQ(KZObjectBase_FindMember(object, "b")->kind, VALUE_BOOL);
    RValue* text = KZObjectBase_FindMember(object, "s");
    EXPECT_STREQ(RValue_StringText(text), "text");
    EXPECT_EQ(text->flags, 6u);
    object->m_flags &= ~kObjectFlagExtensible;
    KZObjectBase_AddInt(object, "x", 9, 0);
    EXPECT_EQ(KZObjectBase_FindMember(object, "x")->real, 3.0);
}

RValue* ReadCount(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    static int32_t calls = 0;
    EXPECT_EQ(argc, 1);
    EXPECT_EQ(args[0]->i64, kNoArrayIndex);
    EXPECT_NE(self, nullptr);
    result->real = ++calls;
    result->kind = VALUE_REAL;
    return result;
}

TEST_F(ObjectsTest, NativePropertyIsReadThroughItsGetterEachTime)
{
    KZObjectBase* object = NewStruct();
    Store(g_GlobalObject, "object", object);
    KZObjectBase_AddObject(object, "count", CreatePropertyObject(nullptr, &ReadCount, nullptr), 0);
    const int32_t id = Variable_FindSlotId("count");
    RValue* first = object->FindOrAddVarRef(id);
    const double a = first->real;
    RValue* second = object->FindOrAddVarRef(id);
    EXPECT_NE(first, second);  // a fresh temporary each time
    EXPECT_EQ(second->real, a + 1);
    Nursery_Reset();
}

TEST_F(ObjectsTest, FirstObjectsTakeTableIndicesInOrder)
{
    GC_ReleaseRoots();
    GC_CollectAll();
    GC_Reset();
    ASSERT_EQ(GC_LiveObjectCount(), 0);
    // A fresh table: the indices come in order from the free stack.
    GCObjectTable saved = g_GCObjectTable;
    g_GCObjectTable = GCObjectTable{};
    std::vector<KZObjectBase*> objects;
    for (int32_t i = 0; i < 130; ++i) {
        objects.push_back(NewStruct());
        EXPECT_EQ(objects.back()->m_gcIndex, i);
    }
    for (KZObjectBase* object : objects)
        KZObjectBase_FreeOrRecycle(object, true);
    EXPECT_EQ(g_GCObjectTable.count, 0);
    GCObjectTable_Release();
    g_GCObjectTable = saved;
    GlobalObject_Create(0);
}

TEST_F(ObjectsTest, FreedPooledKindsAreRecycledWithTheirSmallMap)
{
    struct Case {
        int32_t kind;
        bool pooled;
    };
    const Case cases[] = {{OBJECT_KIND_STRUCT, true}, {OBJECT_KIND_SCRIPT_PROPERTY, true}, {OBJECT_KIND_PROPERTY, true}};
    for (const Case& c : cases) {
        KZObjectBase* object = KZObjectBase_Allocate(0, kSlotKindUnset, c.kind, false);
        KZObjectBase_AddReal(object, "a", 1, 0);
        const int32_t before = ObjectFreeList_Count(c.kind);
        KZObjectBase_FreeOrRecycle(object, true);
        EXPECT_EQ(ObjectFreeList_Count(c.kind), before + 1);
        EXPECT_EQ(ObjectFreeList_Head(c.kind), object);
        ASSERT_NE(object->MemberMap(), nullptr);
        EXPECT_EQ(object->MemberMap()->capacity, kSlotHashMapStartCapacity);
        EXPECT_EQ(object->MemberMap()->used, 0);
        EXPECT_EQ(object->m_gcIndex, -1);
        KZObjectBase* again = KZObjectBase_Allocate(0, kSlotKindUnset, c.kind, false);
        EXPECT_EQ(again, object);
        EXPECT_NE(again->m_gcIndex, -1);
        EXPECT_EQ(again->m_flags, kObjectFlagExtensible);
        EXPECT_EQ(again->m_prototype, nullptr);
        EXPECT_EQ(ObjectFreeList_Count(c.kind), before);
        KZObjectBase_FreeOrRecycle(again, true);
    }
    // A map that grew past 8 is not kept.
    KZObjectBase* big = NewStruct();
    for (int32_t i = 0; i < 10; ++i)
        big->FindOrAddOwnVarRef(kSlotIdBase + 2000 + i);
    KZObjectBase_FreeOrRecycle(big, true);
    EXPECT_EQ(big->MemberMap(), nullptr);
}

int32_t g_disposeCalls = 0;
KZObjectBase* g_disposeSelf = nullptr;

void CountDispose(RValue*, CInstance* self, CInstance*, int32_t argc, RValue*)
{
    EXPECT_EQ(argc, 0);
    ++g_disposeCalls;
    g_disposeSelf = reinterpret_cast<KZObjectBase*>(self);
}

TEST_F(ObjectsTest, FreeingAStructCallsItsDisposeMemberOnce)
{
    g_disposeCalls = 0;
    KZObjectBase* object = NewStruct();
    KZObjectBase_AddObject(object, "dispose", JS_NewNativeFunction(&CountDispose, 0, false), 0);
    Collect(0);
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_EQ(g_disposeSelf, object);
    Collect(0);
    EXPECT_EQ(g_disposeCalls, 1);

    // A "dispose" that is not callable is no call.
    KZObjectBase* plain = NewStruct();
    KZObjectBase_AddReal(plain, "dispose", 1, 0);
    Collect(0);
    EXPECT_EQ(g_disposeCalls, 1);
}

TEST_F(ObjectsTest, WeakReferenceListsFollowTheirTargets)
{
    KZObjectBase* target = NewStruct();
    KZObjectBase* other = NewStruct();
    Store(g_GlobalObject, "target", target);
    Store(g_GlobalObject, "other", other);
    CWeakRef* refs[3];
    for (CWeakRef*& weakRef : refs) {
        weakRef = CWeakRef_Create();
        CWeakRef_SetTarget(weakRef, target);
        KZObjectBase_AddWeakRef(target, weakRef);
        GC_AddRoot(weakRef);
    }
    ASSERT_EQ(target->m_numWeakRefs, 3u);
    CWeakRef_SetTarget(refs[0], target);  // the same target: nothing changes
    EXPECT_EQ(target->m_numWeakRefs, 3u);
    CWeakRef_SetTarget(refs[0], other);  // the former last entry takes its place
    KZObjectBase_AddWeakRef(other, refs[0]);
    ASSERT_EQ(target->m_numWeakRefs, 2u);
    EXPECT_EQ(target->m_weakRefs[0], refs[2]);
    EXPECT_EQ(target->m_weakRefs[1], refs[1]);
    EXPECT_EQ(other->m_numWeakRefs, 1u);

    // "ref" reads the target through its property.
    RValue* ref = refs[1]->FindOrAddVarRef(Variable_FindSlotId("ref"));
    EXPECT_EQ(RValue_GetKind(ref), VALUE_OBJECT);
    EXPECT_EQ(ref->obj, target);
    Nursery_Reset();
}

TEST(ObjectHashSet, InsertRemoveAndShrink)
{
    ObjectHashSet set;
    ObjectHashSet_Init(&set, 8);
    std::vector<std::unique_ptr<char[]>> keys;
    for (int32_t i = 0; i < 10; ++i)
        keys.emplace_back(new char[64]);
    for (int32_t i = 0; i < 9; ++i)
        ObjectHashSet_Insert(&set, keys[i].get(), keys[i].get());
    EXPECT_EQ(set.capacity, 16);  // grown before the sixth insertion
    ObjectHashSet_Insert(&set, keys[0].get(), keys[0].get());
    EXPECT_EQ(set.count, 9);  // the same key twice is one entry
    EXPECT_EQ(set.capacity, 16);
    ObjectHashSet_Insert(&set, keys[9].get(), keys[9].get());
    for (auto& key : keys)
        EXPECT_TRUE(ObjectHashSet_Contains(&set, key.get()));
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_TRUE(ObjectHashSet_Remove(&set, keys[i].get()));
        ObjectHashSet_ShrinkAfterRemove(&set);
        if (i == 5) {
            EXPECT_EQ(set.capacity, 16);  // 4 of 16: not yet
        }
    }
    EXPECT_EQ(set.count, 3);  // 3 of 16: rebuilt at 8
    EXPECT_EQ(set.capacity, 8);
    EXPECT_FALSE(ObjectHashSet_Remove(&set, keys[0].get()));
    for (int32_t i = 7; i < 10; ++i)
        EXPECT_TRUE(ObjectHashSet_Contains(&set, keys[i].get()));
    ObjectHashSet_Remove(&set, keys[7].get());
    ObjectHashSet_ShrinkAfterRemove(&set);
    EXPECT_EQ(set.capacity, 8);  // never below 8
    ObjectHashSet_Destroy(&set);
}

TEST(Nursery, FreeGivesBackOnlyTheMostRecentBlock)
{
    Nursery_Reset();
    const int32_t before = Nursery_SizeSetting();
    void* a = Nursery_Alloc(24);
    void* b = Nursery_Alloc(16);
    Nursery_Free(a);  // not the most recent: ignored
    void* c = Nursery_Alloc(8);
    EXPECT_NE(c, a);
    Nursery_Free(c);
    EXPECT_EQ(Nursery_Alloc(8), c);
    EXPECT_NE(b, nullptr);
    // A need beyond what the main block holds raises the size it gets at
    // the next reset to at least that need (earlier tests set the start).
    EXPECT_NE(Nursery_Alloc(before + 100), nullptr);
    Nursery_Reset();
    EXPECT_GE(Nursery_SizeSetting(), before + 100);
}

}  // namespace

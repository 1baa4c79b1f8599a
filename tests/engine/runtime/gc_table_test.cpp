// The object table's index allocation and growth, the roots a collection
// takes from the remembered sets, and the return of the GC thread's results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/runtime/gc_generations.h"
#include "engine/runtime/gc_validate.h"
#include "engine/runtime/memory_manager.h"
#include "gc_fixture.h"

namespace {

// GCObjectTable_Add and _Remove on a table of their own: the objects are
// never dereferenced, so distinct addresses stand in for them. The
// collector's own table and state are put back afterwards.
class ObjectTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedTable = g_GCObjectTable;
        m_savedState = g_GC;
        g_GCObjectTable = GCObjectTable{};
        g_GC.state = 0;
        g_GC.low = g_GC.high = 0;
        m_standIns.resize(4096);
    }

    void TearDown() override
    {
        GCObjectTable_Release();
        g_GCObjectTable = m_savedTable;
        g_GC = m_savedState;
    }

    KZObjectBase* StandIn(int32_t i) { return reinterpret_cast<KZObjectBase*>(&m_standIns[static_cast<size_t>(i)]); }

    // Adds n objects; answers their indices.
    std::vector<int32_t> AddMany(int32_t n)
    {
        std::vector<int32_t> indices;
        for (int32_t i = 0; i < n; ++i) {
            indices.push_back(GCObjectTable_Add(StandIn(m_next)));
            ++m_next;
        }
        return indices;
    }

    int32_t m_next = 0;

private:
    GCObjectTable m_savedTable;
    GCState m_savedState;
    std::vector<std::max_align_t> m_standIns;
};

TEST_F(ObjectTableTest, IndicesAvoidTheCollectedRangeAndGrowthKeepsEveryEntry)
{
    struct Case {
        const char* name;
        int32_t filled;                // objects added first (indices 0 .. filled - 1)
        std::vector<int32_t> removed;  // then removed, in this order
        bool clearFreeStack;           // as compaction does
        int32_t scanHint;              // -1: as the removals left it
        int32_t low, high;             // the range of a collection that is marking; empty: idle
        int32_t expected;              // the index the next object gets
        int32_t expectedCapacity;
        int32_t popped;                // free-stack entries the add takes
    };
    const Case cases[] = {
        {"the free stack gives the last freed index first", 10, {3, 7}, false, -1, 0, 0, 7, 128, 1},
        {"a freed index inside the range is passed over", 10, {5, 8}, false, -1, 6, 10, 5, 128, 2},
        {"every freed index inside the range: the stack's older entries", 10, {2, 4}, false, -1, 0, 10, 10, 128, 3},
        {"with no free stack the scan jumps over the range", 100, {10, 20, 30}, true, -1, 0, 25, 30, 128, 0},
        {"the scan wraps round to the start past the range", 110, {10}, true, 125, 120, 128, 10, 128, 0},
        {"growth while marking: (capacity + range) * 3 / 2", 100, {3}, false, -1, 0, 50, 100, 267, 2},
        {"growth when idle: capacity * 3 / 2", 128, {}, false, -1, 0, 0, 128, 192, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        m_next = 0;
        const std::vector<int32_t> first = AddMany(c.filled);
        for (int32_t i = 0; i < c.filled; ++i)
            ASSERT_EQ(first[static_cast<size_t>(i)], i);
        for (int32_t index : c.removed)
            GCObjectTable_Remove(index);
        if (c.clearFreeStack)
            GCObjectTable_ClearFreeStack();
        if (c.scanHint >= 0)
            g_GCObjectTable.scanHint = c.scanHint;
        // The free stack below the entries popped next, to see growth keep it.
        const GCObjectTable& t = g_GCObjectTable;
        const std::vector<int32_t> stackBefore(t.freeStack, t.freeStack + t.freeCount);
        if (c.high > c.low) {
            g_GC.state = 1;
            g_GC.low = c.low;
            g_GC.high = c.high;
        }
        KZObjectBase* added = StandIn(m_next);
        EXPECT_EQ(GCObjectTable_Add(added), c.expected);
        EXPECT_EQ(t.capacity, c.expectedCapacity);
        EXPECT_EQ(t.objects[c.expected], added);
        // Every earlier entry where it was, every removed slot still empty,
        // every slot past the old entries empty.
        int32_t occupied = 0;
        for (int32_t i = 0; i < t.capacity; ++i) {
            if (t.objects[i] != nullptr)
                ++occupied;
        }
        EXPECT_EQ(occupied, t.count);
        EXPECT_EQ(t.count, c.filled - static_cast<int32_t>(c.removed.size()) + 1);
        for (int32_t i = 0; i < c.filled; ++i) {
            const bool removed = std::find(c.removed.begin(), c.removed.end(), i) != c.removed.end();
            if (!removed) {
                EXPECT_EQ(t.objects[i], StandIn(i)) << i;
            } else if (i != c.expected) {
                EXPECT_EQ(t.objects[i], nullptr) << i;
            }
        }
        // What the stack held under the popped entries is still there.
        ASSERT_EQ(t.freeCount, static_cast<int32_t>(stackBefore.size()) - c.popped);
        for (int32_t i = 0; i < t.freeCount; ++i)
            EXPECT_EQ(t.freeStack[i], stackBefore[static_cast<size_t>(i)]) << i;
    }
}

// The free stack starts with the table's first 128 slots; what is freed
// beyond that must be kept as well, the last freed taken first.
TEST_F(ObjectTableTest, EveryFreedIndexIsKeptBeyondTheFirstStack)
{
    constexpr int32_t kMade = 300;
    const std::vector<int32_t> first = AddMany(kMade);
    const int32_t capacity = g_GCObjectTable.capacity;
    for (int32_t index : first)
        GCObjectTable_Remove(index);
    EXPECT_EQ(g_GCObjectTable.count, 0);
    EXPECT_EQ(g_GCObjectTable.freeCount, kMade);
    const std::vector<int32_t> again = AddMany(kMade);
    for (int32_t i = 0; i < kMade; ++i)
        EXPECT_EQ(again[static_cast<size_t>(i)], first[static_cast<size_t>(kMade - 1 - i)]) << i;
    EXPECT_EQ(g_GCObjectTable.capacity, capacity);
}

// Growth within the table's reserved space moves neither array: an entry's
// address and its generation byte stay where they were through every growth,
// and the slots a growth adds are empty.
TEST_F(ObjectTableTest, GrowthKeepsBothArraysInPlace)
{
    const std::vector<int32_t> first = AddMany(1);
    KZObjectBase** const objects = g_GCObjectTable.objects;
    const uint8_t* const generations = g_GCObjectTable.generations;
    GCObjectTable_NoteGeneration(first[0], 3);
    const std::vector<int32_t> more = AddMany(4000);
    const GCObjectTable& t = g_GCObjectTable;
    ASSERT_GT(t.capacity, 4000);
    EXPECT_EQ(t.objects, objects);
    EXPECT_EQ(t.generations, generations);
    EXPECT_EQ(GCObjectTable_GenerationAt(first[0]), 3);
    for (int32_t i = 0; i < t.capacity; ++i)
        EXPECT_EQ(t.objects[i], i <= 4000 ? StandIn(i) : nullptr) << i;
}

// Promotion after a collection of depth 2 moves generation 0's remembered
// set into generation 1's: the union, each object once, whichever set is the
// larger (the smaller is inserted into the larger), and generation 0's set
// left empty. The keys stand in for objects and are never read.
TEST(RememberedPromotionTest, TheYoungerSetJoinsTheOlderOne)
{
    struct Case {
        const char* name;
        int32_t younger, older, shared;  // entries in sets 0 and 1, and in both
    };
    const Case cases[] = {
        {"an empty younger set", 0, 5, 0},
        {"an empty older set", 5, 0, 0},
        {"the younger set larger", 300, 20, 10},
        {"the older set larger", 20, 300, 10},
        {"the same entries in both", 300, 300, 300},
    };
    std::vector<std::max_align_t> standIns(1000);
    const auto key = [&](int32_t i) { return static_cast<void*>(&standIns[static_cast<size_t>(i)]); };
    ObjectHashSet& younger = g_GCGenerations[0].remembered;
    ObjectHashSet& older = g_GCGenerations[1].remembered;
    const ObjectHashSet savedYounger = younger;
    const ObjectHashSet savedOlder = older;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectHashSet_Init(&younger, 16);
        ObjectHashSet_Init(&older, 16);
        // Set 0 holds keys [0, younger); set 1 the last `shared` of those and
        // then keys of its own from 500 on.
        for (int32_t i = 0; i < c.younger; ++i)
            ObjectHashSet_Insert(&younger, key(i), key(i));
        for (int32_t i = 0; i < c.shared; ++i)
            ObjectHashSet_Insert(&older, key(c.younger - 1 - i), key(c.younger - 1 - i));
        for (int32_t i = 0; i < c.older - c.shared; ++i)
            ObjectHashSet_Insert(&older, key(500 + i), key(500 + i));
        GCGenerations_PromoteRemembered(2);
        EXPECT_EQ(younger.count, 0);
        EXPECT_EQ(older.count, c.younger + c.older - c.shared);
        for (int32_t i = 0; i < c.younger; ++i)
            EXPECT_TRUE(ObjectHashSet_Contains(&older, key(i))) << i;
        for (int32_t i = 0; i < c.older - c.shared; ++i)
            EXPECT_TRUE(ObjectHashSet_Contains(&older, key(500 + i))) << 500 + i;
        ObjectHashSet_Destroy(&younger);
        ObjectHashSet_Destroy(&older);
    }
    younger = savedYounger;
    older = savedOlder;
}

using CollectorRootsTest = CollectorTest;

// Young structs held only by an old one sit in generation 0's remembered set;
// a collection of depth 0 takes them as its roots. Sizes around the
// look-ahead the roots are queued with, so that none is left behind.
TEST_F(CollectorRootsTest, EveryRememberedObjectIsARoot)
{
    KZObjectBase* old = NewStruct();
    Store(g_GlobalObject, "old", old);
    for (int32_t i = 0; i < 4; ++i)
        Collect(4);
    ASSERT_EQ(old->m_generation, 3);
    const int32_t sizes[] = {1, 7, 8, 9, 16, 100};
    int32_t made = 0;
    for (int32_t size : sizes) {
        SCOPED_TRACE(size);
        std::vector<CWeakRef*> held;
        for (int32_t i = 0; i < size; ++i) {
            KZObjectBase* child = NewStruct();
            Store(old, ("child" + std::to_string(made++)).c_str(), child);
            held.push_back(Watch(child));
        }
        CWeakRef* garbage = Watch(NewStruct());
        Collect(0);
        for (size_t i = 0; i < held.size(); ++i)
            EXPECT_NE(held[i]->m_target, nullptr) << "remembered object " << i << " was freed";
        EXPECT_EQ(garbage->m_target, nullptr);
    }
}

// An old owner remembered in the generations between it and its young child
// is a forced root there: marked although it is older than the depth, it
// reaches the child.
TEST_F(CollectorRootsTest, AForcedRootOlderThanTheDepthIsMarked)
{
    const int32_t depths[] = {0, 1, 2};
    for (int32_t depth : depths) {
        SCOPED_TRACE(depth);
        KZObjectBase* owner = NewStruct();
        Store(g_GlobalObject, "owner", owner);
        for (int32_t i = 0; i < 4; ++i)
            Collect(4);
        ASSERT_EQ(owner->m_generation, 3);
        KZObjectBase* child = NewStruct();
        CWeakRef* watch = Watch(child);
        Store(owner, "child", child);
        Collect(depth);
        EXPECT_NE(watch->m_target, nullptr);
        std::string report;
        EXPECT_TRUE(GC_Validate(&report)) << report;
        Store(g_GlobalObject, "owner", nullptr);
    }
}

// --- The slot's class bits ----------------------------------------------------

// A class of its own with its own PreFree, as the engine's proxies have:
// listed by a structure the collector does not trace.
class ListedObject final : public KZObjectBase {
public:
    explicit ListedObject(bool* unlisted) : KZObjectBase(0, kSlotKindUnset), m_unlisted(unlisted)
    {
        m_kind = OBJECT_KIND_CONTAINER + 1;
        KZObjectBase_Register(this);
    }
    void PreFree() override
    {
        *m_unlisted = true;
        KZObjectBase::PreFree();
    }
    void Free(bool keepSmallMap) override
    {
        PreFree();
        ReleaseMembers(keepSmallMap, nullptr);
        delete this;
    }
    void ThreadFree(bool keepSmallMap, GCDecrefList* list) override
    {
        ReleaseMembers(keepSmallMap, list);
        delete this;
    }

private:
    bool* m_unlisted;
};

class SlotClassBitsTest : public CollectorTest {
protected:
    bool Threaded() const override { return true; }
};

// Which objects the sweep may free without a call through their virtual
// table: those whose PreFree is the base's. The bits stay with the object
// through compaction and promotion, and every object's own PreFree still
// runs when it dies.
TEST_F(SlotClassBitsTest, OnlyBaseClassPreFreeSkipsTheVirtualCall)
{
    bool listedUnlisted = false;
    struct Case {
        const char* name;
        KZObjectBase* object;
        bool plain;
        bool unlinks;
    };
    const Case cases[] = {
        {"struct", NewStruct(), true, false},
        {"method", CScriptRef_Create(), true, false},
        {"container", GCObjectContainer_Create(), true, false},
        {"weak reference", CWeakRef_Create(), false, false},
        {"listed class", new ListedObject(&listedUnlisted), false, true},
    };
    // A long-lived struct that every weak reference of the table points at.
    KZObjectBase* target = NewStruct();
    GC_AddRoot(target);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GC_AddRoot(c.object);
        if (c.object->m_kind == OBJECT_KIND_WEAKREF) {
            CWeakRef_SetTarget(static_cast<CWeakRef*>(c.object), target);
            KZObjectBase_AddWeakRef(target, static_cast<CWeakRef*>(c.object));
        }
        EXPECT_EQ(GCObjectTable_HasPlainPreFree(c.object->m_gcIndex), c.plain);
        EXPECT_EQ(GCObjectTable_UnlinksOnDeath(c.object->m_gcIndex), c.unlinks);
    }
    // A target of weak references keeps its plain bit and gains the unlink one.
    EXPECT_TRUE(GCObjectTable_HasPlainPreFree(target->m_gcIndex));
    EXPECT_TRUE(GCObjectTable_UnlinksOnDeath(target->m_gcIndex));
    ASSERT_EQ(target->m_numWeakRefs, 1u);
    for (int32_t i = 0; i < 3; ++i)
        Collect(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_GT(c.object->m_generation, 0);
        EXPECT_EQ(GCObjectTable_HasPlainPreFree(c.object->m_gcIndex), c.plain);
        EXPECT_EQ(GCObjectTable_UnlinksOnDeath(c.object->m_gcIndex), c.unlinks);
        EXPECT_EQ(GCObjectTable_GenerationAt(c.object->m_gcIndex), c.object->m_generation);
    }
    EXPECT_TRUE(GC_Validate(nullptr));
    // Dropped, each dies through its own PreFree: the listed object is
    // unlisted and the target clears its weak reference (which the target's
    // marking kept alive until now), before the weak reference goes too.
    auto* weakRef = static_cast<CWeakRef*>(cases[3].object);
    for (const Case& c : cases) {
        if (c.object != weakRef)
            GC_RemoveRoot(c.object);
    }
    GC_RemoveRoot(target);
    for (int32_t i = 0; i < 3; ++i)
        Collect(4);
    EXPECT_TRUE(listedUnlisted);
    EXPECT_EQ(weakRef->m_target, nullptr);
    GC_RemoveRoot(weakRef);
}

class CollectorMergeTest : public CollectorTest {
protected:
    bool Threaded() const override { return true; }
};

// What the thread freed is back on the free lists at the next step, even a
// step that sweeps nothing: frames in between must not take fresh memory for
// every new object.
TEST_F(CollectorMergeTest, TheNextStepTakesBackWhatTheThreadFreed)
{
    ASSERT_TRUE(GC_ThreadRunning());
    Collect(0);
    constexpr int32_t kGarbage = 50;
    for (int32_t i = 0; i < kGarbage; ++i)
        NewStruct();
    const int32_t before = ObjectFreeList_Count(OBJECT_KIND_STRUCT);
    GC_Collect(0);
    GCThread_Wait();  // finished, not merged
    EXPECT_EQ(ObjectFreeList_Count(OBJECT_KIND_STRUCT), before);
    g_GCEnabled = false;  // this step collects nothing
    GC_Collect(-1);
    g_GCEnabled = true;
    EXPECT_EQ(ObjectFreeList_Count(OBJECT_KIND_STRUCT), before + kGarbage);
    // Taken back once: another step adds nothing.
    GC_Collect(-1);
    GCThread_Wait();
    GCThread_Merge();
    EXPECT_GE(ObjectFreeList_Count(OBJECT_KIND_STRUCT), before + kGarbage);
}

}  // namespace

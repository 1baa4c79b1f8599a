#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/runtime/arrays.h"
#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/gc_mark.h"
#include "engine/runtime/gc_object_table.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/gc_validate.h"
#include "gc_fixture.h"

namespace {

using GCValidateTest = CollectorTest;

std::string Address(const void* pointer)
{
    char text[32];
    std::snprintf(text, sizeof text, "%p", pointer);
    return text;
}

TEST_F(GCValidateTest, AHealthyHeapPassesAfterCollectionsBarrieredStoresAndIncrementalMarking)
{
    std::string report;
    KZObjectBase* old = NewStruct();
    Store(g_GlobalObject, "old", old);
    RValue array;
    array.arr = ArrayRecord_Create();
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    KZObjectBase_AddValue(old, "items", &array, 0);
    RValue_Release(&array);  // old's member is its one holder: no copy on write
    for (int32_t depth : {0, 1, 2, 3, 4, 4, 4, 4}) {
        Collect(depth);
        ASSERT_TRUE(GC_Validate(&report)) << "after a collection of depth " << depth << "\n" << report;
    }
    ASSERT_EQ(old->m_generation, 3);
    RValue* items = KZObjectBase_FindMember(old, "items");
    ASSERT_EQ(items->arr->thing->m_generation, 3);

    // Old-to-young stores through the barrier: a member and an array element.
    Store(old, "child", NewStruct());
    RValue young;
    young.flags = 0;
    RValue_InitObject(&young, NewStruct());
    RValue* element = RValue_ArrayElementForWrite(items, 3);
    RValue_Assign(element, &young);
    GC_PopOwners(1);
    EXPECT_TRUE(GC_Validate(&report)) << report;

    // Marking spread over steps by a zero budget, with stores between them:
    // the queued bits and the work list belong to the collection meanwhile.
    KZObjectBase* node = old;
    for (int32_t i = 0; i < 1000; ++i) {
        KZObjectBase* next = NewStruct();
        Store(node, "next", next);
        node = next;
    }
    GC_SetTargetFrameTime(0);
    GC_Collect(-1);
    ASSERT_EQ(GC_State(), 1);
    for (int32_t step = 0; GC_State() == 1 && step < 10000; ++step) {
        ASSERT_TRUE(GC_Validate(&report)) << "marking, step " << step << "\n" << report;
        Store(old, "child", NewStruct());
        GC_Collect(-1);
    }
    GC_SetTargetFrameTime(100);
    EXPECT_TRUE(GC_Validate(&report)) << report;

    // Torture steps, validated where the step's end will validate them.
    GC_SetTortureMode(true);
    EXPECT_TRUE(GC_ValidationEnabled());
    for (int32_t step = 0; step < 20; ++step) {
        Store(old, step % 2 ? "a" : "b", NewStruct());
        GC_Collect(-1);
        ASSERT_TRUE(GC_Validate(&report)) << "torture step " << step << "\n" << report;
    }
    GC_SetTortureMode(false);
    EXPECT_FALSE(GC_ValidationEnabled());
}

// The objects a corruption works on: an old struct reachable from the global
// object and a young one that nothing refers to yet, so that an unrecorded
// store makes old its only holder (and a depth 0 collection would free it).
struct Heap {
    KZObjectBase* old;
    KZObjectBase* young;
    RValue* slot;    // a member of old, holding nothing yet
    uint32_t saved;  // what a corruption overwrote
};

struct Corruption {
    const char* name;
    void (*inflict)(Heap& heap);
    void (*mend)(Heap& heap);
    const char* expected;  // in the report's line, beside the culprit's address
    KZObjectBase* Heap::*culprit;
};

const Corruption kCorruptions[] = {
    {"an old-to-young store that bypasses the barrier",
     [](Heap& h) {
         h.slot->obj = h.young;
         h.slot->kind = VALUE_OBJECT;
     },
     [](Heap& h) { GC_WriteBarrier(h.old, h.young); }, "missing from generation 0's remembered set", &Heap::young},
    {"a queued bit left set between collections", [](Heap& h) { h.young->m_flags |= kObjectFlagQueued; },
     [](Heap& h) { h.young->m_flags &= ~kObjectFlagQueued; }, "queued bit left set", &Heap::young},
    {"a mark from a collection that has not started",
     [](Heap& h) {
         h.saved = h.young->m_markEpoch;
         h.young->m_markEpoch = GC_CollectionNumber() + 1;
     },
     [](Heap& h) { h.young->m_markEpoch = h.saved; },
     "has not started", &Heap::young},
    {"a remembered entry above the object's own generation",
     [](Heap& h) {
         h.young->m_flags |= kObjectFlagRemembered;
         ObjectHashSet_Insert(&g_GCGenerations[2].remembered, h.young, h.young);
     },
     [](Heap& h) { ObjectHashSet_Remove(&g_GCGenerations[2].remembered, h.young); }, "above its own", &Heap::young},
    {"a table slot whose object names another index", [](Heap& h) { ++h.young->m_gcIndex; },
     [](Heap& h) { --h.young->m_gcIndex; }, "names another index", &Heap::young},
    // The sweep and compaction trust the table's generation byte to pass
    // older objects over unread.
    {"a table slot noting another generation than its object's",
     [](Heap& h) { g_GCObjectTable.generations[h.old->m_gcIndex] = 0; },
     [](Heap& h) { g_GCObjectTable.generations[h.old->m_gcIndex] = static_cast<uint8_t>(h.old->m_generation); },
     "the table notes generation 0", &Heap::old},
};

TEST_F(GCValidateTest, EachCorruptionIsReportedWithItsObject)
{
    for (const Corruption& c : kCorruptions) {
        SCOPED_TRACE(c.name);
        Heap heap{};
        heap.old = NewStruct();
        Store(g_GlobalObject, "old", heap.old);
        for (int32_t i = 0; i < 4; ++i)
            Collect(4);
        ASSERT_EQ(heap.old->m_generation, 3);
        heap.young = NewStruct();  // nothing refers to it yet
        heap.slot = KZObjectBase_GetOrAddMember(heap.old, "slot");
        std::string report;
        ASSERT_TRUE(GC_Validate(&report)) << report;

        c.inflict(heap);
        EXPECT_FALSE(GC_Validate(&report));
        const std::string culprit = Address(heap.*c.culprit);
        bool named = false;
        for (size_t at = 0, end; at < report.size(); at = end + 1) {
            end = report.find('\n', at);
            const std::string line = report.substr(at, end - at);
            named = named || (line.find(c.expected) != std::string::npos && line.find(culprit) != std::string::npos);
            if (end == std::string::npos)
                break;
        }
        EXPECT_TRUE(named) << "no line names " << culprit << " with \"" << c.expected << "\" in:\n" << report;

        c.mend(heap);
        EXPECT_TRUE(GC_Validate(&report)) << report;
        Store(g_GlobalObject, "old", nullptr);
    }
}

TEST_F(GCValidateTest, ARememberedEntryThatIsNoObjectIsReportedWithoutReadingIt)
{
    int notAnObject = 0;
    ObjectHashSet_Insert(&g_GCGenerations[1].remembered, &notAnObject, &notAnObject);
    std::string report;
    EXPECT_FALSE(GC_Validate(&report));
    EXPECT_NE(report.find(Address(&notAnObject) + ": in generation 1's remembered set but not in the object table"),
              std::string::npos)
        << report;
    ObjectHashSet_Remove(&g_GCGenerations[1].remembered, &notAnObject);
    EXPECT_TRUE(GC_Validate(&report)) << report;
}

TEST_F(GCValidateTest, TheReferenceWalkChangesNoMarkState)
{
    KZObjectBase* holder = NewStruct();
    KZObjectBase* child = NewStruct();
    Store(holder, "child", child);
    const uint32_t epoch = holder->m_markEpoch;
    const uint32_t flags = holder->m_flags;
    int32_t seen = 0;
    GCMark_ForEachReference(holder, [&](KZObjectBase* reference) { seen += reference == child; });
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(holder->m_markEpoch, epoch);
    EXPECT_EQ(holder->m_flags, flags);
    EXPECT_EQ(child->m_flags & kObjectFlagQueued, 0u);
    EXPECT_EQ(GCMark_PendingCount(), 0);
}

TEST_F(GCValidateTest, ValidateOrAbortPrintsWhereAndTheFault)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    KZObjectBase* object = NewStruct();
    Store(g_GlobalObject, "object", object);
    GC_ValidateOrAbort("a healthy step");
    object->m_flags |= kObjectFlagQueued;
    EXPECT_DEATH(GC_ValidateOrAbort("end of step"), "broken at end of step:\n1 collector fault:\n.*queued bit");
    object->m_flags &= ~kObjectFlagQueued;
}

}  // namespace

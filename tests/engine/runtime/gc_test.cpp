#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "engine/runtime/arrays.h"
#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/gc_state.h"
#include "engine/runtime/gc_validate.h"
#include "engine/runtime/gc_stats.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/strings.h"
#include "gc_fixture.h"

namespace {

using CollectorSingleThreaded = CollectorTest;

class CollectorThreaded : public CollectorTest {
protected:
    bool Threaded() const override { return true; }
};

bool Freed(const CWeakRef* watch) { return watch->m_target == nullptr; }

void CollectorTest_Store(KZObjectBase* owner, const char* name, KZObjectBase* child)
{
    RValue value;
    value.flags = 0;
    RValue_InitObject(&value, child);
    KZObjectBase_AddValue(owner, name, &value, 0);
}

CWeakRef* CollectorTest_Watch(KZObjectBase* target)
{
    CWeakRef* weakRef = CWeakRef_Create();
    CWeakRef_SetTarget(weakRef, target);
    KZObjectBase_AddWeakRef(target, weakRef);
    GC_AddRoot(weakRef);
    return weakRef;
}

KZObjectBase* NewArrayHolder(RValue* value)
{
    ArrayRecord* record = ArrayRecord_Create();
    value->arr = record;
    value->flags = 0;
    value->kind = VALUE_ARRAY;
    return record->thing;
}

TEST_F(CollectorSingleThreaded, UnreachableStructsAndArraysAreFreedReachableOnesSurvive)
{
    KZObjectBase* kept = NewStruct();
    Store(g_GlobalObject, "kept", kept);
    CWeakRef* keptWatch = Watch(kept);
    CWeakRef* lostWatch = Watch(NewStruct());
    RValue array;
    CWeakRef* arrayWatch = Watch(NewArrayHolder(&array));
    RValue_Release(&array);
    RValue keptArray;
    KZObjectBase* keptHolder = NewArrayHolder(&keptArray);
    CWeakRef* keptArrayWatch = Watch(keptHolder);
    KZObjectBase_AddValue(kept, "items", &keptArray, 0);
    RValue_Release(&keptArray);

    for (int32_t depth : {0, 1, 2, 3, 4, 0, 4}) {
        Collect(depth);
        EXPECT_FALSE(Freed(keptWatch)) << depth;
        EXPECT_FALSE(Freed(keptArrayWatch)) << depth;
        EXPECT_TRUE(Freed(lostWatch)) << depth;
        EXPECT_TRUE(Freed(arrayWatch)) << depth;
    }
    // Survivors were promoted by the depth 2 to 4 collections.
    EXPECT_GE(kept->m_generation, 1);

    Store(g_GlobalObject, "kept", nullptr);
    Collect(4);
    EXPECT_TRUE(Freed(keptWatch));
    EXPECT_TRUE(Freed(keptArrayWatch));
}

TEST_F(CollectorSingleThreaded, NestedArraysThatDieTogetherAreFreedInAnyOrder)
{
    // A chain of arrays, each holding the one made before it, so that the
    // sweep (which walks the table in index order) meets every inner array
    // before the outer one that still holds a value of it. The whole chain
    // dies in one sweep. (Under the sanitizers a release through an already
    // deleted record is caught here.)
    std::vector<CWeakRef*> watches;
    RValue inner;
    watches.push_back(Watch(NewArrayHolder(&inner)));
    for (int i = 0; i < 8; ++i) {
        RValue outer;
        watches.push_back(Watch(NewArrayHolder(&outer)));
        RValue* slot = RValue_ArrayElementForWrite(&outer, 0);
        RValue_Assign(slot, &inner);
        GC_PopOwners(1);
        RValue_Assign(&inner, &outer);
        RValue_Release(&outer);
    }
    RValue_Release(&inner);
    Collect(4);
    for (CWeakRef* watch : watches)
        EXPECT_TRUE(Freed(watch));
}

TEST_F(CollectorSingleThreaded, PromotionFollowsTheDepth)
{
    KZObjectBase* kept = NewStruct();
    Store(g_GlobalObject, "kept", kept);
    Collect(0);
    Collect(1);
    EXPECT_EQ(kept->m_generation, 0);  // depths 0 and 1 promote nothing
    Collect(3);
    EXPECT_EQ(kept->m_generation, 1);
    Collect(3);
    EXPECT_EQ(kept->m_generation, 2);
    Collect(3);
    EXPECT_EQ(kept->m_generation, 2);  // never past depth - 1
}

TEST_F(CollectorSingleThreaded, BarrierKeepsAnOldObjectsYoungChildAlive)
{
    KZObjectBase* old = NewStruct();
    Store(g_GlobalObject, "old", old);
    for (int32_t i = 0; i < 4; ++i)
        Collect(4);
    ASSERT_EQ(old->m_generation, 3);

    KZObjectBase* child = NewStruct();
    CWeakRef* watch = Watch(child);
    const int32_t rememberedBefore = g_GCGenerations[0].remembered.count;
    Store(old, "child", child);
    EXPECT_EQ(g_GCGenerations[0].remembered.count, rememberedBefore + 1);
    EXPECT_NE(child->m_flags & kObjectFlagRemembered, 0u);
    for (int32_t i = 0; i < 3; ++i) {
        Collect(0);
        EXPECT_FALSE(Freed(watch));
    }
    // Overwriting leaves the remembered entry: depth 0 still keeps it.
    Store(old, "child", nullptr);
    Collect(0);
    EXPECT_FALSE(Freed(watch));
    // A deeper collection sees that nothing refers to it.
    Collect(1);
    EXPECT_TRUE(Freed(watch));
    EXPECT_EQ(g_GCGenerations[0].remembered.count, rememberedBefore);
}

TEST_F(CollectorSingleThreaded, WeakReferencesClearAndDoNotKeepTargetsAlive)
{
    KZObjectBase* target = NewStruct();
    CWeakRef* weakRef = Watch(target);
    Collect(0);
    EXPECT_EQ(weakRef->m_target, nullptr);
    RValue* ref = weakRef->FindOrAddVarRef(Variable_FindSlotId("ref"));
    EXPECT_EQ(RValue_GetKind(ref), VALUE_UNDEFINED);
}

TEST_F(CollectorSingleThreaded, IncrementalMarkingWithStoresBetweenSteps)
{
    // A young chain long enough that a zero budget needs many steps.
    KZObjectBase* head = NewStruct();
    Store(g_GlobalObject, "head", head);
    KZObjectBase* node = head;
    for (int32_t i = 0; i < 2000; ++i) {
        KZObjectBase* next = NewStruct();
        Store(node, "next", next);
        node = next;
    }
    KZObjectBase* young = NewStruct();  // in range, unreferenced so far
    CWeakRef* youngWatch = Watch(young);
    GC_SetTargetFrameTime(0);
    GC_Collect(-1);
    ASSERT_EQ(GC_State(), 1);
    ASSERT_EQ(g_GC.depth, 0);
    ASSERT_EQ(head->m_markEpoch, g_GC.collectionNumber);  // a root: marked in the first slice
    ASSERT_GE(young->m_gcIndex, g_GC.low);
    ASSERT_LT(young->m_gcIndex, g_GC.high);

    // Made while marking: outside the range, never swept by this collection.
    KZObjectBase* made = NewStruct();
    EXPECT_TRUE(made->m_gcIndex < g_GC.low || made->m_gcIndex >= g_GC.high);
    CWeakRef* madeWatch = Watch(made);
    // Stored only into an object that is already marked: the barrier queues it.
    Store(head, "young", young);
    int32_t steps = 1;
    while (GC_State() == 1 && steps < 10000) {
        Store(node, "tail", NewStruct());  // stores between the slices
        GC_Collect(-1);
        ++steps;
    }
    EXPECT_GT(steps, 2);
    EXPECT_EQ(GC_State(), 0);
    EXPECT_FALSE(Freed(youngWatch));
    EXPECT_FALSE(Freed(madeWatch));
    GC_SetTargetFrameTime(100);
}

TEST_F(CollectorSingleThreaded, ADisposeMethodRunsOnceAndDelaysTheFree)
{
    static int32_t calls = 0;
    calls = 0;
    KZObjectBase* object = NewStruct();
    KZObjectBase_AddObject(object, "@@Dispose@@",
                           JS_NewNativeFunction([](RValue*, CInstance*, CInstance*, int32_t, RValue*) { ++calls; }, 0,
                                                false),
                           0);
    CWeakRef* watch = Watch(object);
    Collect(0);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(Freed(watch));
    EXPECT_NE(object->m_flags & kObjectFlagDisposed, 0u);
    Collect(0);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Freed(watch));
}

TEST_F(CollectorSingleThreaded, RequestedCollectionRunsOnceWhileDisabled)
{
    KZObjectBase* lost = NewStruct();
    CWeakRef* watch = Watch(lost);
    g_GCEnabled = false;
    GC_Collect(-1);
    EXPECT_FALSE(Freed(watch));
    GC_RequestCollection();
    const int32_t frame = GC_Frame();
    GC_Collect(-1);
    EXPECT_TRUE(Freed(watch));
    EXPECT_EQ(GC_LastDepth(), 3);
    GC_Collect(-1);
    EXPECT_EQ(GC_Frame(), frame + 1);
    g_GCEnabled = true;
}

TEST_F(CollectorSingleThreaded, AdaptiveDepthNeverSelectsGenerationFour)
{
    for (int32_t frame = 0; frame < 40; ++frame) {
        for (int32_t i = 0; i < 300; ++i)
            Store(g_GlobalObject, "churn", NewStruct());
        GC_Collect(-1);
        EXPECT_LE(GC_NextDepth(), 3);
    }
}

TEST_F(CollectorSingleThreaded, OwnerStackPopsNeverGoBelowZero)
{
    GC_PushOwner(g_GlobalObject);
    GC_PushOwner(nullptr);
    EXPECT_EQ(GC_TopOwner(), nullptr);
    EXPECT_EQ(GC_PopOwners(5), 0);
    EXPECT_EQ(GC_TopOwner(), nullptr);
    EXPECT_TRUE(GC_CheckOwnerStackBalanced());
}

TEST_F(CollectorSingleThreaded, TortureModeCollectsEveryStepAndMarksAcrossStores)
{
    GC_SetTortureMode(true);
    KZObjectBase* holder = NewStruct();
    Store(g_GlobalObject, "holder", holder);
    KZObjectBase* node = holder;
    for (int32_t i = 0; i < 500; ++i) {
        KZObjectBase* next = NewStruct();
        Store(node, "next", next);
        node = next;
    }
    CWeakRef* watch = Watch(NewStruct());
    GC_Collect(-1);
    EXPECT_TRUE(Freed(watch));  // the full collection of the step
    EXPECT_EQ(GC_State(), 1);   // and the next one already marking
    std::vector<CWeakRef*> kept;
    int32_t steps = 0;
    while (GC_State() == 1 && steps < 1000) {
        KZObjectBase* child = NewStruct();
        kept.push_back(Watch(child));
        Store(holder, kept.size() % 2 ? "a" : "b", child);
        GC_Collect(-1);
        ++steps;
    }
    EXPECT_GT(steps, 1);
    // The last two stored children are referenced; the earlier ones are not.
    ASSERT_GE(kept.size(), 2u);
    EXPECT_FALSE(Freed(kept[kept.size() - 1]));
    EXPECT_FALSE(Freed(kept[kept.size() - 2]));
    GC_Collect(-1);
    for (size_t i = 0; i + 2 < kept.size(); ++i)
        EXPECT_TRUE(Freed(kept[i])) << i;
    GC_SetTortureMode(false);
}

TEST_F(CollectorThreaded, TheThreadFreesWhatIsHandedOverOnce)
{
    ASSERT_TRUE(GC_ThreadRunning());
    std::vector<CWeakRef*> watches;
    for (int32_t i = 0; i < 100; ++i) {
        KZObjectBase* object = NewStruct();
        RValue text;
        RValue_InitStringCopy(&text, "shared text");
        KZObjectBase_AddValue(object, "s", &text, 0);
        KZObjectBase_AddValue(g_GlobalObject, "last_text", &text, 0);
        RValue_Release(&text);
        RValue array;
        KZObjectBase* holder = NewArrayHolder(&array);
        KZObjectBase_AddValue(object, "a", &array, 0);
        RValue_Release(&array);
        watches.push_back(Watch(object));
        watches.push_back(Watch(holder));
    }
    const int32_t structsBefore = ObjectFreeList_Count(OBJECT_KIND_STRUCT);
    const int32_t batches = GCThread_BatchesDone();
    GC_Collect(0);  // sweeps and hands over
    for (CWeakRef* watch : watches)
        EXPECT_TRUE(Freed(watch));
    GCThread_Wait();
    EXPECT_EQ(GCThread_BatchesDone(), batches + 1);
    GCThread_Merge();
    EXPECT_EQ(ObjectFreeList_Count(OBJECT_KIND_STRUCT), structsBefore + 100);
    // The string shared with the global object was released on the main
    // thread at the merge, once per freed holder, and is still alive.
    const RValue* text = KZObjectBase_FindMember(g_GlobalObject, "last_text");
    EXPECT_STREQ(RValue_StringText(text), "shared text");
    EXPECT_EQ(text->str->count, 1);
    // A second collection finds nothing more to free.
    Collect(0);
    EXPECT_EQ(GC_LastStepTimes().freed, 0);
}

TEST_F(CollectorThreaded, StepsWaitWithoutSweepingWhileTheThreadIsBusy)
{
    NewStruct();
    Collect(0);
    GCThread_Hold(true);
    NewStruct();
    GC_Collect(0);  // handed over; the held thread does not take it
    ASSERT_TRUE(GCThread_Busy());
    CWeakRef* watch = Watch(NewStruct());
    for (int32_t step = 0; step < 3; ++step) {
        GC_Collect(-1);
        EXPECT_EQ(GC_State(), 1) << "marking is done but the sweep waits";
        EXPECT_FALSE(Freed(watch));
    }
    // A forced collection waits for the thread instead.
    GC_Collect(0);
    EXPECT_EQ(GC_State(), 0);
    EXPECT_TRUE(Freed(watch));
    GCThread_Wait();
    GCThread_Merge();
}

TEST_F(CollectorThreaded, StopAndRestartTheThread)
{
    GC_StopThread();
    EXPECT_FALSE(GC_ThreadRunning());
    GC_StartThread();
    EXPECT_TRUE(GC_ThreadRunning());
    // The restarted thread takes the next sweep: of the structs made here,
    // only those the global object holds stay counted.
    Collect(4);
    const int32_t before = GC_LiveObjectCount();
    const char* const held[] = {"a", "b", "c"};
    constexpr int32_t kMade = 10;
    for (int32_t i = 0; i < kMade; ++i) {
        KZObjectBase* object = NewStruct();
        if (i < static_cast<int32_t>(std::size(held)))
            Store(g_GlobalObject, held[i], object);
    }
    EXPECT_EQ(GC_LiveObjectCount(), before + kMade);
    const int32_t batches = GCThread_BatchesDone();
    Collect(0);
    EXPECT_EQ(GCThread_BatchesDone(), batches + 1);
    EXPECT_EQ(GC_LiveObjectCount(), before + static_cast<int32_t>(std::size(held)));
    for (const char* name : held)
        Store(g_GlobalObject, name, nullptr);
    Collect(4);
    EXPECT_EQ(GC_LiveObjectCount(), before);
}


// A sweep with a zero budget over a few thousand dead objects spans steps.
// Between them: a dead weak-reference target is already cleared, objects
// made meanwhile survive, the validator finds nothing, and dead structs
// whose arrays' holders an earlier step freed release them soundly (the
// sanitizer run watches that).
void SweepSpreadOverSteps(KZObjectBase* global)
{
    KZObjectBase* keep = KZObjectBase_Allocate(0, kSlotKindUnset, OBJECT_KIND_STRUCT, false);
    CollectorTest_Store(global, "keep", keep);
    std::vector<RValue> arrays(200);
    for (RValue& array : arrays)
        NewArrayHolder(&array);
    for (int32_t i = 0; i < 4000; ++i)
        KZObjectBase_Allocate(0, kSlotKindUnset, OBJECT_KIND_STRUCT, false);
    for (RValue& array : arrays) {
        KZObjectBase* owner = KZObjectBase_Allocate(0, kSlotKindUnset, OBJECT_KIND_STRUCT, false);
        KZObjectBase_AddValue(owner, "a", &array, 0);
        RValue_Release(&array);
    }
    KZObjectBase* lost = KZObjectBase_Allocate(0, kSlotKindUnset, OBJECT_KIND_STRUCT, false);
    CWeakRef* lostWatch = CollectorTest_Watch(lost);
    GC_SetTargetFrameTime(0);
    int32_t steps = 0;
    while (g_GC.state != kGCStateSweeping && steps < 100) {
        GC_Collect(-1);
        ++steps;
    }
    ASSERT_EQ(g_GC.state, kGCStateSweeping);
    EXPECT_EQ(GC_State(), 1);
    EXPECT_LT(g_GC.sweepCursor, g_GC.high);
    EXPECT_TRUE(Freed(lostWatch)) << "a weak reference's dead target is cleared before the sweep's first step ends";
    std::vector<CWeakRef*> made;
    int32_t sweepSteps = 0;
    while (GC_State() == 1 && sweepSteps < 1000) {
        KZObjectBase* child = KZObjectBase_Allocate(0, kSlotKindUnset, OBJECT_KIND_STRUCT, false);
        CollectorTest_Store(keep, ("made" + std::to_string(made.size())).c_str(), child);
        made.push_back(CollectorTest_Watch(child));
        std::string report;
        EXPECT_TRUE(GC_Validate(&report)) << report;
        GC_Collect(-1);
        ++sweepSteps;
    }
    EXPECT_GT(sweepSteps, 2);
    EXPECT_EQ(GC_State(), 0);
    for (CWeakRef* watch : made)
        EXPECT_FALSE(Freed(watch));
    std::string report;
    EXPECT_TRUE(GC_Validate(&report)) << report;
    GC_SetTargetFrameTime(100);
}

TEST_F(CollectorSingleThreaded, ASweepSpreadOverSteps) { SweepSpreadOverSteps(g_GlobalObject); }
TEST_F(CollectorThreaded, ASweepSpreadOverSteps) { SweepSpreadOverSteps(g_GlobalObject); }

TEST_F(CollectorSingleThreaded, AForcedCollectionFinishesTheSweepInProgressFirst)
{
    for (int32_t i = 0; i < 4000; ++i)
        NewStruct();
    KZObjectBase* lost = NewStruct();
    Store(g_GlobalObject, "lost", lost);
    GC_SetTargetFrameTime(0);
    for (int32_t steps = 0; g_GC.state != kGCStateSweeping && steps < 100; ++steps)
        GC_Collect(-1);
    ASSERT_EQ(g_GC.state, kGCStateSweeping);
    Store(g_GlobalObject, "lost", nullptr);
    CWeakRef* watch = Watch(lost);
    GC_Collect(4);
    EXPECT_EQ(GC_State(), 0);
    EXPECT_TRUE(Freed(watch));
    std::string report;
    EXPECT_TRUE(GC_Validate(&report)) << report;
    GC_SetTargetFrameTime(100);
}

}  // namespace

// An auxiliary instance (the layer or camera scripts' self) stays alive for
// as long as it is set, whether or not a room is current; cleared, it is
// collected like any other object.
TEST_F(CollectorSingleThreaded, AuxiliaryRootsLiveWhileSetWithOrWithoutARoom)
{
    for (const bool roomCurrent : {false, true}) {
        SCOPED_TRACE(roomCurrent ? "room current" : "no room");
        GC_SetRoomCurrent(roomCurrent);
        KZObjectBase* self = NewStruct();
        CWeakRef* watch = Watch(self);
        GC_SetAuxiliaryInstance(GC_AUX_CAMERA_SCRIPTS, self);
        GC_CollectAll();
        EXPECT_FALSE(Freed(watch));
        GC_SetAuxiliaryInstance(GC_AUX_CAMERA_SCRIPTS, nullptr);
        GC_CollectAll();
        EXPECT_TRUE(Freed(watch));
    }
    GC_SetRoomCurrent(false);
}

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/runtime/rvalue.h"
#include "engine/runtime/runtime_error.h"
#include "tests/engine/runner/event_fixture.h"

namespace {

using Log = std::vector<std::string>;

enum : int32_t { kA = 0, kB = 1, kAKid = 2 };

class EventsTest : public EventTest {};

// One frame's events across objects and instances: each pass walks the
// object lists in index order and each object's own instances in creation
// order; a child that inherits an event is reached through its own entry and
// reports its ancestor as the running event's object.
TEST_F(EventsTest, OneFrameRunsThePassesInOrderOverObjectsAndInstances)
{
    AddObject(kA);
    AddObject(kB);
    AddObject(kAKid, kA);
    AddEvent(kA, EVENT_STEP, STEP_BEGIN);
    AddEvent(kA, EVENT_STEP, STEP_NORMAL);
    AddEvent(kA, EVENT_ALARM, 0);
    AddEvent(kB, EVENT_STEP, STEP_NORMAL);
    AddEvent(kB, EVENT_STEP, STEP_END);
    AddEvent(kAKid, EVENT_STEP, STEP_END);
    Prepare();
    CInstance* b = NewInstance(kB);
    CInstance* a1 = NewInstance(kA);
    CInstance* kid = NewInstance(kAKid);
    CInstance* a2 = NewInstance(kA);
    CInstance_SetAlarm(a2, 0, 1);
    CInstance_SetAlarm(kid, 0, 1);

    Run_Update();

    const Log expected = {
        Line(3, 1, a1->i_id, kA), Line(3, 1, a2->i_id, kA), Line(3, 1, kid->i_id, kA),
        Line(2, 0, a2->i_id, kA), Line(2, 0, kid->i_id, kA),
        Line(3, 0, a1->i_id, kA), Line(3, 0, a2->i_id, kA), Line(3, 0, b->i_id, kB), Line(3, 0, kid->i_id, kA),
        Line(3, 2, b->i_id, kB), Line(3, 2, kid->i_id, kAKid),
    };
    EXPECT_EQ(TakeLog(), expected);
    EXPECT_EQ(Event_NestingDepth(), 0);
    EXPECT_EQ(g_EventObject, -1) << "the current event is restored after the frame";
}

TEST_F(EventsTest, InstancesCreatedDuringAPassReceiveNothingFromIt)
{
    AddObject(kA);
    CInstance* made = nullptr;
    AddEvent(kA, EVENT_STEP, STEP_NORMAL, [&](CInstance*, CInstance*) {
        if (made == nullptr)
            made = NewInstance(kA);
    });
    AddEvent(kA, EVENT_STEP, STEP_END);
    AddEvent(kA, EVENT_OTHER, OTHER_USER0);
    Prepare();
    CInstance* first = NewInstance(kA);

    HandleStep(STEP_NORMAL);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(TakeLog(), (Log{Line(3, 0, first->i_id, kA)}));

    // A later pass reaches it; so does a dispatch to every instance.
    HandleStep(STEP_END);
    EXPECT_EQ(TakeLog(), (Log{Line(3, 2, first->i_id, kA), Line(3, 2, made->i_id, kA)}));
    Event_DispatchAll(EVENT_OTHER, OTHER_USER0);
    EXPECT_EQ(TakeLog(), (Log{Line(7, 10, first->i_id, kA), Line(7, 10, made->i_id, kA)}));
}

TEST_F(EventsTest, PassesSkipDeletedDeactivatedAndDestroyPendingInstances)
{
    AddObject(kA);
    AddEvent(kA, EVENT_STEP, STEP_NORMAL);
    Prepare();
    const uint32_t flags[] = {kInstFlagDeleted, kInstFlagDeactivated, kInstFlagMarkedForDestroy, 0};
    std::vector<CInstance*> instances;
    for (uint32_t flag : flags) {
        instances.push_back(NewInstance(kA));
        instances.back()->m_Instflags |= flag;
    }
    HandleStep(STEP_NORMAL);
    EXPECT_EQ(TakeLog(), (Log{Line(3, 0, instances.back()->i_id, kA)}));
    Event_DispatchAll(EVENT_STEP, STEP_NORMAL);
    EXPECT_EQ(TakeLog(), (Log{Line(3, 0, instances.back()->i_id, kA)}));
}

// An object change moves the instance between object lists only at the
// flush, so the pass walking the old object's list is not disturbed.
TEST_F(EventsTest, AnObjectChangeTakesEffectInTheListsAtTheFlush)
{
    AddObject(kA);
    AddObject(kB);
    AddEvent(kB, EVENT_STEP, STEP_NORMAL);
    Prepare();
    CInstance* a = NewInstance(kA);
    CInstance_SetObjectIndex(a, kB);
    HandleStep(STEP_NORMAL);
    EXPECT_TRUE(TakeLog().empty());
    UpdateActiveLists();
    EXPECT_FALSE(a->HasFlag(kInstFlagObjectChangePending));
    EXPECT_EQ(g_ObjectChanges.Count(), 0);
    HandleStep(STEP_NORMAL);
    EXPECT_EQ(TakeLog(), (Log{Line(3, 0, a->i_id, kB)}));
    EXPECT_EQ(ObjectType_Find(kA)->instances.count, 0);
}

TEST_F(EventsTest, DestroyingOrDeactivatingDuringAPassDoesNotDisturbTheWalk)
{
    AddObject(kA);
    std::vector<CInstance*> all;
    AddEvent(kA, EVENT_STEP, STEP_NORMAL, [&](CInstance* self, CInstance*) {
        if (self == all[0]) {
            all[1]->m_Instflags |= kInstFlagDeleted;
            CInstance_Deactivate(all[2]);
        }
    });
    Prepare();
    for (int i = 0; i < 4; ++i)
        all.push_back(NewInstance(kA));
    HandleStep(STEP_NORMAL);
    EXPECT_EQ(TakeLog(), (Log{Line(3, 0, all[0]->i_id, kA), Line(3, 0, all[3]->i_id, kA)}));
}

TEST_F(EventsTest, AlarmsCountDownOnlyWhereTheObjectHasTheAlarmEvent)
{
    AddObject(kA);
    AddObject(kB);
    AddEvent(kA, EVENT_ALARM, 0);
    AddEmptyEvent(kA, EVENT_ALARM, 2);  // no code: still counted down
    Prepare();
    CInstance* a = NewInstance(kA);
    CInstance* b = NewInstance(kB);
    CInstance_SetAlarm(a, 0, 2);
    CInstance_SetAlarm(a, 1, 0);  // no event 1: never counted
    CInstance_SetAlarm(a, 2, 1);
    CInstance_SetAlarm(b, 0, 1);

    HandleAlarm();
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(a->timer[0], 1);
    EXPECT_EQ(a->timer[1], 0);
    EXPECT_EQ(a->timer[2], 0);
    EXPECT_EQ(b->timer[0], 1);

    HandleAlarm();
    EXPECT_EQ(TakeLog(), (Log{Line(2, 0, a->i_id, kA)}));
    EXPECT_EQ(a->timer[0], 0);
    EXPECT_EQ(a->timer[2], -1);

    // An alarm set to 0 becomes -1 without firing; -1 stays.
    CInstance_SetAlarm(a, 0, 0);
    HandleAlarm();
    HandleAlarm();
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(a->timer[0], -1);
}

TEST_F(EventsTest, AnInstanceMadeByAnAlarmIsNotCountedDownInTheSameAlarmPass)
{
    AddObject(kA);
    CInstance* made = nullptr;
    AddEvent(kA, EVENT_ALARM, 3, [&](CInstance*, CInstance*) {
        made = NewInstance(kA);
        CInstance_SetAlarm(made, 4, 1);
    });
    AddEvent(kA, EVENT_ALARM, 4);
    Prepare();
    CInstance* a = NewInstance(kA);
    CInstance_SetAlarm(a, 3, 1);
    HandleAlarm();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->timer[4], 1);
    EXPECT_EQ(TakeLog(), (Log{Line(2, 3, a->i_id, kA)}));
    HandleAlarm();
    EXPECT_EQ(TakeLog(), (Log{Line(2, 4, made->i_id, kA)}));
}

TEST_F(EventsTest, TheThirtyThirdNestedDispatchFailsAndTheCallersGoOn)
{
    AddObject(kA);
    int32_t deepest = 0;
    AddEvent(kA, EVENT_OTHER, OTHER_USER0, [&](CInstance* self, CInstance* other) {
        deepest = std::max(deepest, Event_NestingDepth());
        Event_User(self, other, 0);
        // Every caller still sees its own event once the inner ones return.
        EXPECT_EQ(g_EventType, EVENT_OTHER);
        EXPECT_EQ(g_EventNumber, OTHER_USER0);
    });
    Prepare();
    CInstance* a = NewInstance(kA);
    testing::internal::CaptureStdout();
    Event_User(a, a, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(TakeLog().size(), static_cast<size_t>(kEventNestingLimit));
    EXPECT_EQ(deepest, kEventNestingLimit);
    EXPECT_STREQ(Error_GetLastText(),
                 "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
    EXPECT_EQ(Event_NestingDepth(), 0);
    EXPECT_EQ(g_EventType, -1);
}

TEST_F(EventsTest, APendingRoomChangeLetsOnlySomeEventsThrough)
{
    AddObject(kA);
    const int32_t types[] = {EVENT_CREATE, EVENT_DESTROY, EVENT_ALARM, EVENT_STEP, EVENT_COLLISION, EVENT_KEYBOARD,
                             EVENT_OTHER,  EVENT_DRAW,    EVENT_CLEANUP, EVENT_PRE_CREATE};
    for (int32_t type : types)
        AddEvent(kA, type, 0);
    Prepare();
    struct Case {
        bool instancePersistent;
        bool roomPersistent;
        std::vector<int32_t> runs;
    };
    const Case cases[] = {
        {false, false, {EVENT_CLEANUP}},
        {true, false, {EVENT_CREATE, EVENT_DESTROY, EVENT_ALARM, EVENT_OTHER, EVENT_CLEANUP, EVENT_PRE_CREATE}},
        {false, true, {EVENT_CREATE, EVENT_DESTROY, EVENT_ALARM, EVENT_OTHER, EVENT_CLEANUP, EVENT_PRE_CREATE}},
    };
    CInstance* a = NewInstance(kA);
    for (const Case& c : cases) {
        a->m_Instflags = c.instancePersistent ? (a->m_Instflags | kInstFlagPersistent)
                                              : (a->m_Instflags & ~kInstFlagPersistent);
        m_room->m_persistent = c.roomPersistent;
        g_PendingRoom = 2;
        for (int32_t type : types)
            Event_Dispatch(a, a, type, 0);
        Log expected;
        for (int32_t type : c.runs)
            expected.push_back(Line(type, 0, a->i_id, kA));
        EXPECT_EQ(TakeLog(), expected) << c.instancePersistent << c.roomPersistent;
    }
    // Nothing pending: everything runs; the asynchronous road ignores the
    // filter.
    g_PendingRoom = 2;
    Event_DispatchAsObject(a, a, kA, EVENT_DRAW, 0);
    EXPECT_EQ(TakeLog().size(), 1u);
    g_PendingRoom = kPendingRoomNone;
    m_room->m_persistent = false;
    for (int32_t type : types)
        Event_Dispatch(a, a, type, 0);
    EXPECT_EQ(TakeLog().size(), std::size(types));
}

TEST_F(EventsTest, CleanUpDoesNotRunAfterAnErrorCaughtUnderErrorCatching)
{
    AddObject(kA);
    AddEvent(kA, EVENT_CLEANUP, 0);
    Prepare();
    CInstance* a = NewInstance(kA);
    Error_SetCatching(true);
    ReportRuntimeError("caught");
    Event_Dispatch(a, a, EVENT_CLEANUP, 0);
    EXPECT_TRUE(TakeLog().empty());
    Error_SetCatching(false);
    Error_ClearHappened();
    Event_Dispatch(a, a, EVENT_CLEANUP, 0);
    EXPECT_EQ(TakeLog().size(), 1u);
}

TEST_F(EventsTest, NothingRunsWithoutARoomOrWithoutTheEvent)
{
    AddObject(kA);
    AddEvent(kA, EVENT_STEP, STEP_NORMAL);
    Prepare();
    CInstance* a = NewInstance(kA);
    PerformEvent(a, a, 77, EVENT_STEP, STEP_NORMAL);  // no such object
    Event_Dispatch(a, a, EVENT_STEP, STEP_END);     // no such event
    Event_Dispatch(nullptr, a, EVENT_STEP, STEP_NORMAL);
    Run_SetCurrentRoom(nullptr);
    Event_Dispatch(a, a, EVENT_STEP, STEP_NORMAL);
    Run_SetCurrentRoom(m_room.get());
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_STREQ(Error_GetLastText(), "");
}

TEST_F(EventsTest, DispatchOnANonInstanceIsReported)
{
    KZObjectBase* notAnInstance = NewStruct();
    GC_AddRoot(notAnInstance);
    testing::internal::CaptureStdout();
    PerformEvent(reinterpret_cast<CInstance*>(notAnInstance), nullptr, 0, EVENT_STEP, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(Error_GetLastText(), "Attempt to dispatch event on non-instance object");
}

// Great-grandparent GG, grandparent G (its own handler calls
// event_inherited), parent P and child C inheriting it.
TEST_F(EventsTest, EventInheritedClimbsOneAncestorPerCallFromTheDefiningObject)
{
    enum : int32_t { kGG = 0, kG = 1, kP = 2, kC = 3 };
    AddObject(kGG);
    AddObject(kG, kGG);
    AddObject(kP, kG);
    AddObject(kC, kP);
    AddEvent(kGG, EVENT_OTHER, 4);
    AddEvent(kG, EVENT_OTHER, 4, [](CInstance* self, CInstance* other) { Event_Inherited(self, other); });
    Prepare();
    CInstance* c = NewInstance(kC);
    Event_Dispatch(c, c, EVENT_OTHER, 4);
    EXPECT_EQ(TakeLog(), (Log{Line(7, 4, c->i_id, kG), Line(7, 4, c->i_id, kGG)}));

    // With no event running there is nothing to inherit from.
    testing::internal::CaptureStdout();
    Event_Inherited(c, c);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_STREQ(Error_GetLastText(), "Attempt to dispatch event on non-instance object");
}

TEST_F(EventsTest, UserEventsAndTheEventAndAlarmBuiltins)
{
    AddObject(kA);
    AddObject(kB);
    AddEvent(kA, EVENT_OTHER, 13);
    AddEvent(kA, EVENT_OTHER, 0);
    AddEvent(kB, EVENT_DRAW, 0);
    Prepare();
    CInstance* a = NewInstance(kA);

    Event_User(a, a, 3);
    Event_User(a, a, -10);
    RValue args[3] = {Real(kB), Real(EVENT_DRAW), Real(0)};
    RValue result = Undefined();
    F_EventPerformObject(&result, a, a, 3, args);
    EXPECT_EQ(TakeLog(), (Log{Line(7, 13, a->i_id, kA), Line(7, 0, a->i_id, kA), Line(8, 0, a->i_id, kB)}));

    struct AlarmCase {
        double n;
        double steps;
        double expected;  // alarm_get(n) afterwards
    };
    const AlarmCase cases[] = {{0, 5, 5}, {11, 3, 3}, {12, 5, -1}, {-1, 5, -1}};
    for (const AlarmCase& c : cases) {
        RValue set[2] = {Real(c.n), Real(c.steps)};
        F_AlarmSet(&result, a, a, 2, set);
        RValue get[1] = {Real(c.n)};
        F_AlarmGet(&result, a, a, 1, get);
        EXPECT_EQ(result.real, c.expected) << c.n;
    }
    for (int32_t n = 1; n < 11; ++n)
        EXPECT_EQ(a->timer[n], -1) << n;
}

TEST_F(EventsTest, CurrentEventScopeRestoresWhatItReplaced)
{
    Event_SetCurrent({EVENT_STEP, STEP_NORMAL, 4});
    {
        CurrentEventScope moment({EVENT_TIMELINE_MOMENT, 30, 2});
        EXPECT_EQ(g_EventType, EVENT_TIMELINE_MOMENT);
        EXPECT_EQ(g_EventNumber, 30);
        EXPECT_EQ(g_EventObject, 2);
    }
    EXPECT_EQ(g_EventType, EVENT_STEP);
    EXPECT_EQ(g_EventObject, 4);
}

// ---------------------------------------------------------------------------
// The per-event object lists and the collision pairs

TEST_F(EventsTest, ObjectListsHoldObjectsWithTheEventInIndexOrder)
{
    AddObject(0);
    AddObject(1, 0);  // inherits Step
    AddObject(3);     // index 2 is empty
    AddEvent(0, EVENT_STEP, STEP_NORMAL);
    AddEmptyEvent(3, EVENT_ALARM, 2);
    AddEmptyEvent(3, EVENT_STEP, STEP_END);  // no code: not listed
    AddEvent(3, EVENT_DRAW, 77);
    AddEvent(3, EVENT_DRAW, 78);  // beyond the draw lists
    Prepare();
    auto listed = [](int32_t type, int32_t number) {
        const ObjectEventList& list = ObjectLists_Get(type, number);
        return std::vector<int32_t>(list.objects, list.objects + list.count);
    };
    EXPECT_EQ(listed(EVENT_STEP, STEP_NORMAL), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(listed(EVENT_ALARM, 2), (std::vector<int32_t>{3}));
    EXPECT_TRUE(listed(EVENT_STEP, STEP_END).empty());
    EXPECT_EQ(listed(EVENT_DRAW, 77), (std::vector<int32_t>{3}));
    EXPECT_TRUE(listed(EVENT_DRAW, 78).empty());
    EXPECT_TRUE(listed(EVENT_STEP, 300).empty());
    EXPECT_TRUE(listed(-1, 0).empty());
    ObjectLists_Free();
    EXPECT_TRUE(listed(EVENT_STEP, STEP_NORMAL).empty());
}

TEST_F(EventsTest, CollisionEventsMarkTheirObjectsAndFileOnePairPerTwoObjects)
{
    AddObject(0);
    AddObject(1);
    AddObject(2);
    AddObject(3);
    AddEvent(2, EVENT_COLLISION, 0);
    AddEvent(0, EVENT_COLLISION, 2);   // the same pair from the other side
    AddEvent(3, EVENT_COLLISION, 50);  // names no object
    ColPairs_SetWanted(true);
    testing::internal::CaptureStdout();
    Object_LinkParentsAndMergeEvents();
    ObjectLists_Build();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("for 4 object types obj_col_numb=0 physobjcount=3 resizes 0 final size 2\n"),
              std::string::npos)
        << printed;
    EXPECT_TRUE(ColPairs_Contains(0, 2));
    EXPECT_TRUE(ColPairs_Contains(2, 0));
    EXPECT_TRUE(ColPairs_Contains(3, 50));
    EXPECT_FALSE(ColPairs_Contains(0, 1));
    EXPECT_EQ(ColPairs_Count(), 2);
    for (int32_t i = 0; i < 4; ++i) {
        const bool marked = (ObjectType_Find(i)->flags & kObjectFlagCollisionPair) != 0;
        EXPECT_EQ(marked, i != 1) << i;
    }
}

TEST_F(EventsTest, WithoutTheWishForPairsOnlyTheFlagsAreSet)
{
    AddObject(0);
    AddObject(1);
    AddEvent(0, EVENT_COLLISION, 1);
    Prepare();
    EXPECT_EQ(ColPairs_Count(), 0);
    EXPECT_NE(ObjectType_Find(1)->flags & kObjectFlagCollisionPair, 0u);
}

// ---------------------------------------------------------------------------
// Other events: the room's edges and the views

TEST_F(EventsTest, OutsideRoomFiresOnTheWayOutAndBoundaryOnEveryPass)
{
    AddObject(kA);
    AddEvent(kA, EVENT_OTHER, OTHER_OUTSIDE_ROOM);
    AddEvent(kA, EVENT_OTHER, OTHER_INTERSECT_BOUNDARY);
    Prepare();
    CInstance* a = NewInstance(kA, 100.0f, 10.0f);  // on the right edge: inside
    struct Step {
        float x;
        Log expected;
    };
    const int32_t id = a->i_id;
    const Step steps[] = {
        {100.0f, {}},
        {100.5f, {Line(7, 0, id, kA), Line(7, 1, id, kA)}},
        {120.0f, {Line(7, 1, id, kA)}},
        {50.0f, {}},
        {-1.0f, {Line(7, 0, id, kA), Line(7, 1, id, kA)}},
    };
    for (const Step& step : steps) {
        CInstance_SetPosition(a, step.x, 10.0f);
        HandleOther();
        EXPECT_EQ(TakeLog(), step.expected) << step.x;
    }
}

TEST_F(EventsTest, BoxesDecideTheRoomTestsForInstancesWithASprite)
{
    AddObject(kA);
    AddEvent(kA, EVENT_OTHER, OTHER_OUTSIDE_ROOM);
    AddEvent(kA, EVENT_OTHER, OTHER_INTERSECT_BOUNDARY);
    Prepare();
    AddSprite(0, 1);
    CInstance* a = NewInstance(kA, 90.0f, 10.0f);  // box 90..105: crosses the right edge
    CInstance_SetSpriteIndex(a, 0);
    HandleOther();
    EXPECT_EQ(TakeLog(), (Log{Line(7, 1, a->i_id, kA)}));
    CInstance_SetPosition(a, -10.0f, 10.0f);  // box -10..5: still touching the room
    HandleOther();
    EXPECT_EQ(TakeLog(), (Log{Line(7, 1, a->i_id, kA)}));
}

TEST_F(EventsTest, AViewWithoutACameraIsTheOrigin)
{
    AddObject(kA);
    AddEvent(kA, EVENT_OTHER, OTHER_OUTSIDE_VIEW0 + 1);
    AddEvent(kA, EVENT_OTHER, OTHER_BOUNDARY_VIEW0 + 1);
    AddEvent(kA, EVENT_OTHER, OTHER_OUTSIDE_VIEW0 + 2);
    Prepare();
    AddSprite(0, 1);
    CInstance* far = NewInstance(kA, 30.0f, 30.0f);
    CInstance* origin = NewInstance(kA, 0.0f, 0.0f);
    CInstance* boxed = NewInstance(kA, -5.0f, -5.0f);  // box -5..10 holds the origin
    CInstance_SetSpriteIndex(boxed, 0);
    m_room->m_views[1].visible = true;  // view 2 stays hidden

    HandleOther();
    EXPECT_TRUE(TakeLog().empty()) << "views are off";
    m_room->m_enableViews = true;
    for (int pass = 0; pass < 2; ++pass) {
        HandleOther();
        EXPECT_EQ(TakeLog(), (Log{Line(7, 41, far->i_id, kA), Line(7, 51, boxed->i_id, kA)}));
    }
    (void)origin;
}

} // namespace

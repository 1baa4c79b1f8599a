#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "engine/world/collision_tree.h"
#include "engine/world/instance_commands.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/entry_points.h"
#include "engine/runtime/runtime_error.h"
#include "tests/engine/runner/event_fixture.h"

namespace {

using Log = std::vector<std::string>;

enum : int32_t { kA = 0, kB = 1, kSprite = 3 };

class InstanceCommandsTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        CollisionTree_Delete();
        g_KeepAllInCollisionTree = false;
        g_DestroyedInstanceCount = 0;
        g_ActiveListDirty = false;
        g_DeactivatedListDirty = false;
        Error_ClearLast();
        AddObject(kA);
        AddObject(kB);
        for (int32_t object : {kA, kB}) {
            for (int32_t type : {EVENT_PRE_CREATE, EVENT_CREATE, EVENT_DESTROY, EVENT_CLEANUP})
                AddEvent(object, type, 0, [this](CInstance* self, CInstance*) { m_seen.push_back(self->i_objectindex); });
        }
        Prepare();
    }

    void TearDown() override
    {
        g_CollisionDirtyList.Clear();
        g_CollisionEventList.Clear();
        CollisionTree_Delete();
        g_DestroyedInstanceCount = 0;
        EventTest::TearDown();
    }

    static KZObjectBase* NewStruct()
    {
        RValue value;
        RValue_NewStruct(&value);
        return value.obj;
    }

    static const RValue* Member(KZObjectBase* object, const char* name) { return KZObjectBase_FindMember(object, name); }

    // Objects seen by the handlers, in order (the instance's object index
    // at the time each ran).
    std::vector<int32_t> m_seen;
};

TEST_F(InstanceCommandsTest, CreateRunsPreCreateThenAppliesTheStructThenCreate)
{
    KZObjectBase* init = NewStruct();
    KZObjectBase_AddReal(init, "hp", 7.0, 0);
    bool seenAtPreCreate = true;
    double seenAtCreate = 0.0;
    AddEvent(kA, EVENT_PRE_CREATE, 0, [&](CInstance* self, CInstance*) { 
        const RValue* hp = Member(self, "hp");
        seenAtPreCreate = hp != nullptr && RValue_GetKind(hp) == VALUE_REAL;
    });
    AddEvent(kA, EVENT_CREATE, 0, [&](CInstance* self, CInstance*) {
        const RValue* hp = Member(self, "hp");
        seenAtCreate = hp != nullptr ? hp->real : -1.0;
    });

    CInstance* instance = Command_CreateInstanceDepth(kA, 5.0f, 6.0f, -20, nullptr, init);

    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(TakeLog(), (Log{Line(14, 0, instance->i_id, kA), Line(0, 0, instance->i_id, kA)}));
    EXPECT_FALSE(seenAtPreCreate);
    EXPECT_EQ(seenAtCreate, 7.0);
    EXPECT_TRUE(instance->HasFlag(kInstFlagCreated));
    EXPECT_EQ(instance->i_depth, -20.0f);
    EXPECT_EQ(instance->i_x, 5.0f);
    EXPECT_EQ(instance->i_id, g_LastInstanceId);
    // Registered: the room's tail, the id table, the root container.
    EXPECT_EQ(m_room->m_Active.m_pLast, instance);
    EXPECT_EQ(Instance_FindById(instance->i_id), instance);
    EXPECT_TRUE(GC_IsRoot(instance));
}

TEST_F(InstanceCommandsTest, AMethodOfTheStructRunsWithTheNewInstanceAsSelf)
{
    KZObjectBase* init = NewStruct();
    RValue method;
    RValue_MakeMethod(&method, nullptr, init);
    KZObjectBase_AddValue(init, "act", &method, 0);

    CInstance* instance = Command_CreateInstanceDepth(kA, 0.0f, 0.0f, 0, nullptr, init);

    ASSERT_NE(instance, nullptr);
    const RValue* own = Member(instance, "act");
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(RValue_GetKind(own), VALUE_OBJECT);
    auto* copy = static_cast<CScriptRef*>(own->obj);
    EXPECT_NE(copy, method.obj) << "the instance holds a copy of the method";
    EXPECT_EQ(copy->m_boundSelf.obj, instance);
    EXPECT_EQ(static_cast<CScriptRef*>(method.obj)->m_boundSelf.obj, instance) << "the struct's method is rebound too";
}

TEST_F(InstanceCommandsTest, CreateFailuresMakeNothing)
{
    const int32_t idBefore = g_LastInstanceId;
    EXPECT_EQ(Command_CreateInstanceDepth(99, 0.0f, 0.0f, 0, nullptr, nullptr), nullptr);
    EXPECT_STREQ(Error_GetLastText(), "Creating instance for non-existing object: 99");

    testing::internal::CaptureStdout();
    EXPECT_EQ(Command_CreateInstanceLayer(kA, 0.0f, 0.0f, 3, nullptr, nullptr), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Specified layer does not exist\n"), std::string::npos);

    EXPECT_EQ(Command_CreateInstanceLayerByName(kA, 0.0f, 0.0f, "Floor", nullptr, nullptr), nullptr);
    EXPECT_STREQ(Error_GetLastText(), "instance_create_layer :: specified layer \"Floor\" does not exist");

    Run_SetCurrentRoom(nullptr);
    EXPECT_EQ(Command_CreateInstanceDepth(kA, 0.0f, 0.0f, 0, nullptr, nullptr), nullptr);
    Run_SetCurrentRoom(m_room.get());

    EXPECT_EQ(g_LastInstanceId, idBefore);
    EXPECT_EQ(m_room->m_Active.m_Count, 0);
    EXPECT_TRUE(TakeLog().empty());
}

// Ids are never wrapped: past INT32_MAX the next id would be negative, the
// number of a query target. Every way of making an instance, or a record of
// one, reports the error and makes nothing.
TEST_F(InstanceCommandsTest, NothingIsMadeOnceTheIdsRunOut)
{
    // The id counter is process-wide: later tests start from where it was.
    struct RestoreLastId {
        int32_t saved = g_LastInstanceId;
        ~RestoreLastId() { g_LastInstanceId = saved; }
    } restore;
    CInstance* source = Command_CreateInstanceDepth(kA, 0.0f, 0.0f, 0, nullptr, nullptr);
    ASSERT_NE(source, nullptr);
    g_LastInstanceId = INT32_MAX - 1;
    CInstance* last = Command_CreateInstanceDepth(kA, 0.0f, 0.0f, 0, nullptr, nullptr);
    ASSERT_NE(last, nullptr) << "the highest id is still given";
    EXPECT_EQ(last->i_id, INT32_MAX);

    struct Case {
        const char* name;
        std::function<bool()> make;  // true when something was made
    };
    const Case cases[] = {
        {"create at a depth", [] { return Command_CreateInstanceDepth(kA, 0.0f, 0.0f, 0, nullptr, nullptr) != nullptr; }},
        {"copy with events", [&] { return Command_InstanceCopy(source, true) != nullptr; }},
        {"copy without events", [&] { return Command_InstanceCopy(source, false) != nullptr; }},
        {"a room's instance record", [&] { return m_room->AddInstanceRecord(1.0f, 2.0f, kA) >= 0; }},
    };
    TakeLog();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Error_ClearLast();
        EXPECT_FALSE(c.make());
        EXPECT_EQ(std::string(Error_GetLastText()).rfind("No instance ids left", 0), 0u) << Error_GetLastText();
        EXPECT_EQ(g_LastInstanceId, INT32_MAX);
        EXPECT_EQ(m_room->m_Active.m_Count, 2);
        EXPECT_EQ(m_room->m_instanceRecords, nullptr);
        EXPECT_TRUE(TakeLog().empty()) << "no event runs for an instance never made";
    }
    for (CInstance* instance = m_room->m_Active.m_pFirst; instance != nullptr; instance = instance->m_pNext)
        EXPECT_GE(instance->i_id, kFirstInstanceId);
}

TEST_F(InstanceCommandsTest, AnOwnerSetsTheOwnedBits)
{
    KZObjectBase* owner = NewStruct();
    CInstance* owned = Command_CreateInstanceDepth(kA, 0.0f, 0.0f, 0, owner, nullptr);
    CInstance* free = Command_CreateInstanceDepth(kA, 0.0f, 0.0f, 0, nullptr, nullptr);
    EXPECT_EQ(owned->m_Instflags & kInstFlagsFromSequence, kInstFlagsFromSequence);
    EXPECT_EQ(owned->m_pSequenceInstance, owner);
    EXPECT_EQ(free->m_Instflags & kInstFlagsFromSequence, 0u);
}

// Destroy then Clean Up, once, however often and from wherever destruction
// is asked for; the instance stays in the room, flagged and counted.
TEST_F(InstanceCommandsTest, DestroyRunsDestroyAndCleanUpOnce)
{
    CInstance* instance = Command_CreateInstanceDepth(kA, 0.0f, 0.0f, 0, nullptr, nullptr);
    AddEvent(kA, EVENT_DESTROY, 0, [](CInstance* self, CInstance*) { Command_DestroyInstance(self); });
    TakeLog();

    Command_DestroyInstance(instance);
    Command_DestroyInstance(instance);

    EXPECT_EQ(TakeLog(), (Log{Line(1, 0, instance->i_id, kA), Line(12, 0, instance->i_id, kA)}));
    EXPECT_TRUE(instance->HasFlag(kInstFlagDeleted));
    EXPECT_TRUE(instance->HasFlag(kInstFlagDestroying));
    EXPECT_EQ(g_DestroyedInstanceCount, 1);
    EXPECT_TRUE(g_ActiveListDirty);
    EXPECT_FALSE(g_DeactivatedListDirty);
    EXPECT_EQ(m_room->m_Active.m_pFirst, instance) << "removal is the room's, between phases";
}

TEST_F(InstanceCommandsTest, DestroyingADeactivatedInstanceMarksTheDeactivatedList)
{
    CInstance* instance = Command_CreateInstanceDepth(kA, 0.0f, 0.0f, 0, nullptr, nullptr);
    instance->m_Instflags |= kInstFlagDeactivated;
    g_ActiveListDirty = false;
    Command_DestroyInstance(instance);
    EXPECT_TRUE(g_DeactivatedListDirty);
    EXPECT_FALSE(g_ActiveListDirty);
}

TEST_F(InstanceCommandsTest, TargetsThatAreNotInstancesAreReported)
{
    KZObjectBase* notAnInstance = NewStruct();
    Command_DestroyInstance(notAnInstance);
    EXPECT_STREQ(Error_GetLastText(), "not an instance");
    Error_ClearLast();
    Command_InstanceChange(notAnInstance, kB, true);
    EXPECT_STREQ(Error_GetLastText(), "not an instance");
    Command_InstanceChange(notAnInstance, 77, true);
    EXPECT_STREQ(Error_GetLastText(), "Asking to change into non-existing object: 77");
    EXPECT_EQ(g_DestroyedInstanceCount, 0);
}

// Each row: perform events, destroy already started, the events expected
// (type@object) and the objects the handlers saw.
struct ChangeCase {
    bool performEvents;
    bool destroyStarted;
    std::vector<std::string> events;
    std::vector<int32_t> seen;
};

class InstanceChangeTest : public InstanceCommandsTest, public testing::WithParamInterface<ChangeCase> {};

TEST_P(InstanceChangeTest, ChangesObjectBetweenTheOldCleanUpAndTheNewPreCreate)
{
    const ChangeCase& row = GetParam();
    CInstance* instance = Command_CreateInstanceDepth(kA, 0.0f, 0.0f, 0, nullptr, nullptr);
    if (row.destroyStarted)
        instance->m_Instflags |= kInstFlagDestroying;
    TakeLog();
    m_seen.clear();

    Command_InstanceChange(instance, kB, row.performEvents);

    std::vector<std::string> events;
    for (const std::string& line : TakeLog())
        events.push_back(line.substr(0, line.find('@')) + line.substr(line.find('/')));
    EXPECT_EQ(events, row.events);
    EXPECT_EQ(m_seen, row.seen);
    EXPECT_EQ(instance->i_objectindex, kB);
    EXPECT_TRUE(instance->HasFlag(kInstFlagObjectChangePending));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InstanceChangeTest,
    testing::Values(ChangeCase{false, false, {}, {}},
                    ChangeCase{true, false, {"1:0/0", "12:0/0", "14:0/1", "0:0/1"}, {kA, kA, kB, kB}},
                    ChangeCase{true, true, {"14:0/1", "0:0/1"}, {kB, kB}}));

TEST_F(InstanceCommandsTest, ChangingIntoTheOwnObjectDoesNothing)
{
    CInstance* instance = Command_CreateInstanceDepth(kA, 0.0f, 0.0f, 0, nullptr, nullptr);
    TakeLog();
    Command_InstanceChange(instance, kA, true);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_FALSE(instance->HasFlag(kInstFlagObjectChangePending));
}

TEST_F(InstanceCommandsTest, CopyTakesANewIdAndIndependentMembers)
{
    CInstance* source = Command_CreateInstanceDepth(kA, 3.0f, 4.0f, 0, nullptr, nullptr);
    KZObjectBase_AddReal(source, "hp", 2.0, 0);
    TakeLog();

    CInstance* quiet = Command_InstanceCopy(source, false);
    EXPECT_TRUE(TakeLog().empty());
    CInstance* copy = Command_InstanceCopy(source, true);

    ASSERT_NE(copy, nullptr);
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(TakeLog(), (Log{Line(14, 0, copy->i_id, kA), Line(0, 0, copy->i_id, kA)}));
    EXPECT_NE(copy->i_id, source->i_id);
    EXPECT_EQ(Instance_FindById(copy->i_id), copy);
    EXPECT_EQ(Instance_FindById(source->i_id), source);
    EXPECT_EQ(copy->i_x, 3.0f);
    EXPECT_EQ(m_room->m_Active.m_pLast, copy);
    KZObjectBase_FindMember(copy, "hp")->real = 9.0;
    EXPECT_EQ(Member(source, "hp")->real, 2.0);

    EXPECT_EQ(Command_InstanceCopy(NewStruct(), true), nullptr);
    EXPECT_STREQ(Error_GetLastText(), "instance_copy : source is not an instance");
}

// Position commands test the point against each live instance's mask; the
// walk takes the next instance before the events run.
TEST_F(InstanceCommandsTest, PositionDestroyAndChangeTakeTheInstancesAtThePoint)
{
    AddSprite(kSprite, 1);
    CInstance* hit = Command_CreateInstanceDepth(kA, 0.0f, 0.0f, 0, nullptr, nullptr);
    CInstance* alsoHit = Command_CreateInstanceDepth(kA, 8.0f, 8.0f, 0, nullptr, nullptr);
    CInstance* missed = Command_CreateInstanceDepth(kA, 100.0f, 100.0f, 0, nullptr, nullptr);
    CInstance* noMask = Command_CreateInstanceDepth(kA, 0.0f, 0.0f, 0, nullptr, nullptr);
    for (CInstance* instance : {hit, alsoHit, missed})
        CInstance_SetSpriteIndex(instance, kSprite);
    TakeLog();

    Command_PositionChange(10.0f, 10.0f, kB, false);
    EXPECT_EQ(hit->i_objectindex, kB);
    EXPECT_EQ(alsoHit->i_objectindex, kB);
    EXPECT_EQ(missed->i_objectindex, kA);
    EXPECT_EQ(noMask->i_objectindex, kA);
    // The change took the new object's (missing) sprite: give it back.
    for (CInstance* instance : {hit, alsoHit, missed})
        CInstance_SetSpriteIndex(instance, kSprite);

    Command_PositionDestroy(10.0f, 10.0f);
    EXPECT_TRUE(hit->HasFlag(kInstFlagDeleted));
    EXPECT_TRUE(alsoHit->HasFlag(kInstFlagDeleted));
    EXPECT_FALSE(missed->HasFlag(kInstFlagDeleted));
    EXPECT_FALSE(noMask->HasFlag(kInstFlagDeleted));
    EXPECT_EQ(g_DestroyedInstanceCount, 2);
}

}  // namespace

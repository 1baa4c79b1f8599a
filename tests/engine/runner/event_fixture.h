// A fixture for event dispatch and the frame's passes: the call layer's
// compiled game, objects with events built in-process, a current room whose
// active list the test fills, and a log that the recording handler writes
// one line to per event run: "<type>:<number>@<id>/<defining object>".
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/world/event_dispatch.h"
#include "engine/world/event_phases.h"
#include "engine/world/object_event_lists.h"
#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/world/room_transitions.h"
#include "engine/runner/step.h"
#include "engine/runtime/builtin_variables.h"
#include "engine/world/instance.h"
#include "engine/sprites/sprite_table.h"
#include "engine/runner/builtin_variable_order.h"
#include "tests/engine/vm/vm_fixture.h"

#include <memory>
#include <string>

class EventTest : public VmTest {
protected:
    // What a handler does besides logging; keyed by (object, type, number).
    using Action = std::function<void(CInstance* self, CInstance* other)>;

    void SetUp() override
    {
        VmTest::SetUp();
        s_fixture = this;
        BuiltinVariable_Init();
        Event_ResetState();
        g_PendingRoom = kPendingRoomNone;
        g_ObjectChanges.Clear();
        g_ActivationChanges.Clear();
        m_room = std::make_unique<CRoom>();
        m_room->m_width = 100;
        m_room->m_height = 50;
        Run_SetCurrentRoom(m_room.get());
        m_recordCode = AddCode("vsl_Object_test_Event_0", Record);
    }

    void TearDown() override
    {
        // The room's members are the test's: it must not run their Clean Up
        // or unregister them.
        m_room->m_Active = RoomInstanceList{};
        m_room->m_Deactive = RoomInstanceList{};
        Run_SetCurrentRoom(nullptr);
        m_room.reset();
        g_PendingRoom = kPendingRoomNone;
        g_ObjectChanges.Clear();
        g_ActivationChanges.Clear();
        ObjectLists_Free();
        ColPairs_SetWanted(false);
        Event_ResetState();
        VmTest::TearDown();
        Instance_ClearIdTable();
        ObjectTable_Free();
        Sprite_ResetTable();
        Instance_ForgetPrototype();
        BuiltinVariable_Reset();
        s_fixture = nullptr;
    }

    static CObject* AddObject(int32_t index, int32_t parent = -1)
    {
        auto* object = new CObject(index);
        object->parentIndex = parent;
        ObjectTable_Add(object);
        return object;
    }

    // A handler that logs and then runs the action (if any).
    void AddEvent(int32_t objectIndex, int32_t type, int32_t number, Action action = nullptr)
    {
        CObject* object = ObjectType_Find(objectIndex);
        ASSERT_NE(object, nullptr);
        object->events.Insert(Object_EventKey(type, number), ObjectEvent_Create(m_recordCode, objectIndex));
        if (action)
            m_actions[Key(objectIndex, type, number)] = std::move(action);
    }

    // An event without code (listed for alarms only).
    static void AddEmptyEvent(int32_t objectIndex, int32_t type, int32_t number)
    {
        ObjectType_Find(objectIndex)->events.Insert(Object_EventKey(type, number), ObjectEvent_Create(-1, objectIndex));
    }

    // Parents linked, events merged, the per-event lists built.
    static void Prepare()
    {
        testing::internal::CaptureStdout();
        Object_LinkParentsAndMergeEvents();
        ObjectLists_Build();
        testing::internal::GetCapturedStdout();
    }

    // A rooted instance at the tail of the room's active list.
    CInstance* NewInstance(int32_t objectIndex, float x = 10.0f, float y = 10.0f)
    {
        CInstance* instance = CInstance_Create(x, y, ++m_lastId, objectIndex, true);
        GC_AddRoot(instance);
        Instance_AddToIdTable(instance);
        m_room->m_Active.Append(instance);
        return instance;
    }

    static void AddSprite(int32_t index, int32_t frames)
    {
        // A box-mask sprite animating one frame per step.
        auto sprite = std::make_unique<CSprite>();
        sprite->frameCount = frames;
        sprite->width = 16;
        sprite->height = 16;
        sprite->bboxRight = 15.0f;
        sprite->bboxBottom = 15.0f;
        sprite->collisionKind = 0;
        sprite->playbackSpeed = 1.0f;
        sprite->playbackSpeedType = 1;
        if (Sprite_Count() <= index)
            Sprite_Resize(index + 1);
        Sprite_Install(index, std::move(sprite), ("sprite" + std::to_string(index)).c_str());
    }

    std::vector<std::string> TakeLog() { return std::exchange(m_log, {}); }

    static std::string Line(int32_t type, int32_t number, int32_t id, int32_t object)
    {
        return std::to_string(type) + ":" + std::to_string(number) + "@" + std::to_string(id) + "/" +
               std::to_string(object);
    }

    std::unique_ptr<CRoom> m_room;
    std::vector<std::string> m_log;
    int32_t m_lastId = kFirstInstanceId;

private:
    static int64_t Key(int32_t object, int32_t type, int32_t number)
    {
        return (static_cast<int64_t>(object) << 40) ^ (static_cast<int64_t>(type) << 20) ^ number;
    }

    static void Record(CInstance* self, CInstance* other)
    {
        EventTest* fixture = s_fixture;
        fixture->m_log.push_back(Line(g_EventType, g_EventNumber, self->i_id, g_EventObject));
        auto found = fixture->m_actions.find(Key(g_EventObject, g_EventType, g_EventNumber));
        if (found != fixture->m_actions.end())
            found->second(self, other);
    }

    static inline EventTest* s_fixture = nullptr;
    std::map<int64_t, Action> m_actions;
    int32_t m_recordCode = -1;
};

#include "engine/world/async_events.h"

#include <deque>

#include "engine/ds/ds_map.h"
#include "engine/ds/ds_tables.h"
#include "engine/world/event_dispatch.h"
#include "engine/world/object_event_lists.h"
#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/sequences/sequences.h"
#include "engine/runtime/builtin_variables.h"
#include "engine/world/instance.h"
#include "engine/vm/builtin_args.h"

namespace {

constexpr int32_t kEventOther = 7;

struct PostedEvent {
    int32_t map;
    int32_t number;
};

std::deque<PostedEvent>& PostedEvents()
{
    static std::deque<PostedEvent> queue;
    return queue;
}

bool AsyncNumberDelivers(int32_t number)
{
    if (number < 60 || number > 80)
        return false;
    return number != 65 && (number < 76 || number > 79);
}

void DestroyAsyncLoadMap()
{
    if (g_AsyncLoadMap >= 0)
        DsMap_Destroy(g_AsyncLoadMap);
    g_AsyncLoadMap = -1;
}

} // namespace

void AsyncEvent_Post(int32_t mapIndex, int32_t number) { PostedEvents().push_back({mapIndex, number}); }

void Event_DispatchAsync(int32_t number)
{
    if (!AsyncNumberDelivers(number))
        return;
    // Running sequences see the event first (they act on the system event).
    CSequenceRegistry::FireRoomEvent(g_CurrentRoom, kEventOther, number);
    const int64_t pass = EventPass_Begin();
    const ObjectEventList& list = ObjectLists_Get(kEventOther, number);
    for (int32_t i = 0; i < list.count; ++i) {
        CObject* object = ObjectType_Find(list.objects[i]);
        if (object == nullptr)
            continue;
        ObjectInstanceNode* next = nullptr;
        for (ObjectInstanceNode* node = object->instances.head; node != nullptr; node = next) {
            next = node->next;
            CInstance* instance = node->instance;
            if (EventPass_Reaches(instance, pass))
                Event_DispatchAsObject(instance, instance, object->index, kEventOther, number);
        }
    }
}

void AsyncEvent_DeliverPosted()
{
    // Events posted while one is delivered wait for the next step.
    std::deque<PostedEvent> due;
    due.swap(PostedEvents());
    DsMutex_Lock();
    for (const PostedEvent& posted : due) {
        g_AsyncLoadMap = posted.map;
        Event_DispatchAsync(posted.number);
        DestroyAsyncLoadMap();
    }
    DsMutex_Unlock();
}

void AsyncEvent_Reset()
{
    std::deque<PostedEvent> dropped;
    dropped.swap(PostedEvents());
    DsMutex_Lock();
    for (const PostedEvent& posted : dropped)
        DsMap_Destroy(posted.map);
    DsMutex_Unlock();
}

void F_EventPerformAsync(RValue*, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t number = KZGI32(args, 0);
    const int32_t map = Arg_GetHandleIndex(args, 1, kDsTagMap, DsMap_HandleTable().count,
                                           reinterpret_cast<void* const*>(DsMap_HandleTable().slots), false, false);
    if (map < 0 || DsMap_Get(map) == nullptr)
        return;
    AsyncEvent_Post(map, number);
}

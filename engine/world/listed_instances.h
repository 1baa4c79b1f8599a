// The walk shared by the event passes: every instance of every object listed
// for an event (type, number) that a pass reaches, object by object in the
// list's order.
// Invariant: the next node is read before the visit, so destruction and
// object changes (which only flag the instance) leave the walk valid.
// Main thread only.
#pragma once

#include <cstdint>

#include "engine/world/event_dispatch.h"
#include "engine/world/object_event_lists.h"
#include "engine/world/objects.h"

template <typename Visit>
void ForEachListedInstance(int32_t type, int32_t number, int64_t pass, Visit&& visit)
{
    const ObjectEventList& list = ObjectLists_Get(type, number);
    for (int32_t i = 0; i < list.count; ++i) {
        CObject* object = ObjectType_Find(list.objects[i]);
        if (object == nullptr)
            continue;
        ObjectInstanceNode* next = nullptr;
        for (ObjectInstanceNode* node = object->instances.head; node != nullptr; node = next) {
            next = node->next;
            CInstance* instance = node->instance;
            if (EventPass_Reaches(instance, pass))
                visit(instance);
        }
    }
}

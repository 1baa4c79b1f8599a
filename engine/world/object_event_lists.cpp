#include "engine/world/object_event_lists.h"

#include <algorithm>

#include "engine/platform/timing.h"
#include "engine/platform/console.h"
#include "engine/world/event_dispatch.h"
#include "engine/world/objects.h"
#include "engine/runtime/containers/open_hash_map.h"
#include "engine/runtime/memory_manager.h"

namespace {
constexpr int32_t kListGrowth = 5;

ObjectEventList g_Lists[EVENT_TYPE_COUNT][kObjectListNumbers];
const ObjectEventList kEmptyList{};

// The value is unused: the map serves as a set of pair keys.
OpenHashMap<int64_t, int32_t> g_ColPairs;
bool g_ColPairsWantedByGame = false;

// Which lists are built: the last number of each type and whether a handler
// without code counts (alarms count down even when nothing runs).
struct ListSpec {
    int32_t type;
    int32_t lastNumber;
    bool withoutCode;
};
constexpr ListSpec kListSpecs[] = {
    {EVENT_CREATE, 0, false},      {EVENT_DESTROY, 0, false},     {EVENT_ALARM, 12, true},
    {EVENT_STEP, 16, false},       {EVENT_KEYBOARD, 128, false},  {EVENT_MOUSE, 128, false},
    {EVENT_OTHER, 128, false},     {EVENT_DRAW, 77, false},       {EVENT_KEYPRESS, 128, false},
    {EVENT_KEYRELEASE, 128, false}, {EVENT_GESTURE, 128, false}, {EVENT_PRE_CREATE, 0, false},
};

bool Append(ObjectEventList* list, int32_t objectIndex)
{
    if (list->count == list->capacity) {
        const int32_t capacity = list->capacity + kListGrowth;
        void* grown = KAVO_REALLOC(list->objects, static_cast<size_t>(capacity) * sizeof(int32_t));
        if (grown == nullptr)
            return false;
        list->objects = static_cast<int32_t*>(grown);
        list->capacity = capacity;
    }
    list->objects[list->count++] = objectIndex;
    return true;
}

// One past the highest object index in the table: objects filed by hand (a
// game's internal object, tests) need not be counted in g_ObjectCount.
int32_t ObjectIndexLimit()
{
    int32_t limit = std::max(g_ObjectCount, 0);
    for (int32_t b = 0; b < g_ObjectTable.BucketCount(); ++b) {
        for (auto* node = g_ObjectTable.BucketAt(b).head; node != nullptr; node = node->next)
            limit = std::max(limit, node->key + 1);
    }
    return limit;
}

bool PairsWanted()
{
    if (g_ColPairsWantedByGame || g_AnyManagedObject)
        return true;
    const int32_t limit = ObjectIndexLimit();
    for (int32_t i = 0; i < limit; ++i) {
        const CObject* object = ObjectType_Find(i);
        if (object != nullptr && (object->usesPhysics || (object->flags & kObjectFlagManaged) != 0))
            return true;
    }
    return false;
}
} // namespace

void ObjectLists_BuildType(int32_t type, int32_t lastNumber)
{
    if (type < 0 || type >= EVENT_TYPE_COUNT)
        return;
    lastNumber = std::min(lastNumber, kObjectListNumbers - 1);
    bool withoutCode = false;
    for (const ListSpec& spec : kListSpecs) {
        if (spec.type == type)
            withoutCode = spec.withoutCode;
    }
    for (ObjectEventList& list : g_Lists[type])
        list.count = 0;
    const int32_t limit = ObjectIndexLimit();
    for (int32_t number = 0; number <= lastNumber; ++number) {
        ObjectEventList& list = g_Lists[type][number];
        for (int32_t i = 0; i < limit; ++i) {
            const CObject* object = ObjectType_Find(i);
            if (object == nullptr)
                continue;
            const CEvent* event = object->GetEvent(type, number);
            if (event != nullptr && (withoutCode || event->code != nullptr))
                Append(&list, i);
        }
    }
}

void ObjectLists_Build()
{
    for (const ListSpec& spec : kListSpecs)
        ObjectLists_BuildType(spec.type, spec.lastNumber);
    StartupConsole->Output("Done ObjectLists\n");
    CreateColPairs();
}

void ObjectLists_Free()
{
    for (auto& row : g_Lists) {
        for (ObjectEventList& list : row) {
            Mem_Free(list.objects);
            list = ObjectEventList{};
        }
    }
    g_ColPairs.Clear();
}

const ObjectEventList& ObjectLists_Get(int32_t type, int32_t number)
{
    if (type < 0 || type >= EVENT_TYPE_COUNT || number < 0 || number >= kObjectListNumbers)
        return kEmptyList;
    return g_Lists[type][number];
}

void CreateColPairs()
{
    const int64_t start = Timing_GetMicroseconds();
    // A rebuild (a restart, a changed game) must not keep the last game's pairs.
    g_ColPairs.Clear();
    const bool wanted = PairsWanted();
    const int32_t limit = ObjectIndexLimit();
    int32_t withCollisions = 0;
    for (int32_t i = 0; i < limit; ++i) {
        CObject* object = ObjectType_Find(i);
        if (object == nullptr)
            continue;
        bool counted = false;
        const auto* entries = object->events.Entries();
        for (int32_t e = 0; entries != nullptr && e < object->events.Capacity(); ++e) {
            if (entries[e].hash == 0 || Object_EventKeyType(entries[e].key) != EVENT_COLLISION)
                continue;
            const int32_t otherIndex = Object_EventKeyNumber(entries[e].key);
            object->flags |= kObjectFlagCollisionPair;
            if (CObject* other = ObjectType_Find(otherIndex))
                other->flags |= kObjectFlagCollisionPair;
            if (wanted) {
                g_ColPairs.Insert(static_cast<int64_t>(ColPair_Key(i, otherIndex)), 1);
                if (!counted) {
                    counted = true;
                    ++withCollisions;
                }
            }
        }
    }
    const int64_t elapsed = Timing_GetMicroseconds() - start;
    RunnerConsole->Output("CreateColPairs took %lfs %lld usecs for %d object types obj_col_numb=%d physobjcount=%d "
                          "resizes %d final size %d\n",
                          static_cast<double>(elapsed / 1000) / 1000.0, static_cast<long long>(elapsed), limit, 0,
                          withCollisions, 0, g_ColPairs.Count());
}

bool ColPairs_Contains(int32_t a, int32_t b) { return g_ColPairs.Contains(static_cast<int64_t>(ColPair_Key(a, b))); }
int32_t ColPairs_Count() { return g_ColPairs.Count(); }
void ColPairs_SetWanted(bool wanted) { g_ColPairsWantedByGame = wanted; }

#include "engine/world/object_event_lists.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "engine/datafile/unfilled_allocator.h"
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

// Whether a handler without code is listed for the type.
bool ListsWithoutCode(int32_t type)
{
    for (const ListSpec& spec : kListSpecs) {
        if (spec.type == type)
            return spec.withoutCode;
    }
    return false;
}

// One past the highest object index in the table: objects filed by hand (a
// game's internal object, tests) need not be counted in g_ObjectCount.
int32_t ObjectIndexLimit() { return std::max({g_ObjectCount, ObjectTable_IndexLimit(), 0}); }

// How many objects ahead the walks by index ask for memory. Each object
// costs two dependent cache misses (the object, then its event map's
// entries), which dominate a walk of a large table unless fetched early.
constexpr int32_t kFetchAhead = 8;

// Calls visit(object index, object) for every object, in ascending index
// order, fetching the object 2 * kFetchAhead ahead and the map entries of
// the one kFetchAhead ahead.
template <typename Visit>
void ForEachObjectByIndex(Visit visit)
{
    const int32_t limit = ObjectIndexLimit();
    for (int32_t i = 0; i < limit; ++i) {
        if (i + 2 * kFetchAhead < limit) {
            if (const CObject* far = ObjectType_Find(i + 2 * kFetchAhead))
                __builtin_prefetch(&far->events);
        }
        if (i + kFetchAhead < limit) {
            if (const CObject* near = ObjectType_Find(i + kFetchAhead))
                __builtin_prefetch(near->events.Entries());
        }
        if (CObject* object = ObjectType_Find(i))
            visit(i, object);
    }
}

// Calls visit(type, number, object index) for every event that a list of
// `wanted` takes, objects in ascending index order. Each object's merged map
// is walked once, whatever the number of lists, so a build costs the number
// of objects plus the number of their events.
// Another pass over every object's map shares the walk: each object is first
// handed to alsoVisit(object index, object), then each of its entries, listed
// or not, to alsoEntry(object index, object, key).
template <typename Visit, typename AlsoVisit, typename AlsoEntry>
void ForEachListedEvent(const ListSpec* const (&wanted)[EVENT_TYPE_COUNT], Visit visit, AlsoVisit alsoVisit,
                        AlsoEntry alsoEntry)
{
    ForEachObjectByIndex([&](int32_t i, CObject* object) {
        alsoVisit(i, object);
        const CObject::EventMap::Entry* entries = object->events.Entries();
        for (int32_t e = 0; entries != nullptr && e < object->events.Capacity(); ++e) {
            if (entries[e].hash == 0)
                continue;
            alsoEntry(i, object, entries[e].key);
            // A key decoding to a type and a number from 0 up is the key
            // GetEvent builds for them (a negative number's key decodes to
            // type -1), so the map has a list's event exactly when one of
            // its keys decodes to that list.
            const int32_t type = Object_EventKeyType(entries[e].key);
            const int32_t number = Object_EventKeyNumber(entries[e].key);
            if (type < 0 || type >= EVENT_TYPE_COUNT || wanted[type] == nullptr || number < 0 ||
                number > wanted[type]->lastNumber)
                continue;
            const CEvent* event = entries[e].value;
            if (event != nullptr && (wanted[type]->withoutCode || event->code != nullptr))
                visit(type, number, i);
        }
    });
}

// The capacity a list of `capacity` entries reaches by growing kListGrowth
// entries at a time until `needed` fit.
int32_t GrownCapacity(int32_t capacity, int32_t needed)
{
    if (needed <= capacity)
        return capacity;
    return capacity + (needed - capacity + kListGrowth - 1) / kListGrowth * kListGrowth;
}

// The collision pairs' walk: marks the objects and notes the collision
// events; whether pairs are wanted (asked by the game, or any managed or
// physics object) is known at its end, and only then are the noted pairs
// filed (FileColPairs), in the order of the walk.
class ColPairNotes {
public:
    struct Noted {
        int32_t object;
        int32_t other;
        bool firstOfObject;
    };
    bool wanted = g_ColPairsWantedByGame || g_AnyManagedObject;
    // Filled by push_back only: no zero fill as it grows.
    std::vector<Noted, UnfilledAllocator<Noted>> noted;

    // An object's walk: Begin, then Entry for each key of its map.
    void Begin(CObject* object)
    {
        wanted = wanted || object->usesPhysics || (object->flags & kObjectFlagManaged) != 0;
        m_first = true;
    }

    void Entry(int32_t i, CObject* object, int64_t key)
    {
        if (Object_EventKeyType(key) != EVENT_COLLISION)
            return;
        const int32_t otherIndex = Object_EventKeyNumber(key);
        object->flags |= kObjectFlagCollisionPair;
        if (CObject* other = ObjectType_Find(otherIndex))
            other->flags |= kObjectFlagCollisionPair;
        noted.push_back(Noted{i, otherIndex, m_first});
        m_first = false;
    }

    void Visit(int32_t i, CObject* object)
    {
        Begin(object);
        const auto* entries = object->events.Entries();
        for (int32_t e = 0; entries != nullptr && e < object->events.Capacity(); ++e) {
            if (entries[e].hash != 0)
                Entry(i, object, entries[e].key);
        }
    }

private:
    bool m_first = true;
};

// Replaces the pair set with the noted pairs (when wanted) and prints what
// that took since `start`.
void FileColPairs(const ColPairNotes& notes, int64_t start)
{
    // A rebuild (a restart, a changed game) must not keep the last game's pairs.
    g_ColPairs.Clear();
    int32_t withCollisions = 0;
    if (notes.wanted) {
        for (const ColPairNotes::Noted& pair : notes.noted) {
            g_ColPairs.Insert(static_cast<int64_t>(ColPair_Key(pair.object, pair.other)), 1);
            withCollisions += pair.firstOfObject ? 1 : 0;
        }
    }
    const int32_t limit = ObjectIndexLimit();
    const int64_t elapsed = Timing_GetMicroseconds() - start;
    RunnerConsole->Output("CreateColPairs took %lfs %lld usecs for %d object types obj_col_numb=%d physobjcount=%d "
                          "resizes %d final size %d\n",
                          static_cast<double>(elapsed / 1000) / 1000.0, static_cast<long long>(elapsed), limit, 0,
                          withCollisions, 0, g_ColPairs.Count());
}

// One listed event, noted by the walk: the list (type * kObjectListNumbers
// + number) and the object.
struct ListNote {
    uint32_t list;
    int32_t object;
};

// Rebuilds the lists of every spec given (numbers 0 to its last, the other
// numbers of its type emptied): one walk over the objects counts each list
// and notes its events in walk order, each list is sized once, then the
// notes fill them, so each list holds ascending object indices. (The notes
// are read in order from one compact array, where a second walk would fetch
// every object and its map again.) When colPairs is given, the walk takes
// the collision pairs' notes too.
void BuildLists(const ListSpec* specs, size_t specCount, ColPairNotes* colPairs = nullptr)
{
    const ListSpec* wanted[EVENT_TYPE_COUNT] = {};
    for (size_t s = 0; s < specCount; ++s) {
        wanted[specs[s].type] = &specs[s];
        for (ObjectEventList& list : g_Lists[specs[s].type])
            list.count = 0;
    }
    // A full build notes a few events per object; one type's rebuild fewer.
    std::vector<ListNote, UnfilledAllocator<ListNote>> notes;
    notes.reserve(static_cast<size_t>(ObjectIndexLimit()) * (specCount > 1 ? 4 : 1));
    // Counted in the list counts themselves, which the fill then redoes.
    ForEachListedEvent(
        wanted,
        [&](int32_t type, int32_t number, int32_t objectIndex) {
            ++g_Lists[type][number].count;
            notes.push_back(ListNote{static_cast<uint32_t>(type * kObjectListNumbers + number), objectIndex});
        },
        [&](int32_t, CObject* object) {
            if (colPairs != nullptr)
                colPairs->Begin(object);
        },
        [&](int32_t i, CObject* object, int64_t key) {
            if (colPairs != nullptr)
                colPairs->Entry(i, object, key);
        });
    for (size_t s = 0; s < specCount; ++s) {
        for (int32_t number = 0; number <= specs[s].lastNumber; ++number) {
            ObjectEventList& list = g_Lists[specs[s].type][number];
            const int32_t capacity = GrownCapacity(list.capacity, list.count);
            list.count = 0;
            if (capacity == list.capacity)
                continue;
            void* grown = KAVO_REALLOC(list.objects, static_cast<size_t>(capacity) * sizeof(int32_t));
            // Short of memory, the list keeps what fits in its old array.
            if (grown == nullptr)
                continue;
            list.objects = static_cast<int32_t*>(grown);
            list.capacity = capacity;
        }
    }
    for (const ListNote& note : notes) {
        ObjectEventList& list = g_Lists[note.list / kObjectListNumbers][note.list % kObjectListNumbers];
        if (list.count < list.capacity)
            list.objects[list.count++] = note.object;
    }
}

} // namespace

void ObjectLists_BuildType(int32_t type, int32_t lastNumber)
{
    if (type < 0 || type >= EVENT_TYPE_COUNT)
        return;
    const ListSpec spec{type, std::min(lastNumber, kObjectListNumbers - 1), ListsWithoutCode(type)};
    BuildLists(&spec, 1);
}

void ObjectLists_Build()
{
    // Every list in one build: the objects are walked twice in all, not
    // twice per type, and the collision pairs are noted in the second walk.
    const int64_t start = Timing_GetMicroseconds();
    ColPairNotes colPairs;
    BuildLists(kListSpecs, std::size(kListSpecs), &colPairs);
    StartupConsole->Output("Done ObjectLists\n");
    FileColPairs(colPairs, start);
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
    ColPairNotes colPairs;
    ForEachObjectByIndex([&](int32_t i, CObject* object) { colPairs.Visit(i, object); });
    FileColPairs(colPairs, start);
}

bool ColPairs_Contains(int32_t a, int32_t b) { return g_ColPairs.Contains(static_cast<int64_t>(ColPair_Key(a, b))); }
int32_t ColPairs_Count() { return g_ColPairs.Count(); }
void ColPairs_SetWanted(bool wanted) { g_ColPairsWantedByGame = wanted; }

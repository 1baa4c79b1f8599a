#include "engine/world/objects.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/platform/timing.h"
#include "engine/platform/console.h"
#include "engine/world/room.h"
#include "engine/world/step_state.h"
#include "engine/runtime/global_object.h"
#include "engine/world/instance.h"
#include "engine/runtime/block_store.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"
#include "engine/vm/code.h"

int32_t g_ObjectCount = 0;
int32_t g_InternalObjectIndex = 0;
bool g_AnyManagedObject = false;

namespace {
constexpr int32_t kObjectTableBuckets = 512;
// The scratch arrays of collision expansion start at this many pairs.
constexpr size_t kCollisionScratchPairs = 256;

// The walks' working arrays, kept between calls: preparing the table walks
// every object, and arrays made per object would cost an allocation (and
// its zero fill) each. No walk using one runs inside another using the same.
struct ObjectWalkScratch {
    std::vector<CObject*> order;      // the table order, for the preparation passes
    std::vector<CObject*> chain;      // ancestor chains (merge, expansion)
    std::vector<CObject*> pending;    // descendants still to visit
    std::vector<std::pair<CEvent*, CObject*>> collected;  // collision events to spread
    std::vector<std::pair<int64_t, CEvent*>> missing;     // inherited entries to file
};
ObjectWalkScratch g_WalkScratch;

// Object indices below this are found through the direct index; an index
// at or above it (or a negative one, filed by hand) is looked up in the
// chains. A data file's indices stay far below: each needs four bytes of
// offset table in the file.
constexpr int32_t kDirectObjectIndexLimit = int32_t{1} << 22;

// Every CEvent made for the table; a deque keeps their addresses fixed while
// the maps point at them.
std::deque<CEvent> g_EventStore;

// Storage for the event maps of the table's objects: slices of a few large
// blocks, so that a load of tens of thousands of objects makes no allocation
// per map. A slice is zero-filled when taken (the blocks are not: most of a
// block is written right after anyway). Freed by ObjectTable_Free once the
// objects, whose maps borrow the slices, are destroyed.
class EventMapArena {
public:
    using Entry = CObject::EventMap::Entry;

    ~EventMapArena() { Free(); }

    // A zero-filled slice of `capacity` entries, or null when memory is short.
    Entry* Take(int32_t capacity)
    {
        const size_t wanted = static_cast<size_t>(capacity);
        if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < wanted) {
            const size_t size = std::max({wanted, m_total, kFirstBlockEntries});
            auto* entries = static_cast<Entry*>(KAVO_ALLOC(size * sizeof(Entry), false));
            if (entries == nullptr)
                return nullptr;
            m_blocks.push_back(Block{entries, size, 0});
            m_total += size;
        }
        Block& block = m_blocks.back();
        Entry* slice = block.entries + block.used;
        block.used += wanted;
        std::memset(static_cast<void*>(slice), 0, wanted * sizeof(Entry));
        return slice;
    }

    void Free()
    {
        for (const Block& block : m_blocks)
            Mem_Free(block.entries);
        m_blocks.clear();
        m_total = 0;
    }

private:
    static constexpr size_t kFirstBlockEntries = 4096;
    struct Block {
        Entry* entries;
        size_t capacity;
        size_t used;
    };
    std::vector<Block> m_blocks;
    size_t m_total = 0;
};
EventMapArena g_EventMapArena;

// Gives the map borrowed storage large enough for `count` entries, unless it
// has that already; short of memory it keeps what it has (and grows later).
void EventMap_Reserve(CObject::EventMap& map, int32_t count)
{
    const int32_t capacity = CObject::EventMap::CapacityFor(count);
    if (capacity <= map.Capacity())
        return;
    if (CObject::EventMap::Entry* storage = g_EventMapArena.Take(capacity))
        map.Borrow(storage, capacity);
}

// The objects ObjectTable_Make makes, in blocks that never move; destroyed
// newest first by ObjectTable_Free. Objects filed through ObjectTable_Add
// stay single allocations.
using ObjectStore = BlockStore<CObject, 16>;
ObjectStore g_ObjectStore;

// The object table: every object filed, in filing order, with a direct
// index beside it: slot i holds the first object filed under i, so a lookup
// by index costs one load whatever the number of objects. Filing allocates
// nothing per object (the arrays grow by doubling). ObjectTable_Add and
// ObjectTable_Free, the only ways in and out of the table, keep it in step.
struct ObjectIndexState {
    std::vector<CObject*> filed;
    std::vector<CObject*> direct;
    // Objects filed under an index outside `direct`'s range, in filing order.
    std::vector<CObject*> outside;
    // Objects in `direct`: fewer than `filed` holds when an index was filed
    // twice or lies outside the direct index.
    int32_t directCount = 0;
    // One past the highest index filed (0 when none).
    int32_t limit = 0;
    // The table order (see ForEachObject), made on the first walk after a
    // filing.
    std::vector<CObject*> tableOrder;
    bool tableOrderKnown = true;
};
ObjectIndexState g_ObjectIndex;

// The table order: objects by index & (kObjectTableBuckets - 1) ascending,
// those of one such group in filing order (a negative index takes its low
// bits as they lie in two's complement).
const std::vector<CObject*>& TableOrder()
{
    ObjectIndexState& state = g_ObjectIndex;
    if (state.tableOrderKnown)
        return state.tableOrder;
    constexpr uint32_t kGroupMask = kObjectTableBuckets - 1;
    std::vector<size_t> start(kObjectTableBuckets + 1, 0);
    for (const CObject* object : state.filed)
        ++start[(static_cast<uint32_t>(object->index) & kGroupMask) + 1];
    for (size_t g = 1; g < start.size(); ++g)
        start[g] += start[g - 1];
    state.tableOrder.assign(state.filed.size(), nullptr);
    for (CObject* object : state.filed)
        state.tableOrder[start[static_cast<uint32_t>(object->index) & kGroupMask]++] = object;
    state.tableOrderKnown = true;
    return state.tableOrder;
}

// Walks the table in its order. The visit must not file objects.
template <typename Visit>
void ForEachObject(Visit visit)
{
    for (CObject* object : TableOrder())
        visit(object);
}

// How many objects ahead a pass over an array of objects asks for memory:
// each object costs dependent cache misses (its record, then its event
// map's entries), which dominate a pass over a large table unless fetched
// early.
constexpr size_t kFetchAheadObjects = 8;

// Asks for the lines of an object that the passes read: the event map's
// header and the flags, indices and merge mark at the end of the record.
void PrefetchObject(const CObject* object)
{
    __builtin_prefetch(&object->events);
    __builtin_prefetch(&object->flags);
    __builtin_prefetch(reinterpret_cast<const char*>(object + 1) - 1);
}

// Calls visit on each object of the array in order, fetching the records
// 2 * kFetchAheadObjects ahead and, for a pass that reads them, the event
// map entries of the objects kFetchAheadObjects ahead.
enum class FetchEntries { kNo, kYes };
template <FetchEntries kEntries = FetchEntries::kYes, typename Visit>
void ForEachInOrder(const std::vector<CObject*>& objects, Visit visit)
{
    const size_t count = objects.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + 2 * kFetchAheadObjects < count)
            PrefetchObject(objects[i + 2 * kFetchAheadObjects]);
        if (kEntries == FetchEntries::kYes && i + kFetchAheadObjects < count)
            __builtin_prefetch(objects[i + kFetchAheadObjects]->events.Entries());
        visit(objects[i]);
    }
}

template <typename Visit>
void ForEachEntry(const CObject::EventMap& map, Visit visit)
{
    const CObject::EventMap::Entry* entries = map.Entries();
    for (int32_t i = 0; i < map.Capacity(); ++i) {
        if (entries[i].hash != 0)
            visit(entries[i].key, entries[i].value);
    }
}

// Whether a key is a collision event that expansion spreads: its other
// object exists and has children.
bool EventKey_SpreadsCollision(int64_t key)
{
    if (Object_EventKeyType(key) != kEventTypeCollision)
        return false;
    const CObject* other = ObjectType_Find(Object_EventKeyNumber(key));
    return other != nullptr && other->children.Count() > 0;
}

template <typename Visit>
void ForEachChild(const CObject::ChildMap& map, Visit visit)
{
    const CObject::ChildMap::Entry* entries = map.Entries();
    for (int32_t i = 0; i < map.Capacity(); ++i) {
        if (entries[i].hash != 0 && entries[i].value != nullptr)
            visit(entries[i].value);
    }
}

} // namespace

void ObjectInstanceList::Append(CInstance* instance)
{
    auto* node = static_cast<ObjectInstanceNode*>(KAVO_ALLOC(sizeof(ObjectInstanceNode), true));
    if (node == nullptr)
        return;
    node->instance = instance;
    node->previous = tail;
    if (tail != nullptr)
        tail->next = node;
    else
        head = node;
    tail = node;
    ++count;
}

void ObjectInstanceList::Remove(CInstance* instance)
{
    for (ObjectInstanceNode* node = head; node != nullptr; node = node->next) {
        if (node->instance != instance)
            continue;
        if (node->previous != nullptr)
            node->previous->next = node->next;
        else
            head = node->next;
        if (node->next != nullptr)
            node->next->previous = node->previous;
        else
            tail = node->previous;
        Mem_Free(node);
        --count;
        return;
    }
}

void ObjectInstanceList::Clear()
{
    ObjectInstanceNode* node = head;
    while (node != nullptr) {
        ObjectInstanceNode* next = node->next;
        Mem_Free(node);
        node = next;
    }
    head = tail = nullptr;
    count = 0;
}

CObject::CObject(int32_t objectIndex) : index(objectIndex) {}

CObject::~CObject()
{
    // Clear without giving the event map fresh storage: the maps free theirs.
    SetName(nullptr);
    ClearInstanceLists();
    FreePhysicsVertices();
}

void CObject::Clear()
{
    SetName(nullptr);
    ClearInstanceLists();
    spriteIndex = -1;
    parentIndex = -1;
    maskIndex = -1;
    objectDepth = 0;
    flags = kObjectFlagsDefault;
    parent = nullptr;
    m_eventsMerged = false;
    m_collisionsSpread = true;
    m_expansionAdded = true;
    // An empty map is already what a fresh one would be: remaking it would
    // cost every loaded object an allocation and a free.
    if (events.Count() > 0)
        events.Init(events.Capacity());
}

void CObject::FreePhysicsVertices()
{
    std::free(physicsVertices);
    physicsVertices = nullptr;
    physicsVertexCount = 0;
}

void CObject::SetName(const char* text)
{
    Mem_Free(name);
    name = nullptr;
    if (text != nullptr && text[0] != '\0') {
        const size_t length = std::strlen(text);
        name = static_cast<char*>(KAVO_ALLOC(length + 1, false));
        if (name != nullptr)
            std::memcpy(name, text, length + 1);
    }
}

void CObject::TakeName(char* text)
{
    Mem_Free(name);
    name = text;
}

void CObject::ClearInstanceLists()
{
    instances.Clear();
    allInstances.Clear();
}

bool CObject::LoadFromRecord(const ObjectRecord& record)
{
    return LoadFromRecord(record, record.events.data(), record.events.size());
}

bool CObject::LoadFromRecord(const ObjectRecord& record, const ObjectRecord::Event* eventList, size_t eventCount)
{
    return LoadFromRecord(record, record.points.data(), record.points.size(), eventList, eventCount);
}

bool CObject::LoadFromRecord(const ObjectSettings& record, const PhysicsVertex* points, size_t pointCount,
                             const ObjectRecord::Event* eventList, size_t eventCount)
{
    Clear();
    spriteIndex = record.spriteIndex;
    // Bit 0x10 stays as Clear left it.
    flags &= ~(kObjectFlagSolid | kObjectFlagVisible | kObjectFlagPersistent | kObjectFlagManaged);
    if (record.solid)
        flags |= kObjectFlagSolid;
    if (record.visible)
        flags |= kObjectFlagVisible;
    if (record.persistent)
        flags |= kObjectFlagPersistent;
    if (record.managed) {
        flags |= kObjectFlagManaged;
        g_AnyManagedObject = true;
    }
    objectDepth = record.depth;
    parentIndex = record.parentIndex;
    maskIndex = record.maskIndex;

    usesPhysics = record.usesPhysics;
    sensor = record.sensor;
    shape = record.shape;
    density = record.density;
    restitution = record.restitution;
    collisionGroup = record.collisionGroup;
    linearDamping = record.linearDamping;
    angularDamping = record.angularDamping;
    physicsFriction = record.friction;
    awake = record.awake;
    kinematic = record.kinematic;
    FreePhysicsVertices();
    if (pointCount > 0) {
        const size_t bytes = pointCount * sizeof(PhysicsVertex);
        physicsVertices = static_cast<PhysicsVertex*>(std::malloc(bytes));
        if (physicsVertices != nullptr) {
            std::memcpy(physicsVertices, points, bytes);
            physicsVertexCount = static_cast<int32_t>(pointCount);
        }
    }

    // Only the store's objects borrow: they are destroyed before the storage.
    if (eventCount > 0 && g_ObjectStore.Holds(this))
        EventMap_Reserve(events, static_cast<int32_t>(std::min<size_t>(eventCount, INT32_MAX)));
    for (size_t e = 0; e < eventCount; ++e) {
        const ObjectRecord::Event& event = eventList[e];
        events.Insert(Object_EventKey(event.type, event.number), ObjectEvent_Create(event.codeIndex, index));
    }
    return true;
}

CEvent* CObject::GetEvent(int32_t type, int32_t number) const
{
    CEvent* const* found = events.Find(Object_EventKey(type, number));
    return found != nullptr ? *found : nullptr;
}

bool CObject::HasEvent(int32_t type, int32_t number) const { return events.Contains(Object_EventKey(type, number)); }

bool CObject::HasAncestor(int32_t ancestor) const
{
    // Bounded, so a parent cycle made by hand (the loader refuses one)
    // cannot hang the walk.
    int32_t parentAt = parentIndex;
    for (int32_t depth = 0; parentAt >= 0 && depth < kObjectParentIndexLimit; ++depth) {
        if (parentAt == ancestor)
            return true;
        const CObject* object = ObjectType_Find(parentAt);
        if (object == nullptr)
            return false;
        parentAt = object->parentIndex;
    }
    return false;
}

void CObject::AddInstance(CInstance* instance)
{
    instances.Append(instance);
    int32_t depth = 0;
    for (CObject* object = this; object != nullptr && depth < kObjectParentIndexLimit; object = object->parent, ++depth)
        object->allInstances.Append(instance);
}

void CObject::RemoveInstance(CInstance* instance)
{
    instances.Remove(instance);
    int32_t depth = 0;
    for (CObject* object = this; object != nullptr && depth < kObjectParentIndexLimit; object = object->parent, ++depth)
        object->allInstances.Remove(instance);
}

void CObject::MarkInstancesInTree()
{
    // An explicit stack: a deep hierarchy must not exhaust the call stack.
    std::vector<CObject*> pending{this};
    while (!pending.empty()) {
        CObject* object = pending.back();
        pending.pop_back();
        if ((object->flags & (kObjectFlagCollisionPair | kObjectFlagInTreeOnDemand)) != 0)
            continue;
        object->flags |= kObjectFlagInTreeOnDemand;
        ForEachChild(object->children, [&](CObject* child) { pending.push_back(child); });
    }
}

void CObject::InheritParentEvents()
{
    // Whether expansion will have work here is noted on the way: from the
    // object's own keys, then from each key the merge adds.
    m_collisionsSpread = false;
    ForEachEntry(events, [&](int64_t key, CEvent*) {
        m_collisionsSpread = m_collisionsSpread || EventKey_SpreadsCollision(key);
    });
    if (parentIndex < 0)
        return;
    // Nearest ancestor first, so its entry wins. An ancestor whose own
    // merge is done already holds everything above it: the walk ends there.
    // The walk only notes the entries this map lacks, so that the map is
    // sized once for what the merge adds (exactly when one ancestor is
    // visited, as in a load, where ancestors merge first) rather than for
    // keys it holds already.
    std::vector<std::pair<int64_t, CEvent*>>& missing = g_WalkScratch.missing;
    missing.clear();
    int32_t visited = 0;
    int32_t parentAt = parentIndex;
    for (int32_t depth = 0; parentAt >= 0 && depth < kObjectParentIndexLimit; ++depth) {
        const CObject* ancestor = ObjectType_Find(parentAt);
        if (ancestor == nullptr || ancestor == this)
            break;
        ++visited;
        ForEachEntry(ancestor->events, [&](int64_t key, CEvent* event) {
            if (!events.Contains(key))
                missing.emplace_back(key, event);
        });
        if (ancestor->m_eventsMerged)
            break;
        parentAt = ancestor->parentIndex;
    }
    if (missing.empty())
        return;
    // Only an object the table finds borrows: the table destroys it before
    // the storage.
    if (ObjectType_Find(index) == this) {
        const size_t bound = static_cast<size_t>(events.Count()) + missing.size();
        EventMap_Reserve(events, static_cast<int32_t>(std::min<size_t>(bound, INT32_MAX)));
    }
    // In walk order: a nearer ancestor's entry is filed first and wins. The
    // keys of one ancestor are distinct and all missing here, so they are
    // filed without a search first; with more ancestors one may repeat.
    // A key that did not go in (memory short, or filed by a nearer
    // ancestor) leaves expansion its whole work, as if unknown.
    for (const auto& [key, event] : missing) {
        const bool filed = visited == 1 ? events.Insert(key, event) : events.InsertIfAbsent(key, event);
        if (!filed || EventKey_SpreadsCollision(key))
            m_collisionsSpread = true;
    }
}

void CObject::AddCollisionEventToDescendants(CEvent* event, CObject* other)
{
    std::vector<CObject*>& pending = g_WalkScratch.pending;
    pending.assign(1, other);
    while (!pending.empty()) {
        CObject* object = pending.back();
        pending.pop_back();
        ForEachChild(object->children, [&](CObject* child) {
            const int64_t key = Object_EventKey(kEventTypeCollision, child->index);
            // A present entry (own, or added earlier) decides for the whole
            // subtree below it.
            if (events.InsertIfAbsent(key, event)) {
                m_expansionAdded = true;
                pending.push_back(child);
            }
        });
    }
}

void CObject::ExpandCollisionEvents()
{
    // Ancestors are expanded first, top down (no recursion: a deep chain
    // must not exhaust the call stack).
    std::vector<CObject*>& chain = g_WalkScratch.chain;
    chain.clear();
    for (CObject* object = this;
         object != nullptr && (object->flags & kObjectFlagCollisionsExpanded) == 0 &&
         chain.size() < static_cast<size_t>(kObjectParentIndexLimit);
         object = object->parent)
        chain.push_back(object);

    std::vector<std::pair<CEvent*, CObject*>>& collected = g_WalkScratch.collected;
    collected.reserve(kCollisionScratchPairs);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        CObject* x = *it;
        if ((x->flags & kObjectFlagCollisionsExpanded) != 0)
            continue;
        // Nothing to spread and nothing new above: the merge left the map
        // every key the parent has, so the walks below would add nothing.
        if (!x->m_collisionsSpread && (x->parent == nullptr || !x->parent->m_expansionAdded)) {
            x->m_expansionAdded = false;
            x->flags |= kObjectFlagCollisionsExpanded;
            continue;
        }
        x->m_expansionAdded = false;
        collected.clear();
        ForEachEntry(x->events, [&](int64_t key, CEvent* event) {
            if (Object_EventKeyType(key) != kEventTypeCollision)
                return;
            CObject* other = ObjectType_Find(Object_EventKeyNumber(key));
            if (other != nullptr && other->children.Count() > 0)
                collected.emplace_back(event, other);
        });
        for (const auto& [event, other] : collected)
            x->AddCollisionEventToDescendants(event, other);
        if (x->parent != nullptr) {
            ForEachEntry(x->parent->events, [&](int64_t key, CEvent* event) {
                if (Object_EventKeyType(key) != kEventTypeCollision || !Object_Exists(Object_EventKeyNumber(key)))
                    return;
                if (x->events.InsertIfAbsent(key, event))
                    x->m_expansionAdded = true;
            });
        }
        x->flags |= kObjectFlagCollisionsExpanded;
    }
}

void ObjectTable_Create()
{
    ObjectTable_Free();
    g_ObjectCount = 0;
}

void ObjectTable_Add(CObject* object)
{
    if (object == nullptr)
        return;
    const int32_t index = object->index;
    g_ObjectIndex.filed.push_back(object);
    g_ObjectIndex.tableOrderKnown = false;
    if (index >= 0 && index < kDirectObjectIndexLimit) {
        std::vector<CObject*>& direct = g_ObjectIndex.direct;
        if (static_cast<size_t>(index) >= direct.size())
            direct.resize(static_cast<size_t>(index) + 1, nullptr);
        // A second object under the same index stays filed behind the
        // first, where Find never reaches it.
        if (direct[static_cast<size_t>(index)] == nullptr) {
            direct[static_cast<size_t>(index)] = object;
            ++g_ObjectIndex.directCount;
        }
    } else {
        g_ObjectIndex.outside.push_back(object);
    }
    if (index >= 0)
        g_ObjectIndex.limit = std::max(g_ObjectIndex.limit, index + 1);
}

CObject* ObjectTable_Make(int32_t index, size_t expected)
{
    // The table's arrays sized once for the whole load.
    if (g_ObjectIndex.filed.capacity() < expected) {
        g_ObjectIndex.filed.reserve(expected);
        g_ObjectIndex.direct.reserve(std::min(expected, static_cast<size_t>(kDirectObjectIndexLimit)));
    }
    CObject* object = g_ObjectStore.Make(expected, index);
    ObjectTable_Add(object);
    return object;
}

void ObjectTable_Free()
{
    // Objects filed by hand are deleted one by one, in filing order; the
    // store's go with the store, newest first. The table is emptied first,
    // so no destructor finds a half-freed table.
    std::vector<CObject*> filed = std::move(g_ObjectIndex.filed);
    g_ObjectIndex = ObjectIndexState{};
    for (CObject* object : filed) {
        if (!g_ObjectStore.Holds(object))
            delete object;
    }
    g_ObjectStore.Clear();
    g_EventMapArena.Free();
    g_WalkScratch = ObjectWalkScratch{};
    g_EventStore.clear();
    g_InternalObjectIndex = 0;
    g_ObjectCount = 0;
    g_AnyManagedObject = false;
}

CEvent* ObjectEvent_Create(int32_t codeIndex, int32_t objectIndex)
{
    CEvent& event = g_EventStore.emplace_back();
    event.objectIndex = objectIndex;
    if (codeIndex != -1)
        event.code = Code_GetByIndex(Code_Add(codeIndex, 0));
    return &event;
}

namespace {
// Every object of the table in index order; objects filed under one index
// keep their filing order. Objects are made in index order, so this walks
// memory forwards where the table order strides across it a bucket apart.
void ObjectsInIndexOrder(std::vector<CObject*>* objects)
{
    objects->clear();
    const std::vector<CObject*>& filed = g_ObjectIndex.filed;
    objects->reserve(filed.size());
    if (g_ObjectIndex.outside.empty() && static_cast<size_t>(g_ObjectIndex.directCount) == filed.size()) {
        for (CObject* object : g_ObjectIndex.direct) {
            if (object != nullptr)
                objects->push_back(object);
        }
        return;
    }
    objects->assign(filed.begin(), filed.end());
    std::stable_sort(objects->begin(), objects->end(),
                     [](const CObject* a, const CObject* b) { return a->index < b->index; });
}
} // namespace

void Object_LinkParentsAndMergeEvents()
{
    // The passes below give the same maps whatever order they visit the
    // objects in, as long as objects filed under one index keep their
    // filing order (the last one stays its parent's child): each object's
    // ancestors are merged and expanded before it, and every event
    // insertion adds only a missing key. So they take the index order,
    // reading a plain array and fetching ahead.
    std::vector<CObject*>& order = g_WalkScratch.order;
    ObjectsInIndexOrder(&order);

    // Linking reads no event map.
    ForEachInOrder<FetchEntries::kNo>(order, [](CObject* object) {
        if (object->parentIndex < 0 || object->parentIndex >= kObjectParentIndexLimit)
            return;
        CObject* parent = ObjectType_Find(object->parentIndex);
        if (parent == nullptr || parent == object)
            return;
        object->parent = parent;
        if (parent->children.Capacity() == 0)
            parent->children.Init(4);
        parent->children.Insert(object->index, object);
    });

    const int64_t start = Timing_GetMicroseconds();
    ForEachInOrder(order, [](CObject* object) {
        if (object->m_eventsMerged)
            return;
        // A root merges nothing, but notes what its expansion will need.
        if (object->parentIndex < 0) {
            object->InheritParentEvents();
            object->m_eventsMerged = true;
            return;
        }
        // Ancestors whose merge is not done yet go first, farthest first, so
        // each merge can stop at the first finished ancestor.
        std::vector<CObject*>& chain = g_WalkScratch.chain;
        chain.assign(1, object);
        for (int32_t at = object->parentIndex; at >= 0 && chain.size() < static_cast<size_t>(kObjectParentIndexLimit);) {
            CObject* ancestor = ObjectType_Find(at);
            if (ancestor == nullptr || ancestor->m_eventsMerged || ancestor == object)
                break;
            chain.push_back(ancestor);
            at = ancestor->parentIndex;
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            (*it)->InheritParentEvents();
            (*it)->m_eventsMerged = true;
        }
    });
    // Most objects have nothing to expand (the merge noted it): their maps
    // are read only when they have.
    ForEachInOrder<FetchEntries::kNo>(order, [](CObject* object) { object->ExpandCollisionEvents(); });
    order.clear();
    const int64_t elapsed = Timing_GetMicroseconds() - start;
    RunnerConsole->Output("Collision Event time(microsecs)=%ld\n", static_cast<long>(elapsed));
}

void Object_AddInternalObject(int32_t n)
{
    auto* internal = new CObject(n);
    internal->SetName((std::string(kInternalObjectPrefix) + std::to_string(n)).c_str());
    ObjectTable_Add(internal);
    g_InternalObjectIndex = n;
    g_ObjectCount = n + 1;
}

bool Object_Prepare()
{
    StartupConsole->Output("Preparing %d objects:\n", g_ObjectCount);
    return true;
}

CObject* ObjectType_Find(int32_t index)
{
    const std::vector<CObject*>& direct = g_ObjectIndex.direct;
    if (index >= 0 && static_cast<size_t>(index) < direct.size())
        return direct[static_cast<size_t>(index)];
    for (CObject* object : g_ObjectIndex.outside) {
        if (object->index == index)
            return object;
    }
    return nullptr;
}

int32_t ObjectTable_IndexLimit() { return g_ObjectIndex.limit; }

bool Object_Exists(int32_t index) { return ObjectType_Find(index) != nullptr; }

const char* Object_GetName(int32_t index)
{
    const CObject* object = ObjectType_Find(index);
    return object == nullptr ? "<undefined>" : object->name;
}

int32_t Object_IndexFromName(const char* name)
{
    if (name == nullptr)
        return -1;
    int32_t found = -1;
    ForEachObject([&](const CObject* object) {
        if (found < 0 && object->name != nullptr && std::strcmp(object->name, name) == 0)
            found = object->index;
    });
    return found;
}

void Object_ListIds(std::vector<int32_t>* ids)
{
    constexpr size_t kPrefixLength = sizeof(kInternalObjectPrefix) - 1;
    ForEachObject([&](const CObject* object) {
        if (object->name != nullptr && std::strncmp(object->name, kInternalObjectPrefix, kPrefixLength) != 0)
            ids->push_back(object->index);
    });
}

void Object_ClearAllInstanceLists()
{
    ForEachObject([](CObject* object) { object->ClearInstanceLists(); });
}

bool Object_InstanceMatches(const CInstance* instance, int32_t objectIndex)
{
    if (instance->i_objectindex == objectIndex)
        return true;
    const CObject* object = instance->m_pObject;
    return object != nullptr && object->HasAncestor(objectIndex);
}

void InstanceIterator::Begin(int32_t targetIn, CInstance* self, CInstance* other, bool includeDeactivatedIn)
{
    node = nullptr;
    roomCursor = nullptr;
    deactivatedCursor = nullptr;
    object = nullptr;
    single = nullptr;
    target = targetIn;
    mode = kModeSingle;
    position = 0;
    includeDeactivated = includeDeactivatedIn;
    switch (targetIn) {
    case -1:
        single = self;
        return;
    case -2:
        single = other;
        return;
    case -5:
        single = g_GlobalObject;
        return;
    case -3:
        if (g_CurrentRoom != nullptr) {
            mode = kModeRoom;
            roomCursor = g_CurrentRoom->m_Active.m_pFirst;
        }
        return;
    default:
        break;
    }
    if (targetIn >= kFirstInstanceId) {
        single = Instance_FindById(targetIn);
        return;
    }
    mode = kModeObjectList;
    object = ObjectType_Find(targetIn);
    if (object == nullptr)
        return;
    node = object->allInstances.head;
    if (node == nullptr || node->instance == nullptr) {
        mode = kModeObjectChanges;
        position = 0;
    }
}

bool InstanceIterator::Matches(const CInstance* instance) const
{
    return instance != nullptr && Object_InstanceMatches(instance, target);
}

KZObjectBase* InstanceIterator::CurrentObject()
{
    if (mode == kModeSingle)
        return single;
    return Current();
}

CInstance* InstanceIterator::Current()
{
    switch (mode) {
    case kModeSingle:
        if (single == nullptr || single->m_kind != OBJECT_KIND_INSTANCE)
            return nullptr;
        return static_cast<CInstance*>(single);
    case kModeRoom:
        return roomCursor;
    case kModeObjectList:
        return node != nullptr ? node->instance : nullptr;
    case kModeObjectChanges:
        for (; position < g_ObjectChanges.Count(); ++position) {
            if (Matches(g_ObjectChanges[position]))
                return g_ObjectChanges[position];
        }
        mode = kModeActivationChanges;
        position = 0;
        [[fallthrough]];
    case kModeActivationChanges:
        for (; position < g_ActivationChanges.Count(); ++position) {
            CInstance* instance = g_ActivationChanges[position];
            if (Matches(instance) && instance->HasFlag(kInstFlagOnDeactivatedList))
                return instance;
        }
        mode = kModeDeactivated;
        position = 0;
        deactivatedCursor =
            includeDeactivated && g_CurrentRoom != nullptr ? g_CurrentRoom->m_Deactive.m_pFirst : nullptr;
        [[fallthrough]];
    case kModeDeactivated:
        while (deactivatedCursor != nullptr && !Matches(deactivatedCursor))
            deactivatedCursor = deactivatedCursor->m_pNext;
        return deactivatedCursor;
    default:
        return nullptr;
    }
}

void InstanceIterator::Next()
{
    switch (mode) {
    case kModeSingle:
        single = nullptr;
        return;
    case kModeRoom:
        if (roomCursor != nullptr)
            roomCursor = roomCursor->m_pNext;
        return;
    case kModeObjectList:
        if (node != nullptr)
            node = node->next;
        if (node == nullptr || node->instance == nullptr) {
            mode = kModeObjectChanges;
            position = 0;
        }
        return;
    case kModeObjectChanges:
        if (position < g_ObjectChanges.Count()) {
            ++position;
        } else {
            mode = kModeActivationChanges;
            position = 0;
        }
        return;
    case kModeActivationChanges:
        if (position < g_ActivationChanges.Count()) {
            ++position;
        } else {
            mode = kModeDeactivated;
            position = 0;
            deactivatedCursor =
                includeDeactivated && g_CurrentRoom != nullptr ? g_CurrentRoom->m_Deactive.m_pFirst : nullptr;
        }
        return;
    case kModeDeactivated:
        if (deactivatedCursor != nullptr)
            deactivatedCursor = deactivatedCursor->m_pNext;
        return;
    default:
        return;
    }
}

KZObjectBase* InstanceIterator_First(CInstance* self, CInstance* other, int32_t id)
{
    InstanceIterator iterator;
    iterator.Begin(id, self, other, false);
    return iterator.CurrentObject();
}

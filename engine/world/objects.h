// Objects: the definitions instances are made from, filed in the object table
// by object index (a direct index, so a lookup by index is one load), with
// their settings, their event maps (own events, then the
// inherited and collision-expanded ones merged in once at load, so dispatch
// is one lookup), their two instance lists, and InstanceIterator, the one
// walk over the instances a target names.
// Invariant: `instances` holds exactly the instances whose object is this
// one, `allInstances` those of this object and of every descendant; the
// lists own their nodes, never the instances. After preparation an object's
// parent, children and events never change. CEvents live in one store owned
// by the object table until ObjectTable_Free; several maps share a CEvent.
// The event maps of the table's objects may borrow their storage from the
// table (freed by ObjectTable_Free after the objects).
// The parent chain has no cycle (the loader refuses one). Objects enter the
// table only through ObjectTable_Add and leave it only through
// ObjectTable_Free, which keep the direct index in step with the chains.
// May call: the memory manager, the engine containers, the code table,
// instances and the room's lists, the step's pending lists, the consoles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/runtime/containers/open_hash_map.h"

class CCode;
class CInstance;
class KZObjectBase;

// CObject::flags bits.
constexpr uint32_t kObjectFlagSolid = 0x01;
constexpr uint32_t kObjectFlagVisible = 0x02;
constexpr uint32_t kObjectFlagPersistent = 0x04;
constexpr uint32_t kObjectFlagCollisionPair = 0x08;
constexpr uint32_t kObjectFlagReserved = 0x10;  // set with visible by default; nothing reads it
constexpr uint32_t kObjectFlagInTreeOnDemand = 0x20;
constexpr uint32_t kObjectFlagCollisionsExpanded = 0x40;
constexpr uint32_t kObjectFlagManaged = 0x80;
constexpr uint32_t kObjectFlagsDefault = kObjectFlagVisible | kObjectFlagReserved;

// Event types that this module reads itself.
constexpr int32_t kEventTypeCollision = 4;

// Parent indexes at or above this never link a parent.
constexpr int32_t kObjectParentIndexLimit = 100000;

// The prefix of the internal object's name (then the object count).
inline constexpr char kInternalObjectPrefix[] = "__KZInternalObject__";

// One event handler: its code (null when the event runs nothing) and the
// object that defines it.
struct CEvent {
    CCode* code = nullptr;
    int32_t objectIndex = -1;
};

// The event map key: the number is sign-extended before the or, as dispatch
// computes it.
constexpr int64_t Object_EventKey(int32_t type, int32_t number)
{
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32) |
                                static_cast<uint64_t>(static_cast<int64_t>(number)));
}
constexpr int32_t Object_EventKeyType(int64_t key) { return static_cast<int32_t>(key >> 32); }
constexpr int32_t Object_EventKeyNumber(int64_t key) { return static_cast<int32_t>(static_cast<uint32_t>(key)); }

struct ObjectInstanceNode {
    ObjectInstanceNode* next;
    ObjectInstanceNode* previous;
    CInstance* instance;
};

struct ObjectInstanceList {
    ObjectInstanceNode* head = nullptr;
    ObjectInstanceNode* tail = nullptr;
    int32_t count = 0;

    void Append(CInstance* instance);
    // Removes the first node holding the instance; an absent one is ignored.
    void Remove(CInstance* instance);
    void Clear();
};

struct PhysicsVertex {
    float x;
    float y;
};

// An object's settings as the data file gives them, already checked.
// Settings the format version lacks hold their defaults.
struct ObjectSettings {
    int32_t spriteIndex = -1;
    bool visible = false;
    bool managed = false;
    bool solid = false;
    int32_t depth = 0;
    bool persistent = false;
    int32_t parentIndex = -1;
    int32_t maskIndex = -1;
    bool usesPhysics = false;
    bool sensor = false;
    int32_t shape = 0;
    float density = 0.0f;
    float restitution = 0.0f;
    int32_t collisionGroup = 0;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    float friction = 0.2f;
    bool awake = true;
    bool kinematic = false;
};

// One object record as the data file gives it, already checked: what
// CObject::LoadFromRecord takes.
struct ObjectRecord : ObjectSettings {
    struct Event {
        int32_t type;
        int32_t number;
        int32_t codeIndex;  // -1: no code
    };
    std::vector<PhysicsVertex> points;
    std::vector<Event> events;  // in file order; a later equal key replaces an earlier one
};

class CObject {
public:
    using ChildMap = OpenHashMap<int32_t, CObject*>;
    using EventMap = OpenHashMap<int64_t, CEvent*>;

    explicit CObject(int32_t index);
    ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    // Back to a new object's state (the index stays); the CEvents the event
    // map pointed at are not freed (the store owns them).
    void Clear();
    void ClearInstanceLists();
    // Takes the record's settings and makes its events. The name is set apart.
    bool LoadFromRecord(const ObjectRecord& record);
    // The same with the events given apart from the record (whose own event
    // list is then not read): a load keeps every object's events in one array.
    // An object of the table's own store (ObjectTable_Make) keeps its map in
    // storage borrowed from the table, sized for these events.
    bool LoadFromRecord(const ObjectRecord& record, const ObjectRecord::Event* eventList, size_t eventCount);
    // The same with the points given apart too: a load keeps them in one
    // array as well.
    bool LoadFromRecord(const ObjectSettings& settings, const PhysicsVertex* points, size_t pointCount,
                        const ObjectRecord::Event* eventList, size_t eventCount);
    // Keeps a copy of a non-empty text; an empty or null text leaves no name.
    void SetName(const char* text);
    // Adopts a text allocated through the memory manager (null: no name).
    void TakeName(char* text);

    CEvent* GetEvent(int32_t type, int32_t number) const;
    bool HasEvent(int32_t type, int32_t number) const;
    // True when a parent, grandparent ... has the index (not the object itself).
    bool HasAncestor(int32_t index) const;
    void AddInstance(CInstance* instance);
    void RemoveInstance(CInstance* instance);
    // Puts this object and its descendants' instances in the collision tree
    // on demand, unless the object takes part in collision pairs already.
    void MarkInstancesInTree();

    // Preparation steps (Object_LinkParentsAndMergeEvents runs them).
    void InheritParentEvents();
    void ExpandCollisionEvents();

    char* name = nullptr;
    CObject* parent = nullptr;
    ChildMap children;  // made on the first child (most objects have none)
    EventMap events;  // storage made on the first event, or borrowed from the table
    PhysicsVertex* physicsVertices = nullptr;  // C heap, physicsVertexCount points
    bool usesPhysics = false;
    bool sensor = false;
    bool awake = true;
    bool kinematic = false;
    int32_t shape = 0;
    int32_t collisionGroup = 0;
    float density = 0.0f;
    float restitution = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    float physicsFriction = 0.2f;
    int32_t physicsVertexCount = 0;
    ObjectInstanceList instances;
    ObjectInstanceList allInstances;
    uint32_t flags = kObjectFlagsDefault;
    int32_t spriteIndex = -1;
    int32_t objectDepth = 0;
    int32_t parentIndex = -1;
    int32_t maskIndex = -1;
    int32_t index;

private:
    friend void Object_LinkParentsAndMergeEvents();

    void FreePhysicsVertices();
    void AddCollisionEventToDescendants(CEvent* event, CObject* other);

    // Set once the inherited events are merged: a later merge below this
    // object stops its ancestor walk here, as this map holds the rest.
    bool m_eventsMerged = false;
    // Whether the merged map may hold a collision event whose other object
    // has children (which expansion spreads to them). The merge works it
    // out; until then it is true, so an expansion does its whole work.
    bool m_collisionsSpread = true;
    // Whether this object's expansion filed any entry (true until it ran).
    // With neither this on the parent nor m_collisionsSpread, an expansion
    // has nothing to add: the merge gave the map every key of the parent.
    bool m_expansionAdded = true;
};

// The table order, in which the walks by name and the id list go: objects
// by the low 9 bits of their index ascending, those sharing them in filing
// order.
// Object slots, the internal object included.
extern int32_t g_ObjectCount;
extern int32_t g_InternalObjectIndex;
// Set when a loaded record has the managed setting.
extern bool g_AnyManagedObject;

// Makes the empty table (dropping a previous one's objects) and sets the
// count to 0.
void ObjectTable_Create();
// Files a new object under its index (the table owns it from then on); makes
// the table on first use.
void ObjectTable_Add(CObject* object);
// Makes an object in the table's own store and files it: a load makes all
// its objects this way, in blocks rather than one allocation each. `expected`
// sizes the first block (the number of objects the load will make).
CObject* ObjectTable_Make(int32_t index, size_t expected);
// Destroys every object and every CEvent, frees the table, resets the counts.
void ObjectTable_Free();
// Makes a CEvent for the store: a code object for a code index other than
// -1 (the caller has checked the index against the code table).
CEvent* ObjectEvent_Create(int32_t codeIndex, int32_t objectIndex);
// Links parents and children, merges inherited events, expands collision
// events, and prints the time that took.
void Object_LinkParentsAndMergeEvents();
// Files the internal object under index n and counts it.
void Object_AddInternalObject(int32_t n);
// PrepareGame's object step.
bool Object_Prepare();

// The object filed first under the index, or null; constant time.
CObject* ObjectType_Find(int32_t index);
// One past the highest object index filed (0 for an empty table): objects
// filed by hand need not be counted in g_ObjectCount.
int32_t ObjectTable_IndexLimit();
bool Object_Exists(int32_t index);
// The name (null when empty), or "<undefined>" when there is no such object.
const char* Object_GetName(int32_t index);
// The first object in table order with exactly this name, or -1.
int32_t Object_IndexFromName(const char* name);
// Appends, in table order, every named object's index except the internal
// object's.
void Object_ListIds(std::vector<int32_t>* ids);
void Object_ClearAllInstanceLists();
// True when the instance's object, or one of its ancestors, has the index.
bool Object_InstanceMatches(const CInstance* instance, int32_t objectIndex);

// Walks the instances a target names: Begin, then while Current() is not
// null take it and call Next(). The object list and the room walk hand out
// deleted, deactivated and destroy-pending instances too: callers filter.
// Allocates nothing; lives on the caller's stack.
class InstanceIterator {
public:
    void Begin(int32_t target, CInstance* self, CInstance* other, bool includeDeactivated);
    // The current instance, or null at the end. The global object (target
    // -5) is not an instance and ends the walk here; CurrentObject gives it.
    CInstance* Current();
    KZObjectBase* CurrentObject();
    void Next();

    enum Mode : int32_t {
        kModeSingle = -1,
        kModeRoom = -2,
        kModeObjectList = 0,
        kModeObjectChanges = 1,
        kModeActivationChanges = 2,
        kModeDeactivated = 3,
    };

    ObjectInstanceNode* node = nullptr;
    CInstance* roomCursor = nullptr;
    CInstance* deactivatedCursor = nullptr;
    CObject* object = nullptr;
    KZObjectBase* single = nullptr;
    int32_t target = 0;
    int32_t mode = kModeSingle;
    int32_t position = 0;
    bool includeDeactivated = false;

private:
    bool Matches(const CInstance* instance) const;
};

// The first instance (or struct, for self and other) a target names.
KZObjectBase* InstanceIterator_First(CInstance* self, CInstance* other, int32_t id);

// Objects: the definitions instances are made from, filed in g_ObjectTable by
// object index. Least form: the fields and instance lists that instances and
// variable access use (name, parent, settings, the two instance lists); the
// data-file loader, event maps and InstanceIterator join it later.
// Invariant: `instances` holds exactly the instances whose object is this
// one, `allInstances` those of this object and of every descendant; the
// lists own their nodes, never the instances.
// May call: the memory manager, the engine containers.
#pragma once

#include <cstdint>

#include "engine/runtime/containers/hash_table.h"

class CInstance;

// CObject::flags bits.
constexpr uint32_t kObjectFlagSolid = 0x01;
constexpr uint32_t kObjectFlagVisible = 0x02;
constexpr uint32_t kObjectFlagPersistent = 0x04;
constexpr uint32_t kObjectFlagCollisionPair = 0x08;
constexpr uint32_t kObjectFlagInTreeOnDemand = 0x20;
constexpr uint32_t kObjectFlagManaged = 0x80;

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

class CObject {
public:
    explicit CObject(int32_t index);
    ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    void SetName(const char* text);
    void ClearInstanceLists();
    // True when a parent, grandparent ... has the index (not the object itself).
    bool HasAncestor(int32_t index) const;
    void AddInstance(CInstance* instance);
    void RemoveInstance(CInstance* instance);

    char* name = nullptr;
    CObject* parent = nullptr;
    bool usesPhysics = false;
    ObjectInstanceList instances;
    ObjectInstanceList allInstances;
    uint32_t flags = 0x12;
    int32_t spriteIndex = -1;
    int32_t objectDepth = 0;
    int32_t parentIndex = -1;
    int32_t maskIndex = -1;
    int32_t index;
};

// Object index -> CObject (512 buckets, made by the first ObjectTable_Add).
extern CHashTable<CObject> g_ObjectTable;

CObject* ObjectType_Find(int32_t index);
bool Object_Exists(int32_t index);
// The name (null when empty), or "<undefined>" when there is no such object.
const char* Object_GetName(int32_t index);
// Files a new object under its index (the table owns it from then on).
void ObjectTable_Add(CObject* object);
// Destroys every object.
void ObjectTable_Free();
// True when the instance's object, or one of its ancestors, has the index.
bool Object_InstanceMatches(const CInstance* instance, int32_t objectIndex);

#include "engine/runner/objects.h"

#include <cstring>

#include "engine/runtime/instance.h"
#include "engine/runtime/memory_manager.h"

CHashTable<CObject> g_ObjectTable;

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
    SetName(nullptr);
    ClearInstanceLists();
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

void CObject::ClearInstanceLists()
{
    instances.Clear();
    allInstances.Clear();
}

bool CObject::HasAncestor(int32_t ancestor) const
{
    // Bounded, so a parent cycle in a bad data file cannot hang the walk.
    int32_t parentAt = parentIndex;
    for (int32_t depth = 0; parentAt >= 0 && depth < 100000; ++depth) {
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
    for (CObject* object = this; object != nullptr && depth < 100000; object = object->parent, ++depth)
        object->allInstances.Append(instance);
}

void CObject::RemoveInstance(CInstance* instance)
{
    instances.Remove(instance);
    int32_t depth = 0;
    for (CObject* object = this; object != nullptr && depth < 100000; object = object->parent, ++depth)
        object->allInstances.Remove(instance);
}

CObject* ObjectType_Find(int32_t index) { return g_ObjectTable.Find(index); }

bool Object_Exists(int32_t index) { return ObjectType_Find(index) != nullptr; }

const char* Object_GetName(int32_t index)
{
    const CObject* object = ObjectType_Find(index);
    return object == nullptr ? "<undefined>" : object->name;
}

void ObjectTable_Add(CObject* object)
{
    if (object == nullptr)
        return;
    // Made on first use: the memory manager is not ready during static
    // initialisation.
    if (g_ObjectTable.BucketCount() == 0)
        g_ObjectTable.Create(512);
    g_ObjectTable.Insert(object->index, object);
}

void ObjectTable_Free() { g_ObjectTable.Clear(true); }

bool Object_InstanceMatches(const CInstance* instance, int32_t objectIndex)
{
    if (instance->i_objectindex == objectIndex)
        return true;
    const CObject* object = instance->m_pObject;
    return object != nullptr && object->HasAncestor(objectIndex);
}

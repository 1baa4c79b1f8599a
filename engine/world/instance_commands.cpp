#include "engine/world/instance_commands.h"

#include "engine/world/collision_tree.h"
#include "engine/platform/console.h"
#include "engine/world/event_dispatch.h"
#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/world/room_hooks.h"
#include "engine/runtime/gc_owner.h"
#include "engine/world/instance.h"
#include "engine/world/instance_geometry.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/variables.h"
#include "engine/runtime/runtime_error.h"

int32_t g_DestroyedInstanceCount = 0;

namespace {

CInstance* AsInstance(KZObjectBase* object)
{
    if (object == nullptr || object->m_kind != OBJECT_KIND_INSTANCE)
        return nullptr;
    return static_cast<CInstance*>(object);
}

// Sets the tracked bit of an object whose ancestor takes part in collisions,
// so that its instances are filed in the tree from the start.
void InheritCollisionTracking(CObject* object)
{
    if (object == nullptr || (object->flags & kObjectFlagsTakePart) != 0)
        return;
    int32_t depth = 0;
    for (const CObject* ancestor = object->parent; ancestor != nullptr && depth < kObjectParentIndexLimit;
         ancestor = ancestor->parent, ++depth) {
        if ((ancestor->flags & kObjectFlagsTakePart) != 0) {
            object->flags |= kObjectFlagInTreeOnDemand;
            return;
        }
    }
}

void SetOwner(CInstance* instance, KZObjectBase* owner)
{
    if (owner == nullptr)
        return;
    instance->m_Instflags |= kInstFlagsFromSequence;
    instance->m_pSequenceInstance = owner;
    GC_WriteBarrier(instance, owner);
}

// Steps shared by the create commands once the room has made the instance.
CInstance* FinishCreate(CInstance* instance, KZObjectBase* owner, KZObjectBase* initStruct)
{
    if (instance == nullptr)
        return nullptr;
    SetOwner(instance, owner);
    Event_Dispatch(instance, instance, EVENT_PRE_CREATE, 0);
    Command_ApplyInitStruct(instance, initStruct);
    Event_Dispatch(instance, instance, EVENT_CREATE, 0);
    instance->m_Instflags |= kInstFlagCreated;
    return instance;
}

bool ObjectExistsForCreate(int32_t objectIndex)
{
    if (ObjectType_Find(objectIndex) != nullptr)
        return true;
    ReportRuntimeError("Creating instance for non-existing object: %d", objectIndex);
    return false;
}

// A copy of the method bound to self (same function, name and settings).
CScriptRef* RebindMethodCopy(const CScriptRef* method, KZObjectBase* self)
{
    CScriptRef* copy = CScriptRef_Create();
    JS_SetStandardHooks(copy);
    copy->m_className = method->m_className;
    copy->m_flags = method->m_flags;
    copy->m_script = method->m_script;
    copy->m_nativeFunction = method->m_nativeFunction;
    copy->m_compiledFunction = method->m_compiledFunction;
    copy->m_hasInstance = method->m_hasInstance;
    copy->m_construct = method->m_construct;
    copy->m_staticObject = method->m_staticObject;
    if (copy->m_staticObject != nullptr)
        GC_WriteBarrier(copy, copy->m_staticObject);
    RValue_InitObject(&copy->m_boundSelf, self);
    copy->m_boundSelf.flags = 0;
    GC_WriteBarrier(copy, self);
    return copy;
}

// The method a value holds when it is bound to boundSelf, else null.
CScriptRef* MethodBoundTo(const RValue* value, const KZObjectBase* boundSelf)
{
    if (value == nullptr || RValue_GetKind(value) != VALUE_OBJECT || value->obj == nullptr ||
        value->obj->m_kind != OBJECT_KIND_METHOD)
        return nullptr;
    auto* method = static_cast<CScriptRef*>(value->obj);
    if (RValue_GetKind(&method->m_boundSelf) != VALUE_OBJECT || method->m_boundSelf.obj != boundSelf)
        return nullptr;
    return method;
}

// Steps 2 to 5 of the object change, for a target known to be an instance.
void ChangeObject(CInstance* instance, int32_t objectIndex, bool performEvents)
{
    if (instance->i_objectindex == objectIndex)
        return;
    if (!performEvents) {
        CInstance_SetObjectIndex(instance, objectIndex);
        return;
    }
    if (!instance->HasFlag(kInstFlagDestroying)) {
        Event_Dispatch(instance, instance, EVENT_DESTROY, 0);
        Event_Dispatch(instance, instance, EVENT_CLEANUP, 0);
    }
    CInstance_SetObjectIndex(instance, objectIndex);
    Event_Dispatch(instance, instance, EVENT_PRE_CREATE, 0);
    Event_Dispatch(instance, instance, EVENT_CREATE, 0);
}

void DestroyInstance(CInstance* instance)
{
    if (instance->HasFlag(kInstFlagDestroying))
        return;
    instance->m_Instflags |= kInstFlagDestroying;
    Event_Dispatch(instance, instance, EVENT_DESTROY, 0);
    Event_Dispatch(instance, instance, EVENT_CLEANUP, 0);
    instance->m_Instflags |= kInstFlagDeleted;
    ++g_DestroyedInstanceCount;
    if (instance->HasFlag(kInstFlagDeactivated))
        g_DeactivatedListDirty = true;
    else
        g_ActiveListDirty = true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Registration

void CRoom_RegisterInstance(CRoom* room, CInstance* instance, bool createPhysics)
{
    if (room == nullptr || instance == nullptr)
        return;
    if (createPhysics)
        CInstance_CreatePhysicsObject(instance, room);
    GC_AddRoot(instance);
    room->m_Active.Append(instance);
    Instance_AddToIdTable(instance);
    RoomInstanceLayers_Place(room, instance);
    InheritCollisionTracking(instance->m_pObject);
    CollisionTree_AddInstance(instance);
}

void CRoom_AddInstance(CRoom* room, CInstance* instance) { CRoom_RegisterInstance(room, instance, false); }

namespace {

// A new instance with the next id, registered in the room; the depth, when
// given, is set before registration, since it chooses the instance's layer;
// a layer id other than -1 chooses it instead (and gives the depth).
CInstance* CreateRegistered(CRoom* room, float x, float y, int32_t objectIndex, const float* depth,
                            int32_t layerId = -1)
{
    if (room == nullptr)
        return nullptr;
    const int32_t id = Instance_NextId();
    if (id < 0)
        return nullptr;
    CInstance* instance = CInstance_Create(x, y, id, objectIndex, true);
    if (depth != nullptr)
        instance->i_depth = *depth;
    instance->m_layerID = layerId;
    CRoom_RegisterInstance(room, instance, true);
    return instance;
}

} // namespace

CInstance* CRoom_CreateInstance(CRoom* room, float x, float y, int32_t objectIndex)
{
    return CreateRegistered(room, x, y, objectIndex, nullptr);
}

CInstance* CRoom_CreateInstanceAtDepth(CRoom* room, float x, float y, int32_t depth, int32_t objectIndex)
{
    const float layerDepth = static_cast<float>(depth);
    return CreateRegistered(room, x, y, objectIndex, &layerDepth);
}

// ---------------------------------------------------------------------------
// Creation

CInstance* Command_CreateInstanceDepth(int32_t objectIndex, float x, float y, int32_t depth, KZObjectBase* owner,
                                       KZObjectBase* initStruct)
{
    CRoom* room = g_CurrentRoom;
    if (room == nullptr || !ObjectExistsForCreate(objectIndex))
        return nullptr;
    return FinishCreate(room->CreateInstanceAtDepth(x, y, depth, objectIndex), owner, initStruct);
}

CInstance* CRoom_CreateInstanceOnLayer(CRoom* room, float x, float y, int32_t layerId, int32_t objectIndex)
{
    if (RoomInstanceLayers_LayerKind(room, layerId) == kLayerKindNone)
        return nullptr;
    return CreateRegistered(room, x, y, objectIndex, nullptr, layerId);
}

CInstance* Command_CreateInstanceLayer(int32_t objectIndex, float x, float y, int32_t layerId, KZObjectBase* owner,
                                       KZObjectBase* initStruct)
{
    CRoom* room = g_CurrentRoom;
    if (room == nullptr || !ObjectExistsForCreate(objectIndex))
        return nullptr;
    if (RoomInstanceLayers_LayerKind(room, layerId) == kLayerKindNone) {
        RunnerConsole->Output("Specified layer does not exist\n");
        return nullptr;
    }
    return FinishCreate(CRoom_CreateInstanceOnLayer(room, x, y, layerId, objectIndex), owner, initStruct);
}

CInstance* Command_CreateInstanceLayerByName(int32_t objectIndex, float x, float y, const char* layerName,
                                             KZObjectBase* owner, KZObjectBase* initStruct)
{
    CRoom* room = g_CurrentRoom;
    if (room == nullptr || !ObjectExistsForCreate(objectIndex))
        return nullptr;
    int32_t layerId = -1;
    if (!RoomInstanceLayers_LayerIdByName(room, layerName, &layerId)) {
        ReportRuntimeError("instance_create_layer :: specified layer \"%s\" does not exist",
                           layerName != nullptr ? layerName : "");
        return nullptr;
    }
    return FinishCreate(CRoom_CreateInstanceOnLayer(room, x, y, layerId, objectIndex), owner, initStruct);
}

void Command_ApplyInitStruct(CInstance* instance, KZObjectBase* initStruct)
{
    if (instance == nullptr || initStruct == nullptr || initStruct->MemberMap() == nullptr ||
        initStruct->MemberMap()->used == 0)
        return;
    SlotHashMap* map = initStruct->MemberMap();
    for (int32_t i = 0; i < map->capacity; ++i) {
        // Re-read each round: a setter may have grown the struct's map.
        map = initStruct->MemberMap();
        if (map == nullptr || i >= map->capacity)
            break;
        const SlotHashEntry& entry = map->entries[i];
        if (entry.hash == 0 || entry.value == nullptr)
            continue;
        const int32_t id = entry.id;
        RValue* source = entry.value;
        if (!Variable_SetOnObject(instance, id, kNoArrayIndex, source))
            continue;
        RValue* stored = KZObjectBase_FindSlot(instance, id);
        CScriptRef* method = MethodBoundTo(stored, initStruct);
        if (method == nullptr)
            continue;
        CScriptRef* copy = RebindMethodCopy(method, instance);
        RValue value;
        value.flags = 0;
        RValue_InitObject(&value, copy);
        RValue_Assign(stored, &value);
        GC_WriteBarrier(instance, copy);
        // The struct's own method follows, so both run with the instance.
        RValue_InitObject(&method->m_boundSelf, instance);
        method->m_boundSelf.flags = 0;
        GC_WriteBarrier(method, instance);
    }
}

CInstance* Command_InstanceCopy(KZObjectBase* source, bool performEvents)
{
    CRoom* room = g_CurrentRoom;
    if (room == nullptr)
        return nullptr;
    CInstance* from = AsInstance(source);
    if (from == nullptr) {
        ReportRuntimeError("instance_copy : source is not an instance");
        return nullptr;
    }
    const int32_t id = Instance_NextId();
    if (id < 0)
        return nullptr;
    CInstance* copy = CInstance_Create(from->i_x, from->i_y, id, from->i_objectindex, false);
    CInstance_CopyFrom(copy, from, true);
    copy->i_id = id;
    // The copied flags word speaks for the source: the copy is on no layer
    // and not yet filed in the collision tree.
    copy->m_Instflags &= ~(kInstFlagOnLayer | kInstFlagInCollisionTree);
    CRoom_AddInstance(room, copy);
    if (performEvents) {
        Event_Dispatch(copy, copy, EVENT_PRE_CREATE, 0);
        Event_Dispatch(copy, copy, EVENT_CREATE, 0);
        copy->m_Instflags |= kInstFlagCreated;
    }
    return copy;
}

// ---------------------------------------------------------------------------
// Object change

void Command_InstanceChange(KZObjectBase* target, int32_t objectIndex, bool performEvents)
{
    if (ObjectType_Find(objectIndex) == nullptr) {
        ReportRuntimeError("Asking to change into non-existing object: %d", objectIndex);
        return;
    }
    CInstance* instance = AsInstance(target);
    if (instance != nullptr && instance->i_objectindex == objectIndex)
        return;
    if (instance == nullptr) {
        ReportRuntimeError("not an instance");
        return;
    }
    ChangeObject(instance, objectIndex, performEvents);
}

void Command_PositionChange(float x, float y, int32_t objectIndex, bool performEvents)
{
    if (ObjectType_Find(objectIndex) == nullptr) {
        ReportRuntimeError("Asking to change into non-existing object: %d", objectIndex);
        return;
    }
    CRoom* room = g_CurrentRoom;
    if (room == nullptr)
        return;
    for (CInstance* instance = room->m_Active.m_pFirst; instance != nullptr;) {
        CInstance* next = instance->m_pNext;
        if ((instance->m_Instflags & kEventPassSkipFlags) == 0 && CInstance_CollidePoint(instance, x, y, true))
            ChangeObject(instance, objectIndex, performEvents);
        instance = next;
    }
}

// ---------------------------------------------------------------------------
// Destruction

void Command_DestroyInstance(KZObjectBase* target)
{
    CInstance* instance = AsInstance(target);
    if (instance == nullptr) {
        ReportRuntimeError("not an instance");
        return;
    }
    DestroyInstance(instance);
}

void Command_PositionDestroy(float x, float y)
{
    CRoom* room = g_CurrentRoom;
    if (room == nullptr)
        return;
    for (CInstance* instance = room->m_Active.m_pFirst; instance != nullptr;) {
        CInstance* next = instance->m_pNext;
        if ((instance->m_Instflags & kEventPassSkipFlags) == 0 && CInstance_CollidePoint(instance, x, y, true))
            DestroyInstance(instance);
        instance = next;
    }
}

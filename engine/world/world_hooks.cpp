#include "engine/world/world_hooks.h"

#include "engine/datafile/chunk_table.h"
#include "engine/net/managed_objects.h"
#include "engine/runtime/ref_types.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/runtime_hooks.h"
#include "engine/runtime/slot_names.h"
#include "engine/vm/vm_hooks.h"
#include "engine/sprites/sprite_load.h"
#include "engine/sprites/sprite_table.h"
#include "engine/world/game_options.h"
#include "engine/world/instance.h"
#include "engine/world/instance_geometry.h"
#include "engine/world/language_table.h"
#include "engine/world/objects.h"
#include "engine/world/objects_load.h"
#include "engine/world/room.h"
#include "engine/world/room_table.h"
#include "engine/world/room_transitions.h"
#include "engine/world/step_state.h"
#include "engine/world/timelines.h"
#include "engine/world/tag_manager.h"

namespace {

CInstance* AsInstance(KZObjectBase* object) { return static_cast<CInstance*>(object); }
const CInstance* AsInstance(const KZObjectBase* object) { return static_cast<const CInstance*>(object); }

// Neither destroyed, deactivated nor pending destruction.
bool IsUsable(const CInstance* instance)
{
    return (instance->m_Instflags & (kInstFlagDeleted | kInstFlagDeactivated | kInstFlagMarkedForDestroy)) == 0;
}

KZObjectBase* InstanceById(int32_t id) { return Instance_FindById(id); }
bool InstanceGone(const KZObjectBase* instance) { return AsInstance(instance)->IsGone(); }

KZObjectBase* LiveInstanceById(int32_t id)
{
    CInstance* instance = Instance_FindById(id);
    return instance != nullptr && !instance->IsGone() ? instance : nullptr;
}

void ForEachActiveInstance(InstanceVisitor visit, void* context)
{
    if (g_CurrentRoom == nullptr)
        return;
    for (CInstance* instance = g_CurrentRoom->m_Active.m_pFirst; instance != nullptr;) {
        CInstance* next = instance->m_pNext;
        if (IsUsable(instance) && !visit(instance, context))
            return;
        instance = next;
    }
}

void ForEachInstanceOf(int32_t objectIndex, bool withActivations, InstanceVisitor visit, void* context)
{
    if (const CObject* object = ObjectType_Find(objectIndex)) {
        for (const ObjectInstanceNode* node = object->allInstances.head; node != nullptr;) {
            const ObjectInstanceNode* next = node->next;
            if (node->instance != nullptr && IsUsable(node->instance) && !visit(node->instance, context))
                return;
            node = next;
        }
    }
    for (CInstance* instance : g_ObjectChanges) {
        if (IsUsable(instance) && Object_InstanceMatches(instance, objectIndex) && !visit(instance, context))
            return;
    }
    if (!withActivations)
        return;
    for (CInstance* instance : g_ActivationChanges) {
        if (instance->HasFlag(kInstFlagOnDeactivatedList) && IsUsable(instance) &&
            Object_InstanceMatches(instance, objectIndex) && !visit(instance, context))
            return;
    }
}

const char* ObjectName(int32_t objectIndex)
{
    const CObject* object = ObjectType_Find(objectIndex);
    return object != nullptr ? object->name : nullptr;
}

bool HasCurrentRoom() { return g_CurrentRoom != nullptr; }
int32_t InstanceId(const KZObjectBase* instance) { return AsInstance(instance)->i_id; }
int32_t InstanceObjectIndex(const KZObjectBase* instance) { return AsInstance(instance)->i_objectindex; }

// The rollback layer's managed objects: no writes while read-only, and no
// references to unmanaged instances.
bool RefuseManagedWrite(KZObjectBase* object, int32_t id, const RValue* value)
{
    if (!g_ManagedObjectState.checks)
        return false;
    CInstance* self = AsInstance(object);
    if (self->m_pObject == nullptr || (self->m_pObject->flags & kObjectFlagManaged) == 0)
        return false;
    const char* objectName = self->m_pObject->name != nullptr ? self->m_pObject->name : "(null)";
    if (g_ManagedObjectState.readOnlyDepth > 0) {
        ReportRuntimeError("Writing to variable '%s' in managed object '%s' which is read-only. %s",
                           Variable_NameOfId(id), objectName, g_ManagedObjectState.reason);
        return true;
    }
    if (value->kind == VALUE_REF && RefValue_Type(value->i64) == kRefTypeInstance) {
        const CInstance* referenced = Instance_FindById(RefValue_Index(value->i64));
        if (referenced != nullptr && !referenced->HasFlag(kInstFlagManaged)) {
            const char* referencedName = Object_GetName(referenced->i_objectindex);
            if (referencedName == nullptr)
                referencedName = "(null)";
            ReportRuntimeError("Writing reference to unmanaged object '%s' to variable '%s' in managed "
                               "object '%s'.",
                               referencedName, Variable_NameOfId(id), objectName);
            return true;
        }
    }
    return false;
}

void DestroyPhysicsObject(KZObjectBase* instance) { CInstance_DestroyPhysicsObject(AsInstance(instance)); }

const char* CurrentRoomName() { return Room_GetName(g_CurrentRoomIndex); }
bool GameEnding() { return g_PendingRoom == kPendingRoomEndGame; }

} // namespace

void World_InstallHooks()
{
    RuntimeHooks& runtime = g_RuntimeHooks;
    runtime.instanceById = InstanceById;
    runtime.instanceGone = InstanceGone;
    runtime.liveInstanceById = LiveInstanceById;
    runtime.forEachActiveInstance = ForEachActiveInstance;
    runtime.forEachInstanceOf = ForEachInstanceOf;
    runtime.hasCurrentRoom = HasCurrentRoom;
    runtime.instanceId = InstanceId;
    runtime.instanceObjectIndex = InstanceObjectIndex;
    runtime.objectName = ObjectName;
    runtime.refuseInstanceWrite = RefuseManagedWrite;
    runtime.instanceWritesChecked = &g_ManagedObjectState.checks;
    runtime.destroyPhysicsObject = DestroyPhysicsObject;
    runtime.releaseRoots = Instance_ForgetPrototype;

    g_VmHooks.currentRoomName = CurrentRoomName;
    g_VmHooks.gameEnding = GameEnding;
    g_VmHooks.firstInstanceOfTarget = InstanceIterator_First;

    Chunk_SetReader("OBJT", OBJT_Load, ObjectTable_Free);
    Chunk_SetReader("ROOM", ROOM_Load, nullptr);
    Chunk_SetReader("SPRT", Sprite_ReadChunk, Sprite_ResetTable);
    Chunk_SetReader("OPTN", OPTN_Load, Options_Reset);
    Chunk_SetReader("TMLN", TMLN_Load, TimeLine_ResetTable);
    Chunk_SetReader("LANG", LANG_Load, Language_Reset);
    Chunk_SetReader("TAGS", TAGS_Load, TagManager_Reset);
}

#include "engine/world/instance.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/world/collision_tree.h"
#include "engine/world/event_phases.h"
#include "engine/world/objects.h"
#include "engine/world/room.h"
#include "engine/world/step_state.h"
#include "engine/runtime/containers/hash_table.h"
#include "engine/runtime/gc_object_table.h"
#include "engine/runtime/gc_owner.h"
#include "engine/world/instance_geometry.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_kinds.h"
#include "engine/runtime/object_prototypes.h"
#include "engine/runtime/runtime_error.h"
#include "engine/sprites/sprite_table.h"

int32_t g_LastInstanceId = kFirstInstanceId - 1;
bool g_KeepAllInCollisionTree = false;
bool g_ActiveListDirty = false;
bool g_DeactivatedListDirty = false;
float g_GlobalDrawDepth = 0.0f;

namespace {

constexpr double kSnapTolerance = 0.0001;

KZObjectBase* s_instancePrototype = nullptr;

// Made on first use: the memory manager is not ready during static
// initialisation.
CHashTable<CInstance>& IdTable()
{
    static CHashTable<CInstance> table;
    if (table.BucketCount() == 0)
        table.Create(512);
    return table;
}

double SnapToInteger(double value)
{
    const double nearest = std::round(value);
    return std::fabs(value - nearest) < kSnapTolerance ? nearest : value;
}

void Queue(CInstance* instance)
{
    instance->m_Instflags |= kInstFlagBBoxDirty;
    CollisionTree_MarkDirty(instance);
}

void SetFlag(CInstance* instance, uint32_t bit, bool on)
{
    if (on)
        instance->m_Instflags |= bit;
    else
        instance->m_Instflags &= ~bit;
}

void ComputeComponents(CInstance* instance)
{
    const double radians = static_cast<double>(instance->i_direction) * M_PI / 180.0;
    const double speed = instance->i_speed;
    instance->i_hspeed = static_cast<float>(SnapToInteger(speed * std::cos(radians)));
    instance->i_vspeed = static_cast<float>(SnapToInteger(-speed * std::sin(radians)));
    Queue(instance);
}

void ComputeSpeedAndDirection(CInstance* instance)
{
    const double h = instance->i_hspeed;
    const double v = instance->i_vspeed;
    double direction;
    if (h != 0.0) {
        direction = std::atan2(v, h) * 180.0 / M_PI;
        direction = direction <= 0.0 ? -direction : 360.0 - direction;
    } else if (v > 0.0) {
        direction = 270.0;
    } else if (v < 0.0) {
        direction = 90.0;
    } else {
        direction = 0.0;
    }
    direction = std::fmod(SnapToInteger(direction), 360.0);
    instance->i_direction = static_cast<float>(direction);
    instance->i_speed = static_cast<float>(SnapToInteger(std::sqrt(h * h + v * v)));
    Queue(instance);
}

void LeaveObjectLists(CInstance* instance)
{
    if (instance->m_pObject != nullptr)
        instance->m_pObject->RemoveInstance(instance);
}

// Steps 2 to 6 of the set-object step; the object change skips joining the
// lists and taking depth and the managed setting.
void TakeObjectSettings(CInstance* instance, int32_t index, bool add, bool objectChange)
{
    CObject* object = ObjectType_Find(index);
    if (object == nullptr)
        return;
    instance->m_pObject = object;
    if (add && !objectChange)
        object->AddInstance(instance);
    instance->i_maskindex = object->maskIndex;
    if (!objectChange)
        instance->i_depth = static_cast<float>(object->objectDepth);
    if ((object->flags & kObjectFlagSolid) != 0) {
        instance->m_Instflags |= kInstFlagSolid;
        Queue(instance);
    } else {
        instance->m_Instflags &= ~kInstFlagSolid;
        if (!g_KeepAllInCollisionTree && (object->flags & (kObjectFlagCollisionPair | kObjectFlagInTreeOnDemand)) == 0)
            CollisionTree_RemoveInstance(instance);
    }
    SetFlag(instance, kInstFlagVisible, (object->flags & kObjectFlagVisible) != 0);
    SetFlag(instance, kInstFlagPersistent, (object->flags & kObjectFlagPersistent) != 0);
    CInstance_SetSpriteIndex(instance, object->spriteIndex);
    if (!objectChange)
        SetFlag(instance, kInstFlagManaged, (object->flags & kObjectFlagManaged) != 0);
    Queue(instance);
}

void ReleaseOwnMembers(CInstance* instance) { KZObjectBase_ReleaseMemberMap(instance); }

void SetListsDirtyWhen(bool changed)
{
    if (changed) {
        g_ActiveListDirty = true;
        g_DeactivatedListDirty = true;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

CInstance::CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToObjectLists)
    : KZObjectBase(0, kSlotKindUnset),
      m_createdPass(g_EventPass),
      i_id(id),
      i_objectindex(objectIndex),
      i_x(x),
      i_y(y),
      i_xstart(x),
      i_ystart(y),
      i_xprevious(x),
      i_yprevious(y)
{
    std::fill(std::begin(timer), std::end(timer), -1);
    for (InstanceListLink& link : m_links) {
        link.next = &link;
        link.prev = &link;
        link.list = nullptr;
    }
    CInstance_SetObject(this, objectIndex, addToObjectLists);
    KZObjectBase_Register(this);
    m_kind = OBJECT_KIND_INSTANCE;
    m_prototype = Instance_GetPrototype();
    GC_WriteBarrier(this, m_prototype);
}

CInstance::~CInstance()
{
    if (!m_unlinked) {
        Instance_RemoveFromPendingLists(this);
        CInstance_DestroyPhysicsObject(this);
        CollisionTree_RemoveInstance(this);
        LeaveObjectLists(this);
    }
    Mem_Free(pPath);
    pPath = nullptr;
    m_pSkeletonAnimation = nullptr;
    m_pCollisionSkeleton = nullptr;
    m_pSequenceInstance = nullptr;
    if (m_gcIndex >= 0) {
        GCObjectTable_Remove(m_gcIndex);
        m_gcIndex = -1;
    }
}

CInstance* CInstance_Create(float x, float y, int32_t id, int32_t objectIndex, bool addToObjectLists)
{
    return new CInstance(x, y, id, objectIndex, addToObjectLists);
}

bool CInstance::Mark(uint32_t* bitmap, int32_t bits)
{
    if (!KZObjectBase::Mark(bitmap, bits))
        return false;
    if (m_pSequenceInstance != nullptr)
        m_pSequenceInstance->QueueMark(false);
    return true;
}

void CInstance::PreFree()
{
    Instance_RemoveFromPendingLists(this);
    CInstance_DestroyPhysicsObject(this);
    CollisionTree_RemoveInstance(this);
    LeaveObjectLists(this);
    m_pSkeletonAnimation = nullptr;
    m_pCollisionSkeleton = nullptr;
    // An instance the room code forgot to take out of the id table must not
    // be found there once it is freed.
    if (Instance_FindById(i_id) == this)
        Instance_RemoveFromIdTable(this);
    KZObjectBase::PreFree();
    m_unlinked = true;
}

void CInstance::Free(bool keepSmallMap)
{
    PreFree();
    ReleaseMembers(keepSmallMap, nullptr);
    delete this;
}

void CInstance::ThreadFree(bool keepSmallMap, GCDecrefList* list)
{
    ReleaseMembers(keepSmallMap, list);
    delete this;
}

KZObjectBase* Instance_GetPrototype()
{
    if (s_instancePrototype == nullptr) {
        KZObjectBase* prototype = KZObjectBase_Allocate(0, kSlotKindUnset, OBJECT_KIND_STRUCT, false);
        JS_InitPlainStruct(prototype);
        prototype->m_className = "[[Instance]]";
        GC_AddRoot(prototype);
        s_instancePrototype = prototype;
    }
    return s_instancePrototype;
}

void Instance_ForgetPrototype() { s_instancePrototype = nullptr; }

// ---------------------------------------------------------------------------
// Objects

void CInstance_SetObject(CInstance* instance, int32_t objectIndex, bool addToObjectLists)
{
    instance->i_objectindex = objectIndex == -1 ? 0 : objectIndex;
    LeaveObjectLists(instance);
    instance->m_pObject = nullptr;
    TakeObjectSettings(instance, objectIndex, addToObjectLists, false);
}

void CInstance_SetObjectIndex(CInstance* instance, int32_t objectIndex)
{
    g_ObjectChanges.AddUnique(instance);
    instance->m_Instflags |= kInstFlagObjectChangePending;
    instance->i_objectindex = objectIndex;
    if (instance->m_pOldObject == nullptr)
        instance->m_pOldObject = instance->m_pObject;
    TakeObjectSettings(instance, objectIndex, false, true);
    CInstance_DestroyPhysicsObject(instance);
    if (instance->m_pObject != nullptr && instance->m_pObject->usesPhysics)
        CInstance_CreatePhysicsObject(instance, g_CurrentRoom);
}

void CInstance_FinishObjectChange(CInstance* instance)
{
    if (instance->m_pOldObject != nullptr)
        instance->m_pOldObject->RemoveInstance(instance);
    instance->m_pOldObject = nullptr;
    if (instance->m_pObject != nullptr)
        instance->m_pObject->AddInstance(instance);
    instance->m_Instflags &= ~kInstFlagObjectChangePending;
}

void CInstance_CopyFrom(CInstance* instance, const CInstance* source, bool addToObjectLists)
{
    LeaveObjectLists(instance);
    instance->i_lastImageNumber = -1.0f;
    instance->i_id = source->i_id;
    instance->i_spriteindex = source->i_spriteindex;
    instance->i_sequencePos = source->i_sequencePos;
    instance->i_lastSequencePos = source->i_lastSequencePos;
    instance->i_sequenceDir = source->i_sequenceDir;
    instance->i_imageindex = source->i_imageindex;
    instance->m_pendingImageAdd = source->m_pendingImageAdd;
    instance->i_imagespeed = source->i_imagespeed;
    instance->i_imagescalex = source->i_imagescalex;
    instance->i_imagescaley = source->i_imagescaley;
    instance->i_imageangle = source->i_imageangle;
    instance->i_imagealpha = source->i_imagealpha;
    instance->i_imageblend = source->i_imageblend;
    instance->i_maskindex = source->i_maskindex;
    instance->i_depth = source->i_depth;
    instance->i_x = source->i_x;
    instance->i_y = source->i_y;
    instance->i_xstart = source->i_xstart;
    instance->i_ystart = source->i_ystart;
    instance->i_xprevious = source->i_xprevious;
    instance->i_yprevious = source->i_yprevious;
    instance->i_direction = source->i_direction;
    instance->i_speed = source->i_speed;
    instance->i_friction = source->i_friction;
    instance->i_gravity = source->i_gravity;
    instance->i_gravitydir = source->i_gravitydir;
    instance->i_hspeed = source->i_hspeed;
    instance->i_vspeed = source->i_vspeed;
    if (source->HasFlag(kInstFlagBBoxDirty))
        Queue(instance);
    std::copy(std::begin(source->i_bbox), std::end(source->i_bbox), std::begin(instance->i_bbox));
    instance->i_objectindex = source->i_objectindex;
    instance->m_pObject = source->m_pObject;
    if (addToObjectLists && instance->m_pObject != nullptr)
        instance->m_pObject->AddInstance(instance);
    std::copy(std::begin(source->timer), std::end(source->timer), std::begin(instance->timer));

    ReleaseOwnMembers(instance);
    if (const SlotHashMap* members = source->MemberMap()) {
        SlotHashMap_Init(&instance->varMap, kSlotHashMapStartCapacity);
        GCOwnerScope owner(instance);
        for (int32_t i = 0; i < members->capacity; ++i) {
            const SlotHashEntry& entry = members->entries[i];
            if (entry.hash == 0)
                continue;
            RValue* value = SlotValuePool_Take();
            RValue_CopyConstruct(value, entry.value);
            SlotHashMap_Insert(&instance->varMap, entry.id, value);
        }
    }

    instance->m_Instflags = source->m_Instflags;
    if (source->pPath != nullptr) {
        const InstancePathState& from = *source->pPath;
        CInstance_SetPathIndex(instance, from.i_pathindex);
        CInstance_SetPathPosition(instance, from.i_pathposition);
        CInstance_SetPathSpeed(instance, from.i_pathspeed);
        CInstance_SetPathScale(instance, from.i_pathscale);
        CInstance_SetPathOrientation(instance, from.i_pathorientation);
        CInstance_SetPathEndAction(instance, from.i_pathend);
        CInstance_SetPathPositionPrevious(instance, from.i_pathpositionprevious);
        CInstance_SetTimelineIndex(instance, from.i_timelineindex);
        CInstance_SetTimelinePrevPosition(instance, from.i_timelineprevposition);
        CInstance_SetTimelinePosition(instance, from.i_timelineposition);
        CInstance_SetTimelineSpeed(instance, from.i_timelinespeed);
    }
    instance->m_pCreationCode = source->m_pCreationCode;
    instance->m_pPreCreateCode = source->m_pPreCreateCode;
    instance->m_layerID = source->m_layerID;
}

// ---------------------------------------------------------------------------
// Setters

void CInstance_MarkBBoxDirty(CInstance* instance) { Queue(instance); }

void CInstance_SetPosition(CInstance* instance, float x, float y)
{
    if (x == instance->i_x && y == instance->i_y && instance->m_pSkeletonAnimation == nullptr)
        return;
    instance->i_x = x;
    instance->i_y = y;
    Queue(instance);
}

void CInstance_UpdateSimpleDrawFlag(CInstance* instance)
{
    const bool simple = instance->i_imagescalex == 1.0f && instance->i_imagescaley == 1.0f &&
                        instance->i_imageangle == 0.0f && instance->i_imageblend == 0xFFFFFF &&
                        instance->i_imagealpha == 1.0f;
    SetFlag(instance, kInstFlagSimpleDraw, simple);
}

void CInstance_SetImageXScale(CInstance* instance, float value)
{
    if (value == instance->i_imagescalex)
        return;
    instance->i_imagescalex = value;
    CInstance_UpdateSimpleDrawFlag(instance);
    Queue(instance);
}

void CInstance_SetImageYScale(CInstance* instance, float value)
{
    if (value == instance->i_imagescaley)
        return;
    instance->i_imagescaley = value;
    CInstance_UpdateSimpleDrawFlag(instance);
    Queue(instance);
}

void CInstance_SetImageAngle(CInstance* instance, float value)
{
    if (value == instance->i_imageangle)
        return;
    instance->i_imageangle = value;
    CInstance_UpdateSimpleDrawFlag(instance);
    Queue(instance);
}

void CInstance_SetSpeed(CInstance* instance, float speed)
{
    if (speed == instance->i_speed)
        return;
    instance->i_speed = speed;
    ComputeComponents(instance);
}

void CInstance_SetDirection(CInstance* instance, float direction)
{
    double wrapped = std::fmod(static_cast<double>(direction), 360.0);
    if (wrapped < 0.0)
        wrapped += 360.0;
    instance->i_direction = static_cast<float>(wrapped);
    ComputeComponents(instance);
}

void CInstance_SetHSpeed(CInstance* instance, float value)
{
    if (value == instance->i_hspeed)
        return;
    instance->i_hspeed = value;
    ComputeSpeedAndDirection(instance);
}

void CInstance_SetVSpeed(CInstance* instance, float value)
{
    if (value == instance->i_vspeed)
        return;
    instance->i_vspeed = value;
    ComputeSpeedAndDirection(instance);
}

void CInstance_SetMaskIndex(CInstance* instance, int32_t index)
{
    if (index == instance->i_maskindex)
        return;
    instance->i_maskindex = index;
    Queue(instance);
}

void CInstance_SetSpriteIndex(CInstance* instance, int32_t index)
{
    if (index == instance->i_spriteindex)
        return;
    instance->m_pSkeletonAnimation = nullptr;
    instance->i_lastImageNumber = -1.0f;
    instance->i_spriteindex = index;
    if (const CSprite* sprite = Sprite_Get(index)) {
        if (static_cast<int32_t>(instance->i_imageindex) >= sprite->frameCount)
            instance->i_imageindex = 0.0f;
    }
    instance->m_pendingImageAdd = 0.0f;
    Queue(instance);
}

void CInstance_SetImageIndex(CInstance* instance, float value)
{
    instance->i_imageindex = value;
    instance->m_pendingImageAdd = 0.0f;
}

void CInstance_SetAlarm(CInstance* instance, int32_t n, int32_t value)
{
    if (n >= 0 && n < kInstanceAlarmCount)
        instance->timer[n] = value;
}

int32_t CInstance_GetAlarm(const CInstance* instance, int32_t n)
{
    return n >= 0 && n < kInstanceAlarmCount ? instance->timer[n] : -1;
}

void CInstance_ApplyFriction(CInstance* instance)
{
    const float friction = instance->i_friction;
    if (friction != 0.0f) {
        const float speed = instance->i_speed;
        float next = speed > 0.0f ? speed - friction : speed + friction;
        if ((speed > 0.0f && next < 0.0f) || (speed < 0.0f && next > 0.0f))
            next = 0.0f;
        if (speed != 0.0f)
            CInstance_SetSpeed(instance, next);
    }
    if (instance->i_gravity != 0.0f)
        CInstance_AddMotion(instance, instance->i_gravitydir, instance->i_gravity);
}

void CInstance_AddMotion(CInstance* instance, float direction, float amount)
{
    const double radians = static_cast<double>(direction) * M_PI / 180.0;
    instance->i_hspeed = static_cast<float>(instance->i_hspeed + std::cos(radians) * amount);
    instance->i_vspeed = static_cast<float>(instance->i_vspeed - std::sin(radians) * amount);
    ComputeSpeedAndDirection(instance);
}

// ---------------------------------------------------------------------------
// Path state

InstancePathState* CInstance_GetOrCreatePath(CInstance* instance)
{
    if (instance->pPath == nullptr) {
        void* memory = KAVO_ALLOC(sizeof(InstancePathState), true);
        if (memory == nullptr)
            return nullptr;
        instance->pPath = new (memory) InstancePathState();
    }
    return instance->pPath;
}

namespace {

template <typename T>
void SetPathField(CInstance* instance, T InstancePathState::*field, T value)
{
    if (InstancePathState* path = CInstance_GetOrCreatePath(instance))
        path->*field = value;
}

float Clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

}  // namespace

void CInstance_SetPathIndex(CInstance* instance, int32_t value) { SetPathField(instance, &InstancePathState::i_pathindex, value); }
void CInstance_SetPathPosition(CInstance* instance, float value)
{
    SetPathField(instance, &InstancePathState::i_pathposition, Clamp01(value));
}
void CInstance_SetPathPositionPrevious(CInstance* instance, float value)
{
    SetPathField(instance, &InstancePathState::i_pathpositionprevious, Clamp01(value));
}
void CInstance_SetPathSpeed(CInstance* instance, float value) { SetPathField(instance, &InstancePathState::i_pathspeed, value); }
void CInstance_SetPathScale(CInstance* instance, float value) { SetPathField(instance, &InstancePathState::i_pathscale, value); }
void CInstance_SetPathOrientation(CInstance* instance, float value)
{
    SetPathField(instance, &InstancePathState::i_pathorientation, value);
}
void CInstance_SetPathEndAction(CInstance* instance, int32_t value) { SetPathField(instance, &InstancePathState::i_pathend, value); }
void CInstance_SetPathXStart(CInstance* instance, float value) { SetPathField(instance, &InstancePathState::i_pathxstart, value); }
void CInstance_SetPathYStart(CInstance* instance, float value) { SetPathField(instance, &InstancePathState::i_pathystart, value); }
void CInstance_SetTimelineIndex(CInstance* instance, int32_t value)
{
    SetPathField(instance, &InstancePathState::i_timelineindex, value);
}
void CInstance_SetTimelinePrevPosition(CInstance* instance, float value)
{
    SetPathField(instance, &InstancePathState::i_timelineprevposition, value);
}
void CInstance_SetTimelinePosition(CInstance* instance, float value)
{
    SetPathField(instance, &InstancePathState::i_timelineposition, value);
}
void CInstance_SetTimelineSpeed(CInstance* instance, float value)
{
    SetPathField(instance, &InstancePathState::i_timelinespeed, value);
}

int32_t CInstance_GetPathIndex(const CInstance* instance) { return instance->pPath ? instance->pPath->i_pathindex : -1; }
float CInstance_GetPathPosition(const CInstance* instance) { return instance->pPath ? instance->pPath->i_pathposition : 0.0f; }
float CInstance_GetPathPositionPrevious(const CInstance* instance)
{
    return instance->pPath ? instance->pPath->i_pathpositionprevious : 0.0f;
}
float CInstance_GetPathSpeed(const CInstance* instance) { return instance->pPath ? instance->pPath->i_pathspeed : 0.0f; }
float CInstance_GetPathScale(const CInstance* instance) { return instance->pPath ? instance->pPath->i_pathscale : 1.0f; }
float CInstance_GetPathOrientation(const CInstance* instance)
{
    return instance->pPath ? instance->pPath->i_pathorientation : 0.0f;
}
int32_t CInstance_GetPathEndAction(const CInstance* instance) { return instance->pPath ? instance->pPath->i_pathend : 0; }
int32_t CInstance_GetTimelineIndex(const CInstance* instance)
{
    return instance->pPath ? instance->pPath->i_timelineindex : -1;
}
float CInstance_GetTimelinePosition(const CInstance* instance)
{
    return instance->pPath ? instance->pPath->i_timelineposition : -1.0f;
}
float CInstance_GetTimelineSpeed(const CInstance* instance)
{
    return instance->pPath ? instance->pPath->i_timelinespeed : -1.0f;
}

// ---------------------------------------------------------------------------
// Depth, activation, unlinking

float Instance_GetDepthOrGlobal(const KZObjectBase* object)
{
    if (object != nullptr && object->m_kind == OBJECT_KIND_INSTANCE)
        return static_cast<const CInstance*>(object)->i_depth;
    return g_GlobalDrawDepth;
}

void CInstance_Activate(CInstance* instance)
{
    if (instance->HasFlag(kInstFlagOnDeactivatedList))
        g_ActivationChanges.AddUnique(instance);
    const bool wasDeactivated = instance->HasFlag(kInstFlagDeactivated);
    if (wasDeactivated)
        CollisionTree_MarkDirty(instance);
    instance->m_Instflags &= ~kInstFlagDeactivated;
    SetListsDirtyWhen(wasDeactivated);
}

void CInstance_Deactivate(CInstance* instance)
{
    if (!instance->HasFlag(kInstFlagOnDeactivatedList))
        g_ActivationChanges.AddUnique(instance);
    const bool wasDeactivated = instance->HasFlag(kInstFlagDeactivated);
    instance->m_Instflags |= kInstFlagDeactivated;
    SetListsDirtyWhen(!wasDeactivated);
}

void CInstance_SetDeactivated(CInstance* instance, bool deactivated)
{
    const bool wasDeactivated = instance->HasFlag(kInstFlagDeactivated);
    if (wasDeactivated && !deactivated)
        CollisionTree_MarkDirty(instance);
    SetFlag(instance, kInstFlagDeactivated, deactivated);
    SetListsDirtyWhen(wasDeactivated != deactivated);
}

void CInstance_Unlink(CInstance* instance)
{
    Instance_RemoveFromPendingLists(instance);
    CollisionTree_RemoveInstance(instance);
    LeaveObjectLists(instance);
}

// ---------------------------------------------------------------------------
// The instance-id table

int32_t Instance_NextId()
{
    if (g_LastInstanceId >= INT32_MAX) {
        ReportRuntimeError("No instance ids left: the last id given was %d", g_LastInstanceId);
        return -1;
    }
    return ++g_LastInstanceId;
}

CInstance* Instance_FindById(int32_t id)
{
    if (id < 0)
        return nullptr;
    return IdTable().Find(id);
}

void Instance_AddToIdTable(CInstance* instance)
{
    if (instance != nullptr)
        IdTable().Insert(instance->i_id, instance);
}

void Instance_RemoveFromIdTable(CInstance* instance)
{
    if (instance != nullptr)
        IdTable().Delete(instance->i_id);
}

void Instance_ClearIdTable()
{
    CHashTable<CInstance>& table = IdTable();
    for (int32_t b = 0; b < table.BucketCount(); ++b) {
        while (table.BucketAt(b).head != nullptr) {
            const auto* head = table.BucketAt(b).head;
            CInstance* instance = head->value;
            // A head filed under another key than its instance's id is left
            // to the final clear.
            if (instance == nullptr || head->key != instance->i_id || !table.Delete(instance->i_id))
                break;
            delete instance;
        }
    }
    table.Clear(true);
}

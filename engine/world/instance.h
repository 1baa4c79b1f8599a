// CInstance: one live instance of an object in a room. Its script variables
// live in the member map of its KZObjectBase part (kind 1) like any struct's;
// after that part come the built-in fields that the engine reads and writes
// directly (i_ the values scripts see, m_ the engine's state).
// Invariant: derived values are only changed through the setters below, so
// speed/direction and hspeed/vspeed agree, the simple-draw bit 14 matches the
// image fields, and every change that moves the collision shape sets the
// bounding-box-dirty bit 3 and queues the collision update. Instances are
// freed by the collector only; Instance_FindById never hands out an instance
// that has left the id table.
// May call: the object model and collector, the objects table, the room,
// the step's pending lists, the collision tree, the geometry layer.
#pragma once

#include <cstdint>

#include "engine/runtime/object_base.h"
#include "engine/runtime/variables.h"

class CObject;
class CRoom;
struct GCDecrefList;

// m_Instflags bits.
constexpr uint32_t kInstFlagDeleted = 1u << 0;
constexpr uint32_t kInstFlagDeactivated = 1u << 1;
constexpr uint32_t kInstFlagCreated = 1u << 2;
constexpr uint32_t kInstFlagBBoxDirty = 1u << 3;
constexpr uint32_t kInstFlagVisible = 1u << 4;
constexpr uint32_t kInstFlagSolid = 1u << 5;
constexpr uint32_t kInstFlagPersistent = 1u << 6;
constexpr uint32_t kInstFlagDestroying = 1u << 7;
constexpr uint32_t kInstFlagPreciseMask = 1u << 9;
constexpr uint32_t kInstFlagOnLayer = 1u << 10;
constexpr uint32_t kInstFlagTimelineRunning = 1u << 11;
constexpr uint32_t kInstFlagTimelineLoop = 1u << 12;
constexpr uint32_t kInstFlagSimpleDraw = 1u << 14;
constexpr uint32_t kInstFlagInCollisionTree = 1u << 15;
constexpr uint32_t kInstFlagSequenceA = 1u << 16;
constexpr uint32_t kInstFlagInSequence = 1u << 17;
constexpr uint32_t kInstFlagSequenceB = 1u << 23;
constexpr uint32_t kInstFlagObjectChangePending = 1u << 18;
constexpr uint32_t kInstFlagOnDeactivatedList = 1u << 19;
constexpr uint32_t kInstFlagMarkedForDestroy = 1u << 20;
constexpr uint32_t kInstFlagManaged = 1u << 21;
constexpr uint32_t kInstFlagDestroyRunsEvent = 1u << 22;
constexpr uint32_t kInstFlagDrawnBySequence = 1u << 24;
// Bits 16, 17 and 23 of an instance made by a sequence.
constexpr uint32_t kInstFlagsFromSequence = kInstFlagSequenceA | kInstFlagInSequence | kInstFlagSequenceB;
// Skipped by iteration and collision.
constexpr uint32_t kInstFlagsGone = kInstFlagDeleted | kInstFlagMarkedForDestroy;

constexpr int32_t kInstanceAlarmCount = 12;

// Path and timeline state, made on the first write of any of its fields.
struct InstancePathState {
    int32_t i_pathindex = -1;
    float i_pathposition = 0.0f;
    float i_pathpositionprevious = 0.0f;
    float i_pathspeed = 0.0f;
    float i_pathscale = 0.0f;
    float i_pathorientation = 0.0f;
    int32_t i_pathend = 0;  // 0 stop, 1 restart, 2 continue, 3 reverse
    float i_pathxstart = 0.0f;
    float i_pathystart = 0.0f;
    int32_t i_timelineindex = -1;
    float i_timelineprevposition = 0.0f;
    float i_timelineposition = 0.0f;
    float i_timelinespeed = 1.0f;
};

// A link of an intrusive list; an unlinked link points at itself.
struct InstanceListLink {
    InstanceListLink* next;
    InstanceListLink* prev;
    void* list;  // the list the link is on, null when on none
};
// m_links: the first two belong to the room's event lists, the third is the
// with-statement list.
constexpr int32_t kInstanceWithLink = 2;

class CInstance : public KZObjectBase {
public:
    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToObjectLists);
    ~CInstance() override;

    bool Mark(uint32_t* bitmap, int32_t bits) override;
    void Free(bool keepSmallMap) override;
    void ThreadFree(bool keepSmallMap, GCDecrefList* list) override;
    void PreFree() override;

    bool HasFlag(uint32_t bit) const { return (m_Instflags & bit) != 0; }
    // Destroyed, or marked for deferred destruction.
    bool IsGone() const { return (m_Instflags & kInstFlagsGone) != 0; }

    int64_t m_createdPass;
    CObject* m_pObject = nullptr;
    void* m_pPhysicsObject = nullptr;
    void* m_pSkeletonAnimation = nullptr;
    void* m_pCollisionSkeleton = nullptr;
    KZObjectBase* m_pSequenceInstance = nullptr;
    uint32_t m_Instflags = kInstFlagDrawnBySequence;
    int32_t i_id;
    int32_t i_objectindex;
    int32_t i_spriteindex = -1;
    float i_sequencePos = 0.0f;
    float i_lastSequencePos = 0.0f;
    float i_sequenceDir = 1.0f;
    float i_imageindex = 0.0f;
    float m_pendingImageAdd = 0.0f;
    float i_imagespeed = 1.0f;
    float i_imagescalex = 1.0f;
    float i_imagescaley = 1.0f;
    float i_imageangle = 0.0f;
    float i_imagealpha = 1.0f;
    uint32_t i_imageblend = 0xFFFFFF;
    float i_x;
    float i_y;
    float i_xstart;
    float i_ystart;
    float i_xprevious;
    float i_yprevious;
    float i_direction = 0.0f;
    float i_speed = 0.0f;
    float i_friction = 0.0f;
    float i_gravitydir = 270.0f;
    float i_gravity = 0.0f;
    float i_hspeed = 0.0f;
    float i_vspeed = 0.0f;
    float i_bbox[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // left, top, right, bottom
    int32_t timer[kInstanceAlarmCount];
    int64_t m_destroyFrame = -1;
    InstancePathState* pPath = nullptr;
    void* m_pCreationCode = nullptr;
    void* m_pPreCreateCode = nullptr;
    CObject* m_pOldObject = nullptr;
    int32_t m_layerID = -1;
    int32_t i_maskindex = -1;
    int16_t m_nMouseOver = 2;
    CInstance* m_pNext = nullptr;
    CInstance* m_pPrev = nullptr;
    InstanceListLink m_links[3];
    float i_depth = 0.0f;
    float i_lastImageNumber = -1.0f;
    int32_t m_reserved2 = -1;
    // Set once PreFree has taken the instance out of the engine's lists, so
    // that the destructor, which may run on the collector's thread, leaves
    // the main thread's lists alone.
    bool m_unlinked = false;
};

// Bounding-box edges in i_bbox.
enum InstanceBBoxEdge : int32_t { BBOX_LEFT = 0, BBOX_TOP = 1, BBOX_RIGHT = 2, BBOX_BOTTOM = 3 };

// A new instance (the caller registers it: root entry, id table, room).
CInstance* CInstance_Create(float x, float y, int32_t id, int32_t objectIndex, bool addToObjectLists);

void CInstance_SetObject(CInstance* instance, int32_t objectIndex, bool addToObjectLists);
void CInstance_SetObjectIndex(CInstance* instance, int32_t objectIndex);
void CInstance_FinishObjectChange(CInstance* instance);
void CInstance_CopyFrom(CInstance* instance, const CInstance* source, bool addToObjectLists);

void CInstance_SetPosition(CInstance* instance, float x, float y);
void CInstance_SetImageXScale(CInstance* instance, float value);
void CInstance_SetImageYScale(CInstance* instance, float value);
void CInstance_SetImageAngle(CInstance* instance, float value);
void CInstance_SetSpeed(CInstance* instance, float speed);
void CInstance_SetDirection(CInstance* instance, float direction);
void CInstance_SetHSpeed(CInstance* instance, float value);
void CInstance_SetVSpeed(CInstance* instance, float value);
void CInstance_SetMaskIndex(CInstance* instance, int32_t index);
void CInstance_UpdateSimpleDrawFlag(CInstance* instance);
void CInstance_SetSpriteIndex(CInstance* instance, int32_t index);
// image_index: stores and clears the pending add.
void CInstance_SetImageIndex(CInstance* instance, float value);
void CInstance_SetAlarm(CInstance* instance, int32_t n, int32_t value);
int32_t CInstance_GetAlarm(const CInstance* instance, int32_t n);
// Sets bit 3 and queues the collision update.
void CInstance_MarkBBoxDirty(CInstance* instance);

void CInstance_ApplyFriction(CInstance* instance);
void CInstance_AddMotion(CInstance* instance, float direction, float amount);

// Path state: the setters make the state on first use; the getters give the
// defaults (path index -1, scale 1, timeline index/position/speed -1, the
// rest 0) while there is none.
InstancePathState* CInstance_GetOrCreatePath(CInstance* instance);
void CInstance_SetPathIndex(CInstance* instance, int32_t value);
void CInstance_SetPathPosition(CInstance* instance, float value);
void CInstance_SetPathPositionPrevious(CInstance* instance, float value);
void CInstance_SetPathSpeed(CInstance* instance, float value);
void CInstance_SetPathScale(CInstance* instance, float value);
void CInstance_SetPathOrientation(CInstance* instance, float value);
void CInstance_SetPathEndAction(CInstance* instance, int32_t value);
void CInstance_SetPathXStart(CInstance* instance, float value);
void CInstance_SetPathYStart(CInstance* instance, float value);
void CInstance_SetTimelineIndex(CInstance* instance, int32_t value);
void CInstance_SetTimelinePrevPosition(CInstance* instance, float value);
void CInstance_SetTimelinePosition(CInstance* instance, float value);
void CInstance_SetTimelineSpeed(CInstance* instance, float value);
int32_t CInstance_GetPathIndex(const CInstance* instance);
float CInstance_GetPathPosition(const CInstance* instance);
float CInstance_GetPathPositionPrevious(const CInstance* instance);
float CInstance_GetPathSpeed(const CInstance* instance);
float CInstance_GetPathScale(const CInstance* instance);
float CInstance_GetPathOrientation(const CInstance* instance);
int32_t CInstance_GetPathEndAction(const CInstance* instance);
int32_t CInstance_GetTimelineIndex(const CInstance* instance);
float CInstance_GetTimelinePosition(const CInstance* instance);
float CInstance_GetTimelineSpeed(const CInstance* instance);

float Instance_GetDepthOrGlobal(const KZObjectBase* object);
// gpu_set_depth's global drawing depth.
extern float g_GlobalDrawDepth;

void CInstance_Activate(CInstance* instance);
void CInstance_Deactivate(CInstance* instance);
void CInstance_SetDeactivated(CInstance* instance, bool deactivated);

void CInstance_Unlink(CInstance* instance);

// The instance-id table (512 buckets keyed by id).
CInstance* Instance_FindById(int32_t id);
void Instance_AddToIdTable(CInstance* instance);
void Instance_RemoveFromIdTable(CInstance* instance);
void Instance_ClearIdTable();

// The last id given to an instance; a new instance takes the next one.
extern int32_t g_LastInstanceId;
// The next instance id, or -1 (after a run-time error) once every id is
// spent: the counter never wraps into the ids of objects and targets.
int32_t Instance_NextId();
// While set, non-solid instances stay in the collision tree.
extern bool g_KeepAllInCollisionTree;
// Set when an instance changes between the active and deactivated lists.
extern bool g_ActiveListDirty;
extern bool g_DeactivatedListDirty;

// The instance prototype shared by every instance ("[[Instance]]").
KZObjectBase* Instance_GetPrototype();
// GC_ReleaseRoots' part: the next game makes a new one.
void Instance_ForgetPrototype();

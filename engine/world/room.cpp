#include "engine/world/room.h"
#include "engine/world/room_hooks.h"

#include "engine/world/collision_tree.h"
#include "engine/world/event_dispatch.h"
#include "engine/world/instance_commands.h"
#include "engine/world/objects.h"
#include "engine/world/room_transitions.h"
#include "engine/world/step_state.h"
#include "engine/world/instance.h"
#include "engine/world/instance_geometry.h"
#include "engine/runtime/object_kinds.h"
#include "engine/vm/code.h"
#include "engine/runtime/runtime_error.h"

#include <algorithm>

CRoom* g_CurrentRoom = nullptr;
int32_t g_LastTileId = 0;
int32_t g_PendingDestroyCount = 0;

namespace {
// Above this many deleted instances one rebuild of the collision tree is
// cheaper than taking each out of it.
constexpr int32_t kRebuildTreeAbove = 250;

float AlphaOf(uint32_t colour) { return static_cast<float>(colour >> 24) / 255.0f; }
int32_t BlendOf(uint32_t colour) { return static_cast<int32_t>(colour & 0xFFFFFFu); }

void RemoveFromIdTable(CInstance* instance)
{
    // Another instance may hold the id now (a carried instance that took
    // over a placed one); that entry is not this instance's to remove.
    if (Instance_FindById(instance->i_id) == instance)
        Instance_RemoveFromIdTable(instance);
}

// The four registrations undone, and the instance off `list`. It forgets
// its object: the collector may free it after the object table is gone, and
// it is on no object list any more.
void Detach(RoomInstanceList* list, CInstance* instance, bool releaseRoot)
{
    RemoveFromIdTable(instance);
    CInstance_Unlink(instance);
    instance->m_pObject = nullptr;
    if (releaseRoot)
        GC_RemoveRoot(instance);
    list->Remove(instance);
}

void DeleteAll(RoomInstanceList* list)
{
    while (list->m_pFirst != nullptr)
        Detach(list, list->m_pFirst, true);
    list->m_pFirst = nullptr;
    list->m_pLast = nullptr;
    list->m_Count = 0;
}
} // namespace

void Run_SetCurrentRoom(CRoom* room) { g_CurrentRoom = room; }

// ---------------------------------------------------------------------------
// RoomInstanceList

void RoomInstanceList::Append(CInstance* instance)
{
    instance->m_pNext = nullptr;
    instance->m_pPrev = m_pLast;
    if (m_pLast != nullptr)
        m_pLast->m_pNext = instance;
    else
        m_pFirst = instance;
    m_pLast = instance;
    ++m_Count;
}

void RoomInstanceList::Prepend(CInstance* instance)
{
    instance->m_pPrev = nullptr;
    instance->m_pNext = m_pFirst;
    if (m_pFirst != nullptr)
        m_pFirst->m_pPrev = instance;
    else
        m_pLast = instance;
    m_pFirst = instance;
    ++m_Count;
}

void RoomInstanceList::Remove(CInstance* instance)
{
    if (instance->m_pPrev != nullptr)
        instance->m_pPrev->m_pNext = instance->m_pNext;
    else if (m_pFirst == instance)
        m_pFirst = instance->m_pNext;
    else
        return;  // not on this list
    if (instance->m_pNext != nullptr)
        instance->m_pNext->m_pPrev = instance->m_pPrev;
    else
        m_pLast = instance->m_pPrev;
    instance->m_pNext = nullptr;
    instance->m_pPrev = nullptr;
    --m_Count;
}

bool RoomInstanceList::Contains(const CInstance* instance) const
{
    for (const CInstance* member = m_pFirst; member != nullptr; member = member->m_pNext) {
        if (member == instance)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Construction and reset

CRoom::CRoom()
{
    RoomLayerIdMap_Init(&m_layers.layerIdMap);
    RoomElementIdMap_Init(&m_layers.elementIdMap);
    RoomInstanceElementMap_Init(&m_layers.instanceIdMap);
    Clear();
}

CRoom::~CRoom()
{
    CRoom* const previous = g_CurrentRoom;
    g_CurrentRoom = this;
    constexpr uint32_t kActiveSkip = kInstFlagDeleted | kInstFlagDeactivated | kInstFlagPersistent;
    constexpr uint32_t kDeactivatedSkip = kInstFlagDeleted | kInstFlagPersistent;
    for (CInstance* instance = m_Active.m_pFirst; instance != nullptr;) {
        CInstance* const next = instance->m_pNext;
        if ((instance->m_Instflags & kActiveSkip) == 0) {
            instance->m_Instflags |= kInstFlagDestroying;
            Event_Dispatch(instance, instance, EVENT_CLEANUP, 0);
        }
        instance = next;
    }
    for (CInstance* instance = m_Deactive.m_pFirst; instance != nullptr;) {
        CInstance* const next = instance->m_pNext;
        if ((instance->m_Instflags & kDeactivatedSkip) == 0) {
            instance->m_Instflags |= kInstFlagDestroying;
            Event_Dispatch(instance, instance, EVENT_CLEANUP, 0);
        }
        instance = next;
    }
    // The carried instances go on into the next room.
    for (CInstance* carried : g_PersistentCarry.instances) {
        if (carried != nullptr)
            RemoveInstanceKeepObject(carried, true);
    }
    Clear();
    if (g_RoomLayerHooks.roomDestroyed != nullptr)
        g_RoomLayerHooks.roomDestroyed(this);
    g_CurrentRoom = previous == this ? nullptr : previous;
}

void CRoom::Clear()
{
    m_pRecord.reset();
    m_instanceRecords.reset();
    m_tileRecords.reset();
    m_ownsRecord = false;
    m_caption.clear();
    m_width = 640;
    m_height = 480;
    m_speed = 30;
    m_persistent = false;
    m_colour = 0xC0C0C0;
    m_showColour = true;
    m_hasCreationCodeText = false;
    m_pCreationCode = nullptr;
    m_physicsWorld = false;
    m_physicsGravityX = 0;
    m_physicsGravityY = 0;
    m_physicsPixToMeters = 0.0f;
    m_backgrounds.fill(RoomBackground{});
    m_views.fill(RoomView{});
    m_enableViews = false;
    m_clearViewportBackground = false;
    m_clearDisplayBuffer = false;
    DeleteActiveInstances();
    DeleteDeactivatedInstances();
    m_createdIds.clear();
    m_tiles.clear();
    m_tileCount = 0;
    m_lastTileIndex = -1;
    m_sequenceElements.clear();
    // The tree is the running room's: a definition or a room being built
    // while another runs must not empty it.
    if (g_CurrentRoom == this || g_CurrentRoom == nullptr)
        CollisionTree_Rebuild(true);
}

void CRoom::MakeEmptyRecord()
{
    m_pRecord = std::make_shared<RoomRecord>();
    m_tileRecords = std::make_shared<RoomTileRecords>();
    m_instanceRecords.reset();
}

// ---------------------------------------------------------------------------
// Copying

void CRoom::CopyFrom(const CRoom& source, bool clearFirst, bool createInstances)
{
    if (clearFirst)
        Clear();
    m_caption = source.m_caption;
    m_width = source.m_width;
    m_height = source.m_height;
    m_speed = source.m_speed;
    m_persistent = source.m_persistent;
    m_colour = source.m_colour;
    m_showColour = source.m_showColour;
    m_hasCreationCodeText = source.m_hasCreationCodeText;
    m_pCreationCode = source.m_pCreationCode;
    m_physicsWorld = source.m_physicsWorld;
    m_physicsGravityX = source.m_physicsGravityX;
    m_physicsGravityY = source.m_physicsGravityY;
    m_physicsPixToMeters = source.m_physicsPixToMeters;
    m_backgrounds = source.m_backgrounds;
    m_views = source.m_views;
    // Each view of a copy gets its own copy of the source view's camera.
    for (size_t i = 0; i < m_views.size(); ++i)
        m_views[i].cameraID = RoomCameras_Duplicate(source.m_views[i].cameraID);
    m_enableViews = source.m_enableViews;
    m_clearViewportBackground = source.m_clearViewportBackground;
    m_clearDisplayBuffer = source.m_clearDisplayBuffer;
    m_effectLayers = source.m_effectLayers;
    m_name = source.m_name;

    if (m_ownsRecord) {
        auto record = std::make_shared<RoomRecord>();
        if (source.m_pRecord != nullptr)
            record->speed = source.m_pRecord->speed;
        m_pRecord = std::move(record);
        m_instanceRecords = source.m_instanceRecords != nullptr
                                ? std::make_shared<RoomInstanceRecords>(*source.m_instanceRecords)
                                : nullptr;
        m_tileRecords =
            source.m_tileRecords != nullptr ? std::make_shared<RoomTileRecords>(*source.m_tileRecords) : nullptr;
    } else {
        m_pRecord = source.m_pRecord;
        m_instanceRecords = source.m_instanceRecords;
        m_tileRecords = source.m_tileRecords;
    }

    // The layers first: instances made below find their layers.
    RoomLayers_CopyForRoom(this, &source);

    if (createInstances && source.m_pRecord != nullptr) {
        const bool takeTiles = source.m_tileRecords != nullptr && !source.m_tileRecords->empty();
        if (source.m_instanceRecords != nullptr && !source.m_instanceRecords->empty()) {
            m_createdIds.reserve(source.m_instanceRecords->size());
            for (const RoomInstanceRecord& record : *source.m_instanceRecords) {
                if (record.objectIndex < 0 || PersistentCarry_HasId(record.id))
                    continue;
                // Checked at load; a record added at run time may name an
                // object that is gone.
                if (!Object_Exists(record.objectIndex)) {
                    ReportRuntimeError("Creating instance for non-existing object: %d", record.objectIndex);
                    continue;
                }
                CInstance* instance = CInstance_Create(static_cast<float>(record.x), static_cast<float>(record.y),
                                                       record.id, record.objectIndex, true);
                instance->m_pCreationCode = Code_GetByIndex(record.creationCode);
                instance->m_pPreCreateCode = Code_GetByIndex(record.preCreationCode);
                CInstance_SetImageXScale(instance, record.xscale);
                CInstance_SetImageYScale(instance, record.yscale);
                instance->i_imagespeed = record.imageSpeed;
                CInstance_SetImageIndex(instance, static_cast<float>(record.imageIndex));
                instance->i_imageblend = static_cast<uint32_t>(BlendOf(record.colour));
                instance->i_imagealpha = AlphaOf(record.colour);
                CInstance_SetImageAngle(instance, record.angle);
                CRoom_RegisterInstance(this, instance, true);
                m_createdIds.push_back(record.id);
            }
        }
        if (takeTiles) {
            const RoomTileRecords& records = *source.m_tileRecords;
            m_tileCount = static_cast<int32_t>(records.size());
            ResizeTiles(m_tileCount);
            for (size_t i = 0; i < records.size(); ++i) {
                const RoomTileRecord& record = records[i];
                RoomTile& tile = m_tiles[i];
                tile.x = static_cast<float>(record.x);
                tile.y = static_cast<float>(record.y);
                tile.depth = static_cast<float>(record.depth);
                tile.background = record.background;
                tile.left = record.left;
                tile.top = record.top;
                tile.width = record.width;
                tile.height = record.height;
                tile.id = record.id;
                tile.xscale = record.xscale;
                tile.yscale = record.yscale;
                tile.blend = BlendOf(record.colour);
                tile.alpha = AlphaOf(record.colour);
                tile.visible = true;
            }
        }
    } else if (!m_ownsRecord) {
        m_tileCount = source.m_tileCount;
        m_tiles = source.m_tiles;
    }

    for (CInstance* member = source.m_Active.m_pFirst; member != nullptr; member = member->m_pNext) {
        CInstance* copy = CInstance_Create(member->i_x, member->i_y, member->i_id, member->i_objectindex, false);
        CInstance_CopyFrom(copy, member, true);
        GC_AddRoot(copy);
        m_Active.Append(copy);
        Instance_AddToIdTable(copy);
    }
    for (CInstance* member = source.m_Deactive.m_pFirst; member != nullptr; member = member->m_pNext) {
        CInstance* copy = CInstance_Create(member->i_x, member->i_y, member->i_id, member->i_objectindex, false);
        CInstance_CopyFrom(copy, member, false);
        copy->m_Instflags |= kInstFlagOnDeactivatedList;
        GC_AddRoot(copy);
        m_Deactive.Append(copy);
        Instance_AddToIdTable(copy);
    }
}

int32_t CRoom::AddInstanceRecord(float x, float y, int32_t objectIndex)
{
    auto records = m_instanceRecords != nullptr ? std::make_shared<RoomInstanceRecords>(*m_instanceRecords)
                                                : std::make_shared<RoomInstanceRecords>();
    RoomInstanceRecord record;
    record.x = static_cast<int32_t>(x);
    record.y = static_cast<int32_t>(y);
    record.objectIndex = objectIndex;
    record.id = Instance_NextId();
    if (record.id < 0)
        return -1;
    // No code: position 0 of the code table is some other piece of code.
    record.creationCode = -1;
    record.preCreationCode = -1;
    records->push_back(record);
    m_instanceRecords = std::move(records);
    return record.id;
}

void CRoom::ClearInstanceRecords() { m_instanceRecords.reset(); }

// ---------------------------------------------------------------------------
// Instances

CInstance* CRoom::CreateInstance(float x, float y, int32_t objectIndex)
{
    return CRoom_CreateInstance(this, x, y, objectIndex);
}

CInstance* CRoom::CreateInstanceAtDepth(float x, float y, int32_t depth, int32_t objectIndex)
{
    return CRoom_CreateInstanceAtDepth(this, x, y, depth, objectIndex);
}

void CRoom::AddInstance(CInstance* instance) { CRoom_AddInstance(this, instance); }

void CRoom::RemoveInstance(CInstance* instance, bool releaseRoot, bool, bool mustBeMember)
{
    RoomInstanceList* list = instance->HasFlag(kInstFlagOnDeactivatedList) ? &m_Deactive : &m_Active;
    if (mustBeMember && !list->Contains(instance))
        return;
    Detach(list, instance, releaseRoot);
}

void CRoom::RemoveInstanceKeepObject(CInstance* instance, bool detachFromLayer)
{
    CObject* const object = instance->m_pObject;
    RemoveInstance(instance, false, detachFromLayer, true);
    instance->m_pObject = object;
}

void CRoom::UnlinkInstance(CInstance* instance)
{
    for (RoomInstanceList* list : {&m_Active, &m_Deactive}) {
        if (list->Contains(instance)) {
            GC_RemoveRoot(instance);
            list->Remove(instance);
            return;
        }
    }
}

void CRoom::DeleteActiveInstances() { DeleteAll(&m_Active); }

void CRoom::DeleteDeactivatedInstances() { DeleteAll(&m_Deactive); }

void CRoom::DeleteManagedInstances()
{
    for (CInstance* instance = m_Active.m_pFirst; instance != nullptr;) {
        CInstance* const next = instance->m_pNext;
        if (instance->HasFlag(kInstFlagManaged)) {
            instance->m_Instflags &= ~kInstFlagPersistent;
            Detach(&m_Active, instance, true);
        }
        instance = next;
    }
}

void CRoom::CleanUpPersistentInstances()
{
    for (CInstance* instance = m_Active.m_pFirst; instance != nullptr;) {
        CInstance* const next = instance->m_pNext;
        if (instance->HasFlag(kInstFlagPersistent))
            Event_Dispatch(instance, instance, EVENT_CLEANUP, 0);
        instance = next;
    }
}

void CRoom::ApplyActivationChanges()
{
    for (CInstance* instance = m_Deactive.m_pFirst; instance != nullptr;) {
        CInstance* const next = instance->m_pNext;
        if (!instance->HasFlag(kInstFlagDeactivated)) {
            m_Deactive.Remove(instance);
            instance->m_Instflags &= ~kInstFlagOnDeactivatedList;
            m_Active.Append(instance);
            if (instance->m_pObject != nullptr)
                instance->m_pObject->AddInstance(instance);
        }
        instance = next;
    }
    for (CInstance* instance = m_Active.m_pFirst; instance != nullptr;) {
        CInstance* const next = instance->m_pNext;
        if (instance->HasFlag(kInstFlagDeactivated)) {
            m_Active.Remove(instance);
            if (instance->m_pObject != nullptr)
                instance->m_pObject->RemoveInstance(instance);
            instance->m_Instflags |= kInstFlagOnDeactivatedList;
            m_Deactive.Append(instance);
        }
        instance = next;
    }
}

void CRoom::ProcessPendingDestroys(bool useRollbackFrame)
{
    const int64_t limit = useRollbackFrame ? Run_GetRollbackFrame() + 1 : Run_GetConfirmedFrame();
    if (g_PendingDestroyCount > 0) {
        for (CInstance* instance = m_Active.m_pFirst; instance != nullptr && g_PendingDestroyCount > 0;) {
            CInstance* const next = instance->m_pNext;
            if (instance->HasFlag(kInstFlagMarkedForDestroy) && instance->m_destroyFrame < limit) {
                instance->m_Instflags &= ~kInstFlagMarkedForDestroy;
                if (instance->HasFlag(kInstFlagDestroyRunsEvent)) {
                    Command_DestroyInstance(instance);
                } else {
                    Event_Dispatch(instance, instance, EVENT_CLEANUP, 0);
                    if (!instance->HasFlag(kInstFlagDeleted)) {
                        instance->m_Instflags |= kInstFlagDeleted;
                        ++g_DestroyedInstanceCount;
                    }
                }
                --g_PendingDestroyCount;
            }
            instance = next;
        }
    }
    if (g_DestroyedInstanceCount <= 0) {
        g_DestroyedInstanceCount = 0;
        return;
    }
    const bool rebuild = g_DestroyedInstanceCount > kRebuildTreeAbove;
    if (rebuild)
        CollisionTree_Delete();
    for (RoomInstanceList* list : {&m_Active, &m_Deactive}) {
        for (CInstance* instance = list->m_pFirst; instance != nullptr && g_DestroyedInstanceCount > 0;) {
            CInstance* const next = instance->m_pNext;
            if (instance->HasFlag(kInstFlagDeleted)) {
                Detach(list, instance, true);
                --g_DestroyedInstanceCount;
            }
            instance = next;
        }
    }
    if (rebuild)
        CollisionTree_Rebuild(false);
    g_DestroyedInstanceCount = 0;
    g_ActiveListDirty = false;
    g_DeactivatedListDirty = false;
}

// ---------------------------------------------------------------------------
// Layers, tiles and the frame

void CRoom::AddEffectLayer(int32_t layerId)
{
    if (std::find(m_effectLayers.begin(), m_effectLayers.end(), layerId) == m_effectLayers.end())
        m_effectLayers.push_back(layerId);
}

void CRoom::RemoveEffectLayer(int32_t layerId)
{
    auto found = std::find(m_effectLayers.begin(), m_effectLayers.end(), layerId);
    if (found == m_effectLayers.end())
        return;
    *found = m_effectLayers.back();
    m_effectLayers.pop_back();
}

void CRoom::AddSequenceElement(uint32_t elementId) { m_sequenceElements.push_back(elementId); }

void CRoom::RemoveSequenceElement(uint32_t elementId)
{
    auto found = std::find(m_sequenceElements.begin(), m_sequenceElements.end(), elementId);
    if (found == m_sequenceElements.end())
        return;
    *found = m_sequenceElements.back();
    m_sequenceElements.pop_back();
}

void CRoom::ScrollBackgrounds()
{
    for (RoomBackground& background : m_backgrounds) {
        background.x += background.hspeed;
        background.y += background.vspeed;
    }
}

// Layers and their elements come with the layer system; the legacy room has
// nothing to advance per step.
void CRoom::UpdateLayers() {}

void CRoom::ResizeTiles(int32_t count) { m_tiles.resize(count > 0 ? static_cast<size_t>(count) : 0); }

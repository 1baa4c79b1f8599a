// Rooms. One CRoom type serves as a room definition (filled from its ROOM
// record, or made by room_add / room_duplicate) and as a run-time room (a
// copy of the definition made on first entry, holding the live instances,
// the live tiles and the room's settings while it runs).
// Invariants: an instance is on at most one list of one room; it is on
// m_Deactive exactly when its flag bit 19 is set; each list's count equals
// its members. Every member is a root of the collector; taking an instance
// out of a room removes its root and its id-table entry and leaves the
// freeing to the collector. Creation records are checked at load, so their
// object and code fields can be trusted here.
// May call: instances, objects, the code table, the collector's roots, the
// collision tree, event dispatch, the step's deferred lists.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/world/room_layer_records.h"

class CCode;
class DataBlock;
class CInstance;

// A room's list of instances, linked through the instances' own m_pNext and
// m_pPrev (an instance is on at most one room list at a time). New members
// go to the tail.
struct RoomInstanceList {
    CInstance* m_pFirst = nullptr;
    CInstance* m_pLast = nullptr;
    int32_t m_Count = 0;

    void Append(CInstance* instance);
    void Prepend(CInstance* instance);
    // Nothing happens for an instance that is not on this list.
    void Remove(CInstance* instance);
    bool Contains(const CInstance* instance) const;
};

// One of the 8 legacy backgrounds.
struct RoomBackground {
    bool visible = false;
    bool foreground = false;
    int32_t index = -1;
    float x = 0.0f;
    float y = 0.0f;
    bool htiled = true;
    bool vtiled = true;
    float hspeed = 0.0f;
    float vspeed = 0.0f;
    float xscale = 1.0f;
    float yscale = 1.0f;
    int32_t blend = 0xFFFFFF;
    float alpha = 1.0f;
};

// One of the 8 views.
struct RoomView {
    bool visible = false;
    float xview = 0.0f;
    float yview = 0.0f;
    float wview = 640.0f;
    float hview = 480.0f;
    int32_t xport = 0;
    int32_t yport = 0;
    int32_t wport = 640;
    int32_t hport = 480;
    float angle = 0.0f;
    int32_t hborder = 32;
    int32_t vborder = 32;
    int32_t hspeed = -1;
    int32_t vspeed = -1;
    int32_t object = -1;
    int32_t reserved = -1;
    int32_t cameraID = -1;
};

// A live legacy tile.
struct RoomTile {
    float x = 0.0f;
    float y = 0.0f;
    int32_t background = -1;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    float depth = 0.0f;
    int32_t id = 0;
    float xscale = 1.0f;
    float yscale = 1.0f;
    int32_t blend = 0xFFFFFF;
    float alpha = 1.0f;
    bool visible = true;
};

// A creation record. After loading, creationCode and preCreationCode are
// positions in the code table (Code_GetByIndex; a null entry for none).
struct RoomInstanceRecord {
    int32_t x = 0;
    int32_t y = 0;
    int32_t objectIndex = -1;  // negative: create nothing
    int32_t id = 0;
    int32_t creationCode = -1;
    float xscale = 1.0f;
    float yscale = 1.0f;
    float imageSpeed = 1.0f;
    int32_t imageIndex = 0;
    uint32_t colour = 0xFFFFFFFFu;  // low 24 bits blend, top byte alpha
    float angle = 0.0f;
    int32_t preCreationCode = -1;
};

struct RoomTileRecord {
    int32_t x = 0;
    int32_t y = 0;
    int32_t background = -1;
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    int32_t id = 0;
    float xscale = 1.0f;
    float yscale = 1.0f;
    uint32_t colour = 0xFFFFFFFFu;
};

using RoomInstanceRecords = std::vector<RoomInstanceRecord>;
using RoomTileRecords = std::vector<RoomTileRecord>;

// What a room keeps of its ROOM record once it is read: the record's own
// settings are copied into the room; the creation and tile records stay
// here, shared by the rooms that share the record (room_assign, room entry)
// and copied by a room that owns its record (room_duplicate).
struct RoomRecord {
    int32_t speed = 30;
    int32_t formatLevel = 0;
};

constexpr int32_t kRoomBackgroundCount = 8;
constexpr int32_t kRoomViewCount = 8;

class CRoom {
public:
    CRoom();
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // Back to a new room's settings; every instance leaves the room.
    void Clear();
    // Fills the room from its ROOM record at `record` (an offset into the
    // block); false, with a load error naming the chunk and offset, for a
    // field, list or record outside the block, an object index that names
    // no object or a code id outside the code table.
    bool LoadFromRecord(const DataBlock& block, uint32_t record);
    // A room made by room_add: an empty private record, speed 30.
    void MakeEmptyRecord();
    // Takes the settings and records of another room; with createInstances
    // the source's creation records make live instances (no event runs:
    // the room-change code runs them over m_createdIds).
    void CopyFrom(const CRoom& source, bool clearFirst, bool createInstances);
    // room_instance_add's core: returns the new record's id.
    int32_t AddInstanceRecord(float x, float y, int32_t objectIndex);
    void ClearInstanceRecords();

    // The instance commands' registration (CRoom_CreateInstance and
    // friends) applied to this room.
    CInstance* CreateInstance(float x, float y, int32_t objectIndex);
    CInstance* CreateInstanceAtDepth(float x, float y, int32_t depth, int32_t objectIndex);
    void AddInstance(CInstance* instance);
    void RemoveInstance(CInstance* instance, bool releaseRoot, bool detachFromLayer, bool mustBeMember);
    // RemoveInstance keeping the instance's object and its root (a
    // persistent instance carried out of a kept room).
    void RemoveInstanceKeepObject(CInstance* instance, bool detachFromLayer);
    void UnlinkInstance(CInstance* instance);
    void DeleteActiveInstances();
    void DeleteDeactivatedInstances();
    // Rollback sessions: drops the managed instances.
    void DeleteManagedInstances();
    // Clean Up event on every active persistent instance.
    void CleanUpPersistentInstances();
    // Moves instances between the active and the deactivated list as their
    // deactivated flags now say.
    void ApplyActivationChanges();
    // Destroys the instances whose deferred destroy is due and removes every
    // instance flagged deleted from the room.
    void ProcessPendingDestroys(bool useRollbackFrame);
    // The step's destroy flush (ProcessPendingDestroys by another name).
    void FlushPendingDestroys(bool withStamped) { ProcessPendingDestroys(withStamped); }

    void AddEffectLayer(int32_t layerId);
    void RemoveEffectLayer(int32_t layerId);
    void ClearEffectLayers() { m_effectLayers.clear(); }
    void AddSequenceElement(uint32_t elementId);
    void RemoveSequenceElement(uint32_t elementId);

    void ScrollBackgrounds();
    // The view scroll of each drawn frame (views follow their objects once
    // cameras exist); moves the legacy backgrounds.
    void ScrollViews() { ScrollBackgrounds(); }
    void UpdateLayers();
    bool HasPhysicsWorld() const { return false; }

    void ResizeTiles(int32_t count);

    int32_t m_lastTileIndex = -1;
    std::string m_caption;
    int32_t m_speed = 30;
    int32_t m_width = 640;
    int32_t m_height = 480;
    bool m_persistent = false;
    uint32_t m_colour = 0xC0C0C0;
    bool m_showColour = true;
    std::array<RoomBackground, kRoomBackgroundCount> m_backgrounds;
    bool m_enableViews = false;
    bool m_clearViewportBackground = false;
    bool m_clearDisplayBuffer = false;
    std::array<RoomView, kRoomViewCount> m_views;
    // The room's creation code runs when both are set.
    bool m_hasCreationCodeText = false;
    CCode* m_pCreationCode = nullptr;  // owned by the code table
    bool m_physicsWorld = false;
    int32_t m_physicsGravityX = 0;
    int32_t m_physicsGravityY = 0;
    float m_physicsPixToMeters = 0.0f;

    // Active instances in room order, and the deactivated ones.
    RoomInstanceList m_Active;
    RoomInstanceList m_Deactive;
    // Ids of the instances made from the creation records, in order.
    std::vector<int32_t> m_createdIds;

    std::shared_ptr<RoomRecord> m_pRecord;
    int32_t m_tileCount = 0;
    std::vector<RoomTile> m_tiles;
    std::shared_ptr<RoomTileRecords> m_tileRecords;
    std::shared_ptr<RoomInstanceRecords> m_instanceRecords;
    std::string m_name;
    bool m_ownsRecord = false;
    std::vector<uint32_t> m_sequenceElements;
    std::vector<int32_t> m_effectLayers;
    // The room's layers, their id maps and element cache; emptied (through
    // the layer hooks) before the room is destroyed.
    CRoomLayerState m_layers;
};

// The room being run; null between rooms.
extern CRoom* g_CurrentRoom;
void Run_SetCurrentRoom(CRoom* room);
// The id of the tile added last; new tiles continue from it.
extern int32_t g_LastTileId;
// Deferred destroys awaiting their frame (instance flag bit 20); the
// instances already flagged deleted are counted by the instance commands
// (g_DestroyedInstanceCount).
extern int32_t g_PendingDestroyCount;

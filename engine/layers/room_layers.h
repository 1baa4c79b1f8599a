// Room layers, least form: every room's ordered list of layers (ascending
// depth from head to tail, drawn from the tail), each layer's ordered list
// of elements, the lookups by layer id and by instance id, and instances on
// layers. Only instance elements exist yet: each instance of the room
// stands on a dynamic layer of its depth truncated toward zero (or on the
// layer its layer id names), and a small depth change of the only instance
// on a dynamic layer carries the layer along, merging it into a dynamic
// layer it reaches. Layers and elements are allocated one by one (no pools
// yet); a room's layer state lives here, keyed by the room, and goes with
// the room (the world tells us through g_RoomLayerHooks).
// Invariants: a layer list is ordered by ascending depth; a layer's element
// list holds the instance elements of instances not in the deactivated
// list first, then elements of other kinds, then those of deactivated
// instances; an instance's on-layer bit and layer id agree with its
// element; run-time layer ids rise strictly above every data layer id.
// Main thread only. May call: instances, the debug console.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

class CInstance;
class CRoom;
struct CRoomLayer;

constexpr uint32_t kLayerElementBackground = 1;
constexpr uint32_t kLayerElementInstance = 2;
constexpr uint32_t kLayerElementSprite = 4;
constexpr uint32_t kLayerElementTilemapKind = 5;
constexpr uint32_t kLayerElementParticleSystem = 6;
constexpr uint32_t kLayerElementTile = 7;
constexpr uint32_t kLayerElementSequence = 8;

struct CRoomLayerElement {
    uint32_t kind = 0;
    int32_t id = -1;
    bool created = false;
    const char* name = nullptr;
    CRoomLayer* layer = nullptr;
    CRoomLayerElement* next = nullptr;
    CRoomLayerElement* previous = nullptr;
    virtual ~CRoomLayerElement() = default;
};

struct CRoomLayerInstanceElement : CRoomLayerElement {
    int32_t instanceId = -1;
    CInstance* instance = nullptr;
    CRoomLayerInstanceElement() { kind = kLayerElementInstance; }
};

struct CRoomLayerElementList {
    CRoomLayerElement* head = nullptr;
    CRoomLayerElement* tail = nullptr;
    int32_t count = 0;
};

struct CRoomLayer {
    int32_t id = -1;
    int32_t depth = 0;
    float x = 0.0f;
    float y = 0.0f;
    float hspeed = 0.0f;
    float vspeed = 0.0f;
    bool visible = true;
    bool beingRemoved = false;
    bool dynamic = false;
    const char* name = nullptr;
    int32_t shader = -1;
    int32_t effectParticleSystem = -1;
    CRoomLayerElementList elements;
    CRoomLayer* next = nullptr;
    CRoomLayer* previous = nullptr;
};

// A room's part of the layer state.
struct CRoomLayerState {
    CRoomLayer* head = nullptr;
    CRoomLayer* tail = nullptr;
    int32_t count = 0;
    std::unordered_map<int32_t, CRoomLayer*> layerIdMap;
    std::unordered_map<int32_t, CRoomLayerElement*> elementIdMap;
    std::unordered_map<int32_t, CRoomLayerInstanceElement*> instanceIdMap;
    CRoomLayerElement* elementCache = nullptr;
};

extern int32_t g_MaxDataLayerId;
extern int32_t g_LastRuntimeLayerId;
extern int32_t g_NextElementId;

// The room's layer state, made on first use; null for a null room.
CRoomLayerState* RoomLayers_State(CRoom* room);
// Frees the room's layers and elements (instances keep their flags).
void RoomLayers_FreeRoom(CRoom* room);
// Every room's layers freed and the counters reset (tests, a new load).
void RoomLayers_FreeAll();

CRoomLayer* RoomLayers_LayerById(CRoom* room, int32_t layerId);
// The first layer from the head of that depth (and dynamic when asked);
// the walk stops at the first deeper layer.
CRoomLayer* RoomLayers_LayerAtDepth(CRoom* room, int32_t depth, bool dynamicOnly);
// -1 when the instance has no element or it is on no layer.
int32_t RoomLayers_InstanceLayerId(CRoom* room, int32_t instanceId);
CRoomLayerElement* RoomLayers_ElementById(CRoom* room, int32_t elementId, CRoomLayer** layerOut);

// The depth an instance's layer is chosen by: toward zero, saturated; NaN
// gives 0.
int32_t RoomLayers_TruncatedDepth(float depth);
CRoomLayer* RoomLayers_CreateLayer(CRoom* room, int32_t depth, const char* name);

void RoomLayers_PlaceInstance(CRoom* room, CInstance* instance);
CRoomLayer* RoomLayers_CreateDynamicLayer(CRoom* room, int32_t depth);
void RoomLayers_AddInstanceToLayer(CRoom* room, CRoomLayer* layer, CInstance* instance);
void RoomLayers_RemoveInstance(CRoom* room, CInstance* instance);
void RoomLayers_RemoveInstanceFromLayer(CRoom* room, CRoomLayer* layer, CInstance* instance);
void RoomLayers_ReorderInstance(CRoom* room, CInstance* instance);
void RoomLayers_InstanceDepthChanged(CRoom* room, CInstance* instance);
void RoomLayers_SetLayerDepth(CRoom* room, CRoomLayer* layer, int32_t depth, bool merge);
// Unlinks the layer, drops its elements (their instances leave it) and
// frees it.
void RoomLayers_RemoveLayer(CRoom* room, CRoomLayer* layer);

// Least form of the deferred-list flushes: brings the room's layers in line
// with its instance lists (new instances placed, depth changes followed,
// activation reordered, elements of instances that left the room dropped
// without touching those instances). Drawing calls it before walking.
void RoomLayers_SyncRoom(CRoom* room);

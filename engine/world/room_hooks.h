// How rooms reach the camera registry and the room layers, which live in a
// layer above: the data load, room copies, room entry and end, room
// deletion, the saved game, instances joining, leaving and moving between
// layers, and the layers' step call through these tables. Every entry has
// a neutral default (no cameras: views get camera id -1, a save holds a slot
// count of 0, a save holding cameras is refused; no layers: instances stand
// on none).
// May call: nothing (the entries are installed from above).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class CInstance;
class CRoom;
class SaveReader;
class SaveWriter;
struct RoomView;

struct RoomCameraHooks {
    // Start of a data load: forget every camera, make the default one.
    void (*resetForLoad)() = nullptr;
    // The room tables are freed (shutdown): every camera goes with them.
    void (*freeAll)() = nullptr;
    // A camera for a view record read from the data file; its id.
    int32_t (*createFromView)(const RoomView& view) = nullptr;
    // After every room of the data file is read.
    void (*roomsLoaded)() = nullptr;
    // A copy of the camera with that id for a room copy; -1 when none.
    int32_t (*duplicate)(int32_t cameraId) = nullptr;
    // After the live room is made current; before the room is left (the
    // room's views' cameras kept with it when it is persistent).
    void (*roomStart)() = nullptr;
    void (*roomEnd)(const CRoom& room) = nullptr;
    // The saved game's camera section.
    void (*write)(SaveWriter& writer) = nullptr;
    // Reads the section into *staged; false with the reader's message.
    bool (*read)(SaveReader& reader, std::shared_ptr<void>* staged) = nullptr;
    // Swaps the staged cameras in (after the rooms are applied).
    void (*apply)(void* staged) = nullptr;
};
extern RoomCameraHooks g_RoomCameraHooks;

struct RoomLayerHooks {
    // A room is being deleted: its layers go with it.
    void (*roomDestroyed)(CRoom* room) = nullptr;

    // Instances on layers. An instance of a room stands on one layer of it
    // from its registration until it leaves the room.
    // By its layer id, else by its depth (a dynamic layer made when none fits).
    void (*placeInstance)(CRoom* room, CInstance* instance) = nullptr;
    void (*removeInstance)(CRoom* room, CInstance* instance) = nullptr;
    // After the instance's activation changed: its element to the end of
    // its layer's list that fits.
    void (*reorderInstance)(CRoom* room, CInstance* instance) = nullptr;
    // After the instance's depth changed.
    void (*instanceDepthChanged)(CRoom* room, CInstance* instance) = nullptr;
    // Onto the room's layer of that id; false when the room has none.
    bool (*addInstanceToLayer)(CRoom* room, int32_t layerId, CInstance* instance) = nullptr;
    // The layer holding the element made for that instance id; -1 when none.
    int32_t (*instanceLayerId)(CRoom* room, int32_t instanceId) = nullptr;
    // The id of the room's first layer of that name, in any letter case;
    // false when none.
    bool (*layerIdByName)(CRoom* room, const char* name, int32_t* layerId) = nullptr;
    // kLayerKindNone when the room has no layer of that id; kLayerKindDynamic
    // for one the layer system made by itself for a depth.
    int32_t (*layerKind)(CRoom* room, int32_t layerId) = nullptr;
    // The name of such a layer; null for none, an unnamed or a dynamic layer.
    const char* (*layerName)(CRoom* room, int32_t layerId) = nullptr;
    // Onto the layer of that name, made at the instance's depth when the room
    // has none; by depth when the name is null or empty.
    void (*placeOnNamedLayer)(CRoom* room, CInstance* instance, const char* name) = nullptr;
    // The layers' part of the step: scrolling and element animation.
    void (*updateLayers)(CRoom* room) = nullptr;

    // A room definition's layer list at `list` (an offset into `image`, the
    // loaded data file; checked already): builds its layers.
    void (*buildFromData)(CRoom* room, const uint8_t* image, uint32_t list) = nullptr;
    // A room copy, before the destination's instances are made: the
    // destination's layers become a copy of the source's.
    void (*copyRoom)(CRoom* destination, const CRoom* source) = nullptr;
    // Room entry (the live room's instances exist, no event has run yet)
    // and room end (after the Room End event).
    void (*startRoom)(CRoom* room) = nullptr;
    void (*endRoom)(CRoom* room) = nullptr;
};
extern RoomLayerHooks g_RoomLayerHooks;

// The table's callers: each falls back to the neutral default when unset.
void RoomCameras_ResetForLoad();
void RoomCameras_FreeAll();
int32_t RoomCameras_CreateFromView(const RoomView& view);
void RoomCameras_RoomsLoaded();
int32_t RoomCameras_Duplicate(int32_t cameraId);
void RoomCameras_RoomStart();
void RoomCameras_RoomEnd(const CRoom& room);

// The layer table's callers: nothing happens (and -1, false or null is the
// answer) while no layer system is installed.
void RoomInstanceLayers_Place(CRoom* room, CInstance* instance);
void RoomInstanceLayers_Remove(CRoom* room, CInstance* instance);
void RoomInstanceLayers_Reorder(CRoom* room, CInstance* instance);
void RoomInstanceLayers_DepthChanged(CRoom* room, CInstance* instance);
bool RoomInstanceLayers_AddToLayer(CRoom* room, int32_t layerId, CInstance* instance);
int32_t RoomInstanceLayers_ElementLayerId(CRoom* room, int32_t instanceId);
bool RoomInstanceLayers_LayerIdByName(CRoom* room, const char* name, int32_t* layerId);
constexpr int32_t kLayerKindNone = -1;
constexpr int32_t kLayerKindPlain = 0;
constexpr int32_t kLayerKindDynamic = 1;
int32_t RoomInstanceLayers_LayerKind(CRoom* room, int32_t layerId);
const char* RoomInstanceLayers_LayerName(CRoom* room, int32_t layerId);
void RoomInstanceLayers_PlaceOnNamedLayer(CRoom* room, CInstance* instance, const char* name);
void RoomLayers_Step(CRoom* room);
void RoomLayers_BuildFromData(CRoom* room, const uint8_t* image, uint32_t list);
void RoomLayers_CopyForRoom(CRoom* destination, const CRoom* source);
void RoomLayers_StartForRoom(CRoom* room);
void RoomLayers_EndForRoom(CRoom* room);

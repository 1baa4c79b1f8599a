// How rooms reach the camera registry and the room layers, which live in a
// layer above: the data load, room copies, room entry and end, room
// deletion and the saved game call through these tables. Every entry has a neutral default (no cameras: views
// get camera id -1, a save holds a slot count of 0, a save holding cameras
// is refused).
// May call: nothing (the entries are installed from above).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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
void RoomLayers_BuildFromData(CRoom* room, const uint8_t* image, uint32_t list);
void RoomLayers_CopyForRoom(CRoom* destination, const CRoom* source);
void RoomLayers_StartForRoom(CRoom* room);
void RoomLayers_EndForRoom(CRoom* room);

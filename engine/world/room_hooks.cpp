#include "engine/world/room_hooks.h"

#include "engine/world/room.h"

RoomCameraHooks g_RoomCameraHooks;
RoomLayerHooks g_RoomLayerHooks;

void RoomCameras_ResetForLoad()
{
    if (g_RoomCameraHooks.resetForLoad != nullptr)
        g_RoomCameraHooks.resetForLoad();
}

void RoomCameras_FreeAll()
{
    if (g_RoomCameraHooks.freeAll != nullptr)
        g_RoomCameraHooks.freeAll();
}

int32_t RoomCameras_CreateFromView(const RoomView& view)
{
    return g_RoomCameraHooks.createFromView != nullptr ? g_RoomCameraHooks.createFromView(view) : -1;
}

void RoomCameras_RoomsLoaded()
{
    if (g_RoomCameraHooks.roomsLoaded != nullptr)
        g_RoomCameraHooks.roomsLoaded();
}

int32_t RoomCameras_Duplicate(int32_t cameraId)
{
    return g_RoomCameraHooks.duplicate != nullptr ? g_RoomCameraHooks.duplicate(cameraId) : -1;
}

void RoomCameras_RoomStart()
{
    if (g_RoomCameraHooks.roomStart != nullptr)
        g_RoomCameraHooks.roomStart();
}

void RoomCameras_RoomEnd(const CRoom& room)
{
    if (g_RoomCameraHooks.roomEnd != nullptr)
        g_RoomCameraHooks.roomEnd(room);
}

void RoomLayers_BuildFromData(CRoom* room, const uint8_t* image, uint32_t list)
{
    if (g_RoomLayerHooks.buildFromData != nullptr)
        g_RoomLayerHooks.buildFromData(room, image, list);
}

void RoomLayers_CopyForRoom(CRoom* destination, const CRoom* source)
{
    if (g_RoomLayerHooks.copyRoom != nullptr)
        g_RoomLayerHooks.copyRoom(destination, source);
}

void RoomLayers_StartForRoom(CRoom* room)
{
    if (g_RoomLayerHooks.startRoom != nullptr)
        g_RoomLayerHooks.startRoom(room);
}

void RoomLayers_EndForRoom(CRoom* room)
{
    if (g_RoomLayerHooks.endRoom != nullptr)
        g_RoomLayerHooks.endRoom(room);
}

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

void RoomInstanceLayers_Place(CRoom* room, CInstance* instance)
{
    if (g_RoomLayerHooks.placeInstance != nullptr)
        g_RoomLayerHooks.placeInstance(room, instance);
}

void RoomInstanceLayers_Remove(CRoom* room, CInstance* instance)
{
    if (g_RoomLayerHooks.removeInstance != nullptr)
        g_RoomLayerHooks.removeInstance(room, instance);
}

void RoomInstanceLayers_Reorder(CRoom* room, CInstance* instance)
{
    if (g_RoomLayerHooks.reorderInstance != nullptr)
        g_RoomLayerHooks.reorderInstance(room, instance);
}

void RoomInstanceLayers_DepthChanged(CRoom* room, CInstance* instance)
{
    if (g_RoomLayerHooks.instanceDepthChanged != nullptr)
        g_RoomLayerHooks.instanceDepthChanged(room, instance);
}

bool RoomInstanceLayers_AddToLayer(CRoom* room, int32_t layerId, CInstance* instance)
{
    return g_RoomLayerHooks.addInstanceToLayer != nullptr && g_RoomLayerHooks.addInstanceToLayer(room, layerId, instance);
}

int32_t RoomInstanceLayers_ElementLayerId(CRoom* room, int32_t instanceId)
{
    return g_RoomLayerHooks.instanceLayerId != nullptr ? g_RoomLayerHooks.instanceLayerId(room, instanceId) : -1;
}

bool RoomInstanceLayers_LayerIdByName(CRoom* room, const char* name, int32_t* layerId)
{
    return g_RoomLayerHooks.layerIdByName != nullptr && g_RoomLayerHooks.layerIdByName(room, name, layerId);
}

int32_t RoomInstanceLayers_LayerKind(CRoom* room, int32_t layerId)
{
    return g_RoomLayerHooks.layerKind != nullptr ? g_RoomLayerHooks.layerKind(room, layerId) : kLayerKindNone;
}

const char* RoomInstanceLayers_LayerName(CRoom* room, int32_t layerId)
{
    return g_RoomLayerHooks.layerName != nullptr ? g_RoomLayerHooks.layerName(room, layerId) : nullptr;
}

void RoomInstanceLayers_PlaceOnNamedLayer(CRoom* room, CInstance* instance, const char* name)
{
    if (g_RoomLayerHooks.placeOnNamedLayer != nullptr)
        g_RoomLayerHooks.placeOnNamedLayer(room, instance, name);
}

void RoomLayers_Step(CRoom* room)
{
    if (g_RoomLayerHooks.updateLayers != nullptr)
        g_RoomLayerHooks.updateLayers(room);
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

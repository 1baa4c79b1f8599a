#include "engine/layers/room_layers_build.h"

#include "engine/world/room.h"

CInstance* g_LayerScriptInstance = nullptr;

CInstance* LayerScriptInstance_Ensure() { return g_LayerScriptInstance; }

void LayerScriptInstance_Drop() { g_LayerScriptInstance = nullptr; }

void RoomLayers_InitPools() {}

void RoomLayers_BuildFromRoomData(CRoom* room, const uint8_t* image, uint32_t list)
{
    (void)room;
    (void)image;
    (void)list;
}

void RoomLayers_StartRoom(CRoom* room) { (void)room; }

void RoomLayers_EndRoom(CRoom* room) { (void)room; }

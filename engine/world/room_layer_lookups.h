// Finding a room's layers and elements: by id through the room's maps, by
// name and depth along its layer list, an instance's layer through the
// instance-id map, and the room the layer built-ins act on. Every lookup
// takes the room; a null room gives the empty result.
// Main thread only. May call: the layer records, the room tables.
#pragma once

#include <cstdint>

#include "engine/world/room_layer_records.h"

class CRoom;

// The room's layer state (held by the room); null for a null room.
CRoomLayerState* RoomLayers_State(CRoom* room);

CRoomLayer* RoomLayers_LayerById(CRoom* room, int32_t layerId);
// The element and (through layerOut, when given) its layer, or null; the
// room's element cache serves repeated lookups of one id.
CRoomLayerElement* RoomLayers_ElementById(CRoom* room, int32_t elementId, CRoomLayer** layerOut);
// The first layer from the head whose name equals the given one ignoring
// case; unnamed layers never match; null for a null name.
CRoomLayer* RoomLayers_LayerByName(CRoom* room, const char* name);
// The first layer from the head of that depth (and dynamic when asked);
// the walk stops at the first deeper layer.
CRoomLayer* RoomLayers_LayerAtDepth(CRoom* room, int32_t depth, bool dynamicOnly);
// The id of the layer holding the instance's element, or -1.
int32_t RoomLayers_InstanceLayerId(CRoom* room, int32_t instanceId);
// The room the layer built-ins act on: the current room when no target is
// set; else the live persistent room at that index, else that room's
// definition, else the current room.
CRoom* RoomLayers_TargetRoom();

// The element as its kind's record, or null for another kind.
CRoomLayerTilemapElement* RoomLayers_AsTilemap(CRoomLayerElement* element);
CRoomLayerInstanceElement* RoomLayers_AsInstance(CRoomLayerElement* element);

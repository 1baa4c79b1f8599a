// Room layers, least form: every room's ordered list of layers (ascending
// depth from head to tail, drawn from the tail), each layer's ordered list
// of elements, the lookups by layer id and by instance id, and instances on
// layers. Only instance elements exist yet: each instance of the room
// stands on a dynamic layer of its depth truncated toward zero (or on the
// layer its layer id names), and a small depth change of the only instance
// on a dynamic layer carries the layer along, merging it into a dynamic
// layer it reaches. The records, pools, maps and lookups are the world's
// (rooms hold their layers); a room's layers go with the room (the world
// tells us through g_RoomLayerHooks).
// Invariants: a layer list is ordered by ascending depth; a layer's element
// list holds the instance elements of instances not in the deactivated
// list first, then elements of other kinds, then those of deactivated
// instances; an instance's on-layer bit and layer id agree with its
// element; run-time layer ids rise strictly above every data layer id.
// Main thread only. May call: instances, the debug console.
#pragma once

#include <cstdint>

#include "engine/world/room_layer_lookups.h"
#include "engine/world/room_layer_pools.h"
#include "engine/world/room_layer_records.h"

class CInstance;
class CRoom;

// Frees the room's layers and elements (instances keep their flags).
void RoomLayers_FreeRoom(CRoom* room);
// The current room's layers freed and the layer ids reset (tests, a new
// load).
void RoomLayers_FreeAll();


void RoomLayers_PlaceInstance(CRoom* room, CInstance* instance);
CRoomLayer* RoomLayers_CreateDynamicLayer(CRoom* room, int32_t depth);
void RoomLayers_AddInstanceToLayer(CRoom* room, CRoomLayer* layer, CInstance* instance);
void RoomLayers_RemoveInstance(CRoom* room, CInstance* instance);
void RoomLayers_RemoveInstanceFromLayer(CRoom* room, CRoomLayer* layer, CInstance* instance);
void RoomLayers_ReorderInstance(CRoom* room, CInstance* instance);
void RoomLayers_InstanceDepthChanged(CRoom* room, CInstance* instance);
void RoomLayers_SetLayerDepth(CRoom* room, CRoomLayer* layer, int32_t depth, bool merge);

// Least form of the deferred-list flushes: brings the room's layers in line
// with its instance lists (new instances placed, depth changes followed,
// activation reordered, elements of instances that left the room dropped
// without touching those instances). Drawing calls it before walking.
void RoomLayers_SyncRoom(CRoom* room);

// Instances on room layers: every instance of a room stands on one layer of
// it through one instance element. An instance goes onto the layer its
// layer id names, else onto the first dynamic layer of its depth truncated
// toward zero, else onto a new dynamic layer there; it leaves on destruction
// or a change of layer. A small depth change of the only instance on a
// dynamic layer carries the layer along (merging it into a dynamic layer it
// reaches); any other depth change moves the instance. Activation changes
// move its element to the head or the tail of its layer's list. The records,
// pools, maps and lookups are the world's (rooms hold their layers); the
// element and layer operations are layer_elements.h.
// Invariants: a layer list is ordered by ascending depth; a layer's element
// list holds the instance elements of active instances first, then elements
// of other kinds, then those of deactivated instances; an instance's
// on-layer bit and layer id agree with its element; a dynamic layer that an
// instance leaves empty goes.
// Main thread only. May call: the layer records and operations, instances,
// the debug console.
#pragma once

#include <cstdint>

#include "engine/world/room_layer_lookups.h"
#include "engine/world/room_layer_pools.h"
#include "engine/world/room_layer_records.h"

class CInstance;
class CRoom;

// Frees the room's layers and elements (instances only leave them).
void RoomLayers_FreeRoom(CRoom* room);
// The current room's layers freed and the layer ids reset (tests, a new
// load).
void RoomLayers_FreeAll();

// The depth an instance's layer is chosen by: toward zero, saturated; NaN
// gives 0.
int32_t RoomLayers_TruncatedDepth(float depth);

// Each does nothing when the room, the layer or the instance it needs is
// null.
// Onto its layer (by layer id, else by depth); nothing when on one already.
void RoomLayers_PlaceInstance(CRoom* room, CInstance* instance);
// A new dynamic layer at the depth, after every layer of that depth; with a
// null room it is made but not inserted (the caller owns it).
CRoomLayer* RoomLayers_CreateDynamicLayer(CRoom* room, int32_t depth);
// Binds the instance to the element made for its id (moving that element to
// this layer when it lies in another) or to a new element. Prints "Attempting
// to add instance %d multiple times to a layer" for an instance not marked as
// on a layer whose element is bound already, and changes nothing then.
void RoomLayers_AddInstanceToLayer(CRoom* room, CRoomLayer* layer, CInstance* instance);
void RoomLayers_RemoveInstance(CRoom* room, CInstance* instance);
// Prints "Layer system integrity compromised ..." and changes nothing when
// the instance's element is on another layer.
void RoomLayers_RemoveInstanceFromLayer(CRoom* room, CRoomLayer* layer, CInstance* instance);
// After the instance's activation changed: its element to the tail of its
// layer's list when deactivated, else to the head.
void RoomLayers_ReorderInstance(CRoom* room, CInstance* instance);
void RoomLayers_InstanceDepthChanged(CRoom* room, CInstance* instance);
// Moving up puts the layer before every layer of the new depth it passes,
// moving down after them; with merge a dynamic layer folds into a dynamic
// layer of that depth it meets.
void RoomLayers_SetLayerDepth(CRoom* room, CRoomLayer* layer, int32_t depth, bool merge);

// Adding elements to layers, giving them their run-time objects and taking
// those down, and removing elements and layers from a room: the only
// operations that put elements into a layer's list or take layers out of a
// room. They keep the list order (active instance elements, other kinds,
// deactivated instance elements), the room's three maps and its element
// cache in step with the lists, and return every record to its pool.
// Operations on null arguments do nothing (or return -1 where they return
// an id); removing what does not exist does nothing.
// Main thread only. May call: the layer records and pools, instances and
// their destruction, the room's sequence list, the debug console.
#pragma once

#include <cstdint>

#include "engine/world/room_layer_records.h"

class CRoom;

// A new layer (not dynamic, new run-time id, owned copy of the name)
// inserted after every layer of its depth or less and entered in the
// room's layer-id map. With a null room the layer is made but not inserted
// (the caller owns it).
CRoomLayer* RoomLayers_CreateLayer(CRoom* room, int32_t depth, const char* name);
// Inserts the layer before the first deeper layer (after all of equal
// depth) and enters it in the layer-id map.
void RoomLayers_InsertLayerByDepth(CRoom* room, CRoomLayer* layer);
// Links an element that already has its id: at the tail with atEnd; else an
// instance element at the head, any other kind after the leading run of
// instance elements whose instances are unbound or not deactivated. Enters
// it in the element-id map (and an instance element in the instance-id
// map).
void RoomLayers_LinkElement(CRoom* room, CRoomLayer* layer, CRoomLayerElement* element, bool atEnd);
// Gives the element a new id, links it (not at end), activates it when
// asked; its id, or -1 when any of the three is null.
int32_t RoomLayers_AddElementToLayer(CRoom* room, CRoomLayer* layer, CRoomLayerElement* element, bool activate);
// As RoomLayers_AddElementToLayer on the first layer at the depth (only
// dynamic ones with dynamicOnly, which also makes a dynamic layer there
// when none is found); -1 and nothing added otherwise.
int32_t RoomLayers_AddElementAtDepth(CRoom* room, int32_t depth, CRoomLayerElement* element, bool activate,
                                     bool dynamicOnly);
// Creates the element's run-time object once (binds an instance element to
// its instance, moving the instance off another element it stood on).
void RoomLayers_ActivateElement(CRoom* room, CRoomLayer* layer, CRoomLayerElement* element);
// Takes the element's run-time object down.
void RoomLayers_DeactivateElement(CRoom* room, CRoomLayerElement* element);
// Takes one element out of its layer and the room's maps and returns it to
// its pool; an instance element's instance leaves the layer and, with
// destroyInstance, is destroyed (Destroy and Clean Up events).
void RoomLayers_RemoveElementFromLayer(CRoom* room, CRoomLayer* layer, CRoomLayerElement* element,
                                       bool destroyInstance);
// Finds the element by id and removes it; with removeEmptiedDynamicLayer a
// dynamic layer left empty goes too.
void RoomLayers_RemoveElement(CRoom* room, int32_t elementId, bool removeEmptiedDynamicLayer, bool destroyInstance);
// Removes the layer with every element, destroying the instances on it.
// Reached again for a layer being removed, does nothing.
void RoomLayers_RemoveLayer(CRoom* room, int32_t layerId);
// Removes every layer without destroying instances (they only leave their
// layers) and frees the maps' entry arrays.
void RoomLayers_ClearRoom(CRoom* room);

// Instance commands: creating an instance in the current room, copying one,
// changing its object and destroying it, with the exact order of the events
// each runs; and the registration every new instance goes through (the
// room's active list, the id table, the collector's root container and the
// collision tree) with its reverse.
// Invariant: an instance is destroyed once. Destruction only runs its Destroy
// and Clean Up events, marks it deleted (bit 0) and counts it in
// g_DestroyedInstanceCount; it stays registered and in the room's lists until
// the room removes deleted instances between phases (then the room resets the
// counter and the list-changed flags). Everything that walks instances skips
// it meanwhile.
// The CRoom_ functions below are the registration the room's own
// CreateInstance / CreateInstanceAtDepth / AddInstance forward to (placed,
// carried-in and loaded instances too), so that the registrations stay
// together in one place; the room undoes them when it removes an instance.
// May call: instances, objects, the room's lists, the collision tree, event
// dispatch, variable access, the collector's roots, the runtime-error route.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;
class KZObjectBase;

// Destroyed instances that still wait for the room to remove them.
extern int32_t g_DestroyedInstanceCount;

// ---------------------------------------------------------------------------
// Registration with a room

// The common add sequence: the physics body in the room's world (when
// createPhysics), the root container, the tail of the room's active list, the
// id table; then the object becomes tracked for collisions when an ancestor
// has collision events or is tracked; last the collision tree. Between the
// id table and the tracking the instance goes on a layer: the one its layer
// id names, else one of its depth.
void CRoom_RegisterInstance(CRoom* room, CInstance* instance, bool createPhysics);
// Registers an instance built elsewhere (instance_copy): no physics body.
void CRoom_AddInstance(CRoom* room, CInstance* instance);
// A new instance with the next id, constructed at (x, y) with the object's
// defaults and registered. Null when the room is null.
CInstance* CRoom_CreateInstance(CRoom* room, float x, float y, int32_t objectIndex);
// As CRoom_CreateInstance, then the depth is set.
CInstance* CRoom_CreateInstanceAtDepth(CRoom* room, float x, float y, int32_t depth, int32_t objectIndex);
// As CRoom_CreateInstance, on the room's layer of that id (whose depth it
// takes); null when the room has no such layer.
CInstance* CRoom_CreateInstanceOnLayer(CRoom* room, float x, float y, int32_t layerId, int32_t objectIndex);

// ---------------------------------------------------------------------------
// The commands (the instance built-ins call them with the current room)

// Null without a current room, for an object index that names no object
// (reported), or when the layer does not exist. Runs Pre-Create, applies the
// initial-values struct, runs Create, sets the created bit. The owner (or
// null) sets bits 16, 17 and 23; the struct may be null.
CInstance* Command_CreateInstanceDepth(int32_t objectIndex, float x, float y, int32_t depth, KZObjectBase* owner,
                                       KZObjectBase* initStruct);
CInstance* Command_CreateInstanceLayer(int32_t objectIndex, float x, float y, int32_t layerId, KZObjectBase* owner,
                                       KZObjectBase* initStruct);
CInstance* Command_CreateInstanceLayerByName(int32_t objectIndex, float x, float y, const char* layerName,
                                             KZObjectBase* owner, KZObjectBase* initStruct);
// Copies the struct's members into the instance; methods bound to the struct
// are rebound to the instance.
void Command_ApplyInitStruct(CInstance* instance, KZObjectBase* initStruct);
// instance_copy: a copy of source with a new id in the current room; with
// performEvents it gets Pre-Create and Create. Null without a current room or
// when source is not an instance (reported).
CInstance* Command_InstanceCopy(KZObjectBase* source, bool performEvents);

void Command_InstanceChange(KZObjectBase* target, int32_t objectIndex, bool performEvents);
void Command_PositionChange(float x, float y, int32_t objectIndex, bool performEvents);

void Command_DestroyInstance(KZObjectBase* target);
void Command_PositionDestroy(float x, float y);

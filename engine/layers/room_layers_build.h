// A room's layers from the data file, and the room start and room end
// passes over them. A room definition's layers are built once, at load,
// from its checked layer list (names and tile map words point into the
// loaded data image; nothing is activated: the definition is a template).
// At room entry the live copy's elements get their run-time objects and
// every instance is put on a layer; at room end the objects go again and
// the elements stay (a persistent room keeps its layers).
// Also owns the instance layer scripts run under.
// Main thread only. May call: the layer records, pools and element
// operations, instances on layers, the instance table, the collector.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;

// The instance layer begin and end scripts run as (self and other): of the
// engine's internal object, at (0, 0), id 0, in no instance list. Made on
// demand, dropped at room end; null while none exists.
extern CInstance* g_LayerScriptInstance;
// Makes g_LayerScriptInstance when it does not exist; answers it.
CInstance* LayerScriptInstance_Ensure();
// Forgets it (the collector frees it when enabled, else it is freed now).
void LayerScriptInstance_Drop();

// Sets the layer and element pools up on first use; later calls only reset
// the global tile mask (and drop the layer script instance).
void RoomLayers_InitPools();
// Builds the template layers of a room definition from the layer list at
// offset `list` of `image` (the loaded data file, already checked). Null
// room, image or a list of 0 does nothing.
void RoomLayers_BuildFromRoomData(CRoom* room, const uint8_t* image, uint32_t list);
// The live room after its instances exist, before any of its events:
// activates every element, places every instance not yet on a layer and
// drops instance elements whose instance does not exist.
void RoomLayers_StartRoom(CRoom* room);
// After the Room End event: deactivates every element (instances leave
// their layers) and drops the layer script instance.
void RoomLayers_EndRoom(CRoom* room);

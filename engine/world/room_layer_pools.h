// The process-wide free lists that layers and elements come from, and the
// layer system's process-wide ids and settings. Pools only grow: a take
// from an empty pool first makes its grow count of default records (then
// doubles the grow count); a return resets the record to its defaults and
// pushes it at the head. Pool memory lives until the process ends.
// Invariants: a free record has id -1 and no layer; element ids only rise
// (g_NextElementId is never reset); run-time layer ids rise strictly and
// stay above every layer id read from room data.
// Main thread only. May call: the layer records.
#pragma once

#include <cstdint>

#include "engine/world/room_layer_records.h"

// A pool's bookkeeping, as tests and diagnostics read it.
struct RoomLayerPoolStats {
    int32_t freeCount = 0;
    int32_t growCount = 0;
    int64_t made = 0;  // records ever allocated
};

CRoomLayer* LayerPool_Take();
// CRoomLayer::Release, then back to the pool (nothing for null).
void LayerPool_Return(CRoomLayer* layer);

CRoomLayerBackgroundElement* BackgroundElementPool_Take();
CRoomLayerInstanceElement* InstanceElementPool_Take();
CRoomLayerSpriteElement* SpriteElementPool_Take();
CRoomLayerTilemapElement* TilemapElementPool_Take();
CRoomLayerParticleElement* ParticleElementPool_Take();
CRoomLayerTileElement* TileElementPool_Take();
CRoomLayerSequenceElement* SequenceElementPool_Take();
// Resets the element to its kind's defaults (freeing what it owns) and
// pushes it on its kind's pool. Only element removal calls it. Nothing for
// null or a kind outside 1 to 8 other than 3.
void ElementPool_Return(CRoomLayerElement* element);

// For the particle systems and the sequence loader.
CRoomLayerParticleElement* RoomLayers_NewParticleElement();
CRoomLayerSequenceElement* RoomLayers_NewSequenceElement();

RoomLayerPoolStats LayerPool_Stats();
// For an element kind (1 to 8 but 3); zeros otherwise.
RoomLayerPoolStats ElementPool_Stats(uint32_t kind);

// Largest layer id read from room data so far.
extern int32_t g_MaxDataLayerId;
// Id of the last layer made at run time.
extern int32_t g_LastRuntimeLayerId;
// The next element id; every element entering a layer takes it.
extern int32_t g_NextElementId;
// The room the layer built-ins act on: -1 for the current room.
extern int32_t g_LayerTargetRoom;
// ANDed into every tile word drawn or tested (0x7FFFFFFF at start).
extern uint32_t g_TilemapGlobalMask;

// Raises g_MaxDataLayerId to the id when it is larger.
void RoomLayers_SetMaxDataLayerId(int32_t id);
// A new run-time layer id: max(last run-time id, largest data id) + 1.
int32_t RoomLayers_NextRuntimeLayerId();
// The next element id (taken).
int32_t RoomLayers_NextElementId();
// Back to a fresh process's layer ids, target room and global mask (a new
// data load, tests); element ids are not reset.
void RoomLayers_ResetIds();

// Whether the pointer lies in the loaded game data (never freed there).
bool GameFile_ContainsPointer(const void* pointer);

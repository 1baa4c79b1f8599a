// Least tilemap elements and tile sets, as the collision tests read them,
// behind the names the room layers and the background table will have:
// RoomLayers_TargetRoom, RoomLayers_ElementById and TilemapGlobalMask.
// Until rooms carry layers, elements live in one table that the room layers
// (and tests) fill. Tile sets are the background table's records.
// Invariant: an element's tile data holds width x height words whenever it
// is filed; lookups of a missing id or index give null.
// May call: nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/sprites/background_table.h"

class CRoom;

constexpr int32_t kLayerElementTilemap = 5;

struct CLayer {
    int32_t id = 0;
    float x = 0.0f;
    float y = 0.0f;
};

struct CLayerElement {
    int32_t id = 0;
    int32_t kind = kLayerElementTilemap;
    CLayer* layer = nullptr;
    // Tilemap fields.
    int32_t tilesetIndex = -1;
    float x = 0.0f;
    float y = 0.0f;
    int32_t width = 0;   // cells
    int32_t height = 0;  // cells
    float animationFrame = 0.0f;
    std::vector<uint32_t> tiles;  // row by row
    uint32_t tileMask = 0x7FFFFFFF;
};

// The room layer functions act on (the current room).
CRoom* RoomLayers_TargetRoom();
// The element with that id in the room, and its layer; null when none.
CLayerElement* RoomLayers_ElementById(CRoom* room, int32_t id, CLayer** layerOut);
// Files an element (and its layer, owned with it) for the room; replaces
// one with the same id. Empties with RoomLayers_ClearLeast.
CLayerElement* RoomLayers_AddElementLeast(CRoom* room, std::unique_ptr<CLayerElement> element,
                                          std::unique_ptr<CLayer> layer);
void RoomLayers_ClearLeast();

// ANDed into every tested cell word (initially 0x7FFFFFFF).
uint32_t TilemapGlobalMask();
void TilemapGlobalMask_Set(uint32_t mask);

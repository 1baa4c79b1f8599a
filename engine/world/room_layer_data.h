// The layer list of a ROOM record (format level 2 and up), checked whole
// before any layer is built from it: the list, every layer record, its
// strings, effect properties and type block, the asset lists and their
// records, and every tile map's run-length words (walked once to prove they
// end inside the file, the map's size bounded). The layout, all offsets
// being from the start of the file and every field a little-endian word:
//   list: count, then count layer record offsets;
//   layer record: name, id, type, depth, x, y, hspeed, vspeed, visible,
//     fx enabled, effect type, property count n, n properties of 12 bytes
//     (type 0 float / 1 colour / 2 texture, name, value), then by type:
//     1 background: 10 words; 2 instances: count and that many ids;
//     3 assets: four list offsets (legacy tiles, sprites, sequences,
//     particle systems), each list a count and record offsets;
//     4 tile map: tile set, width, height, then the run-length words;
//     any other type: nothing.
// May call: the load error report.
#pragma once

#include <cstddef>
#include <cstdint>

class DataBlock;

constexpr uint32_t kRoomLayerRecordBytes = 48;
constexpr uint32_t kRoomLayerPropertyBytes = 12;
constexpr uint32_t kRoomLayerBackgroundBytes = 40;
constexpr uint32_t kRoomLayerTileRecordBytes = 48;
constexpr uint32_t kRoomLayerSpriteRecordBytes = 44;
constexpr uint32_t kRoomLayerSequenceRecordBytes = 44;
constexpr uint32_t kRoomLayerParticleRecordBytes = 32;
constexpr uint32_t kRoomLayerTileMapHeaderBytes = 12;
// The most cells one tile map may have (64 MiB of tile words).
constexpr int64_t kRoomLayerMaxTileMapCells = int64_t{1} << 24;

enum RoomLayerDataType : int32_t {
    kRoomLayerDataBackground = 1,
    kRoomLayerDataInstances = 2,
    kRoomLayerDataAssets = 3,
    kRoomLayerDataTileMap = 4,
    kRoomLayerDataEffect = 6,
};

// True when the layer list at `list` (0: none) is sound; otherwise false
// after one load error naming the "ROOM" chunk and the offset at fault.
bool RoomLayerData_Check(const DataBlock& block, uint32_t list);

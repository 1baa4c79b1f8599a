// The layers' part of each step of the current room: every layer scrolls by
// its speeds, and the elements that animate advance (backgrounds and placed
// sprites by their image speed, wrapped into their frame range; tile maps by
// their tile set's animation clock). The walk of a layer's elements ends at
// its first instance element whose instance is deactivated.
// Main thread only. May call: the room layers, sprites, the tile-set clock
// source, the game clock.
#pragma once

#include <cstdint>

class CRoom;

void RoomLayers_UpdateRoom(CRoom* room);

// A tile set's animation timing: frames per tile and the length of one
// frame in microseconds; false for an index that names no tile set.
using TileSetClockSource = bool (*)(int32_t tileset, int32_t* framesPerTile, int64_t* frameLengthMicros);
// The background table installs its lookup here; without one tile maps do
// not animate. Null uninstalls it.
void LayerStep_SetTileSetClock(TileSetClockSource source);

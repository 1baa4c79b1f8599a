// The layers' part of each step of the current room: every layer scrolls by
// its speeds, and the elements that animate advance (backgrounds and placed
// sprites by their image speed, wrapped into their frame range; tile maps by
// their tile set's animation clock). The walk of a layer's elements ends at
// its first instance element whose instance is deactivated.
// Main thread only. May call: the room layers, sprites, tile sets, the game
// clock.
#pragma once

class CRoom;

void RoomLayers_UpdateRoom(CRoom* room);

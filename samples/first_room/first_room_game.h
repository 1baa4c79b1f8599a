// The first-room sample: a small game made of compiled functions written
// in the game-code layer, and a data file (first_room.json, packed at build
// time by kavo-pack) that binds them by code index. It shows the engine at
// work: a persistent controller carried across two rooms, alarms, a user
// event, instances created and destroyed, a room change and the game's end.
#pragma once

struct CompiledGameInfo;

const CompiledGameInfo* FirstRoom_CompiledInfo();

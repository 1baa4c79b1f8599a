// The typed direct entries that compiled game code calls instead of the
// built-in table for the hottest engine operations: creating and destroying
// instances, user events, room changes and the end of the game. Each does
// what the built-in of the same name does, with plain arguments, on the
// innermost frame's self and other.
// Invariant: room changes and the game's end are requests, acted on after
// the step, as the built-ins make them.
// May call: the instance commands, event dispatch, room navigation and the
// room table.
#pragma once

#include <cstdint>

#include "engine/gamecode/target.h"
#include "engine/gamecode/value.h"

// instance_create_depth: a ref of the new instance (id -1 when none was made).
Value InstanceCreateDepth(double x, double y, int32_t depth, int32_t objectIndex);
// instance_destroy() on self.
void InstanceDestroy();
// event_user(n) on self.
void EventUser(int32_t n);
// room_goto, room_get_name, game_end.
void RoomGoto(int32_t roomIndex);
Value RoomGetName(int32_t roomIndex);
void GameEnd(int32_t exitCode = 0);

// The room and game control built-ins (room_goto and its kin, game_end,
// game_restart, saving and loading, game_change, sleep and the scheduler
// resolution) as a binding table, and their direct entries for compiled
// code. Room changes are requests the frame loop acts on after the step.
// Invariant: game_end's exit code is stored before anything else happens;
// sleep never waits for a negative time.
// May call: the room commands, the room order, the save and load entries,
// the timing layer, the scheduler hooks the runner installs.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"
#include "engine/vm/builtin_family.h"

BuiltinBindings GameControlBuiltins_Bindings();

// The scheduler resolution lives with the host: it installs these before
// the family registers (null: set does nothing, get answers -1).
using SchedulerResolutionSet = void (*)(int32_t milliseconds);
using SchedulerResolutionGet = int32_t (*)();
void GameControl_SetSchedulerHooks(SchedulerResolutionSet set, SchedulerResolutionGet get);

// sleep's wait in microseconds: 0 for a negative time; the product wraps
// in 32 unsigned bits as it always has.
int64_t GameControl_SleepMicroseconds(int32_t milliseconds);

// Direct entries.
void Game_End(int32_t argc, RValue** args);
void Game_Restart();
void Room_GotoNextDirect();

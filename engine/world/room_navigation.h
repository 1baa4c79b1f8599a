// The commands behind room_goto, room_goto_next, room_goto_previous,
// room_restart, game_restart and game_end. None changes the room or ends the
// game at once: each sets the pending room code, which the frame loop acts
// on after the frame. Game end also runs the data file's game-end code, once.
// Invariant: the codes -100 and -400 are final; a later room request is
// refused and never cancels them.
// May call: the room table, room transitions' pending code, the code table,
// the runtime-error route, the consoles.
#pragma once

#include <cstdint>

void Command_RoomGoto(int32_t index);
void Command_RoomGotoNext();
void Command_RoomGotoPrevious();
// room_restart: Command_RoomGoto with the current room.
void Command_RoomRestart();
void Command_GameRestart();
void Command_RequestGameEnd();
// game_end: stores the exit code, runs the game-end request (unless game-end
// code is already running) and prints "###game_end###<code>".
void Game_End(int32_t exitCode);

// Set while the game-end code runs.
extern bool g_GameEndCodeRunning;
// Set by the debugger link around a restart it asked for.
extern bool g_DebuggerRestartInProgress;
// Forgets the game-end code's "already run" mark (a new game).
void RoomNavigation_Reset();

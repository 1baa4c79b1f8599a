// The game's lifecycle around rooms: starting the game, acting on the pending
// room code at the end of each frame, ending the game. Room changes requested
// by scripts only set the pending code; the step stops at the next phase
// boundary and the change happens here after the present.
// Least form until rooms exist: the game starts and ends; a room index is
// accepted and nothing is entered.
// May call: the step, the frame loop's state, the host flags.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t kPendingRoomNone = -1;
constexpr int32_t kPendingRoomEndGame = -100;
constexpr int32_t kPendingRoomRestart = -200;
constexpr int32_t kPendingRoomLoad = -300;
constexpr int32_t kPendingRoomEndNow = -400;

extern int32_t g_PendingRoom;
extern bool RoomEntered;
// The file name of a queued game_change (empty when none).
extern std::string g_GameChangeFile;
extern std::string g_GameChangeExitFile;

void Run_Start();
void Run_InitGame();
// True when the run loop must stop.
bool Run_ProcessPendingRoom();
void Run_EndGame();
void Run_FreeCarryOver();
// The game-state values set by PrepareGame: the game clock runs at the game
// speed, lives -1, score 0, the step counter 0.
void Run_ResetGameState();
void RoomTransitions_Reset();

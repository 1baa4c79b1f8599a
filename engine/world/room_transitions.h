// The game's lifecycle around rooms: starting the game, entering, leaving
// and switching rooms, acting on the pending room code at the end of each
// frame, ending and restarting the game. Room changes requested by scripts
// only set the pending code; the step stops at the next phase boundary and
// the change happens here after the present. Persistent instances survive a
// change of room: they are collected at room end with the name of their
// layer and put into the next room.
// Invariant: the carried instances are held here only between leaving one
// room and entering the next; g_CurrentRoom is the run-time room of
// g_CurrentRoomIndex, or null with index -1.
// May call: the room table and rooms, event dispatch, the code table, the
// step's deferred lists, the frame loop's state, the host flags.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CInstance;

constexpr int32_t kPendingRoomNone = -1;
constexpr int32_t kPendingRoomEndGame = -100;
constexpr int32_t kPendingRoomRestart = -200;
constexpr int32_t kPendingRoomLoad = -300;
constexpr int32_t kPendingRoomEndNow = -400;

extern int32_t g_PendingRoom;
extern bool RoomEntered;
// The index of the room being run (-1 before the first room).
extern int32_t g_CurrentRoomIndex;
// The built-in transition_kind.
extern int32_t g_TransitionKind;
// The file name of a queued game_change (empty when none).
extern std::string g_GameChangeFile;
extern std::string g_GameChangeExitFile;

// The persistent instances of the room being left, each with the name of
// the layer it was on (empty when none), in carry order.
struct PersistentCarry {
    std::vector<CInstance*> instances;
    std::vector<std::string> layerNames;
};
extern PersistentCarry g_PersistentCarry;
// Whether an instance with this id is being carried into the next room.
bool PersistentCarry_HasId(int32_t id);

void Run_InitGame();
// Leaves the current room and enters the room with this index.
void Run_SwitchRoom(int32_t index);
// Enters the room (made from its definition on a first visit). False, with
// a runtime error and the pending code -400, when no room has the index.
bool Run_EnterRoom(int32_t index, bool gameStart);
void Run_LeaveRoom(bool gameEnding);
// True when the run loop must stop.
bool Run_ProcessPendingRoom();
// Run at a game restart between ending the game and starting it again (the
// layers above reset their per-game state: the text state); null for none.
extern void (*g_GameRestartHook)();
void Run_EndGame();
void Run_FreeCarryOver();
// The game-state values set by PrepareGame: the game clock runs at the game
// speed, lives -1, score 0, the step counter 0, transition_kind 0.
void Run_ResetGameState();
void RoomTransitions_Reset();

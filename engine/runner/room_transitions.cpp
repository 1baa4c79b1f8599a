#include "engine/runner/room_transitions.h"

#include "engine/io/input.h"
#include "engine/platform/timing.h"
#include "engine/runner/console.h"
#include "engine/runner/frame_clock.h"
#include "engine/runner/frame_loop.h"
#include "engine/runner/game_header.h"
#include "engine/runner/startup.h"
#include "engine/runner/host.h"
#include "engine/runner/room.h"
#include "engine/runner/step.h"
#include "engine/runtime/memory_manager.h"

int32_t g_PendingRoom = kPendingRoomNone;
bool RoomEntered = false;
std::string g_GameChangeFile;
std::string g_GameChangeExitFile;

void Run_InitGame()
{
    if (g_PendingRoom == kPendingRoomEndGame || g_PendingRoom == kPendingRoomEndNow) {
        RunnerConsole->Output("Game ended before loading first room\n");
        Running = false;
        return;
    }
    // Without rooms there is nothing to enter: the game runs on an empty screen.
    g_PendingRoom = kPendingRoomNone;
}

void Run_Start()
{
    if (!Running) {
        Running = true;
        Run_InitGame();
    }
    WaitingForDebugger = false;
    const int64_t now = Timing_GetMicroseconds();
    WaitEndTime = now;
    SecondStart = now;
    FramesThisSecond = 0;
    FramesLastSecond = 0;
    Win32_PumpMessages();
    RunnerConsole->Output("**********************************.\n");
    RunnerConsole->Output("Entering main loop.\n");
    RunnerConsole->Output("**********************************.\n");
    RunnerConsole->Output("Current Memory Stats\n");
    Mem_ReportStats(nullptr, nullptr, false);
    Step_SetPreviousStepTime(now);
}

bool Run_ProcessPendingRoom()
{
    switch (g_PendingRoom) {
    case kPendingRoomNone:
        return false;
    case kPendingRoomEndGame:
    case kPendingRoomEndNow:
        Running = false;
        return true;
    case kPendingRoomRestart:
        Run_EndGame();
        Run_InitGame();
        return false;
    case kPendingRoomLoad:
        g_PendingRoom = kPendingRoomNone;
        IO_Clear();
        return false;
    default:
        // A room index: rooms are entered once the room table exists.
        g_PendingRoom = kPendingRoomNone;
        return false;
    }
}

void Run_EndGame() { Run_SetCurrentRoom(nullptr); }

void Run_FreeCarryOver() {}

void Run_ResetGameState()
{
    GameClock.SetFixedFPS(g_GameHeader.gameSpeed);
    g_RunState.lives = -1;
    g_RunState.score = 0;
    g_StepCounter = 0;
}

void RoomTransitions_Reset()
{
    g_PendingRoom = kPendingRoomNone;
    RoomEntered = false;
    g_GameChangeFile.clear();
    g_GameChangeExitFile.clear();
}

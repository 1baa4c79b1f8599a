#include "engine/world/room_navigation.h"

#include "engine/platform/console.h"
#include "engine/datafile/game_file.h"
#include "engine/platform/host_state.h"
#include "engine/world/room_table.h"
#include "engine/world/room_transitions.h"
#include "engine/runtime/global_object.h"
#include "engine/runtime/rvalue.h"
#include "engine/vm/code.h"
#include "engine/vm/exceptions.h"
#include "engine/runtime/runtime_error.h"

#include <memory>

bool g_GameEndCodeRunning = false;
bool g_DebuggerRestartInProgress = false;

namespace {
bool GameIsEnding() { return g_PendingRoom == kPendingRoomEndGame || g_PendingRoom == kPendingRoomEndNow; }
} // namespace

void Command_RoomGoto(int32_t index)
{
    if (GameIsEnding()) {
        RunnerConsole->Output("Unable to change room when exiting the game\n");
        return;
    }
    g_TransitionKind = 0;
    g_PendingRoom = index;
    if (!Room_Exists(index)) {
        ReportRuntimeError("Unexisting room number: %d", index);
        g_PendingRoom = kPendingRoomEndNow;
    }
}

void Command_RoomGotoNext()
{
    if (g_CurrentRoomIndex == RoomOrder_Last()) {
        ReportRuntimeError("Moving to next room after the last room.");
        g_PendingRoom = kPendingRoomEndNow;
        return;
    }
    Command_RoomGoto(RoomOrder_Next(g_CurrentRoomIndex));
}

void Command_RoomGotoPrevious()
{
    if (g_CurrentRoomIndex == RoomOrder_First()) {
        ReportRuntimeError("Moving to previous room before the first room.");
        g_PendingRoom = kPendingRoomEndNow;
        return;
    }
    Command_RoomGoto(RoomOrder_Previous(g_CurrentRoomIndex));
}

void Command_RoomRestart() { Command_RoomGoto(g_CurrentRoomIndex); }

void Command_GameRestart()
{
    // The remote debugger's event log joins with the debugger link.
    g_PendingRoom = kPendingRoomRestart;
}

void Command_RequestGameEnd()
{
    if (g_DebuggerRestartInProgress)
        return;
    g_GameEndCodeRunning = true;
    // Taken out first: game-end code that ends the game again finds the
    // list already spent.
    const std::vector<uint32_t> codes = std::move(g_GameData.gameEndCode);
    g_GameData.gameEndCode.clear();
    CInstance* const global = reinterpret_cast<CInstance*>(g_GlobalObject);
    for (uint32_t index : codes) {
        auto code = std::make_unique<CCode>(static_cast<int32_t>(index), 0);
        RValue result;
        RValue_InitUnset(&result);
        result.flags = 0;
        try {
            Code_RunAndReport(global, global, code.get(), &result, 0);
        } catch (const KZVSLException& exception) {
            HandleUnhandledException(exception);
        }
        RValue_Release(&result);
    }
    g_GameEndCodeRunning = false;
    g_PendingRoom = kPendingRoomEndGame;
}

void Game_End(int32_t exitCode)
{
    ExitCode = exitCode;
    if (g_GameEndCodeRunning)
        return;
    Command_RequestGameEnd();
    RunnerConsole->Output("###game_end###%d\n", exitCode);
}

void RoomNavigation_Reset()
{
    g_GameEndCodeRunning = false;
    g_DebuggerRestartInProgress = false;
}

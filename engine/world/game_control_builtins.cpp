// The room and game control built-ins.
#include "engine/world/game_control_builtins.h"

#include "engine/platform/host_state.h"
#include "engine/platform/timing.h"
#include "engine/runtime/conversions.h"
#include "engine/runtime/ref_types.h"
#include "engine/vm/builtin_args.h"
#include "engine/vm/builtin_arity.h"
#include "engine/world/game_save.h"
#include "engine/world/query_targets.h"
#include "engine/world/room_navigation.h"
#include "engine/world/room_table.h"

namespace {

struct GameControlState {
    SchedulerResolutionSet setResolution = nullptr;
    SchedulerResolutionGet getResolution = nullptr;
};

GameControlState& ControlState()
{
    static GameControlState state;
    return state;
}

// A room handle read without the table check: the room commands report a
// room that does not exist in their own words.
int32_t RoomArgument(const RValue* a, int32_t n)
{
    return Arg_GetHandleIndex(a, n, kRefTypeRoom, 0, nullptr, true, false);
}

// Changing to another game needs a shared block between the two processes;
// without one it does nothing.
void ChangeGame(const char*, const char*, const char*) {}

void F_RoomGoto(RValue*, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<1> padded(argc, argv);
    Command_RoomGoto(RoomArgument(padded.Get(), 0));
}

void F_RoomGotoPrevious(RValue*, CInstance*, CInstance*, int32_t, RValue*) { Command_RoomGotoPrevious(); }
void F_RoomGotoNext(RValue*, CInstance*, CInstance*, int32_t, RValue*) { Command_RoomGotoNext(); }

void F_RoomNext(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<1> padded(argc, argv);
    const int32_t room = RoomArgument(padded.Get(), 0);
    QueryResult_Real(result, Room_Exists(room) ? Room_NextInOrder(room) : -1);
}

void F_RoomPrevious(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<1> padded(argc, argv);
    const int32_t room = RoomArgument(padded.Get(), 0);
    QueryResult_Real(result, Room_Exists(room) ? Room_PreviousInOrder(room) : -1);
}

void F_RoomRestart(RValue*, CInstance*, CInstance*, int32_t, RValue*) { Command_RoomRestart(); }

void F_GameEnd(RValue*, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<1> padded(argc, argv);
    ::Game_End(argc >= 1 ? KZGI32(padded.Get(), 0) : ExitCode);
}

void F_GameRestart(RValue*, CInstance*, CInstance*, int32_t, RValue*) { Command_GameRestart(); }

void F_GameLoad(RValue*, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<1> padded(argc, argv);
    Game_LoadFromFile(KZGS(padded.Get(), 0));
}

void F_GameSave(RValue*, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<1> padded(argc, argv);
    Game_SaveToFile(KZGS(padded.Get(), 0));
}

void F_GameSaveBuffer(RValue*, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<1> padded(argc, argv);
    Game_SaveToBuffer(KZGI32(padded.Get(), 0));
}

void F_GameLoadBuffer(RValue*, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<1> padded(argc, argv);
    Game_LoadFromBuffer(KZGI32(padded.Get(), 0));
}

void F_GameChange(RValue*, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<2> padded(argc, argv);
    const RValue* a = padded.Get();
    const char* directory = KZGS(a, 0);
    const char* parameters = KZGS(a, 1);
    ChangeGame("", parameters, directory);
}

void F_Sleep(RValue*, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<1> padded(argc, argv);
    Timing_Sleep(GameControl_SleepMicroseconds(KZGI32(padded.Get(), 0)), false);
}

void F_SchedulerResolutionSet(RValue*, CInstance*, CInstance*, int32_t argc, RValue* argv)
{
    PaddedArgs<1> padded(argc, argv);
    const int32_t milliseconds = KZGI32(padded.Get(), 0);
    if (ControlState().setResolution != nullptr)
        ControlState().setResolution(milliseconds);
}

void F_SchedulerResolutionGet(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    const SchedulerResolutionGet get = ControlState().getResolution;
    QueryResult_Real(result, get != nullptr ? get() : -1);
}

constexpr BuiltinBinding kGameControlBindings[] = {
    {"room_goto", F_RoomGoto},
    {"room_goto_previous", F_RoomGotoPrevious},
    {"room_goto_next", F_RoomGotoNext},
    {"room_previous", F_RoomPrevious},
    {"room_next", F_RoomNext},
    {"room_restart", F_RoomRestart},
    {"game_end", F_GameEnd},
    {"game_restart", F_GameRestart},
    {"game_load", F_GameLoad},
    {"game_save", F_GameSave},
    {"game_save_buffer", F_GameSaveBuffer},
    {"game_load_buffer", F_GameLoadBuffer},
    {"game_change", F_GameChange},
    {"sleep", F_Sleep},
    {"scheduler_resolution_set", F_SchedulerResolutionSet},
    {"scheduler_resolution_get", F_SchedulerResolutionGet},
};

} // namespace

BuiltinBindings GameControlBuiltins_Bindings() { return kGameControlBindings; }

void GameControl_SetSchedulerHooks(SchedulerResolutionSet set, SchedulerResolutionGet get)
{
    ControlState().setResolution = set;
    ControlState().getResolution = get;
}

int64_t GameControl_SleepMicroseconds(int32_t milliseconds)
{
    if (milliseconds <= 0)
        return 0;
    return static_cast<int64_t>(static_cast<uint32_t>(milliseconds) * 1000u);
}

void Game_End(int32_t argc, RValue** args)
{
    ::Game_End(argc >= 1 && args != nullptr && args[0] != nullptr ? RValue_ToInt32(args[0]) : ExitCode);
}

void Game_Restart() { Command_GameRestart(); }

void Room_GotoNextDirect() { Command_RoomGotoNext(); }

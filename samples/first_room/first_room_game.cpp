#include "samples/first_room/first_room_game.h"

#include "samples/first_room/first_room_names.h"

namespace {
constexpr int32_t kFramesToRun = 40;
} // namespace

// Run once at start, on the global object.
GAME_SCRIPT(vsl_GlobalScript_first_room)
{
    Line(1);
    global[v_frames] = 0;
    Call(f_show_debug_message, "global script: the game starts");
    return {};
}

// Run once when the game ends.
GAME_SCRIPT(vsl_GlobalScript_goodbye)
{
    Line(1);
    Call(f_show_debug_message, "game end code: goodbye after " + Call(f_string, global[v_frames]) + " frames");
    return {};
}

GAME_EVENT(vsl_Object_objController_Create_0)
{
    Line(1);
    Call(f_show_debug_message,
         "controller " + Call(f_string, Call(f_real, self[v_id])) + ": created in " + RoomGetName(Value(self[v_room]).Int()));
    Line(2);
    self[v_alarm][0] = 5;
}

GAME_EVENT(vsl_Object_objController_Alarm_0)
{
    Line(1);
    Call(f_show_debug_message, "controller " + Call(f_string, Call(f_real, self[v_id])) + ": alarm 0 rang at frame " +
                                   Call(f_string, global[v_frames]) + ", making a spark");
    Line(2);
    InstanceCreateDepth(100, 100, 0, objSpark);
    Line(3);
    EventUser(0);
    Line(4);
    self[v_alarm][1] = 10;
}

GAME_EVENT(vsl_Object_objController_Other_10)
{
    Line(1);
    Call(f_show_debug_message, "controller " + Call(f_string, Call(f_real, self[v_id])) + ": user event 0");
}

GAME_EVENT(vsl_Object_objController_Alarm_1)
{
    Line(1);
    Call(f_show_debug_message, "controller " + Call(f_string, Call(f_real, self[v_id])) + ": alarm 1 rang at frame " +
                                   Call(f_string, global[v_frames]) + ", going to rmSecond");
    Line(2);
    RoomGoto(rmSecond);
}

GAME_EVENT(vsl_Object_objController_Other_4)
{
    Line(1);
    Call(f_show_debug_message,
         "controller " + Call(f_string, Call(f_real, self[v_id])) + ": room start in " + RoomGetName(Value(self[v_room]).Int()));
}

GAME_EVENT(vsl_Object_objController_Step_0)
{
    Line(1);
    global[v_frames] += 1;
    Line(2);
    if (global[v_frames] == kFramesToRun) {
        Line(4);
        Call(f_show_debug_message, "controller " + Call(f_string, Call(f_real, self[v_id])) + ": " + Call(f_string, kFramesToRun) +
                                       " frames, ending the game");
        Line(5);
        GameEnd();
    }
}

// objBall has objMover as its parent and inherits this event.
GAME_EVENT(vsl_Object_objMover_Create_0)
{
    Line(1);
    Call(f_show_debug_message, "mover " + Call(f_string, Call(f_real, self[v_id])) + ": created at (" + Call(f_string, self[v_x]) +
                                   ", " + Call(f_string, self[v_y]) + ") in " + RoomGetName(Value(self[v_room]).Int()));
    Line(2);
    self[v_hspeed] = 4;
}

// A ball's round mask meets the block's rectangle: it turns back.
GAME_EVENT(vsl_Object_objBall_Collision_objBlock)
{
    Line(1);
    Call(f_show_debug_message, "mover " + Call(f_string, Call(f_real, self[v_id])) + ": hit block " +
                                   Call(f_string, Call(f_real, other[v_id])) + " at x " + Call(f_string, self[v_x]) +
                                   ", turning back");
    Line(2);
    self[v_hspeed] = -self[v_hspeed];
}

GAME_EVENT(vsl_Object_objSpark_Create_0)
{
    Line(1);
    Call(f_show_debug_message, "spark " + Call(f_string, Call(f_real, self[v_id])) + ": created");
    Line(2);
    self[v_alarm][0] = 3;
}

GAME_EVENT(vsl_Object_objSpark_Alarm_0)
{
    Line(1);
    Call(f_show_debug_message, "spark " + Call(f_string, Call(f_real, self[v_id])) + ": destroying itself");
    Line(2);
    InstanceDestroy();
}

GAME_EVENT(vsl_Object_objSpark_Destroy_0)
{
    Line(1);
    Call(f_show_debug_message, "spark " + Call(f_string, Call(f_real, self[v_id])) + ": destroyed");
}

namespace {
const CompiledCodeEntry kCode[] = {FIRST_ROOM_CODE(GAME_CODE_ENTRY)};
CompiledNameRef* kVariableRefs[] = {FIRST_ROOM_GLOBALS(GAME_REF) FIRST_ROOM_VARIABLES(GAME_REF) nullptr};
CompiledNameRef* kFunctionRefs[] = {FIRST_ROOM_FUNCTIONS(GAME_FUNCTION_REF) nullptr};
constexpr int32_t kGlobalCount = 0 FIRST_ROOM_GLOBALS(GAME_COUNT);
} // namespace

const CompiledGameInfo* FirstRoom_CompiledInfo()
{
    static const CompiledGameInfo info = GameCode_Describe(kCode, static_cast<int32_t>(std::size(kCode)),
                                                           kVariableRefs, kGlobalCount, kFunctionRefs);
    return &info;
}

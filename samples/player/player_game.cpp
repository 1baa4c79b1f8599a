#include "samples/player/player_game.h"

#include "samples/player/player_names.h"

namespace {
constexpr double kSpeed = 4.0;
// Virtual keys.
constexpr double kLeft = 37, kUp = 38, kRight = 39, kDown = 40;
constexpr double kA = 'A', kD = 'D', kS = 'S', kW = 'W';

Value Held(double key, double other)
{
    return Call(f_keyboard_check, key) + Call(f_keyboard_check, other) > 0 ? 1.0 : 0.0;
}

Value Position(const Value& x, const Value& y) { return "(" + Call(f_string, x) + ", " + Call(f_string, y) + ")"; }
} // namespace

GAME_EVENT(vsl_Object_objPlayer_Create_0)
{
    Line(1);
    self[v_facing] = -1;
    Line(2);
    Call(f_show_debug_message, "player: ready at " + Position(self[v_x], self[v_y]));
}

// Moves with the arrows or WASD, then turns to the mouse; says what changed.
GAME_EVENT(vsl_Object_objPlayer_Step_0)
{
    Line(1);
    const Value dx = Held(kRight, kD) - Held(kLeft, kA);
    Line(2);
    const Value dy = Held(kDown, kS) - Held(kUp, kW);
    Line(3);
    self[v_x] += dx * kSpeed;
    Line(4);
    self[v_y] += dy * kSpeed;
    Line(5);
    self[v_image_angle] = Call(f_point_direction, self[v_x], self[v_y], self[v_mouse_x], self[v_mouse_y]);
    Line(6);
    const Value facing = Call(f_floor, self[v_image_angle]);
    Line(7);
    if (dx != 0 || dy != 0 || facing != self[v_facing]) {
        Line(8);
        self[v_facing] = facing;
        Line(9);
        Call(f_show_debug_message, "player: at " + Position(self[v_x], self[v_y]) + " facing " +
                                       Call(f_string, facing) + " towards " + Position(self[v_mouse_x], self[v_mouse_y]));
    }
}

// A left click anywhere.
GAME_EVENT(vsl_Object_objPlayer_Mouse_53)
{
    Line(1);
    Call(f_show_debug_message, "player: click at " + Position(self[v_mouse_x], self[v_mouse_y]) + ", a flash");
    Line(2);
    InstanceCreateDepth(Value(self[v_mouse_x]).Real(), Value(self[v_mouse_y]).Real(), 0, objFlash);
}

GAME_EVENT(vsl_Object_objPlayer_KeyPress_27)
{
    Line(1);
    Call(f_show_debug_message, "player: escape, ending the game");
    Line(2);
    GameEnd();
}

GAME_EVENT(vsl_Object_objFlash_Create_0)
{
    Line(1);
    Call(f_show_debug_message, "flash " + Call(f_string, Call(f_real, self[v_id])) + ": lit at " +
                                   Position(self[v_x], self[v_y]));
    Line(2);
    self[v_alarm][0] = 10;
}

GAME_EVENT(vsl_Object_objFlash_Alarm_0)
{
    Line(1);
    Call(f_show_debug_message, "flash " + Call(f_string, Call(f_real, self[v_id])) + ": out");
    Line(2);
    InstanceDestroy();
}

namespace {
const CompiledCodeEntry kCode[] = {PLAYER_CODE(GAME_CODE_ENTRY)};
CompiledNameRef* kVariableRefs[] = {PLAYER_VARIABLES(GAME_REF) nullptr};
CompiledNameRef* kFunctionRefs[] = {PLAYER_FUNCTIONS(GAME_FUNCTION_REF) nullptr};
} // namespace

const CompiledGameInfo* Player_CompiledInfo()
{
    static const CompiledGameInfo info =
        GameCode_Describe(kCode, static_cast<int32_t>(std::size(kCode)), kVariableRefs, 0, kFunctionRefs);
    return &info;
}

// The player sample's names, bound once when the game loads, and its code
// in code-index order (the order of "code" in player.json).
#pragma once

#include "engine/gamecode/game_code.h"

#define PLAYER_GLOBALS(X)
#define PLAYER_VARIABLES(X) X(id) X(x) X(y) X(image_angle) X(mouse_x) X(mouse_y) X(alarm) X(facing)
#define PLAYER_FUNCTIONS(X) X(show_debug_message) X(string) X(real) X(keyboard_check) X(point_direction) X(floor)

#define PLAYER_CODE(X)                           \
    X(EVENT, vsl_Object_objPlayer_Create_0)      \
    X(EVENT, vsl_Object_objPlayer_Step_0)        \
    X(EVENT, vsl_Object_objPlayer_Mouse_53)      \
    X(EVENT, vsl_Object_objPlayer_KeyPress_27)   \
    X(EVENT, vsl_Object_objFlash_Create_0)       \
    X(EVENT, vsl_Object_objFlash_Alarm_0)

PLAYER_VARIABLES(GAME_DECLARE_VARIABLE)
PLAYER_FUNCTIONS(GAME_DECLARE_FUNCTION)
PLAYER_CODE(GAME_DECLARE_CODE)

// Object indices, as player.json lists them.
constexpr int32_t objFlash = 1;

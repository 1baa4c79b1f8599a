// The names the first-room sample's compiled functions use, bound once when
// the game loads, and the sample's code in code-index order (the order of
// "code" in first_room.json).
#pragma once

#include "engine/gamecode/game_code.h"

#define FIRST_ROOM_GLOBALS(X) X(frames)
#define FIRST_ROOM_VARIABLES(X) X(id) X(x) X(y) X(room) X(alarm) X(hspeed)
#define FIRST_ROOM_FUNCTIONS(X)                                                                            \
    X(show_debug_message) X(string) X(real) X(draw_set_alpha) X(draw_primitive_begin)  \
    X(draw_primitive_begin_texture) X(draw_vertex_colour) X(draw_vertex_texture_colour) X(draw_primitive_end) \
    X(draw_rectangle_colour) X(draw_circle) X(draw_circle_colour) X(draw_roundrect)     \
    X(draw_ellipse_colour) X(draw_triangle_colour) X(draw_line_width) X(draw_arrow) X(draw_healthbar)     \
    X(draw_set_circle_precision) X(merge_colour) X(sprite_get_texture)

#define FIRST_ROOM_CODE(X)                         \
    X(SCRIPT, vsl_GlobalScript_first_room)         \
    X(SCRIPT, vsl_GlobalScript_goodbye)            \
    X(EVENT, vsl_Object_objController_Create_0)    \
    X(EVENT, vsl_Object_objController_Alarm_0)     \
    X(EVENT, vsl_Object_objController_Other_10)    \
    X(EVENT, vsl_Object_objController_Alarm_1)     \
    X(EVENT, vsl_Object_objController_Other_4)     \
    X(EVENT, vsl_Object_objController_Step_0)      \
    X(EVENT, vsl_Object_objMover_Create_0)         \
    X(EVENT, vsl_Object_objSpark_Create_0)         \
    X(EVENT, vsl_Object_objSpark_Alarm_0)          \
    X(EVENT, vsl_Object_objSpark_Destroy_0)        \
    X(EVENT, vsl_Object_objBall_Collision_objBlock) \
    X(EVENT, vsl_Object_objController_Draw_0)

FIRST_ROOM_GLOBALS(GAME_DECLARE_GLOBAL)
FIRST_ROOM_VARIABLES(GAME_DECLARE_VARIABLE)
FIRST_ROOM_FUNCTIONS(GAME_DECLARE_FUNCTION)
FIRST_ROOM_CODE(GAME_DECLARE_CODE)

// Object and room indices, as first_room.json lists them.
constexpr int32_t objSpark = 3;
constexpr int32_t sprChecker = 2;
constexpr int32_t rmSecond = 1;

#include "samples/first_room/first_room_game.h"

#include "samples/first_room/first_room_names.h"

#include <array>
#include <initializer_list>

namespace {
constexpr int32_t kFramesToRun = 40;

// Primitive kinds and colours as scripts name them.
constexpr int32_t pr_pointlist = 1;
constexpr int32_t pr_linelist = 2;
constexpr int32_t pr_linestrip = 3;
constexpr int32_t pr_trianglelist = 4;
constexpr int32_t pr_trianglestrip = 5;
constexpr int32_t pr_trianglefan = 6;
constexpr int32_t c_red = 0x0000FF;
constexpr int32_t c_lime = 0x00FF00;
constexpr int32_t c_blue = 0xFF0000;
constexpr int32_t c_yellow = 0x00FFFF;
constexpr int32_t c_white = 0xFFFFFF;
constexpr int32_t c_black = 0x000000;

// One primitive of the given kind through coloured vertices {x, y, colour}.
void DrawColouredPrimitive(int32_t kind, std::initializer_list<std::array<double, 3>> vertices)
{
    Call(f_draw_primitive_begin, kind);
    for (const std::array<double, 3>& v : vertices)
        Call(f_draw_vertex_colour, v[0], v[1], v[2], 1);
    Call(f_draw_primitive_end);
}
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

// The controller draws in every room: points, lines, a strip, triangles
// and a fan as user primitives, a strip textured with the checker sprite's
// page entry (packed onto a page from checker.png), and the shapes (the
// colour, alpha and rectangle through the typed entries, as compiled code
// calls them, and through the built-ins).
GAME_EVENT(vsl_Object_objController_Draw_0)
{
    Line(1);
    DrawColouredPrimitive(pr_pointlist, {{20, 20, c_red}, {30, 20, c_lime}, {40, 20, c_blue}, {50, 20, c_yellow}});
    Line(2);
    DrawColouredPrimitive(pr_linelist, {{70, 12, c_white}, {130, 28, c_white}, {70, 28, c_yellow}, {130, 12, c_yellow}});
    Line(3);
    DrawColouredPrimitive(pr_linestrip, {{150, 28, c_red}, {165, 12, c_lime}, {180, 28, c_blue}, {195, 12, c_white}});
    Line(4);
    DrawColouredPrimitive(pr_trianglelist, {{20, 40, c_red}, {60, 40, c_lime}, {20, 80, c_blue},
                                            {70, 45, c_yellow}, {70, 85, c_yellow}, {30, 85, c_white}});
    Line(5);
    DrawColouredPrimitive(pr_trianglefan, {{120, 62, c_white}, {120, 40, c_red}, {145, 55, c_lime},
                                           {135, 85, c_blue}, {100, 80, c_yellow}});
    Line(6);
    Call(f_draw_primitive_begin_texture, pr_trianglestrip, Call(f_sprite_get_texture, sprChecker, 0));
    Call(f_draw_vertex_texture_colour, 160, 40, 0, 0, c_red, 1);
    Call(f_draw_vertex_texture_colour, 200, 40, 1, 0, c_lime, 1);
    Call(f_draw_vertex_texture_colour, 160, 85, 0, 1, c_blue, 1);
    Call(f_draw_vertex_texture_colour, 200, 85, 1, 1, c_white, 0.5);
    Call(f_draw_primitive_end);
    Line(8);
    Draw_SetColour(c_white);
    Draw_Rectangle(20, 100, 60, 130, false);
    Line(9);
    Call(f_draw_rectangle_colour, 70, 100, 110, 130, c_red, c_lime, c_blue, c_yellow, false);
    Line(10);
    Draw_SetColour(static_cast<int32_t>(Colour_MakeRGB(255, 128, 0)));
    Call(f_draw_roundrect, 120, 100, 170, 130, true);
    Line(11);
    Call(f_draw_set_circle_precision, 32);
    Call(f_draw_circle_colour, 200, 115, 15, c_white, c_blue, false);
    Call(f_draw_circle, 240, 115, 15, true);
    Line(12);
    Call(f_draw_ellipse_colour, 20, 140, 80, 165, c_yellow, c_red, false);
    Call(f_draw_triangle_colour, 90, 165, 110, 140, 130, 165, c_red, c_lime, c_blue, false);
    Line(13);
    Draw_SetAlpha(0.5f);
    Call(f_draw_line_width, 140, 145, 200, 160, 4);
    Call(f_draw_set_alpha, 1);
    Call(f_draw_arrow, 210, 152, 250, 152, 10);
    Line(14);
    Call(f_draw_healthbar, 20, 175, 120, 185, 70, c_black, c_red, Call(f_merge_colour, c_red, c_lime, 0.5), 0, true, true);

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

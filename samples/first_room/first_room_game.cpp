#include "samples/first_room/first_room_game.h"

#include "samples/first_room/first_room_names.h"

#include <array>
#include <initializer_list>

namespace {
constexpr int32_t kFramesToRun = 40;
// The frame on which the movers say which view draws them.
constexpr int32_t kFrameToReport = 20;
// The frame the second room starts its fade-in from, and its length.
constexpr int32_t kFadeStart = 14;
constexpr int32_t kFadeFrames = 16;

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
    Line(2);
    // "keep_open" on the command line (run.sh --window) keeps the game
    // running until its window is closed.
    global[v_keep_open] = false;
    const int32_t parameters = Value(Call(f_parameter_count)).Int();
    for (int32_t i = 0; i < parameters; ++i) {
        if (Call(f_parameter_string, i) == "keep_open")
            global[v_keep_open] = true;
    }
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
    Line(2);
    if (self[v_room] == rmSecond) {
        // Two 320 x 480 ports side by side: the room is drawn into a
        // 640 x 480 application surface; view 1 follows the second walker.
        Line(3);
        Call(f_surface_resize, self[v_application_surface], 640, 480);
        Line(4);
        Call(f_camera_set_view_target, self[v_view_camera][1], kSecondWalker);
        Line(5);
        Of(kSecondWalker)[v_vspeed] = -2;
    }
}

GAME_EVENT(vsl_Object_objController_Step_0)
{
    Line(1);
    global[v_frames] += 1;
    Line(2);
    if (global[v_frames] == kFramesToRun && !Value(global[v_keep_open]).Bool()) {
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

// The controller draws in the first room: points, lines, a strip, triangles
// and a fan as user primitives, a strip textured with the checker sprite's
// page entry (packed onto a page from checker.png), and the shapes (the
// colour, alpha and rectangle through the typed entries, as compiled code
// calls them, and through the built-ins).
GAME_EVENT(vsl_Object_objController_Draw_0)
{
    if (self[v_room] != rmStart)
        return;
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

// The second room's floor: one tile repeated over the whole room, under
// everything the layers draw.
GAME_EVENT(vsl_Object_objController_Draw_72)
{
    Line(1);
    if (self[v_room] == rmSecond)
        Call(f_draw_sprite_tiled, sprFloor, 0, 0, 0);
}

// A walker turns back at the room's edges.
GAME_EVENT(vsl_Object_objWalker_Step_0)
{
    Line(1);
    if ((self[v_x] > 1240 && self[v_hspeed] > 0) || (self[v_x] < 40 && self[v_hspeed] < 0))
        self[v_hspeed] = -self[v_hspeed];
    Line(2);
    if ((self[v_y] > 920 && self[v_vspeed] > 0) || (self[v_y] < 40 && self[v_vspeed] < 0))
        self[v_vspeed] = -self[v_vspeed];
}

// A walker draws its shadow (its own frame squashed, black and faint) and
// then itself; once it says which view it is drawn in.
GAME_EVENT(vsl_Object_objWalker_Draw_0)
{
    Line(1);
    Call(f_draw_sprite_ext, self[v_sprite_index], self[v_image_index], self[v_x] + 3, self[v_y] + 1, 1, 0.4, 0,
         c_black, 0.4);
    Line(2);
    Call(f_draw_self);
    Line(3);
    if (global[v_frames] == kFrameToReport)
        Call(f_show_debug_message, "walker " + Call(f_string, Call(f_real, self[v_id])) + ": drawn in view " +
                                       Call(f_string, self[v_view_current]));
}

// The HUD: a badge drawn once into a surface of its own, and the cursor.
GAME_EVENT(vsl_Object_objHud_Create_0)
{
    Line(1);
    self[v_badge] = Call(f_surface_create, 48, 48);
    Line(2);
    Call(f_surface_set_target, self[v_badge]);
    Call(f_draw_clear_alpha, c_black, 0.5);
    Draw_SetColour(c_yellow);
    Call(f_draw_circle, 24, 24, 18, false);
    Draw_SetColour(c_red);
    Call(f_draw_circle, 24, 24, 10, false);
    Draw_SetColour(c_white);
    Call(f_surface_reset_target);
    Line(3);
    self[v_cursor_sprite] = sprCursor;
}

GAME_EVENT(vsl_Object_objHud_Draw_64)
{
    Line(1);
    Call(f_draw_sprite, sprHud, 0, 8, 8);
    Line(2);
    Call(f_draw_surface, self[v_badge], 584, 8);
    Line(3);
    if (global[v_frames] == kFrameToReport)
        Call(f_show_debug_message, "hud: drawn in view " + Call(f_string, self[v_view_current]));
}

// The second room fades in from black.
GAME_EVENT(vsl_Object_objHud_Draw_75)
{
    Line(1);
    const Value left = kFadeFrames - (global[v_frames] - kFadeStart);
    if (left > 0) {
        Line(2);
        Draw_SetAlpha(static_cast<float>(Value(left).Real() / kFadeFrames));
        Draw_SetColour(c_black);
        Draw_Rectangle(0, 0, 640, 480, false);
        Draw_SetAlpha(1.0f);
        Draw_SetColour(c_white);
    }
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

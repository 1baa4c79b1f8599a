// The built-in variable table: its order, ids and read-only flags, and the
// variables read and written through it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/platform/frame_clock.h"
#include "engine/world/room.h"
#include "engine/runner/startup.h"
#include "engine/runtime/builtin_variables.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/ref_types.h"
#include "engine/runner/builtin_variable_order.h"
#include "tests/engine/runtime/instance_fixture.h"

namespace {

struct Expected {
    const char* name;
    bool settable;
};

// The table in registration order: instance variables (ids 0 to 90), then
// the globals.
const Expected kTable[] = {
    {"x", 1}, {"y", 1}, {"xprevious", 1}, {"yprevious", 1}, {"xstart", 1}, {"ystart", 1}, {"hspeed", 1},
    {"vspeed", 1}, {"direction", 1}, {"speed", 1}, {"friction", 1}, {"gravity", 1}, {"gravity_direction", 1},
    {"in_collision_tree", 0}, {"object_index", 0}, {"id", 0}, {"alarm", 1}, {"solid", 1}, {"visible", 1},
    {"managed", 0}, {"persistent", 1}, {"depth", 1}, {"bbox_left", 0}, {"bbox_right", 0}, {"bbox_top", 0},
    {"bbox_bottom", 0}, {"sprite_index", 1}, {"image_index", 1}, {"image_single", 1}, {"image_number", 0},
    {"sprite_width", 0}, {"sprite_height", 0}, {"sprite_xoffset", 0}, {"sprite_yoffset", 0}, {"image_xscale", 1},
    {"image_yscale", 1}, {"image_angle", 1}, {"image_alpha", 1}, {"image_blend", 1}, {"image_speed", 1},
    {"mask_index", 1}, {"path_index", 0}, {"path_position", 1}, {"path_positionprevious", 1}, {"path_speed", 1},
    {"path_orientation", 1}, {"path_scale", 1}, {"path_endaction", 1}, {"timeline_index", 1},
    {"timeline_position", 1}, {"timeline_speed", 1}, {"timeline_running", 1}, {"timeline_loop", 1},
    {"async_load", 0}, {"event_data", 0}, {"iap_data", 0}, {"phy_rotation", 1}, {"phy_position_x", 1},
    {"phy_position_y", 1}, {"phy_angular_velocity", 1}, {"phy_linear_velocity_x", 1}, {"phy_linear_velocity_y", 1},
    {"phy_speed_x", 1}, {"phy_speed_y", 1}, {"phy_angular_damping", 1}, {"phy_linear_damping", 1},
    {"phy_bullet", 1}, {"phy_fixed_rotation", 1}, {"phy_active", 1}, {"phy_mass", 0}, {"phy_inertia", 0},
    {"phy_com_x", 0}, {"phy_com_y", 0}, {"phy_speed", 0}, {"phy_dynamic", 0}, {"phy_kinematic", 0},
    {"phy_sleeping", 0}, {"phy_position_xprevious", 0}, {"phy_position_yprevious", 0},
    {"phy_collision_points", 0}, {"phy_collision_x", 0}, {"phy_collision_y", 0}, {"phy_col_normal_x", 0},
    {"phy_col_normal_y", 0}, {"display_aa", 0}, {"delta_time", 0}, {"webgl_enabled", 0}, {"layer", 1},
    {"in_sequence", 0}, {"sequence_instance", 0}, {"drawn_by_sequence", 1},
    // Globals from id 91.
    {"argument_relative", 0}, {"argument", 1}, {"argument0", 1}, {"argument1", 1}, {"argument2", 1},
    {"argument3", 1}, {"argument4", 1}, {"argument5", 1}, {"argument6", 1}, {"argument7", 1}, {"argument8", 1},
    {"argument9", 1}, {"argument10", 1}, {"argument11", 1}, {"argument12", 1}, {"argument13", 1},
    {"argument14", 1}, {"argument15", 1}, {"argument_count", 0}, {"debug_mode", 0}, {"pointer_invalid", 0},
    {"pointer_null", 0}, {"undefined", 0}, {"NaN", 0}, {"infinity", 0}, {"room", 1}, {"room_first", 0},
    {"room_last", 0}, {"transition_kind", 1}, {"transition_steps", 1}, {"score", 1}, {"lives", 1}, {"health", 1},
    {"game_id", 0}, {"game_display_name", 0}, {"game_project_name", 0}, {"game_save_id", 0},
    {"working_directory", 0}, {"temp_directory", 0}, {"cache_directory", 0}, {"program_directory", 0},
    {"instance_count", 0}, {"instance_id", 0}, {"room_width", 1}, {"room_height", 1}, {"room_caption", 1},
    {"room_speed", 1}, {"room_persistent", 1}, {"background_color", 1}, {"background_colour", 1},
    {"background_showcolor", 1}, {"background_showcolour", 1}, {"background_visible", 1},
    {"background_foreground", 1}, {"background_htiled", 1}, {"background_vtiled", 1}, {"background_index", 1},
    {"background_blend", 1}, {"background_x", 1}, {"background_y", 1}, {"background_xscale", 1},
    {"background_yscale", 1}, {"background_hspeed", 1}, {"background_vspeed", 1}, {"background_alpha", 1},
    {"background_width", 0}, {"background_height", 0}, {"view_enabled", 1}, {"view_current", 0},
    {"view_visible", 1}, {"view_xview", 1}, {"view_yview", 1}, {"view_wview", 1}, {"view_hview", 1},
    {"view_angle", 1}, {"view_xport", 1}, {"view_yport", 1}, {"view_wport", 1}, {"view_hport", 1},
    {"view_hborder", 1}, {"view_vborder", 1}, {"view_hspeed", 1}, {"view_vspeed", 1}, {"view_object", 1},
    {"view_surface_id", 1}, {"view_camera", 1}, {"mouse_x", 0}, {"mouse_y", 0}, {"mouse_button", 1},
    {"mouse_lastbutton", 1}, {"keyboard_key", 1}, {"keyboard_lastkey", 1}, {"keyboard_lastchar", 1},
    {"keyboard_string", 1}, {"cursor_sprite", 1}, {"show_score", 1}, {"show_lives", 1}, {"show_health", 1},
    {"caption_score", 1}, {"caption_lives", 1}, {"caption_health", 1}, {"fps", 0}, {"fps_real", 0},
    {"current_time", 0}, {"current_year", 0}, {"current_month", 0}, {"current_day", 0}, {"current_weekday", 0},
    {"current_hour", 0}, {"current_minute", 0}, {"current_second", 0}, {"event_type", 0}, {"event_number", 0},
    {"event_object", 0}, {"event_action", 0}, {"error_occurred", 1}, {"error_last", 1},
    {"application_surface", 0}, {"font_texture_page_size", 1}, {"audio_bus_main", 0},
    // The other subsystems' registrars.
    {"os_type", 0}, {"os_device", 0}, {"os_version", 0}, {"os_browser", 0}, {"browser_width", 0},
    {"rollback_current_frame", 0}, {"rollback_confirmed_frame", 0}, {"rollback_event_id", 0},
    {"rollback_event_param", 0}, {"rollback_game_running", 0}, {"wallpaper_config", 0},
};

constexpr uint32_t kNoIndex = 0x80000000u;

class BuiltinVariableTest : public InstanceTest {
protected:
    void TearDown() override
    {
        g_RunState = RunState{};
        BuiltinVariable_ResetEnvironment();
        InstanceTest::TearDown();
    }

    static int32_t Id(const char* name)
    {
        const int32_t id = BuiltinVariable_Find(name);
        EXPECT_GE(id, 0) << name;
        return id;
    }

    // Reads a variable as a real (NaN when the read fails or is no real).
    static double Read(CInstance* self, const char* name, uint32_t index = kNoIndex)
    {
        RValue result;
        if (!BuiltinVariable_Get(self, Id(name), static_cast<int32_t>(index), &result))
            return std::nan("");
        const double value = RValue_GetKind(&result) == VALUE_REAL ? result.real : std::nan("");
        RValue_Release(&result);
        return value;
    }

    static bool Write(CInstance* self, const char* name, double value, uint32_t index = kNoIndex)
    {
        RValue v;
        RValue_InitReal(&v, value);
        return BuiltinVariable_Set(self, Id(name), static_cast<int32_t>(index), &v);
    }
};

TEST_F(BuiltinVariableTest, TableHoldsEveryVariableInOrder)
{
    const int32_t expected = static_cast<int32_t>(std::size(kTable));
    ASSERT_EQ(g_BuiltinVariableCount, expected);
    EXPECT_EQ(g_InstanceBuiltinCount, 91);
    for (int32_t id = 0; id < expected; ++id) {
        SCOPED_TRACE(kTable[id].name);
        EXPECT_STREQ(BuiltinVariable_Name(id), kTable[id].name);
        EXPECT_EQ(BuiltinVariable_Find(kTable[id].name), id);
        EXPECT_EQ(BuiltinVariable_CanSet(id), kTable[id].settable);
        EXPECT_NE(g_BuiltinVariables[id].getter, nullptr);
    }
    // The two spellings share their accessors.
    const BuiltinVariable& color = g_BuiltinVariables[BuiltinVariable_Find("background_color")];
    const BuiltinVariable& colour = g_BuiltinVariables[BuiltinVariable_Find("background_colour")];
    EXPECT_EQ(color.getter, colour.getter);
    EXPECT_EQ(color.setter, colour.setter);
    EXPECT_EQ(BuiltinVariable_Find("no_such_variable"), -1);
}

TEST_F(BuiltinVariableTest, ReadOnlyVariablesRefuseWrites)
{
    CInstance* self = NewInstance(100001);
    for (const char* name : {"id", "fps", "instance_count", "os_type", "wallpaper_config"}) {
        Error_ClearLast();
        EXPECT_FALSE(Write(self, name, 1.0)) << name;
        EXPECT_EQ(std::string(Error_GetLastText()), std::string("unable to set built in variable ") + name + "\n");
    }
    // Ids at or past the limit call nothing.
    RValue result;
    EXPECT_FALSE(BuiltinVariable_Get(self, 10000, -1, &result));
    EXPECT_EQ(RValue_GetKind(&result), VALUE_UNSET);
}

struct InstanceCase {
    const char* name;
    uint32_t index;
    double written;
    double read;  // what reading the same variable gives back
};

TEST_F(BuiltinVariableTest, InstanceVariablesConvertAsTheyStore)
{
    const InstanceCase cases[] = {
        {"x", kNoIndex, 12.5, 12.5},
        {"alarm", 3, 2.9, 2.0},          // truncated toward zero
        {"alarm", kNoIndex, 7.0, 7.0},   // no index: alarm 0
        {"alarm", 12, 5.0, 5.0},         // 12 or more: alarm 0
        {"visible", kNoIndex, -1.0, 1.0},  // flag: -1 is true
        {"visible", kNoIndex, 0.4, 0.0},
        {"timeline_loop", kNoIndex, -1.0, 0.0},  // bool: -1 is false
        {"timeline_loop", kNoIndex, 0.6, 1.0},
        {"path_endaction", kNoIndex, 2.5, 2.0},  // ties to even
        {"depth", kNoIndex, -3.0, -3.0},
    };
    for (const InstanceCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " <- " + std::to_string(c.written));
        CInstance* self = NewInstance(g_LastInstanceId + 1);
        g_LastInstanceId = self->i_id;
        ASSERT_TRUE(Write(self, c.name, c.written, c.index));
        EXPECT_EQ(Read(self, c.name, c.index), c.read);
    }
    CInstance* self = NewInstance(g_LastInstanceId + 1);
    Write(self, "alarm", 9.0, 15);
    EXPECT_EQ(CInstance_GetAlarm(self, 0), 9);
}

TEST_F(BuiltinVariableTest, PathStateIsMadeByTheFirstWrite)
{
    CInstance* self = NewInstance(100001);
    EXPECT_EQ(Read(self, "path_scale"), 1.0);
    EXPECT_EQ(Read(self, "timeline_speed"), -1.0);
    ASSERT_TRUE(Write(self, "path_speed", 4.0));
    EXPECT_EQ(Read(self, "path_scale"), 0.0);
    EXPECT_EQ(Read(self, "timeline_speed"), 1.0);
    EXPECT_EQ(Read(self, "path_speed"), 4.0);
}

TEST_F(BuiltinVariableTest, DepthChangeIsQueuedOnceAndAlwaysForNaN)
{
    CInstance* self = NewInstance(100001);
    ASSERT_TRUE(Write(self, "depth", 0.0));
    EXPECT_EQ(g_DepthChanges.Count(), 0);
    ASSERT_TRUE(Write(self, "depth", 5.0));
    ASSERT_TRUE(Write(self, "depth", 6.0));
    EXPECT_EQ(g_DepthChanges.Count(), 1);
    g_DepthChanges.Clear();
    ASSERT_TRUE(Write(self, "depth", std::nan("")));
    ASSERT_TRUE(Write(self, "depth", std::nan("")));
    EXPECT_EQ(g_DepthChanges.Count(), 1);
}

TEST_F(BuiltinVariableTest, IdIsAnInstanceRefOnlyOnInstances)
{
    CInstance* self = NewInstance(100007);
    RValue result;
    ASSERT_TRUE(BuiltinVariable_Get(self, Id("id"), kNoArrayIndex, &result));
    ASSERT_EQ(RValue_GetKind(&result), VALUE_REF);
    EXPECT_EQ(RefValue_Type(result.i64), kRefTypeInstance);
    EXPECT_EQ(RefValue_Index(result.i64), 100007);
}

TEST_F(BuiltinVariableTest, PhysicsWritesNeedABody)
{
    AddObject(0, "obj_ball");
    CInstance* self = NewInstance(100001, 0);
    Error_ClearLast();
    EXPECT_FALSE(Write(self, "phy_rotation", 10.0));
    EXPECT_STREQ(Error_GetLastText(), "Can not set the physics property for object \"obj_ball\", as physics have not "
                                      "been enabled for this object.");
    // Without a room a position write does nothing; in a room without a
    // world it fails.
    EXPECT_TRUE(Write(self, "phy_position_x", 1.0));
    CRoom room;
    g_CurrentRoom = &room;
    EXPECT_FALSE(Write(self, "phy_speed_x", 1.0));
    EXPECT_STREQ(Error_GetLastText(), "Can not set any physics properties as physics has not been in this room.");
    EXPECT_TRUE(std::isnan(Read(self, "phy_collision_x", static_cast<uint32_t>(-2))));
    EXPECT_STREQ(Error_GetLastText(), "Invalid index passed to phy_collision_x -2");
}

struct RoomCase {
    const char* name;
    uint32_t index;
    double written;
    double read;
};

TEST_F(BuiltinVariableTest, RoomVariablesReadAndWriteTheCurrentRoom)
{
    const RoomCase cases[] = {
        {"room_width", kNoIndex, 1280.4, 1280.0},
        {"room_height", kNoIndex, 720.0, 720.0},
        {"room_persistent", kNoIndex, 1.0, 1.0},
        {"background_colour", kNoIndex, 255.0, 255.0},
        {"background_showcolor", kNoIndex, 0.0, 0.0},
        {"background_x", 3, 1.5, 1.5},
        {"background_index", 9, 4.0, 4.0},  // 8 or more: record 0
        {"view_enabled", kNoIndex, 1.0, 1.0},
        {"view_xview", 9, 100.0, 100.0},
        {"view_wport", 2, 320.6, 321.0},
        {"view_camera", 1, 5.0, 5.0},
    };
    for (const RoomCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRoom room;
        g_CurrentRoom = &room;
        ASSERT_TRUE(Write(nullptr, c.name, c.written, c.index));
        EXPECT_EQ(Read(nullptr, c.name, c.index), c.read);
        g_CurrentRoom = nullptr;
        // Without a room: the default, and writes store nothing.
        EXPECT_TRUE(Write(nullptr, c.name, c.written, c.index));
        EXPECT_EQ(Read(nullptr, c.name, c.index), std::string(c.name) == "view_camera" ? 0.0 : -1.0);
    }
    CRoom room;
    g_CurrentRoom = &room;
    Write(nullptr, "view_xview", 42.0, 9);
    EXPECT_EQ(room.m_views[0].xview, 42.0f);
    Write(nullptr, "background_color", 7.0);
    EXPECT_EQ(room.m_colour, 7u);
}

TEST_F(BuiltinVariableTest, InstanceIdWalksTheActiveList)
{
    CRoom room;
    g_CurrentRoom = &room;
    CInstance* first = NewInstance(100001);
    CInstance* second = NewInstance(100002);
    room.m_Active.Append(first);
    room.m_Active.Append(second);
    EXPECT_EQ(Read(nullptr, "instance_count"), 2.0);
    EXPECT_EQ(Read(nullptr, "instance_id", 1), 100002.0);
    EXPECT_EQ(Read(nullptr, "instance_id", 2), -4.0);
    room.m_Active.Remove(first);
    room.m_Active.Remove(second);
    g_CurrentRoom = nullptr;
    EXPECT_EQ(Read(nullptr, "instance_count"), -1.0);
}

TEST_F(BuiltinVariableTest, RoomSpeedRefusesRatesThatRoundToZero)
{
    const double before = GameClock.GetFPS();
    Error_ClearLast();
    EXPECT_FALSE(Write(nullptr, "room_speed", 0.4));
    EXPECT_STREQ(Error_GetLastText(), "Trying to set the room speed to a value <= 0.");
    EXPECT_EQ(GameClock.GetFPS(), before);
    ASSERT_TRUE(Write(nullptr, "room_speed", 59.6));
    EXPECT_EQ(Read(nullptr, "room_speed"), 59.6);
    GameClock.SetFixedFPS(before);
}

TEST_F(BuiltinVariableTest, TransitionsKeepNothing)
{
    ASSERT_TRUE(Write(nullptr, "transition_steps", 10.0));
    EXPECT_EQ(Read(nullptr, "transition_steps"), 0.0);
    ASSERT_TRUE(Write(nullptr, "transition_kind", 3.0));
    EXPECT_EQ(Read(nullptr, "transition_kind"), 0.0);
}

TEST_F(BuiltinVariableTest, ArgumentsFollowTheArgumentCount)
{
    RValue args[3];
    for (int i = 0; i < 3; ++i)
        RValue_InitReal(&args[i], 10.0 + i);
    g_ArgumentArray = args;
    g_ArgumentCount = 3;
    EXPECT_EQ(Read(nullptr, "argument2"), 12.0);
    EXPECT_EQ(Read(nullptr, "argument", 1), 11.0);
    EXPECT_EQ(Read(nullptr, "argument_count"), 3.0);
    RValue result;
    ASSERT_TRUE(BuiltinVariable_Get(nullptr, Id("argument5"), kNoArrayIndex, &result));
    EXPECT_EQ(RValue_GetKind(&result), VALUE_UNDEFINED);
    Error_ClearLast();
    EXPECT_TRUE(std::isnan(Read(nullptr, "argument", 5)));
    EXPECT_STREQ(Error_GetLastText(), "illegal access of argument, argument is not provided to script");
    ASSERT_TRUE(Write(nullptr, "argument", 99.0, 20));  // 16 or more: argument 0
    EXPECT_EQ(args[0].real, 99.0);
    EXPECT_TRUE(Write(nullptr, "argument7", 1.0));  // not given: dropped
    g_ArgumentArray = nullptr;
    g_ArgumentCount = 0;
}

TEST_F(BuiltinVariableTest, GameStateAndConstants)
{
    EXPECT_EQ(Read(nullptr, "lives"), -1.0);
    EXPECT_EQ(Read(nullptr, "health"), 100.0);
    ASSERT_TRUE(Write(nullptr, "score", 10.5));
    EXPECT_EQ(Read(nullptr, "score"), 10.0);
    EXPECT_TRUE(std::isnan(Read(nullptr, "NaN")));
    EXPECT_TRUE(std::isinf(Read(nullptr, "infinity")));
    RValue text;
    RValue_InitStringCopy(&text, "Points: ");
    ASSERT_TRUE(BuiltinVariable_Set(nullptr, Id("caption_score"), kNoArrayIndex, &text));
    RValue_Release(&text);
    EXPECT_EQ(g_RunState.captionScore, "Points: ");
    ASSERT_TRUE(Write(nullptr, "caption_lives", 3.0));  // no string: no caption
    EXPECT_EQ(g_RunState.captionLives, "");
    ASSERT_TRUE(Write(nullptr, "show_score", 0.0));
    EXPECT_FALSE(g_RunState.showScore);
    EXPECT_TRUE(BuiltinVariable_ShowScoreSetByGame());
    const double year = Read(nullptr, "current_year");
    EXPECT_GE(year, 2024.0);
    const double month = Read(nullptr, "current_month");
    EXPECT_GE(month, 1.0);
    EXPECT_LE(month, 12.0);
}

TEST_F(BuiltinVariableTest, WorkingDirectoryIsTheGameFilesFolder)
{
    WorkingDirectory_Init("/games/demo/data.win");
    WorkingDirectory_Init("/other/data.win");  // later calls do nothing
    RValue result;
    ASSERT_TRUE(BuiltinVariable_Get(nullptr, Id("working_directory"), kNoArrayIndex, &result));
    EXPECT_STREQ(RValue_StringTextOrEmpty(&result), "/games/demo/");
    RValue_Release(&result);
    BuiltinVariable_Init();
    WorkingDirectory_Init("C:\\games\\data.win");
    EXPECT_STREQ(WorkingDirectory_Get(), "C:\\games\\");
    BuiltinVariable_Init();
    WorkingDirectory_Init("data.win");
    EXPECT_STREQ(WorkingDirectory_Get(), "");
}

}  // namespace

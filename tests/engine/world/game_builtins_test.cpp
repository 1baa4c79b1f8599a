// The "Game.." family through its handlers: the registration, targets,
// lists, shapes, counting, activation, room and game control, and bad input.
#include <cmath>
#include <limits>

#include "engine/platform/console.h"
#include "engine/platform/host_state.h"
#include "engine/runtime/object_base.h"
#include "engine/world/game_control_builtins.h"
#include "engine/world/instance_builtins.h"
#include "engine/world/room_navigation.h"
#include "engine/world/room_table.h"
#include "engine/world/room_transitions.h"
#include "engine/world/step_state.h"
#include "tests/engine/world/game_builtins_fixture.h"
#include "tests/support/expected_builtins.h"

namespace {

bool IsMotionName(const std::string& name)
{
    return name.rfind("move_", 0) == 0 || name.rfind("motion_", 0) == 0 || name.rfind("mp_", 0) == 0 ||
           name.rfind("path_", 0) == 0;
}

TEST(GameFamilyOrder, TheOrderTableHoldsTheNinetyNineNamesWithTheirCounts)
{
    const auto order = Game_BuiltinOrder();
    ASSERT_EQ(order.size(), std::size(kExpectedGameBuiltins));
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_STREQ(order[i].name, kExpectedGameBuiltins[i].name) << i;
        EXPECT_EQ(order[i].argumentCount, kExpectedGameBuiltins[i].argumentCount) << order[i].name;
    }
}

TEST_F(GameBuiltinTest, EveryNameIsRegisteredInOrderWithAHandler)
{
    std::vector<std::string> expected;
    for (const ExpectedBuiltin& entry : kExpectedGameBuiltins)
        expected.push_back(entry.name);
    std::vector<std::string> registered;
    for (int32_t i = 0; i < BuiltinFunction_GetCount(); ++i) {
        const char* name = nullptr;
        BuiltinHandler handler = nullptr;
        int32_t count = 0;
        ASSERT_TRUE(BuiltinFunction_GetInfo(i, &name, &handler, &count));
        if (std::string(name).rfind("ds_", 0) == 0)
            continue;
        registered.push_back(name);
        EXPECT_NE(handler, nullptr) << name;
        for (const ExpectedBuiltin& entry : kExpectedGameBuiltins) {
            if (registered.back() == entry.name) {
                EXPECT_EQ(count, entry.argumentCount) << name;
            }
        }
    }
    EXPECT_EQ(registered, expected);
}

// ---------------------------------------------------------------------------
// Targets

TEST_F(GameBuiltinTest, PlaceMeetingTranslatesSelfWhileInstancePlaceFindsNothingForMinusOne)
{
    Objects();
    const int32_t square = SolidSprite(10, 10, 0);
    CInstance* self = Put(kProbe, square, 0.0f, 0.0f);
    CInstance* other = Put(kBlock, square, 100.0f, 0.0f);
    // self at (-5, 0) meets self's own id? Never itself: the target is self's
    // id, and self is skipped. other's id after -2 is found at its place.
    EXPECT_EQ(CallReal("place_meeting", {Real(95), Real(0), Real(-2)}, self, other), 1.0);
    EXPECT_EQ(CallReal("instance_place", {Real(95), Real(0), Real(-2)}, self, other), -4.0);
    EXPECT_EQ(CallReal("place_meeting", {Real(95), Real(0), Real(-1)}, self, other), 0.0);
    EXPECT_EQ(CallReal("instance_place", {Real(95), Real(0), Real(-1)}, self, other), -4.0);
    EXPECT_EQ(CallId("instance_place", {Real(95), Real(0), Real(kBlock)}, self, other), other->i_id);
    EXPECT_EQ(CallReal("position_meeting", {Real(101), Real(1), Real(-2)}, self, other), 1.0);
    EXPECT_EQ(CallReal("position_meeting", {Real(101), Real(1), Real(-1)}, self, other), 0.0);
}

TEST_F(GameBuiltinTest, ArraysOfTargetsAndRefsOfOtherKinds)
{
    Objects();
    const int32_t square = SolidSprite(10, 10, 0);
    CInstance* block = Put(kBlock, square, 0.0f, 0.0f);
    CInstance* loner = Put(kLoner, square, 50.0f, 0.0f);
    EXPECT_EQ(CallId("collision_point", {Real(55), Real(5), Array({Real(kBlock), Real(kLoner)}), Real(1), Real(0)}),
              loner->i_id);
    EXPECT_EQ(CallId("collision_point",
                     {Real(5), Real(5), Array({Ref(kRefTypeObject, kBlock), Real(kLoner)}), Real(1), Real(0)}),
              block->i_id);
    // A sprite ref as a single target is reported with its tag and goes on
    // as its index (0, the block's object).
    Error_ClearLast();
    EXPECT_EQ(CallId("collision_point", {Real(5), Real(5), Ref(kRefTypeSprite, kBlock), Real(1), Real(0)}),
              block->i_id);
    EXPECT_EQ(LastError(), "collision_point being called with handle that isn't a tilemap, instance or object " +
                               std::to_string(kRefTypeSprite) + "\n");
    Error_ClearLast();
    EXPECT_EQ(CallReal("collision_circle", {Real(5), Real(5), Real(3), Ref(kRefTypeSound, 77), Real(1), Real(0)}),
              -4.0);
    EXPECT_EQ(LastError(), "Collision test being called with handle that isn't a tilemap, instance or object " +
                               std::to_string(kRefTypeSound) + "\n");
    // Inside an array the same ref is used without a report.
    Error_ClearLast();
    EXPECT_EQ(CallId("collision_point", {Real(5), Real(5), Array({Ref(kRefTypeSprite, kBlock)}), Real(1), Real(0)}),
              block->i_id);
    EXPECT_EQ(LastError(), "");
}

// ---------------------------------------------------------------------------
// Lists

TEST_F(GameBuiltinTest, ListFormsAppendAfterExistingEntriesNearestPositionFirst)
{
    Objects();
    // A wide sprite with its origin at the right edge: the boxes lie left of
    // the positions, so ordering by boxes would differ from positions.
    const int32_t wide = SolidSprite(40, 10, 0, 39, 0);
    CInstance* far = Put(kBlock, wide, 100.0f, 0.0f);   // box 61..101
    CInstance* near = Put(kBlock, wide, 60.0f, 0.0f);   // box 21..61
    const RValue list = NewList();
    Call("ds_list_add", {list, Real(7)});
    EXPECT_EQ(CallReal("collision_rectangle_list",
                       {Real(0), Real(0), Real(120), Real(8), Real(kBlock), Real(0), Real(0), list, Real(1)}),
              2.0);
    EXPECT_EQ(Entries(list), (std::vector<int64_t>{7, near->i_id, far->i_id})) << "centre (60, 4): nearest first";
    EXPECT_EQ(CallReal("collision_line_list",
                       {Real(119), Real(5), Real(0), Real(5), Real(kBlock), Real(0), Real(0), list, Real(1)}),
              2.0);
    EXPECT_EQ(Entries(list), (std::vector<int64_t>{7, near->i_id, far->i_id, far->i_id, near->i_id}))
        << "from (119, 5)";
    EXPECT_EQ(CallReal("instance_position_list", {Real(65), Real(5), Real(-3), list}), 1.0)
        << "registered with 4: ordered is optional";
    EXPECT_EQ(CallReal("instance_place_list", {Real(58), Real(0), Real(kBlock), list, Real(0)},
                       Put(kProbe, SolidSprite(4, 4, 0), 0.0f, 50.0f)),
              2.0);
}

TEST_F(GameBuiltinTest, ADestroyedListIsReportedAndTheQueryDoesNothing)
{
    Objects();
    Put(kBlock, SolidSprite(10, 10, 0), 0.0f, 0.0f);
    const RValue list = NewList();
    Call("ds_list_destroy", {list});
    const RValue result = Call("collision_point_list", {Real(5), Real(5), Real(-3), Real(0), Real(0), list, Real(1)});
    EXPECT_EQ(RValue_GetKind(&result), VALUE_UNDEFINED) << "result unset";
    EXPECT_EQ(LastError(), "Data structure with index does not exist.");
}

// ---------------------------------------------------------------------------
// Shapes

TEST_F(GameBuiltinTest, PlaceSnappedAllowsAThousandth)
{
    Objects();
    CInstance* self = Put(kProbe, -1, 32.0004f, 5.0f);
    EXPECT_EQ(CallReal("place_snapped", {Real(16), Real(0)}, self), 1.0);
    CInstance_SetPosition(self, 32.002f, 5.0f);
    EXPECT_EQ(CallReal("place_snapped", {Real(16), Real(0)}, self), 0.0);
    EXPECT_EQ(CallReal("place_snapped", {Real(16), Real(4)}, self), 0.0);
    CInstance_SetPosition(self, 1e30f, 5.0f);
    EXPECT_EQ(CallReal("place_snapped", {Real(1e-20), Real(0)}, self), 0.0) << "steps past int32";
}

struct GeometryCase {
    const char* name;
    const char* builtin;
    std::vector<double> args;
    double expected;
};

TEST_F(GameBuiltinTest, GeometryTestsOnTheirEdges)
{
    const GeometryCase cases[] = {
        {"triangle: on edge 1-2", "point_in_triangle", {5, 0, 0, 0, 10, 0, 0, 10}, 1},
        {"triangle: on edge 3-1", "point_in_triangle", {0, 5, 0, 0, 10, 0, 0, 10}, 1},
        {"triangle: on edge 2-3", "point_in_triangle", {5, 5, 0, 0, 10, 0, 0, 10}, 0},
        {"triangle: inside", "point_in_triangle", {2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"triangle: degenerate", "point_in_triangle", {0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"rectangle: itself", "rectangle_in_rectangle", {0, 0, 10, 10, 0, 0, 10, 10}, 1},
        {"rectangle: sharing an edge", "rectangle_in_rectangle", {10, 0, 20, 10, 0, 0, 10, 10}, 2},
        {"rectangle: corners reversed, inside", "rectangle_in_rectangle", {8, 8, 2, 2, 10, 10, 0, 0}, 1},
        {"rectangle: cross", "rectangle_in_rectangle", {-5, 4, 15, 6, 4, -5, 6, 15}, 2},
        {"rectangle: apart", "rectangle_in_rectangle", {11, 0, 20, 10, 0, 0, 10, 10}, 0},
        {"point in rectangle: as given", "point_in_rectangle", {5, 5, 10, 10, 0, 0}, 0},
        {"point in rectangle: edge", "point_in_rectangle", {10, 0, 0, 0, 10, 10}, 1},
        {"point in circle: on it", "point_in_circle", {3, 4, 0, 0, 5}, 1},
        {"rectangle in circle: all in", "rectangle_in_circle", {-1, -1, 1, 1, 0, 0, 5}, 1},
        {"rectangle in circle: partly", "rectangle_in_circle", {0, 0, 10, 10, 0, 0, 5}, 2},
        {"rectangle in circle: apart", "rectangle_in_circle", {10, 10, 20, 20, 0, 0, 5}, 0},
        {"rectangle in triangle: all in", "rectangle_in_triangle", {1, 1, 2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"rectangle in triangle: crossing no corner", "rectangle_in_triangle", {-1, 1, 11, 2, 0, 0, 10, 0, 0, 10}, 2},
        {"rectangle in triangle: touching is apart", "rectangle_in_triangle", {10, 0, 15, 5, 0, 0, 10, 0, 0, 10}, 0},
    };
    for (const GeometryCase& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args)
            args.push_back(Real(a));
        EXPECT_EQ(CallReal(c.builtin, args), c.expected) << c.name;
    }
}

TEST_F(GameBuiltinTest, DistancesToObjectsAndPoints)
{
    Objects();
    const int32_t square = SolidSprite(10, 10, 0);
    CInstance* self = Put(kProbe, square, 0.0f, 0.0f);
    Put(kBlock, square, 13.0f, 14.0f);
    EXPECT_EQ(CallReal("distance_to_object", {Real(kBlock)}, self), 5.0);
    EXPECT_EQ(CallReal("distance_to_object", {Real(kLoner)}, self), 1000000.0) << "no instances";
    EXPECT_EQ(CallReal("distance_to_object", {Real(-1)}, self), 1000000.0) << "self never lowers it";
    EXPECT_EQ(CallReal("distance_to_point", {Real(13), Real(14)}, self), 5.0);
    EXPECT_EQ(CallReal("distance_to_point", {Real(5), Real(5)}, self), 0.0);
    EXPECT_EQ(CallReal("distance_to_point", {Real(1e300), Real(1e300)}, self), std::hypot(1e300 - 10, 1e300 - 10))
        << "huge, without overflow";
}

// ---------------------------------------------------------------------------
// Counting

TEST_F(GameBuiltinTest, CountingDuringAPendingObjectChange)
{
    Objects();
    CInstance* changing = Put(kLoner, -1, 0.0f, 0.0f);
    CInstance* leaving = Put(kChild, -1, 0.0f, 0.0f);
    CInstance* alone = Put(kProbe, -1, 0.0f, 0.0f);
    Call("instance_change", {Real(kChild), Real(0)}, changing);
    Call("instance_change", {Real(kLoner), Real(0)}, leaving);
    Call("instance_change", {Real(kBlock), Real(0)}, alone);
    ASSERT_TRUE(changing->HasFlag(kInstFlagObjectChangePending));
    EXPECT_EQ(CallReal("instance_number", {Real(kChild)}), 1.0) << "into the child: counted; leaving it: not";
    EXPECT_EQ(CallReal("instance_number", {Real(kBlock)}), 2.0);
    EXPECT_EQ(CallReal("instance_number", {Real(kLoner)}), 1.0);
    EXPECT_EQ(CallReal("instance_number", {Real(kProbe)}), 0.0);
    // The direct entry counts like instance_number; the built-in walks the
    // object's instances, which still list the one leaving.
    EXPECT_FALSE(Instance_Exists(nullptr, nullptr, kProbe));
    EXPECT_EQ(CallReal("instance_exists", {Real(kProbe)}), 1.0);
    EXPECT_TRUE(Instance_Exists(nullptr, nullptr, kChild));
    EXPECT_EQ(CallReal("instance_exists", {Real(kChild)}), 1.0);
    EXPECT_EQ(CallReal("instance_exists", {Undefined()}), 0.0);
    EXPECT_EQ(CallReal("instance_exists", {Ref(kRefTypeSprite, 0)}), 0.0);
    EXPECT_EQ(CallReal("instance_number", {Real(-1)}, changing), 1.0);
    EXPECT_EQ(CallReal("instance_number", {Real(-2)}, changing), 0.0) << "no other";
    Call("instance_destroy", {Real(alone->i_id), Real(0)});
    EXPECT_EQ(CallReal("instance_exists", {Real(kProbe)}), 0.0);
    EXPECT_TRUE(alone->HasFlag(kInstFlagDeleted));
}

TEST_F(GameBuiltinTest, FindNearestAndIdGet)
{
    Objects();
    CInstance* first = Put(kBlock, -1, 10.0f, 0.0f);
    CInstance* second = Put(kChild, -1, -10.0f, 0.0f);
    EXPECT_EQ(CallId("instance_nearest", {Real(0), Real(0), Real(kBlock)}), first->i_id);
    EXPECT_EQ(CallId("instance_furthest", {Real(1), Real(0), Real(kBlock)}), second->i_id);
    first->m_Instflags |= kInstFlagDeleted;
    EXPECT_EQ(CallId("instance_find", {Real(kBlock), Real(0)}), second->i_id) << "skips the destroyed";
    EXPECT_EQ(CallReal("instance_find", {Real(kBlock), Real(1)}), -4.0);
    EXPECT_EQ(CallReal("instance_find", {Real(kBlock), Real(-1)}), -4.0);
    EXPECT_EQ(CallId("instance_id_get", {Real(1)}), second->i_id);
    EXPECT_EQ(CallReal("instance_id_get", {Real(2)}), -4.0);
}

// ---------------------------------------------------------------------------
// Activation

TEST_F(GameBuiltinTest, RegionsCountTheirEdgesAndSpritelessInstancesDifferBetweenTheForms)
{
    Objects();
    const int32_t square = SolidSprite(10, 10, 0);
    CInstance* touching = Put(kBlock, square, 100.0f, 0.0f);  // box 100..110
    CInstance* spriteless = Put(kLoner, -1, 50.0f, 50.0f);
    CInstance_Deactivate(touching);
    CInstance_Deactivate(spriteless);
    // The region 0..100 by 0..100 touches the box's left edge.
    Call("instance_activate_region", {Real(0), Real(0), Real(100), Real(100), Real(1)});
    EXPECT_FALSE(touching->HasFlag(kInstFlagDeactivated));
    EXPECT_FALSE(spriteless->HasFlag(kInstFlagDeactivated)) << "by its position";
    // Deactivation tests the boxes: inside true deactivates what is inside.
    Call("instance_deactivate_region", {Real(10), Real(10), Real(90), Real(90), Real(1), Real(0)});
    EXPECT_TRUE(spriteless->HasFlag(kInstFlagDeactivated)) << "its box is its position, inside";
    EXPECT_TRUE(touching->HasFlag(kInstFlagDeactivated));
}

TEST_F(GameBuiltinTest, DeactivateAllKeepsTheCallerWhenAsked)
{
    Objects();
    CInstance* self = Put(kProbe, -1, 0.0f, 0.0f);
    CInstance* other = Put(kBlock, -1, 0.0f, 0.0f);
    Call("instance_deactivate_all", {Real(1)}, self);
    EXPECT_FALSE(self->HasFlag(kInstFlagDeactivated));
    EXPECT_EQ(CallReal("instance_exists", {Real(other->i_id)}), 0.0);
    EXPECT_EQ(CallReal("instance_exists", {Real(kBlock)}), 0.0);
    EXPECT_EQ(CallReal("instance_exists", {Real(-1)}, self), 1.0);
    Call("instance_activate_all", {});
    Call("instance_activate_all", {});
    EXPECT_FALSE(other->HasFlag(kInstFlagDeactivated));
    EXPECT_EQ(CallReal("instance_number", {Real(-3)}), 2.0) << "each counted once";
    Call("instance_deactivate_object", {Real(kBlock)});
    EXPECT_TRUE(other->HasFlag(kInstFlagDeactivated));
    Call("instance_activate_object", {Real(other->i_id)});
    EXPECT_FALSE(other->HasFlag(kInstFlagDeactivated));
}

// ---------------------------------------------------------------------------
// Room and game

class GameControlTest : public GameBuiltinTest {
protected:
    void SetUp() override
    {
        GameBuiltinTest::SetUp();
        for (int32_t i = 0; i < 3; ++i)
            g_RoomDefs.push_back(std::make_unique<CRoom>());
        RoomOrder_Load({0, 1, 2});
        g_CurrentRoomIndex = 2;
        g_PendingRoom = kPendingRoomNone;
        RoomNavigation_Reset();
    }
    void TearDown() override
    {
        RoomTables_Free();
        RoomTransitions_Reset();
        RoomNavigation_Reset();
        ExitCode = 0;
        GameBuiltinTest::TearDown();
    }
};

TEST_F(GameControlTest, RoomChangesAreRequests)
{
    EXPECT_EQ(CallReal("room_next", {Real(2)}), -1.0);
    EXPECT_EQ(CallReal("room_next", {Real(7)}), -1.0);
    EXPECT_EQ(CallReal("room_next", {Ref(kRefTypeRoom, 0)}), 1.0);
    EXPECT_EQ(CallReal("room_previous", {Real(0)}), -1.0);
    Call("room_goto_next", {});
    EXPECT_EQ(LastError(), "Moving to next room after the last room.");
    EXPECT_EQ(g_PendingRoom, kPendingRoomEndNow);
    g_PendingRoom = kPendingRoomNone;
    Call("room_goto", {Ref(kRefTypeRoom, 1)});
    EXPECT_EQ(g_PendingRoom, 1);
}

TEST_F(GameControlTest, GameEndStoresTheCodeAndRefusesLaterRoomChanges)
{
    std::string printed;
    testing::internal::CaptureStdout();
    Call("game_end", {Real(3)});
    Call("room_goto", {Real(0)});
    printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ExitCode, 3);
    EXPECT_EQ(g_PendingRoom, kPendingRoomEndGame);
    EXPECT_NE(printed.find("###game_end###3\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("Unable to change room when exiting the game"), std::string::npos) << printed;
    testing::internal::CaptureStdout();
    Call("game_end", {});
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ExitCode, 3) << "no argument keeps the code";
}

TEST(SleepTime, NegativeSleepsNothingAndTheProductWrapsUnsigned)
{
    const struct {
        int32_t ms;
        int64_t us;
    } cases[] = {{0, 0}, {-5, 0}, {INT32_MIN, 0}, {7, 7000}, {4294968, 704}, {INT32_MAX, 4294966296}};
    for (const auto& c : cases)
        EXPECT_EQ(GameControl_SleepMicroseconds(c.ms), c.us) << c.ms;
}

TEST_F(GameControlTest, SavingAndLoadingReachTheirCores)
{
    std::string lines;
    static std::string* sink = nullptr;
    sink = &lines;
    Console_SetOutputCallback([](const char* text) { *sink += text; });
    Call("game_load_buffer", {Real(3)});
    Call("sleep", {Real(0)});
    Call("game_change", {Real(1), Real(2)});
    Console_ResetSinks();
    EXPECT_NE(lines.find("No buffer available for 3"), std::string::npos) << lines;
}

// ---------------------------------------------------------------------------
// Bad input

TEST_F(GameBuiltinTest, AStructSelfIsReportedByTheBuiltinsThatUseSelfsFields)
{
    Objects();
    KZObjectBase* structSelf = KZObjectBase_Allocate(2, kSlotKindUnset, OBJECT_KIND_STRUCT, true);
    GC_AddRoot(structSelf);
    auto* self = reinterpret_cast<CInstance*>(structSelf);
    const char* builtins[][2] = {{"place_snapped", "2"}, {"distance_to_point", "2"}, {"distance_to_object", "1"},
                                 {"place_free", "2"},    {"place_meeting", "3"},    {"instance_place", "3"}};
    for (const auto& entry : builtins) {
        Error_ClearLast();
        std::vector<RValue> args(static_cast<size_t>(std::stoi(entry[1])), Real(0));
        Call(entry[0], args, self);
        EXPECT_EQ(LastError(), "current self is not an instance") << entry[0];
    }
    GC_RemoveRoot(structSelf);
}

TEST_F(GameBuiltinTest, FewerArgumentsNonFiniteCoordinatesAndJunkRefsFindNothing)
{
    Objects();
    const int32_t square = SolidSprite(10, 10, 0);
    CInstance* self = Put(kProbe, square, 0.0f, 0.0f);
    Put(kBlock, square, 0.0f, 0.0f);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double bad : {nan, inf, -inf, 1e300}) {
        EXPECT_EQ(CallReal("collision_rectangle", {Real(bad), Real(0), Real(5), Real(5), Real(-3), Real(1), Real(0)}),
                  -4.0) << bad;
        EXPECT_EQ(CallReal("collision_line", {Real(0), Real(bad), Real(5), Real(5), Real(-3), Real(1), Real(0)}), -4.0)
            << bad;
        EXPECT_EQ(CallReal("place_meeting", {Real(bad), Real(0), Real(-3)}, self), 0.0) << bad;
        EXPECT_EQ(self->i_x, 0.0f);
        EXPECT_EQ(CallReal("instance_nearest", {Real(bad), Real(bad), Real(kBlock)}), -4.0) << bad;
    }
    EXPECT_EQ(CallReal("collision_point", {Real(5), Real(5), Ref(kRefTypeInstance, 12345678), Real(0), Real(0)}),
              -4.0);
    EXPECT_EQ(CallReal("instance_place", {Real(0), Real(0), Ref(kRefTypeObject, 99999)}, self), -4.0);
    // Every argument missing: reported, never read past the caller's values.
    for (const auto& entry : Game_BuiltinOrder()) {
        const std::string name = entry.name;
        if (IsMotionName(name) || name == "sleep" || name.rfind("game_", 0) == 0 || name.rfind("room_", 0) == 0 ||
            name.rfind("scheduler_", 0) == 0)
            continue;
        Call(entry.name, {}, self);
    }
}

} // namespace

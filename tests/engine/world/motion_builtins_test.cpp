// The built-ins that move the calling instance: contact and outside moves,
// bounces, snapping, random placement, wrapping, move_and_collide, motion
// setters and paths; and what each does with bad input.
#include <cmath>
#include <limits>

#include "engine/runtime/random.h"
#include "engine/world/collision_queries.h"
#include "engine/world/instance_path.h"
#include "tests/engine/world/motion_fixture.h"
#include "tests/support/expected_builtins.h"

namespace {

bool IsMotionFamilyName(const std::string& name)
{
    return name.rfind("move_", 0) == 0 || name.rfind("motion_", 0) == 0 || name.rfind("mp_", 0) == 0 ||
           name.rfind("path_", 0) == 0;
}

TEST(MotionBindings, TheTwoTablesBindEveryMotionNameOfTheFamilyOnce)
{
    std::vector<std::string> bound;
    for (BuiltinBindings table : {MotionBuiltins_Bindings(), MotionPlanningBuiltins_Bindings()})
        for (const BuiltinBinding& binding : table) {
            EXPECT_NE(binding.handler, nullptr) << binding.name;
            bound.push_back(binding.name);
        }
    std::vector<std::string> expected;
    for (const ExpectedBuiltin& entry : kExpectedGameBuiltins)
        if (IsMotionFamilyName(entry.name))
            expected.push_back(entry.name);
    EXPECT_EQ(bound, expected) << "the family's order, motion first, then planning";
}

// ---------------------------------------------------------------------------
// Contact and outside moves

// Each row: the built-in, direction, maximum distance, where a wall stands
// (x; none when negative), whether it is solid, and the mover's x after.
struct ContactCase {
    const char* name;
    const char* builtin;
    double direction, distance;
    float wallX;
    bool solidWall;
    float expectedX;
};

class MotionContactTest : public MotionTest, public testing::WithParamInterface<ContactCase> {};

TEST_P(MotionContactTest, MovesOnePixelAtATimeUntilTheNextWouldMeet)
{
    const ContactCase& c = GetParam();
    CInstance* mover = Put(kMover, m_square, 0.0f, 0.0f);
    if (c.wallX >= 0.0f)
        Put(kWall, m_tall, c.wallX, -50.0f, c.solidWall);
    Motion(c.builtin, {Real(c.direction), Real(c.distance)}, mover);
    EXPECT_EQ(mover->i_x, c.expectedX);
    EXPECT_EQ(mover->i_y, 0.0f);
    EXPECT_EQ(LastError(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, MotionContactTest,
    testing::Values(ContactCase{"DistanceZeroStopsByAThousand", "move_contact_solid", 0, 0, -1, false, 1000.0f},
                    ContactCase{"NaNDistanceIsZero", "move_contact_solid", 0, kMotionNaN, -1, false, 1000.0f},
                    ContactCase{"DistanceRounded", "move_contact_solid", 0, 24.5, -1, false, 24.0f},
                    ContactCase{"StopsTouchingASolidWall", "move_contact_solid", 0, 0, 50, true, 40.0f},
                    ContactCase{"HugeDistanceStillStopsAtTheWall", "move_contact_solid", 0, 1e30, 50, true, 40.0f},
                    ContactCase{"InfiniteDistanceStopsAtTheWall", "move_contact_all", 0, kMotionInf, 50, false, 40.0f},
                    ContactCase{"SolidFormPassesANonSolidWall", "move_contact_solid", 0, 100, 50, false, 100.0f},
                    ContactCase{"AllFormStopsAtANonSolidWall", "move_contact_all", 0, 100, 50, false, 40.0f},
                    ContactCase{"NaNDirectionDoesNotMove", "move_contact_all", kMotionNaN, 10, -1, false, 0.0f}),
    [](const testing::TestParamInfo<ContactCase>& info) { return std::string(info.param.name); });

TEST_F(MotionTest, ContactFromABlockedPlaceDoesNotMove)
{
    CInstance* mover = Put(kMover, m_square, 0.0f, 0.0f);
    Put(kWall, m_square, 5.0f, 0.0f, true);
    Motion("move_contact_solid", {Real(180), Real(0)}, mover);
    EXPECT_EQ(mover->i_x, 0.0f);
}

TEST_F(MotionTest, OutsideMovesUntilFreeWithinTheDistance)
{
    // The obstacle covers the mover's lower half: five pixels up frees it.
    struct Case {
        double distance;
        float expectedY;
    };
    for (const Case& c : {Case{10, -5.0f}, Case{3, -3.0f}, Case{0, -5.0f}, Case{kMotionNaN, -5.0f}}) {
        CInstance* mover = Put(kMover, m_square, 0.0f, 0.0f);
        CInstance* block = Put(kLoner, m_square, 0.0f, 5.0f);
        Motion("move_outside_all", {Real(90), Real(c.distance)}, mover);
        EXPECT_NEAR(mover->i_y, c.expectedY, 1e-4) << "distance " << c.distance;
        EXPECT_NEAR(mover->i_x, 0.0f, 1e-4);
        Command_DestroyInstance(mover);
        Command_DestroyInstance(block);
    }
    CInstance* free = Put(kMover, m_square, 300.0f, 0.0f);
    Motion("move_outside_all", {Real(90), Real(10)}, free);
    EXPECT_EQ(free->i_y, 0.0f) << "from a free place it does not move";
}

// ---------------------------------------------------------------------------
// Bounces

// Each row: where the mover heads (hspeed, vspeed), the blocks around it
// (x, y of 10 x 10 solid squares; the mover is at (0, 0)), and the speeds
// after a simple bounce.
struct BounceCase {
    const char* name;
    float hspeed, vspeed;
    std::vector<std::pair<float, float>> blocks;
    float expectedH, expectedV;
};

class MotionBounceTest : public MotionTest, public testing::WithParamInterface<BounceCase> {};

TEST_P(MotionBounceTest, SimpleBounceReversesTheBlockedComponents)
{
    const BounceCase& c = GetParam();
    CInstance* mover = Put(kMover, m_square, 0.0f, 0.0f);
    CInstance_SetHSpeed(mover, c.hspeed);
    CInstance_SetVSpeed(mover, c.vspeed);
    for (auto [x, y] : c.blocks)
        Put(kWall, m_square, x, y, true);
    Motion("move_bounce_solid", {Real(0)}, mover);
    EXPECT_FLOAT_EQ(mover->i_hspeed, c.expectedH);
    EXPECT_FLOAT_EQ(mover->i_vspeed, c.expectedV);
    EXPECT_EQ(mover->i_x, 0.0f) << "a bounce from a free place does not move";
}

INSTANTIATE_TEST_SUITE_P(
    Table, MotionBounceTest,
    testing::Values(BounceCase{"VerticalWall", 4, 2, {{12, -5}, {12, 5}}, -4, 2},
                    BounceCase{"HorizontalWall", 4, 2, {{-5, 11}, {5, 11}}, 4, -2},
                    BounceCase{"CornerOnlyDiagonal", 4, 4, {{12, 12}}, -4, -4},
                    BounceCase{"InsideCornerOfTwoWalls", 4, 4, {{12, 0}, {0, 12}}, -4, -4},
                    BounceCase{"OpenSpace", 4, 4, {{100, 100}}, 4, 4}),
    [](const testing::TestParamInfo<BounceCase>& info) { return std::string(info.param.name); });

TEST_F(MotionTest, AdvancedBounceLeavesOpenSpaceAloneAndTurnsBackFromAWall)
{
    CInstance* mover = Put(kMover, m_square, 0.0f, 0.0f);
    CInstance_SetDirection(mover, 30.0f);
    CInstance_SetSpeed(mover, 4.0f);
    Motion("move_bounce_all", {Real(1)}, mover);
    EXPECT_FLOAT_EQ(mover->i_direction, 30.0f);
    EXPECT_FLOAT_EQ(mover->i_speed, 4.0f);

    CInstance* runner = Put(kMover, m_square, 200.0f, 0.0f);
    Put(kWall, m_tall, 212.0f, -50.0f, true);
    CInstance_SetDirection(runner, 0.0f);
    CInstance_SetSpeed(runner, 4.0f);
    Motion("move_bounce_solid", {Real(1)}, runner);
    EXPECT_NEAR(runner->i_direction, 180.0f, 1e-3) << "head-on into a wall: straight back";
}

TEST_F(MotionTest, ABounceFromInsideGoesBackToThePreviousPosition)
{
    CInstance* mover = Put(kMover, m_square, 5.0f, 0.0f);
    mover->i_xprevious = -20.0f;
    mover->i_yprevious = 0.0f;
    Put(kWall, m_square, 10.0f, 0.0f, true);
    CInstance_SetHSpeed(mover, 3.0f);
    Motion("move_bounce_solid", {Real(0)}, mover);
    EXPECT_EQ(mover->i_x, -20.0f);
}

// ---------------------------------------------------------------------------
// Snapping, random places, wrapping

TEST_F(MotionTest, SnapRoundsToTheGridTiesToEven)
{
    struct Case {
        float x;
        int32_t hsnap, vsnap;
        float expectedX, expectedY;
    };
    for (const Case& c : {Case{24, 16, 0, 32, 7.25f}, Case{40, 16, 0, 32, 7.25f}, Case{8, 16, 0, 0, 7.25f},
                          Case{25, 16, 8, 32, 8}, Case{24, 0, -4, 24, 7.25f}, Case{-24, 16, 0, -32, 7.25f}}) {
        CInstance* mover = Put(kMover, m_square, c.x, 7.25f);
        Motion("move_snap", {Real(c.hsnap), Real(c.vsnap)}, mover);
        EXPECT_EQ(mover->i_x, c.expectedX) << c.x << " on " << c.hsnap;
        EXPECT_EQ(mover->i_y, c.expectedY) << c.x << " on " << c.hsnap << "," << c.vsnap;
    }
}

TEST_F(MotionTest, RandomPlacesLandOnTheGridWithTheBoxInsideTheRoom)
{
    m_room->m_width = 640;
    m_room->m_height = 480;
    Random_SetSeed(7);
    CInstance* mover = Put(kMover, m_square, 3.0f, 3.0f);
    for (int32_t i = 0; i < 50; ++i) {
        Motion("move_random", {Real(32), Real(32)}, mover);
        EXPECT_EQ(std::fmod(mover->i_x, 32.0f), 0.0f) << mover->i_x;
        EXPECT_EQ(std::fmod(mover->i_y, 32.0f), 0.0f) << mover->i_y;
        const std::vector<float> box = Box(mover);
        EXPECT_GE(box[0], 0.0f);
        EXPECT_GE(box[1], 0.0f);
        EXPECT_LE(box[2], 640.0f);
        EXPECT_LE(box[3], 480.0f);
    }
}

TEST_F(MotionTest, RandomPlacesAvoidSolidsAndGiveUpAfterAHundredTries)
{
    m_room->m_width = 40;
    m_room->m_height = 10;
    Random_SetSeed(3);
    CInstance* mover = Put(kMover, m_square, 5.0f, 0.0f);
    Put(kWall, m_square, 0.0f, 0.0f, true);
    for (int32_t i = 0; i < 20; ++i) {
        Motion("move_random", {Real(10), Real(0)}, mover);
        EXPECT_TRUE(mover->i_x == 10.0f || mover->i_x == 20.0f || mover->i_x == 30.0f) << mover->i_x;
    }
    m_room->m_width = 10;
    Motion("move_random", {Real(0), Real(0)}, mover);
    EXPECT_TRUE(mover->i_x == 10.0f || mover->i_x == 20.0f || mover->i_x == 30.0f)
        << "the room's one place is taken: the mover stays";
}

TEST_F(MotionTest, WrapAddsTheRoomSizeAndTwiceTheMargin)
{
    m_room->m_width = 640;
    m_room->m_height = 480;
    struct Case {
        float x, y;
        bool horizontal, vertical;
        double margin;
        float expectedX, expectedY;
    };
    for (const Case& c : {Case{-1, -1, true, false, 0, 639, -1}, Case{641, 500, true, true, 0, 1, 20},
                          Case{-11, 0, true, false, 10, 649, 0}, Case{-5, 0, true, false, 10, -5, 0},
                          Case{-1, -1, false, true, 0, -1, 479}, Case{-1, 0, true, true, kMotionNaN, -1, 0}}) {
        CInstance* mover = Put(kMover, m_square, c.x, c.y);
        Motion("move_wrap", {Real(c.horizontal), Real(c.vertical), Real(c.margin)}, mover);
        EXPECT_EQ(mover->i_x, c.expectedX) << c.x << " margin " << c.margin;
        EXPECT_EQ(mover->i_y, c.expectedY) << c.y << " margin " << c.margin;
    }
    Run_SetCurrentRoom(nullptr);
    CInstance* mover = Put(kMover, m_square, -1.0f, 0.0f);
    Motion("move_wrap", {Real(1), Real(1), Real(0)}, mover);
    EXPECT_EQ(mover->i_x, -1.0f) << "without a room nothing happens";
    Run_SetCurrentRoom(m_room.get());
}

// ---------------------------------------------------------------------------
// move_and_collide

TEST_F(MotionTest, MoveAndCollideReturnsTheWallOnceAndSlidesNoFurther)
{
    CInstance* mover = Put(kMover, m_square, 0.0f, 0.0f);
    CInstance* wall = Put(kWall, m_tall, 20.0f, -50.0f);
    EXPECT_EQ(MotionIds("move_and_collide", {Real(30), Real(0), Real(kWall)}, mover),
              (std::vector<int32_t>{wall->i_id}))
        << "blocked straight ahead and on every slide, reported once";
    EXPECT_FLOAT_EQ(mover->i_x, 7.5f) << "one free step of 30 / 4";
    EXPECT_EQ(mover->i_y, 0.0f);
    EXPECT_EQ(MotionIds("move_and_collide", {Real(5), Real(0), Array({Real(kLoner), Real(kWall)})}, mover),
              (std::vector<int32_t>{wall->i_id}))
        << "an array of targets";
}

TEST_F(MotionTest, MoveAndCollideSlidesAlongASlopeOfBlocks)
{
    CInstance* mover = Put(kMover, m_square, 0.0f, 0.0f);
    CInstance* wall = Put(kWall, m_square, 14.0f, 0.0f);
    const std::vector<int32_t> met = MotionIds("move_and_collide", {Real(20), Real(0), Real(kWall)}, mover);
    EXPECT_EQ(met, (std::vector<int32_t>{wall->i_id}));
    EXPECT_GT(mover->i_x, 4.0f) << "slid past the block's edge";
    EXPECT_NE(mover->i_y, 0.0f);
}

TEST_F(MotionTest, MoveAndCollideSmallMovesClampsAndSpecialTargets)
{
    CInstance* mover = Put(kMover, m_square, 0.0f, 0.0f);
    Put(kWall, m_tall, 200.0f, -50.0f);
    EXPECT_TRUE(MotionIds("move_and_collide", {Real(0.000001), Real(0), Real(kWall)}, mover).empty());
    EXPECT_EQ(mover->i_x, 0.0f) << "below the least motion nothing moves";

    EXPECT_TRUE(MotionIds("move_and_collide",
                          {Real(10), Real(0), Real(kWall), Real(4), Real(0), Real(0), Real(2), Real(-1)}, mover)
                    .empty());
    EXPECT_EQ(mover->i_x, 2.0f) << "at most 2 horizontally";

    EXPECT_TRUE(MotionIds("move_and_collide", {Real(10), Real(0), Real(-4)}, mover).empty());
    EXPECT_EQ(mover->i_x, 2.0f) << "noone ends the call";

    EXPECT_TRUE(MotionIds("move_and_collide", {Real(10), Real(0), Real(kWall), Undefined(), Undefined()}, mover)
                    .empty());
    EXPECT_FLOAT_EQ(mover->i_x, 12.0f) << "undefined keeps the default of 4 iterations";

    EXPECT_TRUE(MotionIds("move_and_collide", {Real(10), Real(0), Real(kWall), Real(0)}, mover).empty());
    EXPECT_FLOAT_EQ(mover->i_x, 12.0f) << "no iterations: no motion";
}

TEST_F(MotionTest, MoveAndCollideTranslatesMinusTwoToOther)
{
    CInstance* mover = Put(kMover, m_square, 0.0f, 0.0f);
    CInstance* other = Put(kLoner, m_tall, 20.0f, -50.0f);
    RValue result = Motion("move_and_collide", {Real(30), Real(0), Real(-2)}, mover, other);
    ASSERT_EQ(RValue_GetKind(&result), VALUE_ARRAY);
    ASSERT_EQ(result.arr->length, 1);
    EXPECT_EQ(RefValue_Index(result.arr->items[0].i64), other->i_id);
    RValue_Release(&result);
}

TEST_F(MotionTest, MoveAndCollideWithBadNumbersEndsCleanly)
{
    CInstance* mover = Put(kMover, m_square, 100.0f, 0.0f);
    Put(kWall, m_tall, 200.0f, -50.0f);
    struct Case {
        const char* name;
        std::vector<double> args;
    };
    for (const Case& c : {Case{"NaN motion", {kMotionNaN, 0, kWall}}, Case{"infinite motion", {kMotionInf, kMotionInf, kWall}},
                          Case{"most iterations", {1, 0, kWall, 2147483647.0}},
                          Case{"iterations past int32", {1, 0, kWall, 1e300}},
                          Case{"NaN offsets", {5, 0, kWall, 4, kMotionNaN, kMotionNaN}},
                          Case{"NaN clamp", {5, 0, kWall, 4, 0, 0, kMotionNaN, kMotionNaN}}}) {
        std::vector<RValue> args;
        for (double v : c.args)
            args.push_back(Real(v));
        MotionIds("move_and_collide", std::move(args), mover);
        EXPECT_TRUE(std::isfinite(mover->i_x) && std::isfinite(mover->i_y)) << c.name;
        EXPECT_LT(mover->i_x, 191.0f) << c.name << ": never into the wall";
    }
}

// ---------------------------------------------------------------------------
// Motion setters and paths

TEST_F(MotionTest, MotionSetAndAdd)
{
    CInstance* mover = Put(kMover, m_square, 0.0f, 0.0f);
    Motion("motion_set", {Real(0), Real(4)}, mover);
    Motion("motion_add", {Real(90), Real(3)}, mover);
    EXPECT_NEAR(mover->i_hspeed, 4.0f, 1e-5);
    EXPECT_NEAR(mover->i_vspeed, -3.0f, 1e-5) << "90 degrees points up the screen";
    EXPECT_NEAR(mover->i_speed, 5.0f, 1e-5);
    Motion("move_towards_point", {Real(0), Real(10), Real(2)}, mover);
    EXPECT_NEAR(mover->i_hspeed, 0.0f, 1e-5);
    EXPECT_NEAR(mover->i_vspeed, 2.0f, 1e-5);
    EXPECT_NEAR(mover->i_direction, 270.0f, 1e-4);
}

TEST_F(MotionTest, PathsAreCheckedAgainstThePathTable)
{
    CInstance* mover = Put(kMover, m_square, 0.0f, 0.0f);
    Motion("path_start", {Real(0), Real(4), Real(0), Real(1)}, mover);
    EXPECT_NE(LastError().find("invalid reference"), std::string::npos) << LastError();
    EXPECT_EQ(CInstance_GetPathIndex(mover), -1);
    Error_ClearLast();
    Motion("path_end", {}, mover);
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(CInstance_GetPathIndex(mover), -1);
}

// ---------------------------------------------------------------------------
// Bad input

TEST_F(MotionTest, AStructSelfIsReportedByEveryBuiltInThatMovesSelf)
{
    KZObjectBase* notAnInstance = NewStruct();
    GC_AddRoot(notAnInstance);
    struct Case {
        const char* builtin;
        std::vector<double> args;
        const char* message;
    };
    const char* plain = "current self is not an instance";
    for (const Case& c : {Case{"motion_set", {0, 1}, plain}, Case{"motion_add", {0, 1}, plain},
                          Case{"move_towards_point", {1, 1, 1}, plain}, Case{"move_random", {0, 0}, plain},
                          Case{"move_wrap", {1, 1, 0}, plain}, Case{"move_snap", {16, 16}, plain},
                          Case{"move_bounce_all", {0}, plain}, Case{"move_bounce_solid", {1}, plain},
                          Case{"move_contact_all", {0, 0}, plain}, Case{"move_outside_solid", {0, 0}, plain},
                          Case{"mp_linear_step", {1, 1, 1, 1}, plain},
                          Case{"mp_potential_step_object", {1, 1, 1, kWall}, plain},
                          Case{"move_and_collide", {1, 1, kWall},
                               "Error:: move_and_collide::current self is not an instance"},
                          Case{"path_start", {0, 1, 0, 0},
                               "path_start :: function cannot be called from outside the scope of an instance"},
                          Case{"path_end", {},
                               "path_end :: function cannot be called from outside the scope of an instance"}}) {
        Error_ClearLast();
        std::vector<RValue> args;
        for (double v : c.args)
            args.push_back(Real(v));
        RValue result = Motion(c.builtin, std::move(args), AsSelf(notAnInstance));
        EXPECT_EQ(LastError(), c.message) << c.builtin;
        RValue_Release(&result);
    }
    GC_RemoveRoot(notAnInstance);
}

TEST_F(MotionTest, FewerArgumentsThanReadAreReportedNotReadPast)
{
    CInstance* mover = Put(kMover, m_square, 5.0f, 5.0f);
    for (BuiltinBindings table : {MotionBuiltins_Bindings(), MotionPlanningBuiltins_Bindings()}) {
        for (const BuiltinBinding& binding : table) {
            // path_end reads nothing; a missing truth value reads as false.
            const std::string name = binding.name;
            const bool reads = name != "path_end" && name.rfind("move_bounce", 0) != 0;
            Error_ClearLast();
            RValue result = Motion(binding.name, {}, mover);
            EXPECT_EQ(LastError() != "", reads) << binding.name << " with no arguments";
            RValue_Release(&result);
        }
    }
    EXPECT_TRUE(std::isfinite(mover->i_x) && std::isfinite(mover->i_y));
}

} // namespace

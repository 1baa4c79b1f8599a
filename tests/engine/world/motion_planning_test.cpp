// The motion-planning built-ins: linear and potential steps against walls,
// the potential settings, the path forms' check, and the mp_grid_* family
// with instances, ds_grids and bad ids.
#include <cmath>
#include <limits>

#include "engine/ds/ds_grid.h"
#include "tests/engine/world/motion_fixture.h"

namespace {

class MotionPlanningTest : public MotionTest {
protected:
    // Rows of grid id joined by '|', '#' blocked, '.' free.
    static std::string Cells(int32_t id)
    {
        std::string text;
        const CGrid* grid = MPGrid_Get(id);
        for (int32_t v = 0; grid != nullptr && v < grid->VCount(); ++v) {
            if (v > 0)
                text += "|";
            for (int32_t h = 0; h < grid->HCount(); ++h)
                text += grid->Get(h, v) < 0 ? '#' : '.';
        }
        return text;
    }
};

TEST_F(MotionPlanningTest, LinearStepMovesAStepAlongTheLineThenOntoTheGoal)
{
    CInstance* mover = Put(kMover, m_square, 0.0f, 0.0f);
    EXPECT_EQ(MotionReal("mp_linear_step", {Real(6), Real(8), Real(4), Real(0)}, mover), 0.0);
    EXPECT_FLOAT_EQ(mover->i_x, 2.4f);
    EXPECT_FLOAT_EQ(mover->i_y, 3.2f);
    EXPECT_NEAR(mover->i_direction, Motion_PointDirection(0, 0, 6, 8), 1e-4) << "heads where it moved";
    EXPECT_EQ(MotionReal("mp_linear_step", {Real(6), Real(8), Real(4), Real(0)}, mover), 0.0);
    EXPECT_EQ(MotionReal("mp_linear_step", {Real(6), Real(8), Real(4), Real(0)}, mover), 1.0);
    EXPECT_EQ(mover->i_x, 6.0f);
    EXPECT_EQ(mover->i_y, 8.0f);
    EXPECT_EQ(MotionReal("mp_linear_step", {Real(6), Real(8), Real(4), Real(0)}, mover), 1.0) << "on the goal";
}

TEST_F(MotionPlanningTest, LinearStepStaysWhenTheNextSpotIsTaken)
{
    CInstance* mover = Put(kMover, m_square, 0.0f, 0.0f);
    Put(kWall, m_tall, 12.0f, -50.0f, true);
    Put(kLoner, m_tall, -12.0f, -50.0f, false);
    struct Case {
        const char* builtin;
        double goalX;
        double last;  // checkall or object
        float expectedX;
        double expected;
    };
    for (const Case& c : {Case{"mp_linear_step", 10, 0, 0, 0}, Case{"mp_linear_step", 1, 0, 1, 1},
                          Case{"mp_linear_step", 10, 0, 1, 0}, Case{"mp_linear_step", -10, 0, -3, 0},
                          Case{"mp_linear_step", -10, 1, -3, 0}, Case{"mp_linear_step_object", -10, kWall, -7, 0},
                          Case{"mp_linear_step_object", 10, kLoner, -7, 0}}) {
        EXPECT_EQ(MotionReal(c.builtin, {Real(c.goalX), Real(0), Real(4), Real(c.last)}, mover), c.expected)
            << c.builtin << " to " << c.goalX;
        EXPECT_EQ(mover->i_x, c.expectedX) << c.builtin << " to " << c.goalX;
    }
}

TEST_F(MotionPlanningTest, PotentialSettingsAreRaisedToOne)
{
    CInstance* mover = Put(kMover, m_square, 0.0f, 0.0f);
    Motion("mp_potential_settings", {Real(0), Real(-5), Real(kMotionNaN), Real(0)}, mover);
    const PotentialSettings& settings = Motion_Potential();
    EXPECT_EQ(settings.maxRotation, 1.0f);
    EXPECT_EQ(settings.rotationStep, 1.0f);
    EXPECT_EQ(settings.ahead, 1.0f);
    EXPECT_FALSE(settings.onSpot);
    Motion("mp_potential_settings", {Real(45), Real(15), Real(2), Real(1)}, mover);
    EXPECT_EQ(settings.maxRotation, 45.0f);
    EXPECT_EQ(settings.rotationStep, 15.0f);
    EXPECT_EQ(settings.ahead, 2.0f);
    EXPECT_TRUE(settings.onSpot);
}

TEST_F(MotionPlanningTest, PotentialStepBoxedInTurnsThirtyDegreesOnTheSpot)
{
    CInstance* mover = Put(kMover, m_square, 0.0f, 0.0f);
    const int32_t big = SolidSprite(200, 200, 0);
    Put(kLoner, big, -100.0f, -100.0f);
    for (float expected : {30.0f, 60.0f, 90.0f}) {
        EXPECT_EQ(MotionReal("mp_potential_step", {Real(500), Real(0), Real(4), Real(1)}, mover), 0.0);
        EXPECT_FLOAT_EQ(mover->i_direction, expected);
        EXPECT_EQ(mover->i_x, 0.0f);
        EXPECT_EQ(mover->i_y, 0.0f);
    }
    Motion_PotentialSettings(30, 10, 3, false);
    EXPECT_EQ(MotionReal("mp_potential_step", {Real(500), Real(0), Real(4), Real(1)}, mover), 0.0);
    EXPECT_FLOAT_EQ(mover->i_direction, 90.0f) << "on-spot turning off";
}

TEST_F(MotionPlanningTest, PotentialStepGoesStraightInTheOpenAndTurnsAsideFromAWall)
{
    CInstance* mover = Put(kMover, m_square, 0.0f, 0.0f);
    EXPECT_EQ(MotionReal("mp_potential_step", {Real(100), Real(0), Real(4), Real(1)}, mover), 0.0);
    EXPECT_FLOAT_EQ(mover->i_x, 4.0f);
    EXPECT_NEAR(mover->i_y, 0.0f, 1e-5);

    // A wall ahead within the look-ahead: the step turns by at most 30
    // degrees, to the first side that is free three steps on.
    CInstance* blocked = Put(kMover, m_square, 300.0f, 0.0f);
    Put(kWall, m_square, 318.0f, 5.0f);
    EXPECT_EQ(MotionReal("mp_potential_step", {Real(400), Real(0), Real(4), Real(1)}, blocked), 0.0);
    const float turn = blocked->i_direction > 180.0f ? 360.0f - blocked->i_direction : blocked->i_direction;
    EXPECT_GT(turn, 0.0f);
    EXPECT_LE(turn, 30.0f);
    EXPECT_NEAR(std::hypot(blocked->i_x - 300.0f, blocked->i_y), 4.0f, 1e-4) << "one step";
    EXPECT_EQ(MotionReal("mp_potential_step", {Real(302), Real(0), Real(4), Real(1)}, blocked), 1.0)
        << "within one step: onto the goal";
    EXPECT_EQ(blocked->i_x, 302.0f);
}

TEST_F(MotionPlanningTest, StepsNeverMoveToPositionsThatAreNotFinite)
{
    CInstance* mover = Put(kMover, m_square, 10.0f, 10.0f);
    for (const char* builtin : {"mp_linear_step", "mp_potential_step"}) {
        for (double bad : {kMotionNaN, std::numeric_limits<double>::infinity(), 1e300}) {
            MotionReal(builtin, {Real(bad), Real(0), Real(4), Real(0)}, mover);
            MotionReal(builtin, {Real(0), Real(0), Real(bad), Real(0)}, mover);
            EXPECT_TRUE(std::isfinite(mover->i_x) && std::isfinite(mover->i_y)) << builtin << " " << bad;
        }
    }
}

TEST_F(MotionPlanningTest, PathFormsReportAPathThatDoesNotExistBeforePlanning)
{
    CInstance* mover = Put(kMover, m_square, 0.0f, 0.0f);
    const int32_t grid = MPGrid_Create(0, 0, 4, 4, 8, 8);
    MPGrid_AddCell(grid, 1, 1);
    struct Case {
        const char* builtin;
        std::vector<double> args;
    };
    for (const Case& c : {Case{"mp_linear_path", {0, 10, 10, 4, 0}}, Case{"mp_linear_path_object", {0, 10, 10, 4, kWall}},
                          Case{"mp_potential_path", {0, 10, 10, 4, 2, 0}},
                          Case{"mp_potential_path_object", {0, 10, 10, 4, 2, kWall}},
                          Case{"mp_grid_path", {static_cast<double>(grid), 0, 1, 1, 20, 20, 1}}}) {
        Error_ClearLast();
        std::vector<RValue> args;
        for (double v : c.args)
            args.push_back(Real(v));
        RValue result = Motion(c.builtin, std::move(args), mover);
        EXPECT_EQ(RValue_GetKind(&result), VALUE_UNDEFINED) << c.builtin << ": the result is left as it was";
        EXPECT_EQ(LastError(), "Trying to assign to a non-existing path.") << c.builtin;
        EXPECT_EQ(mover->i_x, 0.0f) << c.builtin;
    }
    EXPECT_EQ(Cells(grid), "....|.#..|....|....") << "the grid is untouched";
}

// ---------------------------------------------------------------------------
// mp_grid_*

TEST_F(MotionPlanningTest, GridBuiltInsMarkCellsAndRectangles)
{
    CInstance* self = Put(kMover, m_square, 0.0f, 0.0f);
    const double id = MotionReal("mp_grid_create", {Real(10), Real(10), Real(4), Real(3), Real(10), Real(10)}, self);
    ASSERT_EQ(id, 0.0);
    Motion("mp_grid_add_cell", {Real(id), Real(3), Real(2)}, self);
    Motion("mp_grid_add_rectangle", {Real(id), Real(29), Real(21), Real(12), Real(19)}, self);
    EXPECT_EQ(Cells(0), "##..|##..|...#");
    EXPECT_EQ(MotionReal("mp_grid_get_cell", {Real(id), Real(3), Real(2)}, self), -1.0);
    EXPECT_EQ(MotionReal("mp_grid_get_cell", {Real(id), Real(2), Real(2)}, self), 0.0);
    EXPECT_EQ(MotionReal("mp_grid_get_cell", {Real(id), Real(9), Real(0)}, self), -1.0);
    Motion("mp_grid_clear_rectangle", {Real(id), Real(10), Real(10), Real(19), Real(29)}, self);
    Motion("mp_grid_clear_cell", {Real(id), Real(3), Real(2)}, self);
    EXPECT_EQ(Cells(0), ".#..|.#..|....");
    Motion("mp_grid_clear_all", {Real(id)}, self);
    EXPECT_EQ(Cells(0), "....|....|....");
    Motion("mp_grid_draw", {Real(id)}, self);
    Motion("mp_grid_destroy", {Real(id)}, self);
    EXPECT_EQ(MotionReal("mp_grid_get_cell", {Real(id), Real(0), Real(0)}, self), -1.0);
    EXPECT_EQ(MotionReal("mp_grid_create", {Real(0), Real(0), Real(1), Real(1), Real(1), Real(1)}, self), 0.0)
        << "the freed id is reused";
}

TEST_F(MotionPlanningTest, GridAddInstancesMarksUsableInstancesOfTheObject)
{
    CInstance* self = Put(kMover, m_square, 500.0f, 500.0f);
    const int32_t grid = MPGrid_Create(0, 0, 6, 2, 10, 10);
    Put(kWall, m_square, 0.0f, 0.0f);
    Put(kChild, m_square, 25.0f, 0.0f);
    CInstance* deactivated = Put(kWall, m_square, 40.0f, 10.0f);
    CInstance_SetDeactivated(deactivated, true);
    CInstance* destroyed = Put(kWall, m_square, 50.0f, 10.0f);
    destroyed->m_Instflags |= kInstFlagMarkedForDestroy;
    Put(kLoner, m_square, 0.0f, 10.0f);
    Motion("mp_grid_add_instances", {Real(grid), Real(kWall), Real(0)}, self);
    EXPECT_EQ(Cells(grid), "#.##..|......") << "the child's box spans two columns; gone ones are skipped";
}

TEST_F(MotionPlanningTest, PreciseMarkingTestsTheShapeInEachCell)
{
    CInstance* self = Put(kMover, m_square, 500.0f, 500.0f);
    const int32_t ring = DrawnSprite({"#.........", "..........", "..........", "..........", "..........",
                                      "..........", "..........", "..........", "..........", ".........#"});
    Put(kWall, ring, 0.0f, 0.0f);
    const int32_t coarse = MPGrid_Create(0, 0, 2, 2, 5, 5);
    const int32_t fine = MPGrid_Create(0, 0, 2, 2, 5, 5);
    Motion("mp_grid_add_instances", {Real(coarse), Real(kWall), Real(0)}, self);
    Motion("mp_grid_add_instances", {Real(fine), Real(kWall), Real(1)}, self);
    EXPECT_EQ(Cells(coarse), "##|##");
    EXPECT_EQ(Cells(fine), "#.|.#");
}

TEST_F(MotionPlanningTest, GridToDsGridReadsTwoArgumentsAndReportsWhatIsMissing)
{
    CInstance* self = Put(kMover, m_square, 0.0f, 0.0f);
    const int32_t grid = MPGrid_Create(0, 0, 2, 1, 10, 10);
    MPGrid_AddCell(grid, 1, 0);
    const RValue ds = Call("ds_grid_create", {Real(2), Real(1)});
    Motion("mp_grid_to_ds_grid", {Real(grid), ds}, self);
    EXPECT_EQ(LastError(), "");
    const CDS_CellGrid* cells = DsGrid_HandleTable().Get(RefValue_Index(ds.i64));
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->Cell(0, 0)->real, 0.0);
    EXPECT_EQ(cells->Cell(1, 0)->real, -1.0);

    Motion("mp_grid_to_ds_grid", {Real(grid)}, self);
    EXPECT_EQ(LastError(), "Invalid source or destination grid") << "registered with one, a second is read";
    Error_ClearLast();
    Motion("mp_grid_to_ds_grid", {Real(grid), Real(99)}, self);
    EXPECT_EQ(LastError(), "Invalid source or destination grid");
}

TEST_F(MotionPlanningTest, GridBuiltInsWithBadNumbersDoNothing)
{
    CInstance* self = Put(kMover, m_square, 0.0f, 0.0f);
    const int32_t grid = MPGrid_Create(0, 0, 3, 3, 10, 10);
    for (double bad : {kMotionNaN, std::numeric_limits<double>::infinity(), -1e300, 1e300}) {
        Motion("mp_grid_add_cell", {Real(bad), Real(0), Real(0)}, self);
        Motion("mp_grid_add_cell", {Real(grid), Real(bad), Real(bad)}, self);
        Motion("mp_grid_add_rectangle", {Real(grid), Real(bad), Real(bad), Real(bad), Real(bad)}, self);
        Motion("mp_grid_add_instances", {Real(grid), Real(bad), Real(0)}, self);
        Motion("mp_grid_create", {Real(0), Real(0), Real(bad), Real(bad), Real(bad), Real(bad)}, self);
    }
    const std::string cells = Cells(grid);
    EXPECT_EQ(cells.size(), 11u);
    EXPECT_EQ(MPGrid_Stats(nullptr, nullptr), 1) << "no grid made of bad sizes";
}

} // namespace

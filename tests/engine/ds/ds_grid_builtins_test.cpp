// The ds_grid_* built-ins called by name as compiled code calls them: the
// size rule of ds_grid_create, the checked and fast cell accessors with their
// console lines, and the area families at the grid's borders.
#include <gtest/gtest.h>

#include <string>

#include "engine/ds/ds_grid.h"
#include "engine/ds/ds_grid_builtins.h"
#include "engine/platform/console.h"
#include "engine/runtime/ref_types.h"
#include "tests/engine/ds/ds_fixture.h"

namespace {

std::string g_Lines;
void CaptureLine(const char* text) { g_Lines += text; }

class DsGridBuiltinTest : public DsBuiltinTest {
protected:
    void SetUp() override
    {
        DsBuiltinTest::SetUp();
        g_CheckedMode = true;
        g_Lines.clear();
        Console_SetOutputCallback(CaptureLine);
    }
    void TearDown() override
    {
        DsGrid_RegisterAccessors(true);
        g_CheckedMode = true;
        Console_ResetSinks();
        DsBuiltinTest::TearDown();
    }

    RValue NewGrid(double w, double h) { return Call("ds_grid_create", {Real(w), Real(h)}); }
    static int32_t IndexOf(const RValue& handle) { return RefValue_Index(handle.i64); }
    // Rows joined by '|', cells by ' ', as Show prints them.
    static std::string Dump(const RValue& handle)
    {
        const CDS_CellGrid* grid = DsGrid_HandleTable().Get(IndexOf(handle));
        if (grid == nullptr)
            return "no grid";
        std::string text;
        for (int32_t y = 0; y < grid->Height(); ++y) {
            if (y > 0)
                text += "|";
            for (int32_t x = 0; x < grid->Width(); ++x)
                text += (x > 0 ? " " : "") + Show(grid->Cell(x, y));
        }
        return text;
    }
    // Fills cell (x, y) with x + 10 × y.
    void Number(const RValue& grid)
    {
        const CDS_CellGrid* g = DsGrid_HandleTable().Get(IndexOf(grid));
        for (int32_t y = 0; y < g->Height(); ++y)
            for (int32_t x = 0; x < g->Width(); ++x)
                Call("ds_grid_set", {grid, Real(x), Real(y), Real(x + 10 * y)});
    }
};

TEST_F(DsGridBuiltinTest, CreateChecksTheSizeAndZeroIsAValidSize)
{
    const RValue empty = NewGrid(0, 5);
    EXPECT_EQ(RefValue_Type(empty.i64), kDsTagGrid);
    EXPECT_EQ(CallReal("ds_exists", {empty, Real(kDsKindGrid)}), 1.0);
    EXPECT_EQ(CallReal("ds_grid_width", {empty}), 0.0);
    EXPECT_EQ(CallReal("ds_grid_height", {empty}), 5.0);
    EXPECT_EQ(CallShow("ds_grid_get", {empty, Real(0), Real(0)}), "undefined");
    EXPECT_EQ(g_Lines, "Grid 0, index out of bounds reading [0,0] - size is [0,5]\n");
    EXPECT_EQ(LastError(), "");

    const RValue bad = NewGrid(-1, 3);
    EXPECT_EQ(LastError(), "ds_grid_create :: invalid ds_grid size (-1, 3)");
    EXPECT_EQ(RValue_GetKind(&bad), VALUE_REF);
    EXPECT_EQ(IndexOf(bad), -1);
    EXPECT_EQ(CallReal("ds_exists", {bad, Real(kDsKindGrid)}), 0.0);

    // More cells than 32-bit arithmetic can address: refused the same way,
    // and no slot is taken.
    Error_ClearLast();
    const RValue huge = NewGrid(100000, 100000);
    EXPECT_EQ(LastError(), "ds_grid_create :: invalid ds_grid size (100000, 100000)");
    EXPECT_EQ(IndexOf(huge), -1);
    EXPECT_EQ(IndexOf(NewGrid(1, 1)), 1);

    Error_ClearLast();
    const RValue g = NewGrid(2, 2);
    Call("ds_grid_resize", {g, Real(70000), Real(70000)});
    EXPECT_EQ(LastError(), "ds_grid_resize :: invalid ds_grid size (70000, 70000)");
    EXPECT_EQ(CallReal("ds_grid_width", {g}), 2.0);
}

TEST_F(DsGridBuiltinTest, CheckedAccessorsPrintOutOfBoundsLinesAndChangeNothing)
{
    const RValue g = NewGrid(3, 3);
    struct Case {
        const char* name;
        double x, y;
        const char* line;
    };
    const Case cases[] = {
        {"ds_grid_get", 3, 0, "Grid 0, index out of bounds reading [3,0] - size is [3,3]\n"},
        {"ds_grid_get", 0, -1, "Grid 0, index out of bounds reading [0,-1] - size is [3,3]\n"},
        {"ds_grid_set", 0, -1, "Grid 0, index out of bounds writing [0,-1] - size is [3,3]\n"},
        {"ds_grid_set", 3, 3, "Grid 0, index out of bounds writing [3,3] - size is [3,3]\n"},
        {"ds_grid_set_pre", -1, 0, "Grid 0, index out of bounds writing [-1,0] - size is [3,3]\n"},
        {"ds_grid_set_post", 0, 3, "Grid 0, index out of bounds writing [0,3] - size is [3,3]\n"},
        {"ds_grid_add", 5, 1, "Grid 0, index out of bounds writing [5,1] - size is [3,3]\n"},
        {"ds_grid_multiply", 1, 9, "Grid 0, index out of bounds writing [1,9] - size is [3,3]\n"},
    };
    for (const Case& c : cases) {
        g_Lines.clear();
        const std::string shown = std::string(c.name) == "ds_grid_get"
                                      ? CallShow(c.name, {g, Real(c.x), Real(c.y)})
                                      : CallShow(c.name, {g, Real(c.x), Real(c.y), Real(7)});
        // The result is left as the caller initialised it.
        EXPECT_EQ(shown, "undefined") << c.name;
        EXPECT_EQ(g_Lines, c.line) << c.name;
    }
    EXPECT_EQ(Dump(g), "0 0 0|0 0 0|0 0 0");
    EXPECT_EQ(LastError(), "");
}

TEST_F(DsGridBuiltinTest, SetFormsAnswerTheOldOrTheNewValue)
{
    const RValue g = NewGrid(3, 3);
    EXPECT_EQ(CallShow("ds_grid_set_post", {g, Real(1), Real(1), Real(9)}), "0");
    EXPECT_EQ(CallShow("ds_grid_get", {g, Real(1), Real(1)}), "9");
    EXPECT_EQ(CallShow("ds_grid_set_pre", {g, Real(1), Real(1), Text("x")}), "'x'");
    EXPECT_EQ(CallShow("ds_grid_set_post", {g, Real(1), Real(1), Real(2)}), "'x'");

    Call("ds_grid_set", {g, Real(0), Real(0), Text("a")});
    Call("ds_grid_add", {g, Real(0), Real(0), Text("b")});
    Call("ds_grid_add", {g, Real(1), Real(1), Real(3)});
    Call("ds_grid_multiply", {g, Real(1), Real(1), Real(4)});
    EXPECT_EQ(Dump(g), "'ab' 0 0|0 20 0|0 0 0");
    EXPECT_EQ(g_Lines, "");

    // A collectable value is kept alive by the grid alone.
    RValue array;
    array.arr = ArrayRecord_Create();
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    CWeakRef* watch = Watch(array.arr->thing);
    Call("ds_grid_set", {g, Real(2), Real(2), array});
    Collect(4);
    EXPECT_NE(watch->m_target, nullptr);
    Call("ds_grid_set", {g, Real(2), Real(2), Real(0)});
    Collect(4);
    EXPECT_EQ(watch->m_target, nullptr);
}

TEST_F(DsGridBuiltinTest, FastAccessorsMatchInsideAndStaySilentOutside)
{
    const RValue g = NewGrid(3, 2);
    DsGrid_RegisterAccessors(false);
    Call("ds_grid_set", {g, Real(2), Real(1), Text("v")});
    EXPECT_EQ(CallShow("ds_grid_get", {g, Real(2), Real(1)}), "'v'");
    EXPECT_EQ(Dump(g), "0 0 0|0 0 'v'");

    // No line and no error; the fast pair still refuses cells outside the
    // grid and slots that hold none, so nothing outside the grid is touched.
    Call("ds_grid_set", {g, Real(3), Real(0), Real(1)});
    Call("ds_grid_set", {g, Real(-1), Real(1), Real(1)});
    EXPECT_EQ(CallShow("ds_grid_get", {g, Real(0), Real(2)}), "undefined");
    Call("ds_grid_destroy", {g});
    EXPECT_EQ(CallShow("ds_grid_get", {g, Real(0), Real(0)}), "undefined");
    Call("ds_grid_set", {g, Real(0), Real(0), Real(1)});
    EXPECT_EQ(g_Lines, "");
    EXPECT_EQ(LastError(), "");

    DsGrid_RegisterAccessors(true);
    Call("ds_grid_get", {g, Real(0), Real(0)});
    EXPECT_NE(LastError(), "");
}

TEST_F(DsGridBuiltinTest, RectanglesAndDisksClipAtTheBorders)
{
    const RValue g = NewGrid(3, 3);
    Call("ds_grid_set_region", {g, Real(5), Real(5), Real(-5), Real(-5), Real(1)});
    EXPECT_EQ(Dump(g), "1 1 1|1 1 1|1 1 1");
    Call("ds_grid_add_region", {g, Real(2), Real(-4), Real(9), Real(0), Real(5)});
    Call("ds_grid_multiply_region", {g, Real(0), Real(2), Real(0), Real(7), Real(3)});
    EXPECT_EQ(Dump(g), "1 1 6|1 1 1|3 1 1");
    // A rectangle wholly outside changes nothing.
    Call("ds_grid_set_region", {g, Real(3), Real(0), Real(8), Real(2), Real(0)});
    EXPECT_EQ(Dump(g), "1 1 6|1 1 1|3 1 1");

    // A disk at the corner: (0,0), (1,0), (0,1).
    Call("ds_grid_set_disk", {g, Real(0), Real(0), Real(1), Real(0)});
    EXPECT_EQ(Dump(g), "0 0 6|0 1 1|3 1 1");
    // A disk whose centre lies outside still reaches the cells in range.
    Call("ds_grid_add_disk", {g, Real(3), Real(1), Real(1), Real(10)});
    Call("ds_grid_multiply_disk", {g, Real(-100), Real(-100), Real(1), Real(0)});
    EXPECT_EQ(Dump(g), "0 0 6|0 1 11|3 1 1");

    EXPECT_EQ(CallReal("ds_grid_get_sum", {g, Real(-9), Real(-9), Real(9), Real(9)}), 23.0);
    EXPECT_EQ(CallReal("ds_grid_get_max", {g, Real(2), Real(0), Real(2), Real(9)}), 11.0);
    EXPECT_EQ(CallReal("ds_grid_get_min", {g, Real(1), Real(1), Real(5), Real(5)}), 1.0);
    EXPECT_EQ(CallReal("ds_grid_get_mean", {g, Real(0), Real(2), Real(2), Real(2)}), 5.0 / 3);
    EXPECT_EQ(CallReal("ds_grid_get_disk_sum", {g, Real(2), Real(2), Real(1)}), 13.0);
    EXPECT_EQ(CallReal("ds_grid_get_disk_max", {g, Real(0), Real(2), Real(1)}), 3.0);
    EXPECT_EQ(CallReal("ds_grid_get_disk_min", {g, Real(2), Real(0), Real(1)}), 0.0);
    EXPECT_EQ(CallReal("ds_grid_get_disk_mean", {g, Real(0), Real(0), Real(0)}), 0.0);

    EXPECT_EQ(CallReal("ds_grid_value_exists", {g, Real(0), Real(0), Real(9), Real(9), Real(11)}), 1.0);
    EXPECT_EQ(CallReal("ds_grid_value_x", {g, Real(0), Real(0), Real(9), Real(9), Real(11)}), 2.0);
    EXPECT_EQ(CallReal("ds_grid_value_y", {g, Real(0), Real(0), Real(9), Real(9), Real(11)}), 1.0);
    EXPECT_EQ(CallReal("ds_grid_value_x", {g, Real(0), Real(0), Real(1), Real(9), Real(11)}), -1.0);
    EXPECT_EQ(CallReal("ds_grid_value_disk_exists", {g, Real(0), Real(3), Real(1), Real(3)}), 1.0);
    EXPECT_EQ(CallReal("ds_grid_value_disk_x", {g, Real(0), Real(3), Real(1), Real(3)}), 0.0);
    EXPECT_EQ(CallReal("ds_grid_value_disk_y", {g, Real(0), Real(3), Real(1), Real(3)}), 2.0);
    EXPECT_EQ(CallReal("ds_grid_value_disk_exists", {g, Real(0), Real(3), Real(0.5), Real(3)}), 0.0);
    EXPECT_EQ(g_Lines, "");
}

TEST_F(DsGridBuiltinTest, GridRegionsCopyFromOtherGridsAndFromThemselvesAcrossTheBorder)
{
    const RValue g = NewGrid(3, 3);
    Number(g);
    const RValue src = NewGrid(2, 2);
    Call("ds_grid_set_region", {src, Real(0), Real(0), Real(1), Real(1), Real(100)});
    // Placed at (2, 2): only the corner lands inside.
    Call("ds_grid_add_grid_region", {g, src, Real(0), Real(0), Real(1), Real(1), Real(2), Real(2)});
    EXPECT_EQ(Dump(g), "0 1 2|10 11 12|20 21 122");
    // From itself, overlapping: the rectangle (0,0)-(1,1) onto (1,1).
    Call("ds_grid_set_grid_region", {g, g, Real(0), Real(0), Real(1), Real(1), Real(1), Real(1)});
    EXPECT_EQ(Dump(g), "0 1 2|10 0 1|20 10 11");
    Call("ds_grid_multiply_grid_region", {g, src, Real(-3), Real(-3), Real(0), Real(0), Real(0), Real(0)});
    EXPECT_EQ(Dump(g), "0 1 2|10 0 1|20 10 11");

    // A bad source handle: the error and nothing else.
    Call("ds_grid_set_grid_region", {g, Real(40), Real(0), Real(0), Real(1), Real(1), Real(0), Real(0)});
    EXPECT_NE(LastError().find("ds_grid_set_grid_region argument 2 invalid reference to (ds_grid)"),
              std::string::npos);
    EXPECT_EQ(Dump(g), "0 1 2|10 0 1|20 10 11");
}

TEST_F(DsGridBuiltinTest, WholeGridMembers)
{
    const RValue g = NewGrid(2, 3);
    Number(g);
    Call("ds_grid_sort", {g, Real(0), Bool(false)});
    EXPECT_EQ(Dump(g), "20 21|10 11|0 1");
    Call("ds_grid_copy", {g, g});
    EXPECT_EQ(Dump(g), "20 21|10 11|0 1");

    const RValue text = Call("ds_grid_write", {g});
    ASSERT_EQ(RValue_GetKind(&text), VALUE_STRING);
    const RValue back = NewGrid(1, 1);
    Call("ds_grid_read", {back, text});
    EXPECT_EQ(Dump(back), "20 21|10 11|0 1");

    Call("ds_grid_resize", {back, Real(1), Real(2)});
    EXPECT_EQ(Dump(back), "20|10");
    Call("ds_grid_copy", {back, g});
    EXPECT_EQ(Dump(back), "20 21|10 11|0 1");
    Call("ds_grid_clear", {back, Text("c")});
    EXPECT_EQ(Dump(back), "'c' 'c'|'c' 'c'|'c' 'c'");
    Call("ds_grid_shuffle", {g});
    EXPECT_EQ(CallReal("ds_grid_get_sum", {g, Real(0), Real(0), Real(1), Real(2)}), 63.0);

    Call("ds_grid_destroy", {back});
    EXPECT_EQ(CallReal("ds_exists", {back, Real(kDsKindGrid)}), 0.0);
    // width and height answer 0 after a bad handle.
    EXPECT_EQ(CallShow("ds_grid_width", {back}), "0");
    EXPECT_NE(LastError().find("ds_grid_width argument 1 invalid reference to (ds_grid)"), std::string::npos);
    EXPECT_EQ(IndexOf(NewGrid(1, 1)), IndexOf(back));
}

TEST_F(DsGridBuiltinTest, ToMpGridRefusesWhileNoMotionPlanningGridExists)
{
    const RValue g = NewGrid(2, 2);
    Call("ds_grid_to_mp_grid", {Real(IndexOf(g)), Real(0)});
    EXPECT_EQ(LastError(), "ds_grid_to_mp_grid :: Invalid source or destination grid");
}

} // namespace

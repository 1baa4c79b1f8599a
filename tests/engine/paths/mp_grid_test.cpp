// Motion-planning grids: the id table, cells and rectangles at and past the
// grid's edges, the cell range of a box, and the conversions from and to a
// ds_grid (also with a function that destroys the grid it fills).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/ds/ds_grid.h"
#include "engine/ds/ds_grid_mp_cells.h"
#include "engine/paths/mp_grid.h"
#include "engine/runtime/ref_types.h"
#include "engine/vm/entry_points.h"
#include "tests/engine/ds/ds_fixture.h"

namespace {

class MpGridTest : public DsBuiltinTest {
protected:
    void SetUp() override
    {
        DsBuiltinTest::SetUp();
        MPGrid_FreeAll();
        Error_ClearLast();
        RValue_SetMethodMaker(&RValue_MakeMethod);
    }
    void TearDown() override
    {
        MPGrid_FreeAll();
        s_destroyDuringCall = -1;
        DsBuiltinTest::TearDown();
    }

    // Rows of the grid joined by '|', '#' for a blocked cell, '.' for free.
    static std::string Cells(int32_t id)
    {
        const CGrid* grid = MPGrid_Get(id);
        if (grid == nullptr)
            return "no grid";
        std::string text;
        for (int32_t v = 0; v < grid->VCount(); ++v) {
            if (v > 0)
                text += "|";
            for (int32_t h = 0; h < grid->HCount(); ++h)
                text += grid->Get(h, v) < 0 ? '#' : '.';
        }
        return text;
    }

    RValue NewDsGrid(int32_t width, int32_t height) { return Call("ds_grid_create", {Real(width), Real(height)}); }
    static int32_t DsIndex(const RValue& handle) { return RefValue_Index(handle.i64); }
    static CDS_CellGrid* DsGrid(const RValue& handle) { return DsGrid_HandleTable().Get(DsIndex(handle)); }
    static void SetDs(const RValue& handle, int32_t x, int32_t y, double value)
    {
        RValue real;
        RValue_InitReal(&real, value);
        DsGrid(handle)->SetCell(x, y, &real);
    }

    // A function value: blocked where x == y; records its arguments and may
    // destroy an mp_grid on the way.
    static RValue* Diagonal(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args)
    {
        s_calls.push_back(argc == 3 ? std::to_string(static_cast<int>(RValue_AsReal(args[0]))) + "@" +
                                          std::to_string(static_cast<int>(RValue_AsReal(args[1]))) + "," +
                                          std::to_string(static_cast<int>(RValue_AsReal(args[2])))
                                    : "argc " + std::to_string(argc));
        if (s_destroyDuringCall >= 0)
            MPGrid_Destroy(s_destroyDuringCall);
        RValue_InitBool(result, argc == 3 && RValue_AsReal(args[1]) == RValue_AsReal(args[2]));
        return result;
    }
    static inline std::vector<std::string> s_calls;
    static inline int32_t s_destroyDuringCall = -1;
};

TEST_F(MpGridTest, IdsAreSlotsAndADestroyedSlotIsReusedFirst)
{
    EXPECT_EQ(MPGrid_Create(0, 0, 2, 2, 8, 8), 0);
    EXPECT_EQ(MPGrid_Create(0, 0, 2, 2, 8, 8), 1);
    EXPECT_EQ(MPGrid_Create(0, 0, 2, 2, 8, 8), 2);
    MPGrid_AddCell(1, 0, 0);
    MPGrid_Destroy(1);
    MPGrid_Destroy(1);
    EXPECT_EQ(MPGrid_GetCell(1, 0, 0), -1) << "a destroyed id reads -1";
    int32_t highest = 0;
    int32_t slots = 0;
    EXPECT_EQ(MPGrid_Stats(&highest, &slots), 2);
    EXPECT_EQ(highest, 2);
    EXPECT_EQ(slots, 3);

    EXPECT_EQ(MPGrid_Create(0, 0, 2, 2, 8, 8), 1) << "the lowest empty slot";
    EXPECT_EQ(MPGrid_GetCell(1, 0, 0), 0) << "a new grid is all free";
    EXPECT_EQ(MPGrid_Create(0, 0, 2, 2, 8, 8), 3) << "no empty slot: the table grows by one";

    MPGrid_FreeAll();
    EXPECT_EQ(MPGrid_Stats(&highest, &slots), 0);
    EXPECT_EQ(highest, -1);
    EXPECT_EQ(slots, 0);
}

TEST_F(MpGridTest, BadIdsAndCellsOutsideDoNothing)
{
    const int32_t id = MPGrid_Create(0, 0, 3, 2, 10, 10);
    for (int32_t bad : {-1, 1, 99, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}) {
        MPGrid_AddCell(bad, 0, 0);
        MPGrid_ClearAll(bad);
        MPGrid_AddRectangle(bad, 0, 0, 100, 100);
        MPGrid_Destroy(bad);
        MPGrid_Draw(bad);
        EXPECT_EQ(MPGrid_GetCell(bad, 0, 0), -1) << bad;
        EXPECT_FALSE(MPGrid_Path(bad, nullptr, 0, 0, 5, 5, true)) << bad;
    }
    for (auto [h, v] : std::vector<std::pair<int32_t, int32_t>>{{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {INT32_MIN, INT32_MAX}}) {
        MPGrid_AddCell(id, h, v);
        EXPECT_EQ(MPGrid_GetCell(id, h, v), -1) << h << "," << v << ": outside reads as blocked";
    }
    EXPECT_EQ(Cells(id), "...|...");
    MPGrid_AddCell(id, 2, 1);
    EXPECT_EQ(Cells(id), "...|..#");
    MPGrid_ClearCell(id, 2, 1);
    EXPECT_EQ(Cells(id), "...|...");
    EXPECT_STREQ(Error_GetLastText(), "") << "nothing here reports";
}

TEST_F(MpGridTest, SizesAGridCannotHaveAreRefused)
{
    struct Case {
        int32_t hcount, vcount, width, height;
    };
    for (const Case& c : {Case{0, 4, 8, 8}, Case{4, -1, 8, 8}, Case{4, 4, 0, 8}, Case{4, 4, 8, -3},
                          Case{65536, 65536, 1, 1}, Case{INT32_MAX, INT32_MAX, 1, 1}}) {
        Error_ClearLast();
        EXPECT_EQ(MPGrid_Create(0, 0, c.hcount, c.vcount, c.width, c.height), -1);
        EXPECT_NE(std::string(Error_GetLastText()).find("mp_grid_create :: invalid grid"), std::string::npos)
            << c.hcount << "x" << c.vcount << " cells of " << c.width << "x" << c.height;
    }
    EXPECT_EQ(MPGrid_Stats(nullptr, nullptr), 0);
}

// Each row: a rectangle's corners and the cells it blocks on a 4 x 3 grid of
// 10 x 10 cells whose corner is at (20, 10).
struct RectangleCase {
    const char* name;
    int32_t x1, y1, x2, y2;
    const char* cells;
};

class MpGridRectangleTest : public MpGridTest, public testing::WithParamInterface<RectangleCase> {};

TEST_P(MpGridRectangleTest, BlocksTheCellsItMeets)
{
    const RectangleCase& c = GetParam();
    const int32_t id = MPGrid_Create(20, 10, 4, 3, 10, 10);
    MPGrid_AddRectangle(id, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(Cells(id), c.cells);
    MPGrid_ClearRectangle(id, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(Cells(id), "....|....|....") << "clearing the same rectangle frees the same cells";
}

INSTANTIATE_TEST_SUITE_P(
    Rectangles, MpGridRectangleTest,
    testing::Values(RectangleCase{"one cell", 31, 11, 39, 19, ".#..|....|...."},
                    RectangleCase{"corners swapped", 39, 19, 31, 11, ".#..|....|...."},
                    RectangleCase{"edge pixel of the next cell", 30, 20, 40, 20, "....|.##.|...."},
                    RectangleCase{"less than a cell left of the grid", 11, 10, 19, 10, "#...|....|...."},
                    RectangleCase{"a whole cell left of the grid", 0, 10, 9, 30, "....|....|...."},
                    RectangleCase{"covers all and more", -1000, -1000, 1000, 1000, "####|####|####"},
                    RectangleCase{"the int range's ends", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX,
                                  "####|####|####"},
                    RectangleCase{"right of the grid", 60, 10, INT32_MAX, 40, "....|....|...."}),
    [](const testing::TestParamInfo<RectangleCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(MpGridTest, ABoxCoversTheCellsInsideItsInsetAndNothingWhenNotFinite)
{
    const CGrid* grid = MPGrid_Get(MPGrid_Create(0, 0, 4, 4, 10, 10));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float left, top, right, bottom, inset;
        CGrid::CellRange expected;
    };
    for (const Case& c : {
             Case{"inside one cell", 11, 11, 19, 19, 0.0001f, {1, 1, 1, 1}},
             Case{"edges on cell lines, inset", 10, 10, 20, 20, 0.0001f, {1, 1, 1, 1}},
             Case{"edges on cell lines, no inset", 10, 10, 20, 20, 0.0f, {1, 2, 1, 2}},
             Case{"past every side", -100, -100, 1e9f, 1e9f, 0.0001f, {0, 3, 0, 3}},
             Case{"infinite", -inf, -inf, inf, inf, 0.0001f, {0, 3, 0, 3}},
         }) {
        const CGrid::CellRange r = grid->BoxCells(c.left, c.top, c.right, c.bottom, c.inset);
        EXPECT_EQ((std::vector<int32_t>{r.firstColumn, r.lastColumn, r.firstRow, r.lastRow}),
                  (std::vector<int32_t>{c.expected.firstColumn, c.expected.lastColumn, c.expected.firstRow,
                                        c.expected.lastRow}))
            << c.name;
    }
    const CGrid::CellRange none = grid->BoxCells(nan, nan, nan, nan, 0.0f);
    EXPECT_TRUE(none.firstColumn > none.lastColumn || none.firstRow > none.lastRow) << "NaN covers no cell";
}

TEST_F(MpGridTest, FromADsGridNonZeroValuesBlock)
{
    const int32_t id = MPGrid_Create(0, 0, 3, 2, 16, 16);
    RValue ds = NewDsGrid(3, 2);
    SetDs(ds, 1, 0, 2.5);
    SetDs(ds, 2, 1, std::numeric_limits<double>::quiet_NaN());
    SetDs(ds, 0, 1, -0.0);
    MPGrid_AddCell(id, 0, 0);
    Call("ds_grid_to_mp_grid", {ds, Real(id)});
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(Cells(id), ".#.|..#") << "every cell is set: 0 (also -0) frees, NaN blocks";
}

TEST_F(MpGridTest, FromADsGridThroughAFunctionOfValueAndPosition)
{
    const int32_t id = MPGrid_Create(0, 0, 3, 2, 16, 16);
    RValue ds = NewDsGrid(3, 2);
    SetDs(ds, 2, 1, 7);
    s_calls.clear();
    RValue method;
    method.flags = 0;
    RValue_InitMethod(&method, &Diagonal, nullptr);
    Call("ds_grid_to_mp_grid", {ds, Real(id), method});
    EXPECT_EQ(Cells(id), "#..|.#.");
    EXPECT_EQ(s_calls, (std::vector<std::string>{"0@0,0", "0@1,0", "0@2,0", "0@0,1", "0@1,1", "7@2,1"}))
        << "row by row, with the value, x and y";
}

TEST_F(MpGridTest, AFunctionThatDestroysTheGridStopsTheCopy)
{
    const int32_t id = MPGrid_Create(0, 0, 2, 2, 16, 16);
    RValue ds = NewDsGrid(2, 2);
    s_calls.clear();
    s_destroyDuringCall = id;
    RValue method;
    method.flags = 0;
    RValue_InitMethod(&method, &Diagonal, nullptr);
    Call("ds_grid_to_mp_grid", {ds, Real(id), method});
    EXPECT_EQ(s_calls.size(), 1u) << "the first call destroyed the destination";
    EXPECT_EQ(MPGrid_Get(id), nullptr);
}

TEST_F(MpGridTest, ConversionsReportMissingGridsAndSizesThatDiffer)
{
    const int32_t id = MPGrid_Create(0, 0, 3, 2, 16, 16);
    MPGrid_AddCell(id, 1, 1);
    RValue narrow = NewDsGrid(2, 2);
    RValue fits = NewDsGrid(3, 2);
    SetDs(fits, 0, 0, 5);

    Call("ds_grid_to_mp_grid", {narrow, Real(id)});
    EXPECT_EQ(LastError(), "ds_grid_to_mp_grid :: Error, grid sizes do not match");
    Call("ds_grid_to_mp_grid", {fits, Real(id + 1)});
    EXPECT_EQ(LastError(), "ds_grid_to_mp_grid :: Invalid source or destination grid");
    Call("ds_grid_to_mp_grid", {Real(77), Real(id)});
    EXPECT_EQ(LastError(), "ds_grid_to_mp_grid :: Invalid source or destination grid");
    EXPECT_EQ(Cells(id), "...|.#.") << "refused conversions change nothing";

    MPGrid_ToDsGrid(id, DsGrid_MpCells(DsIndex(narrow)).get());
    EXPECT_EQ(LastError(), "Error, grid sizes do not match (mp_grid_to_ds_grid) ") << "with its trailing blank";
    Error_ClearLast();
    MPGrid_ToDsGrid(id + 1, DsGrid_MpCells(DsIndex(fits)).get());
    EXPECT_EQ(LastError(), "Invalid source or destination grid");
    Error_ClearLast();
    MPGrid_ToDsGrid(id, DsGrid_MpCells(-1).get());
    EXPECT_EQ(LastError(), "Invalid source or destination grid");
    EXPECT_EQ(RValue_AsReal(DsGrid(fits)->Cell(0, 0)), 5.0) << "refused conversions change nothing";

    Error_ClearLast();
    MPGrid_ToDsGrid(id, DsGrid_MpCells(DsIndex(fits)).get());
    EXPECT_EQ(LastError(), "");
    std::vector<double> cells;
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            cells.push_back(RValue_AsReal(DsGrid(fits)->Cell(x, y)));
    EXPECT_EQ(cells, (std::vector<double>{0, 0, 0, 0, -1, 0}));
}

} // namespace

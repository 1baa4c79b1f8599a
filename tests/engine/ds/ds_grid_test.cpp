#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ds/ds_grid.h"
#include "engine/ds/ds_proxy.h"
#include "engine/platform/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/random.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/value_compare.h"
#include "engine/runtime/runtime_error.h"
#include "tests/engine/runtime/gc_fixture.h"

namespace {

// A value that releases what it holds; it passes as the RValue pointer that
// the grid takes.
class Val {
public:
    explicit Val(const RValue& v) : m_v(v) {}
    ~Val() { RValue_Release(&m_v); }
    Val(const Val&) = delete;
    Val& operator=(const Val&) = delete;
    operator const RValue*() const { return &m_v; }
    RValue* get() { return &m_v; }

private:
    RValue m_v;
};

Val Real(double d)
{
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, d);
    return Val(v);
}
Val Int(int32_t i)
{
    RValue v;
    v.flags = 0;
    RValue_InitInt(&v, i);
    return Val(v);
}
Val Str(const char* s)
{
    RValue v;
    v.flags = 0;
    v.kind = VALUE_REAL;
    RValue_InitStringCopy(&v, s);
    return Val(v);
}

// A cell printed as a real ("1.5") or a quoted text.
std::string Show(const RValue* v)
{
    if (v == nullptr)
        return "<none>";
    if (RValue_GetKind(v) == VALUE_STRING)
        return std::string("'") + RValue_StringTextOrEmpty(v) + "'";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", RValue_AsReal(v));
    return std::string(RValue_GetKind(v) == VALUE_REAL ? "" : "k") + buffer;
}

// Rows top to bottom, cells separated by spaces, rows by '|'.
std::string Dump(const CDS_CellGrid& grid)
{
    std::string text;
    for (int32_t y = 0; y < grid.Height(); ++y) {
        if (y > 0)
            text += "|";
        for (int32_t x = 0; x < grid.Width(); ++x)
            text += (x > 0 ? " " : "") + Show(grid.Cell(x, y));
    }
    return text;
}

void Fill(CDS_CellGrid* grid)
{
    for (int32_t y = 0; y < grid->Height(); ++y) {
        for (int32_t x = 0; x < grid->Width(); ++x)
            grid->SetCell(x, y, Real(x + 10 * y));
    }
}

std::string g_Printed;
void Capture(const char* text) { g_Printed += text; }

bool Freed(const CWeakRef* watch) { return watch->m_target == nullptr; }

class GridTest : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        Error_ClearLast();
        g_DsPrecision = 1e-08;
        g_CheckedMode = true;
        g_Printed.clear();
        Console_SetOutputCallback(Capture);
    }
    void TearDown() override
    {
        Console_ResetSinks();
        Error_ClearLast();
        CollectorTest::TearDown();
    }
};

TEST_F(GridTest, CellsAreColumnPlusRowTimesWidthAndOutsideIsRefused)
{
    CDS_CellGrid grid(3, 2);
    EXPECT_EQ(grid.Cell(2, 1) - grid.Cell(0, 0), 5);
    EXPECT_EQ(Dump(grid), "0 0 0|0 0 0");

    grid.CellOp(4, CDS_CellGrid::kOpSet, 3, 0, Real(9));
    EXPECT_EQ(g_Printed, "Grid 4, index out of bounds writing [3,0] - size is [3,2]\n");
    EXPECT_EQ(Dump(grid), "0 0 0|0 0 0");

    // The accessors behind the unchecked entries still test the position.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {INT32_MIN, INT32_MIN}, {INT32_MAX, 1}}) {
        EXPECT_EQ(grid.Cell(x, y), nullptr) << x << "," << y;
        EXPECT_FALSE(grid.SetCell(x, y, Real(1))) << x << "," << y;
    }
    EXPECT_EQ(Dump(grid), "0 0 0|0 0 0");
}

TEST_F(GridTest, CellOperationsFollowTheKindsOfBothSides)
{
    struct Case {
        const char* name;
        Val (*cell)();
        int32_t op;
        Val (*value)();
        const char* expected;
    };
    const Case cases[] = {
        {"string + string", [] { return Str("a"); }, CDS_CellGrid::kOpAdd, [] { return Str("b"); }, "'ab'"},
        {"string + number", [] { return Str("a"); }, CDS_CellGrid::kOpAdd, [] { return Real(2); }, "2"},
        {"number + string", [] { return Real(1); }, CDS_CellGrid::kOpAdd, [] { return Str("b"); }, "'b'"},
        {"string * number", [] { return Str("a"); }, CDS_CellGrid::kOpMultiply, [] { return Real(2); }, "'a'"},
        {"real + int32", [] { return Real(1.5); }, CDS_CellGrid::kOpAdd, [] { return Int(2); }, "3.5"},
        {"int32 * real", [] { return Int(3); }, CDS_CellGrid::kOpMultiply, [] { return Real(2); }, "6"},
        {"set", [] { return Real(1); }, CDS_CellGrid::kOpSet, [] { return Str("s"); }, "'s'"},
        {"unknown op", [] { return Real(1); }, 7, [] { return Real(5); }, "1"},
    };
    for (const Case& c : cases) {
        CDS_CellGrid grid(1, 1);
        grid.SetCell(0, 0, c.cell());
        grid.CellOp(0, c.op, 0, 0, c.value());
        EXPECT_EQ(Show(grid.Cell(0, 0)), c.expected) << c.name;
    }

    // Joined texts are kept to 1,023 bytes.
    CDS_CellGrid grid(1, 1);
    const std::string long1(800, 'x');
    grid.SetCell(0, 0, Str(long1.c_str()));
    grid.CellOp(0, CDS_CellGrid::kOpAdd, 0, 0, Str(long1.c_str()));
    EXPECT_EQ(std::string(RValue_StringTextOrEmpty(grid.Cell(0, 0))).size(), 1023u);
    // A cell set to itself stays alive.
    grid.ApplyOp(CDS_CellGrid::kOpSet, grid.Cell(0, 0), grid.Cell(0, 0));
    EXPECT_EQ(std::string(RValue_StringTextOrEmpty(grid.Cell(0, 0))).size(), 1023u);
}

TEST_F(GridTest, RegionsAndDisksAreClippedToTheGrid)
{
    CDS_CellGrid grid(4, 7);
    // Reversed corners, partly outside: columns 0 to 3, rows 1 to 5.
    grid.RegionOp(CDS_CellGrid::kOpSet, 5, 5, -3, 1, Real(1));
    Val sum = Real(0);
    grid.GetSum(sum.get(), 0, 0, 3, 6);
    EXPECT_DOUBLE_EQ(RValue_AsReal(sum), 20.0);
    EXPECT_EQ(Show(grid.Cell(0, 0)), "0");
    EXPECT_EQ(Show(grid.Cell(3, 5)), "1");
    EXPECT_EQ(Show(grid.Cell(3, 6)), "0");
    // Wholly outside: nothing.
    grid.RegionOp(CDS_CellGrid::kOpAdd, 10, 10, 20, 20, Real(5));
    grid.RegionOp(CDS_CellGrid::kOpAdd, -5, -1, -2, -9, Real(5));
    grid.GetSum(sum.get(), 0, 0, 3, 6);
    EXPECT_DOUBLE_EQ(RValue_AsReal(sum), 20.0);

    struct DiskCase {
        double cx, cy, r;
        int32_t cells;
    };
    const DiskCase disks[] = {
        {1.5, 1.5, 0, 0},      // between cells
        {1, 1, 0, 1},          // exactly one cell
        {1, 1, 1, 5},          // a plus sign
        {-1, -1, 2, 1},        // past the corner: only (0, 0)
        {3, 6, 1, 3},          // bottom right corner
        {1e300, 1e300, 5, 0},  // far outside
        {2, 2, -1, 0},         // negative radius
        {1, 1, 100, 28},       // covers the grid
    };
    for (const DiskCase& d : disks) {
        CDS_CellGrid disk(4, 7);
        disk.DiskOp(CDS_CellGrid::kOpSet, d.cx, d.cy, d.r, Real(1));
        Val total = Real(0);
        disk.GetDiskSum(total.get(), 1, 1, 100);
        EXPECT_DOUBLE_EQ(RValue_AsReal(total), d.cells) << d.cx << "," << d.cy << " r " << d.r;
    }
}

TEST_F(GridTest, StatisticsAndSearches)
{
    CDS_CellGrid grid(3, 4);
    grid.SetCell(0, 0, Real(1));
    grid.SetCell(1, 0, Str("x"));
    grid.SetCell(2, 0, Real(3));
    Val result = Real(-1);
    grid.GetMean(result.get(), 0, 0, 2, 0);
    EXPECT_DOUBLE_EQ(RValue_AsReal(result), 2.0);
    grid.GetDiskSum(result.get(), 1, 0, 1);
    EXPECT_DOUBLE_EQ(RValue_AsReal(result), 4.0);
    EXPECT_STREQ(Error_GetLastText(), "");
    grid.GetSum(result.get(), 0, 0, 2, 0);
    EXPECT_DOUBLE_EQ(RValue_AsReal(result), 4.0);
    EXPECT_NE(std::string(Error_GetLastText()).find("argument 1 incorrect type"), std::string::npos)
        << Error_GetLastText();
    Error_ClearLast();
    g_Printed.clear();

    // Mixed strings and numbers: a text that is no number is unordered
    // against them, so it never wins; the warning is printed.
    grid.GetMax(result.get(), 0, 0, 2, 0);
    EXPECT_EQ(Show(result), "3");
    EXPECT_EQ(g_Printed, "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n");
    g_Printed.clear();
    grid.GetDiskMin(result.get(), 1, 0, 1);  // takes in (1, 1), a 0
    EXPECT_EQ(Show(result), "0");
    EXPECT_EQ(g_Printed, "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n");
    g_Printed.clear();
    g_CheckedMode = false;
    grid.GetMin(result.get(), 0, 0, 2, 0);
    EXPECT_EQ(g_Printed, "");
    g_CheckedMode = true;
    // An empty intersection leaves the result alone.
    RValue_AssignReal(result.get(), 42);
    grid.GetMax(result.get(), 5, 5, 9, 9);
    EXPECT_EQ(Show(result), "42");

    grid.SetCell(2, 0, Real(7));
    grid.SetCell(1, 3, Real(7));
    Val seven = Real(7.0 + 5e-9);  // equal within the precision
    grid.ValueX(result.get(), 0, 0, 2, 3, seven);
    EXPECT_EQ(Show(result), "1");  // columns are searched first
    grid.ValueY(result.get(), 0, 0, 2, 3, seven);
    EXPECT_EQ(Show(result), "3");
    grid.ValueExists(result.get(), 3, 3, 0, 0, seven);
    EXPECT_EQ(Show(result), "1");
    grid.ValueX(result.get(), 0, 0, 2, 3, Real(99));
    EXPECT_EQ(Show(result), "-1");
    grid.ValueExists(result.get(), 0, 0, 2, 3, Real(99));
    EXPECT_EQ(Show(result), "0");
    grid.ValueDiskX(result.get(), 2, 0, 0.5, seven);
    EXPECT_EQ(Show(result), "2");
    grid.ValueDiskY(result.get(), 2, 0, 0.5, Str("x"));
    EXPECT_EQ(Show(result), "-1");
    grid.ValueDiskExists(result.get(), 1, 0, 0, Str("x"));
    EXPECT_EQ(Show(result), "1");
}

TEST_F(GridTest, GridRegionsCombineWithoutSmearingOnOneGrid)
{
    CDS_CellGrid grid(5, 2);
    Fill(&grid);
    grid.GridRegionOp(CDS_CellGrid::kOpSet, &grid, 0, 0, 2, 0, 1, 0);
    EXPECT_EQ(Dump(grid), "0 0 1 2 4|10 11 12 13 14");
    Fill(&grid);
    grid.GridRegionOp(CDS_CellGrid::kOpSet, &grid, 4, 1, 2, 0, 1, 0);  // reversed corners, moving left
    EXPECT_EQ(Dump(grid), "0 2 3 4 4|10 12 13 14 14");
    Fill(&grid);
    grid.GridRegionOp(CDS_CellGrid::kOpSet, &grid, 0, 0, 4, 1, 1, 1);  // down and right, clipped
    EXPECT_EQ(Dump(grid), "0 1 2 3 4|10 0 1 2 3");

    // From another grid, the destination starting left of and above the edge.
    CDS_CellGrid source(3, 3);
    Fill(&source);
    CDS_CellGrid target(3, 3);
    target.GridRegionOp(CDS_CellGrid::kOpAdd, &source, 0, 0, 2, 2, -1, -2);
    EXPECT_EQ(Dump(target), "21 22 0|0 0 0|0 0 0");
    target.GridRegionOp(CDS_CellGrid::kOpMultiply, &source, 0, 0, 9, 9, 0, 0);
    EXPECT_EQ(Dump(target), "0 22 0|0 0 0|0 0 0");
}

TEST_F(GridTest, ResizeCopyAndClear)
{
    CDS_CellGrid grid(2, 2);
    grid.SetCell(0, 0, Str("a"));
    grid.SetCell(1, 0, Real(2));
    grid.SetCell(0, 1, Str("dropped"));
    EXPECT_TRUE(grid.Resize(3, 1));
    EXPECT_EQ(Dump(grid), "'a' 2 0");

    CDS_CellGrid copy(7, 7);
    copy.Copy(&grid);
    EXPECT_EQ(Dump(copy), "'a' 2 0");
    copy.Clear(Str("c"));
    EXPECT_EQ(Dump(copy), "'c' 'c' 'c'");
    EXPECT_EQ(Dump(grid), "'a' 2 0");

    // No size leaves cells that are not there.
    EXPECT_TRUE(copy.SetSize(0, 5));
    EXPECT_EQ(copy.Width() * copy.Height(), 0);
    EXPECT_EQ(copy.Cell(0, 0), nullptr);
    copy.RegionOp(CDS_CellGrid::kOpSet, 0, 0, 9, 9, Real(1));
    copy.Shuffle();
    copy.SortByColumn(0, 1);
    EXPECT_TRUE(grid.Resize(0, 0));
    EXPECT_EQ(grid.Cell(0, 0), nullptr);
}

TEST_F(GridTest, SizesBeyondThirtyTwoBitsAreRefusedWithoutAllocating)
{
    const int64_t before = Mem_HeapBytes();
    CDS_CellGrid huge(100000, 100000);
    EXPECT_EQ(huge.Width(), 0);
    EXPECT_EQ(huge.Height(), 0);
    EXPECT_LT(Mem_HeapBytes() - before, 1 << 20);
    EXPECT_FALSE(CDS_CellGrid::SizeFits(65536, 65536));
    EXPECT_FALSE(CDS_CellGrid::SizeFits(INT32_MAX, 2));
    EXPECT_TRUE(CDS_CellGrid::SizeFits(INT32_MAX, 1));

    CDS_CellGrid grid(2, 2);
    grid.SetCell(1, 1, Real(5));
    EXPECT_FALSE(grid.Resize(70000, 70000));
    EXPECT_EQ(Dump(grid), "0 0|0 5");
    EXPECT_FALSE(grid.SetSize(INT32_MAX, INT32_MAX));
    EXPECT_EQ(grid.Width(), 0);
    EXPECT_EQ(grid.Cell(0, 0), nullptr);
    EXPECT_LT(Mem_HeapBytes() - before, 1 << 20);
}

TEST_F(GridTest, SortByColumnMovesWholeRows)
{
    CDS_CellGrid grid(2, 4);
    const double keys[] = {3, 1, 4, 2};
    for (int32_t y = 0; y < 4; ++y) {
        grid.SetCell(0, y, Real(keys[y]));
        grid.SetCell(1, y, Str(std::to_string(y).c_str()));
    }
    grid.SortByColumn(0, 1);
    EXPECT_EQ(Dump(grid), "1 '1'|2 '3'|3 '0'|4 '2'");
    grid.SortByColumn(0, -1);
    EXPECT_EQ(Dump(grid), "4 '2'|3 '0'|2 '3'|1 '1'");
    grid.SortByColumn(1, 1);  // texts
    EXPECT_EQ(Dump(grid), "3 '0'|1 '1'|4 '2'|2 '3'");
    const std::string sorted = Dump(grid);
    grid.SortByColumn(-1, 1);
    grid.SortByColumn(2, 1);
    EXPECT_EQ(Dump(grid), sorted);
}

TEST_F(GridTest, ShuffleFromAFixedSeedIsARepeatablePermutation)
{
    auto shuffled = [](uint32_t seed) {
        CDS_CellGrid grid(5, 4);
        Fill(&grid);
        Random_SetSeed(seed);
        grid.Shuffle();
        return Dump(grid);
    };
    CDS_CellGrid plain(5, 4);
    Fill(&plain);
    const std::string first = shuffled(12345);
    EXPECT_EQ(shuffled(12345), first);
    EXPECT_NE(first, Dump(plain));
    EXPECT_NE(shuffled(54321), first);

    auto cells = [](std::string text) {
        std::replace(text.begin(), text.end(), '|', ' ');
        std::vector<std::string> parts;
        size_t at = 0;
        while (at <= text.size()) {
            const size_t end = std::min(text.find(' ', at), text.size());
            parts.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        std::sort(parts.begin(), parts.end());
        return parts;
    };
    EXPECT_EQ(cells(first), cells(Dump(plain)));
}

TEST_F(GridTest, CollectableCellsAreKeptAliveByTheProxy)
{
    CDS_CellGrid grid(3, 3);
    EXPECT_EQ(grid.Proxy(), nullptr);
    KZObjectBase* object = NewStruct();
    CWeakRef* watch = Watch(object);
    RValue value;
    RValue_InitObject(&value, object);
    grid.SetCell(2, 2, &value);
    ASSERT_NE(grid.Proxy(), nullptr);
    grid.Shuffle();
    grid.SortByColumn(1, -1);
    Collect(4);
    EXPECT_FALSE(Freed(watch));

    // A region taken from this grid brings the proxy to the target.
    CDS_CellGrid target(3, 3);
    target.GridRegionOp(CDS_CellGrid::kOpSet, &grid, 0, 0, 2, 2, 0, 0);
    EXPECT_NE(target.Proxy(), nullptr);
    grid.Clear(Real(0));  // keeps its proxy
    EXPECT_NE(grid.Proxy(), nullptr);
    Collect(4);
    EXPECT_FALSE(Freed(watch));
    target.Destroy();
    EXPECT_EQ(target.Proxy(), nullptr);
    Collect(4);
    EXPECT_TRUE(Freed(watch));
}

} // namespace

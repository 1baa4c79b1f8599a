// The container family's registration (every name in its fixed order with
// its argument count) and the direct entries that compiled code and native
// extensions use instead of the built-in table.
#include <gtest/gtest.h>

#include <string>

#include "engine/ds/ds_entries.h"
#include "engine/ds/ds_grid.h"
#include "engine/platform/console.h"
#include "engine/runtime/ref_types.h"
#include "tests/engine/ds/ds_fixture.h"
#include "tests/support/expected_builtins.h"

namespace {

// The documented order: tests/support/expected_builtins.h.
constexpr auto& kOrder = kExpectedDataStructureBuiltins;

std::string g_Lines;
void CaptureLine(const char* text) { g_Lines += text; }

class DsEntryTest : public DsBuiltinTest {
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
        g_CheckedMode = true;
        Console_ResetSinks();
        DsBuiltinTest::TearDown();
    }
    static int32_t IndexOf(const RValue& handle) { return RefValue_Index(handle.i64); }
    static RValue Fresh()
    {
        RValue v;
        v.i64 = 0;
        v.flags = 0;
        v.kind = VALUE_UNDEFINED;
        return v;
    }
    std::string GridGet(int32_t grid, int32_t x, int32_t y)
    {
        RValue result = Fresh();
        std::string shown = Show(DsGrid_Get(&result, grid, x, y));
        RValue_Release(&result);
        return shown;
    }
};

TEST_F(DsEntryTest, RegistersEveryNameInOrderWithItsCount)
{
    ASSERT_EQ(BuiltinFunction_GetCount(), static_cast<int32_t>(std::size(kOrder)));
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kOrder)); ++i) {
        const char* name = nullptr;
        BuiltinHandler handler = nullptr;
        int32_t count = 0;
        ASSERT_TRUE(BuiltinFunction_GetInfo(i, &name, &handler, &count));
        EXPECT_STREQ(name, kOrder[i].name) << i;
        EXPECT_EQ(count, kOrder[i].argumentCount) << kOrder[i].name;
        EXPECT_NE(handler, nullptr) << kOrder[i].name;
    }
}

TEST_F(DsEntryTest, GridEntriesTestIndexAndPositionOnlyInCheckedMode)
{
    RValue result = Fresh();
    DsGrid_Create(&result, 2, 2);
    const int32_t g = IndexOf(result);
    const RValue seven = Real(7);
    DsGrid_Set(g, 1, 1, &seven);
    EXPECT_EQ(GridGet(g, 1, 1), "7");
    EXPECT_EQ(CallShow("ds_grid_get", {result, Real(1), Real(1)}), "7");

    EXPECT_EQ(GridGet(-1, 0, 0), "undefined");
    EXPECT_EQ(LastError(), "Data structure with index does not exist.");
    Error_ClearLast();
    g_Lines.clear();
    EXPECT_EQ(GridGet(g, 2, 0), "undefined");
    DsGrid_Set(g, 0, -1, &seven);
    EXPECT_EQ(g_Lines, "Grid 0, index out of bounds reading [2,0] - size is [2,2]\n"
                       "Grid 0, index out of bounds writing [0,-1] - size is [2,2]\n");
    EXPECT_EQ(LastError(), "");

    g_CheckedMode = false;
    g_Lines.clear();
    EXPECT_EQ(GridGet(g, -1, 0), "undefined");
    EXPECT_EQ(GridGet(g, 1, 1), "7");
    // Unchecked writes outside the grid or to a free slot still touch no
    // memory outside a grid.
    DsGrid_Set(g, 2, 0, &seven);
    DsGrid_Set(g + 5, 0, 0, &seven);
    EXPECT_EQ(g_Lines, "");
    EXPECT_EQ(LastError(), "");

    g_CheckedMode = true;
    DsGrid_Create(&result, -2, 1);
    EXPECT_EQ(LastError(), "ds_grid_create :: invalid ds_grid size (-2, 1)");
    EXPECT_EQ(IndexOf(result), -1);
    Error_ClearLast();
    Call("ds_grid_destroy", {Real(g)});
    DsGrid_Set(g, 0, 0, &seven);
    EXPECT_EQ(LastError(), "Data structure with index does not exist.");
}

TEST_F(DsEntryTest, MapAddAnswersWhetherAddedAndReportsAMissingMap)
{
    const RValue m = Call("ds_map_create", {});
    RValue key = Text("k");
    const RValue one = Real(1);
    EXPECT_TRUE(DsMap_Add(IndexOf(m), &key, &one));
    EXPECT_FALSE(DsMap_Add(IndexOf(m), &key, &one));
    EXPECT_EQ(LastError(), "");
    EXPECT_FALSE(DsMap_Add(5, &key, &one));
    EXPECT_EQ(LastError(), "Data structure with index 5, does not exist");
    RValue_Release(&key);
}

TEST_F(DsEntryTest, ExtensionMapAddersStoreTextKeysAndRefuseQuietly)
{
    const RValue m = Call("ds_map_create", {});
    const int32_t mi = IndexOf(m);
    EXPECT_TRUE(DsMap_AddRealLocked(mi, "r", 1.5));
    EXPECT_FALSE(DsMap_AddRealLocked(mi, "r", 2.5));
    EXPECT_TRUE(DsMap_AddStringLocked(mi, "s", "text"));
    EXPECT_TRUE(DsMap_AddInt64Locked(mi, "i", int64_t{1} << 40));
    EXPECT_FALSE(DsMap_AddRealLocked(9, "r", 1));
    EXPECT_FALSE(DsMap_AddStringLocked(-1, "s", "x"));
    EXPECT_FALSE(DsMap_AddInt64Locked(mi + 1, "i", 1));
    EXPECT_FALSE(DsMap_AddRealLocked(mi, nullptr, 1));
    EXPECT_EQ(LastError(), "");

    RValue value = Text("v");
    DsMap_AddValueLocked(mi, "v", &value);
    RValue_Release(&value);
    EXPECT_EQ(CallShow("ds_map_find_value", {m, Text("r")}), "1.5");
    EXPECT_EQ(CallShow("ds_map_find_value", {m, Text("s")}), "'text'");
    EXPECT_EQ(CallShow("ds_map_find_value", {m, Text("i")}), "1.09951e+12");
    EXPECT_EQ(CallShow("ds_map_find_value", {m, Text("v")}), "'v'");

    const RValue l = Call("ds_list_create", {});
    DsMap_AddList(mi, "l", IndexOf(l));
    EXPECT_EQ(CallReal("ds_map_is_list", {m, Text("l")}), 1.0);
    EXPECT_EQ(CallReal("ds_map_size", {m}), 5.0);
    DsMap_ClearLocked(mi);
    EXPECT_EQ(CallReal("ds_map_size", {m}), 0.0);
    // Clearing destroyed the list the map held.
    EXPECT_EQ(CallReal("ds_exists", {l, Real(kDsKindList)}), 0.0);

    const RValue none = Real(0);
    DsMap_AddValueLocked(7, "v", &none);
    EXPECT_NE(LastError().find("invalid reference to (ds_map)"), std::string::npos);
}

TEST_F(DsEntryTest, ExtensionListEntries)
{
    const RValue a = Call("ds_list_create", {});
    const RValue b = Call("ds_list_create", {});
    Call("ds_list_destroy", {a});
    EXPECT_EQ(DsList_CreateIndex(), IndexOf(a));
    EXPECT_EQ(DsList_CreateIndex(), IndexOf(b) + 1);

    const RValue m = Call("ds_map_create", {});
    DsList_AddInt64(IndexOf(b), 5);
    DsList_AddMap(IndexOf(b), IndexOf(m));
    EXPECT_EQ(CallReal("ds_list_size", {b}), 2.0);
    const RValue first = Call("ds_list_find_value", {b, Real(0)});
    EXPECT_EQ(RValue_GetKind(&first), VALUE_INT64);
    EXPECT_EQ(CallReal("ds_list_is_map", {b, Real(1)}), 1.0);
    EXPECT_EQ(CallReal("ds_list_is_map", {b, Real(0)}), 0.0);
    EXPECT_EQ(LastError(), "");

    Call("ds_list_destroy", {b});
    EXPECT_EQ(CallReal("ds_exists", {m, Real(kDsKindMap)}), 0.0);

    const RValue c = Call("ds_list_create", {});
    DsList_AddInt64(IndexOf(c), 1);
    DsList_ClearLocked(IndexOf(c));
    EXPECT_EQ(CallReal("ds_list_size", {c}), 0.0);
    DsList_AddMap(40, IndexOf(m));
    EXPECT_NE(LastError().find("invalid reference to (ds_list)"), std::string::npos);
}

} // namespace

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ds/ds_list.h"
#include "engine/ds/ds_map.h"
#include "engine/ds/ds_proxy.h"
#include "tests/engine/ds/ds_fixture.h"

namespace {

class ListTest : public DsTest {
protected:
    static std::vector<std::string> Items(const CDS_List& list)
    {
        std::vector<std::string> items;
        for (int32_t i = 0; i < list.GetCount(); ++i)
            items.push_back(Text(list.GetItem(i)));
        return items;
    }
    static void AddReals(CDS_List& list, std::initializer_list<double> values)
    {
        for (double d : values) {
            RValue v = Real(d);
            list.Add(&v);
        }
    }
    static void AddText(CDS_List& list, const char* text)
    {
        RValue v = Str(text);
        list.Add(&v);
        RValue_Release(&v);
    }
    using Items_t = std::vector<std::string>;
};

TEST_F(ListTest, AddGrowsBySixteenThenByAnEighth)
{
    const struct {
        int32_t adds;
        int32_t capacity;
    } cases[] = {{1, 16}, {16, 16}, {17, 32}, {129, 144}, {145, 162}};
    for (const auto& c : cases) {
        CDS_List list;
        for (int32_t i = 0; i < c.adds; ++i) {
            RValue v = Real(i);
            list.Add(&v);
        }
        EXPECT_EQ(list.m_capacity, c.capacity) << c.adds;
        EXPECT_EQ(list.GetCount(), c.adds);
        EXPECT_EQ(RValue_AsReal(list.GetItem(c.adds - 1)), c.adds - 1);
    }
}

TEST_F(ListTest, InsertDeleteAndSetAtTheEnds)
{
    CDS_List list;
    AddReals(list, {1, 2, 3});
    RValue v = Real(0);
    list.Insert(0, &v);  // front
    v = Real(4);
    list.Insert(4, &v);  // at count: appends
    v = Real(99);
    list.Insert(6, &v);  // past count + 0: nothing
    list.Insert(-1, &v);
    EXPECT_EQ(Items(list), (Items_t{"0", "1", "2", "3", "4"}));

    list.Delete(0);
    list.Delete(list.GetCount() - 1);
    list.Delete(7);
    list.Delete(-1);
    EXPECT_EQ(Items(list), (Items_t{"1", "2", "3"}));
    // The freed last slot reads as the real 0.
    EXPECT_EQ(RValue_GetKind(&list.m_values[3]), VALUE_REAL);
    EXPECT_EQ(list.GetItem(3), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);

    CDS_List sparse;
    v = Real(7);
    sparse.Set(10, &v);
    EXPECT_EQ(sparse.GetCount(), 11);
    for (int32_t i = 0; i < 10; ++i)
        EXPECT_EQ(Text(sparse.GetItem(i)), "0") << i;
    RValue previous = Undefined();
    v = Real(8);
    sparse.Set(3, &v, &previous);
    EXPECT_EQ(sparse.GetCount(), 11);
    EXPECT_EQ(Text(&previous), "0");
    EXPECT_EQ(Text(sparse.GetItem(3)), "8");

    // After a clear the slots past the count are undefined, not 0.
    sparse.Clear();
    sparse.Set(2, &v);
    EXPECT_EQ(Text(sparse.GetItem(0)), "undefined");
}

TEST_F(ListTest, IndexErrorsAreReportedAndChangeNothing)
{
    CDS_List list;
    AddReals(list, {5});
    RValue v = Real(1);
    list.Set(-2, &v);
    EXPECT_STREQ(Error_GetLastText(), "DS_LIST index is negative (-2)\n");
    Error_ClearLast();
    list.Replace(1, &v);
    EXPECT_STREQ(Error_GetLastText(), "ds_list_replace :: Trying to access an out-of-bounds index [| 1]");
    EXPECT_EQ(Items(list), (Items_t{"5"}));
    Error_ClearLast();
    list.Replace(0, &v);
    EXPECT_EQ(Items(list), (Items_t{"1"}));
}

// A position whose count would not fit an int32 is the failed allocation it
// would be, and the list stays as it was (no overflow, no write outside it).
TEST_F(ListTest, SetAtAHugePositionFailsAsAnAllocation)
{
    CDS_List list;
    AddReals(list, {5});
    RValue v = Real(1);
    list.Set(INT32_MAX, &v);
    EXPECT_NE(std::string(Error_GetLastText()).find("Memory allocation failed"), std::string::npos);
    EXPECT_EQ(Items(list), (Items_t{"5"}));
    Error_ClearLast();
}

TEST_F(ListTest, StringsKeepTheirOwnReference)
{
    CDS_List list;
    RValue text = Str("kept");
    list.Add(&text);
    list.Add(&text);
    EXPECT_EQ(text.str->count, 3);
    list.Replace(0, list.GetItem(1));  // a value taken from the list itself
    EXPECT_EQ(text.str->count, 3);
    list.Delete(0);
    EXPECT_EQ(text.str->count, 2);
    RValue previous = Undefined();
    RValue v = Real(1);
    list.Set(0, &v, &previous);
    EXPECT_EQ(text.str->count, 2);  // moved into previous
    RValue_Release(&previous);
    EXPECT_EQ(text.str->count, 1);
    RValue_Release(&text);
}

TEST_F(ListTest, FindIndexUsesTheContainerPrecision)
{
    CDS_List list;
    AddReals(list, {3, 0.500000001, 0.5});
    RValue v = Real(0.5);
    EXPECT_EQ(list.FindIndex(&v), 1);
    g_DsPrecision = 0;
    EXPECT_EQ(list.FindIndex(&v), 2);
    g_DsPrecision = 0.25;
    v = Real(2.8);
    EXPECT_EQ(list.FindIndex(&v), 0);
    v = Real(9);
    EXPECT_EQ(list.FindIndex(&v), -1);
}

TEST_F(ListTest, SortsAscendingAndDescendingWithMixedKinds)
{
    CDS_List list;
    AddReals(list, {3, 1, 2});
    list.Sort(true);
    EXPECT_EQ(Items(list), (Items_t{"1", "2", "3"}));
    list.Sort(false);
    EXPECT_EQ(Items(list), (Items_t{"3", "2", "1"}));

    // Strings against strings by bytes; numeric strings meet numbers as
    // numbers; pairs without an order (undefined, text against number) only
    // have to leave every value in place.
    CDS_List mixed;
    AddText(mixed, "b");
    AddReals(mixed, {10});
    AddText(mixed, "B");
    RValue undefined = Undefined();
    mixed.Add(&undefined);
    AddText(mixed, "a");
    AddReals(mixed, {-1});
    CDS_List texts;
    AddText(texts, "b");
    AddText(texts, "B");
    AddText(texts, "a");
    texts.Sort(true);
    EXPECT_EQ(Items(texts), (Items_t{"'B'", "'a'", "'b'"}));
    texts.Sort(false);
    EXPECT_EQ(Items(texts), (Items_t{"'b'", "'a'", "'B'"}));

    CDS_List numbers;
    AddText(numbers, "12");
    AddReals(numbers, {20, 3});
    numbers.Sort(true);
    EXPECT_EQ(Items(numbers), (Items_t{"3", "'12'", "20"}));
    numbers.Sort(false);
    EXPECT_EQ(Items(numbers), (Items_t{"20", "'12'", "3"}));
    // Every value survives a sort of kinds without a total order.
    mixed.Sort(true);
    EXPECT_EQ(mixed.GetCount(), 6);
    std::vector<std::string> items = Items(mixed);
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (Items_t{"'B'", "'a'", "'b'", "-1", "10", "undefined"}));
}

TEST_F(ListTest, ShuffleFollowsTheSeed)
{
    auto shuffled = [&](uint32_t seed) {
        CDS_List list;
        AddReals(list, {0, 1, 2, 3, 4, 5, 6, 7});
        Random_SetSeed(seed);
        list.Shuffle();
        return Items(list);
    };
    const Items_t first = shuffled(7);
    EXPECT_EQ(first, shuffled(7));
    EXPECT_NE(first, (Items_t{"0", "1", "2", "3", "4", "5", "6", "7"}));
    Items_t sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (Items_t{"0", "1", "2", "3", "4", "5", "6", "7"}));

    // Exactly count x 8 pairs of draws, i then j, each swap of raw slots.
    Random_SetSeed(7);
    std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int n = 0; n < 64; ++n) {
        const auto i = Random_Int(8);
        const auto j = Random_Int(8);
        std::swap(expected[i], expected[j]);
    }
    Items_t expectedText;
    for (int e : expected)
        expectedText.push_back(std::to_string(e));
    EXPECT_EQ(first, expectedText);

    CDS_List empty;
    Random_SetSeed(7);
    const uint32_t next = Random_Next32();
    Random_SetSeed(7);
    empty.Shuffle();  // draws nothing
    EXPECT_EQ(Random_Next32(), next);
}

} // namespace

#include <gtest/gtest.h>

#include <cstring>

#include "engine/ds/ds_list.h"
#include "engine/ds/ds_stack_queue.h"
#include "engine/runtime/ref_types.h"
#include "tests/engine/ds/ds_fixture.h"

namespace {

class TablesTest : public DsTest {
protected:
    static RValue Handle(int32_t tag, int32_t index)
    {
        RValue v;
        DsHandle_Init(&v, tag, index);
        return v;
    }
    static bool Exists(const RValue& id, double kind)
    {
        RValue args[2] = {id, Real(kind)};
        RValue result = Undefined();
        F_DsExists(&result, nullptr, nullptr, 2, args);
        EXPECT_EQ(RValue_GetKind(&result), VALUE_BOOL);
        return result.real != 0.0;
    }
    static int32_t NewList() { return DsTable_Add(DsList_HandleTable(), std::make_unique<CDS_List>()); }
    static void DestroyList(int32_t index)
    {
        delete DsList_HandleTable().slots[index];
        DsList_HandleTable().slots[index] = nullptr;
    }
};

TEST_F(TablesTest, DestroyedSlotsAreReusedLowestFirst)
{
    const int32_t first = NewList();
    const int32_t second = NewList();
    EXPECT_EQ(second, first + 1);
    DestroyList(first);
    EXPECT_EQ(NewList(), first);
    const int32_t third = NewList();
    DestroyList(third);
    DestroyList(second);
    EXPECT_EQ(NewList(), second);
    EXPECT_EQ(NewList(), third);

    // The slot array grows by 16 and the count never shrinks.
    DsHandleTable<CDS_Stack>& stacks = DsStack_HandleTable();
    for (int32_t i = 0; i < 17; ++i)
        EXPECT_EQ(DsTable_Add(stacks, std::make_unique<CDS_Stack>()), i);
    EXPECT_EQ(stacks.capacity, 32);
    for (int32_t i : {3, 16, 5}) {
        delete stacks.slots[i];
        stacks.slots[i] = nullptr;
    }
    int32_t highest = 0;
    int32_t size = 0;
    EXPECT_EQ(DsStack_CountLive(&highest, &size), 14);
    EXPECT_EQ(highest, 15);
    EXPECT_EQ(size, 17);
    int32_t count = 0;
    EXPECT_EQ(DsStack_Table(&count), stacks.slots);
    EXPECT_EQ(count, 17);
    EXPECT_EQ(DsTable_Add(stacks, std::make_unique<CDS_Stack>()), 3);
}

TEST_F(TablesTest, NewIndexServicesTakeSlotsWithoutFillingThem)
{
    const int32_t index = DsList_NewIndex();
    EXPECT_EQ(DsList_HandleTable().slots[index], nullptr);
    EXPECT_LT(index, DsList_HandleTable().count);
    // Until the caller fills it, the slot is free and taken again.
    EXPECT_EQ(DsList_NewIndex(), index);
    const int32_t map = DsMap_NewIndex();
    EXPECT_LT(map, DsMap_HandleTable().count);
    EXPECT_EQ(DsMap_HandleTable().slots[map], nullptr);
}

TEST_F(TablesTest, ExistsChecksTagIndexAndSlot)
{
    const int32_t list = NewList();
    const RValue handle = Handle(kDsTagList, list);
    EXPECT_EQ(RefValue_Type(handle.i64), kRefTypeDsList);
    EXPECT_EQ(RefValue_Index(handle.i64), list);

    const struct {
        RValue id;
        double kind;
        bool exists;
    } cases[] = {
        {Handle(kDsTagList, list), 2, true},
        {Handle(kDsTagList, list), 1, false},   // tag differs from the kind's
        {Handle(kDsTagMap, list), 2, false},
        {Real(list), 2, true},                  // a number fits any kind
        {Real(list + 0.9), 2, true},            // truncated
        {Real(list), 1, false},                 // no map there
        {Real(list), 0, false},
        {Real(list), 7, false},
        {Real(-1), 2, false},
        {Real(list + 1), 2, false},             // at the count
        {Handle(kDsTagList, -5), 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Exists(c.id, c.kind), c.exists) << Text(&c.id) << " kind " << c.kind;
    EXPECT_EQ(Error_GetLastText() == nullptr || Error_GetLastText()[0] == 0, true);

    DestroyList(list);
    EXPECT_FALSE(Exists(Handle(kDsTagList, list), 2));
}

TEST_F(TablesTest, SetPrecisionTakesTheAbsoluteValue)
{
    RValue arg = Real(-0.25);
    RValue result = Real(42);
    F_DsSetPrecision(&result, nullptr, nullptr, 1, &arg);
    EXPECT_EQ(g_DsPrecision, 0.25);
    EXPECT_EQ(result.real, 42.0);  // left as the caller set it

    CDS_List list;
    RValue v = Real(1.2);
    list.Add(&v);
    v = Real(1.0);
    EXPECT_EQ(list.FindIndex(&v), 0);
    arg = Real(0);
    F_DsSetPrecision(&result, nullptr, nullptr, 1, &arg);
    EXPECT_EQ(list.FindIndex(&v), -1);
}

TEST_F(TablesTest, KindsHaveTheirTagsAndNames)
{
    const struct {
        int32_t kind;
        int32_t tag;
        const char* name;
    } cases[] = {
        {kDsKindMap, kRefTypeDsMap, "ds_map"},         {kDsKindList, kRefTypeDsList, "ds_list"},
        {kDsKindStack, kRefTypeDsStack, "ds_stack"},   {kDsKindQueue, kRefTypeDsQueue, "ds_queue"},
        {kDsKindGrid, kRefTypeDsGrid, "ds_grid"},      {kDsKindPriority, kRefTypeDsPriority, "ds_priority"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DsKind_Tag(c.kind), c.tag);
        EXPECT_STREQ(DsKind_Name(c.kind), c.name);
        EXPECT_STREQ(RefType_Name(c.tag), c.name);
    }
    EXPECT_EQ(DsKind_Tag(0), 0);
    EXPECT_EQ(DsTables_Bindings().size(), 2u);
}

} // namespace

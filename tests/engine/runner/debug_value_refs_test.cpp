// Debug value references: the names the five shapes get, reads and writes
// through root, element, element-by-reference and member references, a
// reference whose object has been collected, a parent that holds no
// container, and the growth of the handle table.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/world/debug_value_refs.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/slot_names.h"
#include "tests/engine/runtime/gc_fixture.h"

namespace {

class DebugValueRefsTest : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        m_object = NewStruct();
        GC_AddRoot(m_object);
    }
    void TearDown() override
    {
        DbgRef_FreeAll();
        CollectorTest::TearDown();
    }

    static int32_t Id(const char* name) { return Variable_SlotIdForName(name); }
    static double Real(const RValue& value) { return RValue_AsReal(&value); }

    // Gets through handle into a real; NaN when the get fails.
    static double Get(int32_t handle)
    {
        RValue value;
        value.flags = 0;
        RValue_InitUnset(&value);
        const bool ok = DbgRef_Get(DbgRef_FromHandle(handle), &value);
        const double real = ok ? RValue_AsReal(&value) : std::nan("");
        RValue_Release(&value);
        return real;
    }
    static bool Set(int32_t handle, double real)
    {
        RValue value;
        value.flags = 0;
        RValue_InitReal(&value, real);
        return DbgRef_Set(DbgRef_FromHandle(handle), &value);
    }
    static const std::string& Name(int32_t handle) { return DbgRef_FromHandle(handle)->name; }

    // object.name = [values...]
    static void StoreArray(KZObjectBase* object, const char* name, std::initializer_list<double> values)
    {
        RValue array;
        array.flags = 0;
        array.kind = VALUE_ARRAY;
        array.arr = ArrayRecord_Create();
        int32_t i = 0;
        for (double v : values) {
            RValue element;
            element.flags = 0;
            RValue_InitReal(&element, v);
            ArrayRecord_SetGrow(&array, &element, object, i++);
        }
        KZObjectBase_AddValue(object, name, &array, 0);
        RValue_Release(&array);
    }
    static double Element(KZObjectBase* object, const char* name, int32_t index)
    {
        RValue* slot = KZObjectBase_FindMember(object, name);
        return slot != nullptr && slot->kind == VALUE_ARRAY ? slot->arr->items[index].real : std::nan("");
    }

    KZObjectBase* m_object = nullptr;
};

TEST_F(DebugValueRefsTest, NamesOfTheFiveShapes)
{
    const int32_t player = DbgRef_CreateVariable("player", m_object, Id("player"), kNoArrayIndex);
    const int32_t slot = DbgRef_CreateVariable("slot", m_object, Id("slot"), 3);
    EXPECT_EQ(Name(player), "player");
    EXPECT_EQ(Name(slot), "slot@3");
    EXPECT_EQ(Name(DbgRef_CreateMember(player, Id("hp"), 5)), "player@5") << "the member's own name is left out";
    EXPECT_EQ(Name(DbgRef_CreateMember(player, Id("hp"), kNoArrayIndex)), "player");
    EXPECT_EQ(Name(DbgRef_CreateElement(player, 2)), "player@2");
    EXPECT_EQ(Name(DbgRef_CreateElementByRef(player, slot)), "player@slot@3");
    EXPECT_EQ(Name(DbgRef_CreateVariableByRef("list", m_object, Id("list"), slot)), "list@slot@3");
    EXPECT_EQ(DbgRef_CreateElement(999, 1), -1) << "a parent handle that names nothing";
    EXPECT_EQ(DbgRef_CreateElementByRef(player, -1), -1);
}

TEST_F(DebugValueRefsTest, RootReferencesReadAndWriteTheVariable)
{
    KZObjectBase_AddReal(m_object, "hp", 10.0, 0);
    StoreArray(m_object, "items", {1, 2, 3});
    KZObjectBase_AddReal(m_object, "which", 2.0, 0);
    const int32_t hp = DbgRef_CreateVariable("hp", m_object, Id("hp"), kNoArrayIndex);
    const int32_t second = DbgRef_CreateVariable("items", m_object, Id("items"), 1);
    const int32_t which = DbgRef_CreateVariable("which", m_object, Id("which"), kNoArrayIndex);
    const int32_t chosen = DbgRef_CreateVariableByRef("items", m_object, Id("items"), which);

    EXPECT_EQ(Get(hp), 10.0);
    EXPECT_EQ(Get(second), 2.0);
    EXPECT_EQ(Get(chosen), 3.0) << "the index comes from the index reference";
    EXPECT_TRUE(Set(hp, 25.0));
    EXPECT_EQ(KZObjectBase_FindMember(m_object, "hp")->real, 25.0);
    EXPECT_TRUE(Set(chosen, 30.0));
    EXPECT_EQ(Element(m_object, "items", 2), 30.0);
    EXPECT_TRUE(std::isnan(Get(DbgRef_CreateVariable("none", m_object, Id("none"), kNoArrayIndex))));
}

TEST_F(DebugValueRefsTest, ElementAndMemberReferencesGoThroughTheirParent)
{
    StoreArray(m_object, "items", {1, 2, 3});
    KZObjectBase_AddReal(m_object, "which", 0.0, 0);
    KZObjectBase* child = NewStruct();
    KZObjectBase_AddObject(m_object, "child", child, 0);
    KZObjectBase_AddReal(child, "hp", 5.0, 0);

    const int32_t items = DbgRef_CreateVariable("items", m_object, Id("items"), kNoArrayIndex);
    const int32_t which = DbgRef_CreateVariable("which", m_object, Id("which"), kNoArrayIndex);
    const int32_t element = DbgRef_CreateElement(items, 1);
    const int32_t byRef = DbgRef_CreateElementByRef(items, which);
    const int32_t childRef = DbgRef_CreateVariable("child", m_object, Id("child"), kNoArrayIndex);
    const int32_t member = DbgRef_CreateMember(childRef, Id("hp"), kNoArrayIndex);

    EXPECT_EQ(Get(element), 2.0);
    EXPECT_EQ(Get(byRef), 1.0);
    EXPECT_EQ(Get(member), 5.0);
    EXPECT_TRUE(Set(element, 20.0));
    EXPECT_EQ(Element(m_object, "items", 1), 20.0) << "the array the variable holds is written, not a copy";
    ASSERT_TRUE(Set(which, 2.0));
    EXPECT_TRUE(Set(byRef, 33.0));
    EXPECT_EQ(Element(m_object, "items", 2), 33.0);
    EXPECT_TRUE(Set(member, 7.0));
    EXPECT_EQ(KZObjectBase_FindMember(child, "hp")->real, 7.0);
    EXPECT_TRUE(std::isnan(Get(DbgRef_CreateElement(items, 9)))) << "outside the array";
}

TEST_F(DebugValueRefsTest, ParentThatHoldsANumberFailsEveryChild)
{
    KZObjectBase_AddReal(m_object, "score", 4.0, 0);
    KZObjectBase_AddReal(m_object, "which", 0.0, 0);
    const int32_t score = DbgRef_CreateVariable("score", m_object, Id("score"), kNoArrayIndex);
    const int32_t which = DbgRef_CreateVariable("which", m_object, Id("which"), kNoArrayIndex);
    for (int32_t child : {DbgRef_CreateElement(score, 0), DbgRef_CreateElementByRef(score, which),
                          DbgRef_CreateMember(score, Id("hp"), kNoArrayIndex)}) {
        EXPECT_TRUE(std::isnan(Get(child))) << Name(child);
        EXPECT_FALSE(Set(child, 1.0)) << Name(child);
    }
    EXPECT_EQ(KZObjectBase_FindMember(m_object, "score")->real, 4.0);
}

TEST_F(DebugValueRefsTest, CollectedObjectFailsQuietly)
{
    KZObjectBase* gone = NewStruct();
    KZObjectBase_AddReal(gone, "hp", 1.0, 0);
    const int32_t hp = DbgRef_CreateVariable("hp", gone, Id("hp"), kNoArrayIndex);
    EXPECT_EQ(Get(hp), 1.0);
    GC_Collect(4);
    GCThread_Wait();
    GCThread_Merge();
    EXPECT_TRUE(std::isnan(Get(hp))) << "the reference does not keep its object";
    EXPECT_FALSE(Set(hp, 2.0));
    EXPECT_TRUE(std::isnan(Get(DbgRef_CreateMember(hp, Id("x"), kNoArrayIndex))));
}

TEST_F(DebugValueRefsTest, TableGrowsByHalves)
{
    EXPECT_EQ(g_DbgRefTable.capacity, 0);
    DbgRef_CreateVariable("a", nullptr, 0, kNoArrayIndex);
    EXPECT_EQ(g_DbgRefTable.capacity, 15);
    for (int32_t i = 1; i < 15; ++i)
        EXPECT_EQ(DbgRef_CreateVariable("a", nullptr, 0, kNoArrayIndex), i);
    EXPECT_EQ(g_DbgRefTable.capacity, 15);
    EXPECT_EQ(DbgRef_CreateVariable("a", nullptr, 0, kNoArrayIndex), 15);
    EXPECT_EQ(g_DbgRefTable.capacity, 22);
    EXPECT_EQ(g_DbgRefTable.count, 16);
}

TEST(StringBuilder, AppendInt)
{
    std::string text = "x";
    StringBuilder_AppendInt(&text, -42);
    StringBuilder_AppendInt(&text, 7);
    EXPECT_EQ(text, "x-427");
}

} // namespace

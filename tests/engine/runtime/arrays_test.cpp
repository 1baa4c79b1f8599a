// Script arrays: copy-on-write by owner, growth on write, immutability,
// range copies and the index checks with their reports.
#include "engine/runtime/arrays.h"
#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/gc_owner.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/runtime_error.h"

#include <gtest/gtest.h>

namespace {

// Stand-ins for the self objects of running code: only their addresses matter.
KZObjectBase* Self(int n)
{
    static char tokens[4][16];
    return reinterpret_cast<KZObjectBase*>(&tokens[n][0]);
}

class ArrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_CopyOnWriteArrays = 1;
        g_ArrayOwnerSelf = Self(0);
        Variable_ClearIndexError();
        Error_ClearLast();
        Error_SetCatching(false);
    }
    void TearDown() override
    {
        g_ArrayOwnerSelf = nullptr;
        g_CopyOnWriteArrays = 1;
    }

    static RValue Unset()
    {
        RValue v;
        v.flags = 0;
        RValue_InitUnset(&v);
        return v;
    }
    // Writes value at index through the element-for-write protocol.
    static void Write(RValue* array, int32_t index, double value)
    {
        RValue* element = RValue_ArrayElementForWrite(array, index);
        if (element != nullptr)
            RValue_AssignReal(element, value);
        GC_PopOwners(1);
    }
    static double Read(RValue* array, int32_t index)
    {
        RValue* element = RValue_ArrayElementForRead(array, index);
        return element != nullptr ? element->real : -999.0;
    }
};

TEST_F(ArrayTest, CreatePairsRecordAndHolder)
{
    ArrayRecord* record = ArrayRecord_Create();
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->thing, nullptr);
    EXPECT_EQ(record->thing->m_record, record);
    EXPECT_EQ(record->count, 1);
    EXPECT_EQ(record->owner, nullptr);
    EXPECT_EQ(record->length, 0);
    EXPECT_EQ(record->items, nullptr);
}

TEST_F(ArrayTest, WriteByAnotherOwnerCopiesAndByTheOwnerWritesInPlace)
{
    struct Case {
        const char* name;
        int writer;
        bool copies;
    };
    const Case cases[] = {{"another self", 1, true}, {"the owning self", 0, false}};
    for (const Case& c : cases) {
        g_ArrayOwnerSelf = Self(0);
        RValue first = Unset();
        Write(&first, 0, 1.0);
        ArrayRecord* shared = first.arr;
        ASSERT_EQ(shared->owner, Self(0)) << c.name;
        RValue second;
        RValue_CopyConstruct(&second, &first);
        ASSERT_EQ(shared->count, 2) << c.name;

        g_ArrayOwnerSelf = Self(c.writer);
        Write(&second, 0, 9.0);
        EXPECT_EQ(second.arr != shared, c.copies) << c.name;
        EXPECT_EQ(Read(&first, 0), c.copies ? 1.0 : 9.0) << c.name;
        EXPECT_EQ(Read(&second, 0), 9.0) << c.name;
        if (c.copies) {
            EXPECT_EQ(shared->count, 1) << c.name;
            EXPECT_EQ(second.arr->owner, Self(c.writer)) << c.name;
            EXPECT_EQ(second.arr->count, 1) << c.name;
        }
    }
}

TEST_F(ArrayTest, ASoleReferenceIsNeverCopied)
{
    RValue only = Unset();
    Write(&only, 0, 1.0);
    ArrayRecord* record = only.arr;
    g_ArrayOwnerSelf = Self(2);
    Write(&only, 1, 2.0);
    EXPECT_EQ(only.arr, record);

    // With copy-on-write off, a shared record is written in place too.
    RValue other;
    RValue_CopyConstruct(&other, &only);
    g_CopyOnWriteArrays = 0;
    g_ArrayOwnerSelf = Self(3);
    Write(&other, 0, 5.0);
    EXPECT_EQ(other.arr, record);
    EXPECT_EQ(Read(&only, 0), 5.0);
}

TEST_F(ArrayTest, CopiedElementsKeepTheirReferences)
{
    RValue first = Unset();
    RValue* element = RValue_ArrayElementForWrite(&first, 0);
    RValue_SetStringCopy(element, "inner");
    GC_PopOwners(1);
    StringRecord* text = element->str;
    RValue second;
    RValue_CopyConstruct(&second, &first);

    g_ArrayOwnerSelf = Self(1);
    Write(&second, 1, 0.0);
    ASSERT_NE(second.arr, first.arr);
    EXPECT_EQ(text->count, 2);
    EXPECT_EQ(second.arr->items[0].str, text);
}

TEST_F(ArrayTest, WritePastTheEndGrowsWithRealZeros)
{
    RValue array = Unset();
    Write(&array, 5, 7.0);
    ASSERT_EQ(array.kind, VALUE_ARRAY);
    ASSERT_EQ(array.arr->length, 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(array.arr->items[i].kind, VALUE_REAL) << i;
        EXPECT_EQ(array.arr->items[i].real, 0.0) << i;
        EXPECT_EQ(array.arr->items[i].flags, 0u) << i;
    }
    EXPECT_EQ(array.arr->items[5].real, 7.0);

    Write(&array, 2, 3.0);  // inside: no growth
    EXPECT_EQ(array.arr->length, 6);
}

TEST_F(ArrayTest, WriteTurnsAnyOtherValueIntoAnArray)
{
    RValue text;
    text.flags = 0;
    RValue_InitStringCopy(&text, "gone");
    Write(&text, 0, 1.0);
    EXPECT_EQ(text.kind, VALUE_ARRAY);
    EXPECT_EQ(text.arr->owner, Self(0));

    RValue nullRecord = Unset();
    nullRecord.kind = VALUE_ARRAY;
    nullRecord.arr = nullptr;
    Write(&nullRecord, 1, 2.0);
    ASSERT_NE(nullRecord.arr, nullptr);
    EXPECT_EQ(nullRecord.arr->length, 2);
}

TEST_F(ArrayTest, ElementForWriteLeavesTheHolderOnTheOwnerStack)
{
    const int32_t depth = GC_OwnerDepth();
    RValue array = Unset();
    RValue* element = RValue_ArrayElementForWrite(&array, 0);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(GC_OwnerDepth(), depth + 1);
    EXPECT_EQ(GC_TopOwner(), static_cast<KZObjectBase*>(array.arr->thing));
    GC_PopOwners(1);

    RValue* none = RValue_ArrayElementForWrite(&array, -1);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(GC_OwnerDepth(), depth + 1);  // pushed all the same: the caller pops
    GC_PopOwners(1);
}

TEST_F(ArrayTest, ImmutableArraysReportAndWriteWhenTheReportReturns)
{
    RValue array = Unset();
    Write(&array, 0, 1.0);
    array.arr->flags |= kArrayFlagImmutable;
    Write(&array, 0, 2.0);
    EXPECT_STREQ(Error_GetLastText(), "Unable to write to immutable array");
    EXPECT_EQ(Read(&array, 0), 2.0);

    Error_ClearLast();
    RValue value;
    RValue_InitReal(&value, 3.0);
    ArrayRecord_SetGrow(&array, &value, nullptr, 1);
    EXPECT_STREQ(Error_GetLastText(), "Unable to write to immutable array");
}

TEST_F(ArrayTest, IndexErrorsAndTheirTexts)
{
    RValue array = Unset();
    Write(&array, 1, 1.0);

    struct Case {
        int32_t index;
        const char* text;
    };
    const Case cases[] = {
        {3, "index out of bounds request 3 maximum size is 2"},
        {2, "index out of bounds request 2 maximum size is 2"},
        {-1, "index out of bounds request -1 maximum size is 2"},
    };
    for (const Case& c : cases) {
        Error_ClearLast();
        EXPECT_EQ(RValue_ArrayElementForRead(&array, c.index), nullptr) << c.index;
        EXPECT_STREQ(Error_GetLastText(), c.text);
    }

    RValue number;
    RValue_InitReal(&number, 4.0);
    EXPECT_EQ(RValue_ArrayElementForRead(&number, 0), &number);
    EXPECT_STREQ(Error_GetLastText(), "trying to index variable that is not an array");

    Error_ClearLast();
    RValue unset = Unset();
    EXPECT_EQ(RValue_ArrayElementIfAny(&unset, 0), nullptr);
    EXPECT_STREQ(Error_GetLastText(), "ARRAY argument is unset");
    Error_ClearLast();
    EXPECT_EQ(RValue_ArrayElementIfAny(&number, 0), nullptr);
    EXPECT_EQ(RValue_ArrayElementIfAny(&array, 2), nullptr);
    EXPECT_EQ(RValue_ArrayElementIfAny(&array, -1), nullptr);
    EXPECT_EQ(RValue_ArrayElementIfAny(&array, 1), &array.arr->items[1]);
    EXPECT_STREQ(Error_GetLastText(), "");
}

TEST_F(ArrayTest, ReadClaimsAnUnownedRecord)
{
    RValue array = Unset();
    Write(&array, 0, 1.0);
    array.arr->owner = nullptr;
    g_ArrayOwnerSelf = Self(3);
    Read(&array, 0);
    EXPECT_EQ(array.arr->owner, Self(3));
}

TEST_F(ArrayTest, SetGrowStoresGrowsAndRefusesNegativeIndexes)
{
    RValue array = Unset();
    Write(&array, 0, 1.0);
    RValue* first = &array.arr->items[0];
    RValue_SetStringCopy(first, "moved");
    StringRecord* text = first->str;

    // The stored value is an element of the same array: growth must follow it.
    ArrayRecord_SetGrow(&array, &array.arr->items[0], nullptr, 300);
    ASSERT_EQ(array.arr->length, 301);
    EXPECT_STREQ(RValue_StringText(&array.arr->items[300]), "moved");
    EXPECT_EQ(text->count, 2);
    EXPECT_FALSE(g_VarIndexError.set);

    RValue value;
    RValue_InitReal(&value, 8.0);
    ArrayRecord_SetGrow(&array, &value, nullptr, -1);
    EXPECT_TRUE(g_VarIndexError.set);
    EXPECT_EQ(g_VarIndexError.index, -1);
    EXPECT_EQ(g_VarIndexError.length, 301);
    EXPECT_EQ(array.arr->length, 301);

    RValue notArray = Unset();
    ArrayRecord_SetGrow(&notArray, &value, nullptr, 0);  // nothing to store into
    EXPECT_EQ(notArray.kind, VALUE_UNSET);
}

TEST_F(ArrayTest, CopyOfARange)
{
    RValue source = Unset();
    for (int i = 0; i < 4; ++i)
        Write(&source, i, 10.0 + i);
    ArrayRecord* record = source.arr;
    ++record->count;  // as if a second value shared it

    ArrayRecord* whole = ArrayRecord_Copy(record, Self(1), 0, kArrayWholeLength);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->length, 4);
    EXPECT_EQ(whole->items[3].real, 13.0);
    EXPECT_EQ(whole->owner, Self(1));
    EXPECT_EQ(whole->count, 1);
    EXPECT_EQ(record->count, 1);

    ++record->count;
    ArrayRecord* middle = ArrayRecord_Copy(record, nullptr, 1, 2);
    ASSERT_EQ(middle->length, 2);
    EXPECT_EQ(middle->items[0].real, 11.0);
    EXPECT_EQ(middle->items[1].real, 12.0);

    // A range past the source copies only what exists.
    ArrayRecord* beyond = ArrayRecord_Copy(record, nullptr, 3, 10);
    EXPECT_EQ(beyond->length, 1);
    ArrayRecord* fromNothing = ArrayRecord_Copy(nullptr, nullptr, 0, kArrayWholeLength);
    ASSERT_NE(fromNothing, nullptr);
    EXPECT_EQ(fromNothing->length, 0);
}

} // namespace

// String values: sharing and releasing records, constant text, copies of
// null text, and the C-string helpers.
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Bytes the engine allocator has handed out and not had back, whether the
// pools are on or not (a pool element handed out leaves the pool's free bytes).
int64_t LiveBytes() { return Mem_HeapBytes() - Mem_BucketPoolBytes(); }

class StringTest : public ::testing::Test {
protected:
    void SetUp() override { m_heapBefore = LiveBytes(); }
    int64_t HeapGrowth() const { return LiveBytes() - m_heapBefore; }

private:
    int64_t m_heapBefore = 0;
};

TEST_F(StringTest, CopiesShareOneRecordFreedByTheLastRelease)
{
    RValue first;
    RValue_InitStringCopy(&first, "shared text");
    RValue second;
    RValue_CopyConstruct(&second, &first);
    EXPECT_EQ(second.str, first.str);
    EXPECT_EQ(first.str->count, 2);
    EXPECT_NE(first.str->text, nullptr);
    EXPECT_EQ(first.str->length, 11);

    RValue_Release(&first);
    EXPECT_EQ(first.str, nullptr);  // a released string value keeps no record
    EXPECT_STREQ(RValue_StringText(&second), "shared text");
    EXPECT_EQ(second.str->count, 1);
    EXPECT_GT(HeapGrowth(), 0);

    RValue_Release(&second);
    EXPECT_EQ(HeapGrowth(), 0);
}

TEST_F(StringTest, ConstantTextOutlivesItsRecord)
{
    // Text in a heap buffer, so that a wrong free of it would be caught.
    std::vector<char> literal(std::begin("literal"), std::end("literal"));
    const int64_t heapBefore = LiveBytes();
    RValue constant;
    RValue_MakeConstString(&constant, literal.data());
    EXPECT_EQ(constant.str->text, literal.data());
    EXPECT_LT(constant.str->length, 0);
    EXPECT_EQ(StringRecord_Length(constant.str), 7);

    RValue copies[3];
    for (RValue& copy : copies)
        RValue_CopyConstruct(&copy, &constant);
    EXPECT_EQ(constant.str->count, 4);
    for (RValue& copy : copies)
        RValue_Release(&copy);
    RValue_Release(&constant);
    EXPECT_EQ(LiveBytes(), heapBefore);  // the record is gone
    EXPECT_STREQ(literal.data(), "literal");

    RValue none;
    RValue_MakeConstString(&none, nullptr);
    EXPECT_EQ(none.str->text, nullptr);
    EXPECT_EQ(none.str->length, 0);
    RValue_Release(&none);
}

TEST_F(StringTest, NullSourceGivesARecordWithoutText)
{
    RValue v;
    RValue_InitReal(&v, 1.0);
    v.flags = 0xF;
    RValue_SetStringCopy(&v, nullptr);
    EXPECT_EQ(v.kind, VALUE_STRING);
    EXPECT_EQ(v.flags, 0u);
    ASSERT_NE(v.str, nullptr);
    EXPECT_EQ(v.str->text, nullptr);
    EXPECT_EQ(v.str->length, 0);
    EXPECT_EQ(v.str->count, 1);
    EXPECT_EQ(RValue_StringText(&v), nullptr);
    EXPECT_STREQ(RValue_StringTextOrEmpty(&v), "");
    RValue_Release(&v);
}

TEST_F(StringTest, SetStringCopyReleasesTheOldValue)
{
    RValue keeper;
    RValue_InitStringCopy(&keeper, "old");
    RValue v;
    RValue_CopyConstruct(&v, &keeper);
    RValue_SetStringCopy(&v, "new");
    EXPECT_EQ(keeper.str->count, 1);
    EXPECT_STREQ(RValue_StringText(&v), "new");
    EXPECT_NE(v.str, keeper.str);
    RValue_Release(&v);
    RValue_Release(&keeper);
    EXPECT_EQ(HeapGrowth(), 0);
}

TEST_F(StringTest, LengthCountsBytes)
{
    RValue v;
    RValue_InitStringCopy(&v, "\xC3\xA9t\xC3\xA9");  // "été"
    EXPECT_EQ(v.str->length, 5);
    RValue_Release(&v);
}

TEST_F(StringTest, RecordInitialisers)
{
    StringRecord buffer;
    StringRecord_InitBuffer(&buffer, 3);
    EXPECT_EQ(buffer.length, 3);
    EXPECT_EQ(buffer.count, 1);
    std::memcpy(const_cast<char*>(buffer.text), "abc", 4);
    EXPECT_STREQ(StringRecord_Text(&buffer), "abc");
    Mem_Free(const_cast<char*>(buffer.text));

    StringRecord copy;
    const char* source = "copied";
    StringRecord_InitCopy(&copy, source);
    EXPECT_NE(copy.text, source);
    EXPECT_STREQ(copy.text, source);
    EXPECT_EQ(copy.length, 6);
    Mem_Free(const_cast<char*>(copy.text));

    StringRecord_InitCopy(&copy, nullptr);
    EXPECT_EQ(copy.text, nullptr);
    EXPECT_EQ(copy.length, 0);
    EXPECT_EQ(copy.count, 1);

    StringRecord_Release(nullptr);
    EXPECT_EQ(HeapGrowth(), 0);
}

TEST_F(StringTest, ConcatAndDuplicate)
{
    struct Case {
        const char* a;
        const char* b;
        const char* expected;  // null: no string
    };
    const Case cases[] = {
        {nullptr, "ab", "ab"}, {"ab", nullptr, "ab"}, {nullptr, nullptr, nullptr},
        {"ab", "cd", "abcd"},  {"", "x", "x"},        {"", "", ""},
    };
    for (const Case& c : cases) {
        char* joined = String_Concat(c.a, c.b);
        if (c.expected == nullptr) {
            EXPECT_EQ(joined, nullptr);
            continue;
        }
        ASSERT_NE(joined, nullptr);
        EXPECT_STREQ(joined, c.expected);
        EXPECT_NE(joined, c.a);  // always a new string
        EXPECT_NE(joined, c.b);
        Mem_Free(joined);
    }
    EXPECT_EQ(String_Duplicate(nullptr), nullptr);
    char* duplicate = String_Duplicate("dup");
    EXPECT_STREQ(duplicate, "dup");
    Mem_Free(duplicate);
    EXPECT_STREQ(String_Empty(), "");
    EXPECT_EQ(HeapGrowth(), 0);
}

TEST_F(StringTest, BoundedLengthAndIntegerText)
{
    EXPECT_EQ(String_BoundedLength("abc\0def", 7), 3);
    EXPECT_EQ(String_BoundedLength("abcdef", 4), 4);
    EXPECT_EQ(String_BoundedLength("", 4), 0);
    EXPECT_EQ(String_BoundedLength(nullptr, 4), 0);

    struct Case {
        int32_t value;
        int32_t radix;
        const char* expected;
    };
    const Case cases[] = {
        {0, 10, "0"},        {-42, 10, "-42"},       {255, 16, "ff"},
        {5, 2, "101"},       {-1, 16, "ffffffff"},   {-2147483647 - 1, 10, "-2147483648"},
        {35, 36, "z"},       {7, 1, ""},
    };
    for (const Case& c : cases) {
        char buffer[40];
        EXPECT_STREQ(IntToString(c.value, buffer, c.radix), c.expected) << c.value << " radix " << c.radix;
    }
}

} // namespace

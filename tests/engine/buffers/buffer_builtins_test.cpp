// The buffer built-ins: the slot table's reuse and growth, argument checks,
// reads past the end, copies with strides, compression products and the
// family's registration order.
#include "tests/engine/buffers/buffer_fixture.h"

#include <cstring>

#include "engine/vm/builtin_registry.h"

namespace {

TEST_F(BufferTest, SlotsAreReusedAndTheTableDoubles)
{
    RValue a = Call("buffer_create", {Real(4), Real(BUFFER_GROW), Real(1)});
    RValue b = Call("buffer_create", {Real(4), Real(BUFFER_GROW), Real(1)});
    RValue c = Call("buffer_create", {Real(4), Real(BUFFER_GROW), Real(1)});
    EXPECT_EQ(IndexOf(b), 1);
    Call("buffer_delete", {b});
    RValue again = Call("buffer_create", {Real(4), Real(BUFFER_GROW), Real(1)});
    EXPECT_EQ(IndexOf(again), 1);
    EXPECT_EQ(Buffer_Capacity(), 32);
    for (int i = 3; i < 33; ++i)
        Call("buffer_create", {Real(1), Real(BUFFER_FIXED), Real(1)});
    EXPECT_EQ(Buffer_Capacity(), 64);
    int32_t highest = 0;
    EXPECT_EQ(Buffer_GetCounts(&highest, nullptr), 33);
    EXPECT_EQ(highest, 32);
    (void)a;
    (void)c;
}

TEST_F(BufferTest, CreateChecksTypeSizeAndAlignment)
{
    struct Case {
        double size, type, alignment;
        const char* error;
        int32_t alignmentMade;
    };
    const Case cases[] = {
        {16, 7, 1, "Unknown buffer type, should be one of buffer_fixed", 0},
        {16, 1, 0, "buffer_create: Illegal alignment size 0", 0},
        {16, 1, 1025, "buffer_create: Illegal alignment size 1025", 0},
        {-1, 1, 1, "buffer_create: Illegal size -1", 0},
        {16, 1, 3, nullptr, 4},
    };
    for (const Case& c : cases) {
        Error_ClearLast();
        RValue made = Call("buffer_create", {Real(c.size), Real(c.type), Real(c.alignment)});
        if (c.error != nullptr) {
            EXPECT_EQ(std::string(Error_GetLastText()).find(c.error), 0u) << Error_GetLastText();
            EXPECT_EQ(Show(&made), "-1");
            EXPECT_EQ(Buffer_GetCounts(nullptr, nullptr), 0);
        } else {
            EXPECT_EQ(Buffer_Get(IndexOf(made))->m_alignment, c.alignmentMade);
        }
    }
}

TEST_F(BufferTest, ReadingPastTheEndReportsAndGivesZero)
{
    RValue b = Call("buffer_create", {Real(2), Real(BUFFER_FIXED), Real(1)});
    EXPECT_EQ(CallShow("buffer_read", {b, Real(BUFFER_U32)}), "0");
    EXPECT_STREQ(Error_GetLastText(), "Attempting to read from outside the buffer, returning 0");
    EXPECT_EQ(CallShow("buffer_peek", {b, Real(0), Real(BUFFER_U32)}), "undefined");
    Buffer_Get(IndexOf(b))->m_usedSize = 2;
    Call("buffer_set_used_size", {b, Real(0)});
    EXPECT_EQ(Buffer_Get(IndexOf(b))->m_usedSize, 2);
    EXPECT_EQ(CallShow("buffer_sizeof", {Real(BUFFER_F64)}), "8");
    EXPECT_EQ(CallShow("buffer_sizeof", {Real(BUFFER_STRING)}), "0");
}

TEST_F(BufferTest, CopyStrideStopsAtAFixedSourcesEnd)
{
    RValue source = Call("buffer_create", {Real(10), Real(BUFFER_FIXED), Real(1)});
    RValue destination = Call("buffer_create", {Real(20), Real(BUFFER_FIXED), Real(1)});
    IBuffer* s = Buffer_Get(IndexOf(source));
    for (int i = 0; i < 10; ++i)
        s->m_data[i] = static_cast<uint8_t>(i + 1);
    Call("buffer_copy_stride", {source, Real(0), Real(4), Real(4), Real(3), destination, Real(0), Real(5)});
    const IBuffer* d = Buffer_Get(IndexOf(destination));
    EXPECT_EQ(Bytes(d, 0, 14), (std::vector<int>{1, 2, 3, 4, 0, 5, 6, 7, 8, 0, 9, 10, 0, 0}));
    EXPECT_EQ(d->m_usedSize, 12);
    Call("buffer_copy_stride", {source, Real(0), Real(-1), Real(4), Real(3), destination, Real(0), Real(5)});
    EXPECT_STREQ(Error_GetLastText(), "Size cannot be a negative number");
    Call("buffer_copy", {source, Real(0), Real(4), source, Real(0)});
    EXPECT_STREQ(Error_GetLastText(), "Source and Destination buffers can't be the same");
}

TEST_F(BufferTest, CompressedBuffersKeepTheSourcesKind)
{
    for (int32_t type : {BUFFER_FAST, BUFFER_FIXED}) {
        RValue b = Call("buffer_create", {Real(64), Real(type), Real(1)});
        Buffer_Get(IndexOf(b))->m_usedSize = 64;
        RValue packed = Call("buffer_compress", {b, Real(0), Real(-1)});
        IBuffer* p = Buffer_Get(IndexOf(packed));
        ASSERT_NE(p, nullptr) << type;
        EXPECT_EQ(p->m_type, type);
        EXPECT_EQ(p->m_cursor, type == BUFFER_FAST ? p->m_size : 0);
        RValue unpacked = Call("buffer_decompress", {packed});
        ASSERT_NE(Buffer_Get(IndexOf(unpacked)), nullptr);
        EXPECT_EQ(Buffer_Get(IndexOf(unpacked))->m_size, 64);
    }
}

TEST_F(BufferTest, ExistsAndDeleteOfBuffersInUse)
{
    RValue b = Call("buffer_create", {Real(4), Real(BUFFER_GROW), Real(1)});
    RValue array;
    array.arr = ArrayRecord_Create();
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    Error_ClearLast();
    EXPECT_EQ(CallShow("buffer_exists", {array}), "0");
    EXPECT_STREQ(Error_GetLastText(), "");
    EXPECT_EQ(CallShow("buffer_exists", {b}), "1");
    EXPECT_EQ(CallShow("buffer_exists", {Real(IndexOf(b))}), "1");
    Buffer_Get(IndexOf(b))->m_useCount = 1;
    Call("buffer_delete", {b});
    EXPECT_STREQ(Error_GetLastText(), "Cannot delete buffer, it's in use by 1 others");
    EXPECT_NE(Buffer_Get(IndexOf(b)), nullptr);
    Buffer_Get(IndexOf(b))->m_useCount = 0;
    Call("buffer_delete", {b});
    EXPECT_EQ(Buffer_Get(IndexOf(b)), nullptr);
    EXPECT_EQ(CallShow("buffer_get_type", {b}), "-1");
}

TEST_F(BufferTest, WritesAndReadsThroughTheBuiltins)
{
    RValue b = Call("buffer_create", {Real(0), Real(BUFFER_GROW), Real(1)});
    EXPECT_EQ(CallShow("buffer_write", {b, Real(BUFFER_S16), Real(-2)}), "0");
    EXPECT_EQ(CallShow("buffer_write", {b, Real(BUFFER_STRING), Text("hi")}), "0");
    EXPECT_EQ(CallShow("buffer_tell", {b}), "5");
    EXPECT_EQ(CallShow("buffer_seek", {b, Real(0), Real(0)}), "0");
    EXPECT_EQ(CallShow("buffer_read", {b, Real(BUFFER_S16)}), "-2");
    EXPECT_EQ(CallShow("buffer_read", {b, Real(BUFFER_STRING)}), "'hi'");
    EXPECT_EQ(CallShow("buffer_base64_encode", {b, Real(0), Real(-1)}), "'/v9oaQA='");
    RValue decoded = Call("buffer_base64_decode", {Text("/v9oaQA=")});
    EXPECT_EQ(Bytes(Buffer_Get(IndexOf(decoded)), 0, 5), (std::vector<int>{0xFE, 0xFF, 'h', 'i', 0}));
    EXPECT_EQ(CallShow("buffer_crc32", {b, Real(0), Real(0)}), CallShow("buffer_crc32", {b, Real(0), Real(0)}));
}

TEST_F(BufferTest, FamilyRegistersItsNamesInOrder)
{
    BuiltinFunction_FreeTable();
    const int32_t first = g_Builtins.count;
    Buffer_RegisterFunctions();
    const auto order = Buffers_BuiltinOrder();
    ASSERT_EQ(order.size(), 42u);
    for (size_t i = 0; i < order.size(); ++i) {
        const char* name = nullptr;
        int32_t count = 0;
        ASSERT_TRUE(BuiltinFunction_GetInfo(first + static_cast<int32_t>(i), &name, nullptr, &count));
        EXPECT_STREQ(name, order[i].name);
        EXPECT_EQ(count, order[i].argumentCount);
    }
}

} // namespace

// IBuffer: alignment, wrapping, growth and the end of fixed buffers; raw
// strings; half precision; digests; resizing; fills; compression, and the
// inputs that must neither loop nor overflow.
#include "tests/engine/buffers/buffer_fixture.h"

#include <climits>
#include <cstring>

#include <zlib.h>

#include "engine/platform/console.h"

namespace {

std::string g_Lines;
void CaptureBufferLine(const char* text) { g_Lines += text; }

TEST_F(BufferTest, AlignedWriteSkipsToTheNextBoundary)
{
    IBuffer* b = Make(16, BUFFER_FIXED, 4);
    b->m_data[1] = 7;
    b->m_data[2] = 8;
    b->m_data[3] = 9;
    b->Seek(0, 1);
    ASSERT_EQ(Write(b, BUFFER_U32, 0x01020304), 0);
    EXPECT_EQ(Bytes(b, 1, 7), (std::vector<int>{7, 8, 9, 4, 3, 2, 1}));
    EXPECT_EQ(b->m_usedSize, 8);
    EXPECT_EQ(b->m_cursor, 8);
}

TEST_F(BufferTest, WrapBufferKeepsAlignmentAlongTheStream)
{
    IBuffer* b = Make(6, BUFFER_WRAP, 4);
    ASSERT_EQ(Write(b, BUFFER_U32, 0x11111111), 0);
    ASSERT_EQ(Write(b, BUFFER_U32, 0x22222222), 0);
    EXPECT_EQ(Bytes(b, 0, 6), (std::vector<int>{0x22, 0x22, 0x11, 0x11, 0x22, 0x22}));
    EXPECT_EQ(b->m_cursor, 2);
    EXPECT_EQ(b->m_wrapPhase, 2);
    // Stream position 8 is ring position 2: aligned already.
    ASSERT_EQ(Write(b, BUFFER_U8, 0x33), 0);
    EXPECT_EQ(b->m_data[2], 0x33);
}

TEST_F(BufferTest, FixedBufferEndsAtItsSize)
{
    IBuffer* b = Make(10, BUFFER_FIXED, 1);
    EXPECT_EQ(b->Seek(0, 100), 100);
    int32_t status = 0;
    EXPECT_EQ(Read(b, BUFFER_U8, &status), "-3");
    EXPECT_EQ(status, -1);
    EXPECT_EQ(Write(b, BUFFER_U8, 1), -2);
    EXPECT_EQ(b->m_usedSize, 0);
    b->Seek(0, 8);
    EXPECT_EQ(Write(b, BUFFER_U32, 1), -2);
    EXPECT_EQ(Bytes(b, 8, 2), (std::vector<int>{0, 0}));
}

TEST_F(BufferTest, GrowBufferDoublesToFit)
{
    struct Case {
        int32_t type;
        double value;
        const char* text;
        int32_t size;
    };
    const Case cases[] = {{BUFFER_U8, 1, nullptr, 4}, {BUFFER_U64, 1, nullptr, 8}, {BUFFER_STRING, 0, "hello", 8}};
    for (const Case& c : cases) {
        IBuffer* b = Make(0, BUFFER_GROW, 1);
        ASSERT_EQ(c.text != nullptr ? WriteText(b, c.type, c.text) : Write(b, c.type, c.value), 0);
        EXPECT_EQ(b->m_size, c.size) << c.type;
    }
}

TEST_F(BufferTest, StringsReadUpToTheirZeroOrTheEnd)
{
    IBuffer* b = Make(8, BUFFER_FIXED, 1);
    WriteText(b, BUFFER_TEXT, "abcdefgh");
    b->Seek(0, 2);
    EXPECT_EQ(Read(b, BUFFER_STRING), "'cdefgh'");
    EXPECT_EQ(b->m_cursor, 9);
    b->Seek(0, 0);
    b->m_data[3] = 0;
    EXPECT_EQ(Read(b, BUFFER_STRING), "'abc'");
    EXPECT_EQ(b->m_cursor, 4);
    // A null text goes out as the one-character text of code 4.
    IBuffer* c = Make(4, BUFFER_FIXED, 1);
    c->WriteCString(nullptr);
    EXPECT_EQ(Bytes(c, 0, 2), (std::vector<int>{4, 0}));
}

TEST_F(BufferTest, HalfPrecisionRoundsAsIEEE)
{
    const struct {
        double value;
        uint16_t bits;
    } cases[] = {{65504, 0x7BFF}, {65520, 0x7C00}, {1e9, 0x7C00},   {1 + 1.0 / 2048, 0x3C01},
                 {std::ldexp(1.0, -24), 0x0001}, {1e-30, 0x0000},  {-2, 0xC000}, {NAN, 0x7E00}};
    for (const auto& c : cases)
        EXPECT_EQ(Half_FromReal(c.value), c.bits) << c.value;
    for (uint16_t bits : {0x0001, 0x03FF, 0x3C01, 0x7BFF, 0x8400})
        EXPECT_EQ(Half_FromReal(Half_ToFloat(bits)), bits);
}

TEST_F(BufferTest, DigestsOfTheCapacityRegion)
{
    IBuffer* b = Make(3, BUFFER_FIXED, 1);
    std::memcpy(b->m_data, "abc", 3);
    RValue out = Real(0);
    b->Crc32(&out, 0, -1);
    EXPECT_EQ(Show(&out), "3.4034e+09");
    EXPECT_EQ(out.real, 3403398717.0);
    b->Md5(&out, 0, 3);
    EXPECT_EQ(Show(&out), "'900150983cd24fb0d6963f7d28e17f72'");
    b->Sha1(&out, 0, -1);
    EXPECT_EQ(Show(&out), "'a9993e364706816aba3e25717850c26c9cd0d89d'");
    // A wrap buffer runs round its end.
    IBuffer* w = Make(3, BUFFER_WRAP, 1);
    std::memcpy(w->m_data, "cab", 3);
    w->Md5(&out, 1, 3);
    EXPECT_EQ(Show(&out), "'900150983cd24fb0d6963f7d28e17f72'");
    RValue_Release(&out);
}

TEST_F(BufferTest, FastBuffersTakeBytesOnly)
{
    IBuffer* b = Make(4, BUFFER_FAST, 1);
    EXPECT_EQ(Write(b, BUFFER_U16, 5), -4);
    EXPECT_EQ(b->m_cursor, 0);
    EXPECT_EQ(Write(b, BUFFER_U8, 300), 0);
    EXPECT_EQ(b->m_data[0], 300 & 0xFF);
    EXPECT_EQ(b->m_usedSize, 1);
}

TEST_F(BufferTest, ResizeBelowTheCursorRewindsIt)
{
    IBuffer* b = Make(16, BUFFER_FIXED, 1);
    b->Seek(0, 10);
    Write(b, BUFFER_U8, 1);
    b->Seek(0, 12);
    EXPECT_EQ(b->Resize(8), 8);
    EXPECT_EQ(b->m_cursor, 0);
    EXPECT_EQ(b->m_size, 8);
    EXPECT_EQ(b->Resize(-1), 8);
}

TEST_F(BufferTest, FillWritesOnAlignmentBoundaries)
{
    IBuffer* b = Make(8, BUFFER_FIXED, 4);
    std::memset(b->m_data, 9, 8);
    RValue v = Real(255);
    b->Fill(0, 8, BUFFER_U8, &v, -1, true);
    EXPECT_EQ(Bytes(b, 0, 8), (std::vector<int>{255, 0, 0, 0, 255, 0, 0, 0}));
    IBuffer* s = Make(10, BUFFER_FIXED, 1);
    v = Real(0x0102);
    s->Fill(1, -1, BUFFER_U16, &v, 3, false);
    EXPECT_EQ(Bytes(s, 0, 10), (std::vector<int>{0, 2, 1, 0, 2, 1, 0, 2, 1, 0}));
}

TEST_F(BufferTest, BadSizesNeitherLoopNorOverflow)
{
    IBuffer* ring = Make(0, BUFFER_WRAP, 4);
    EXPECT_EQ(Write(ring, BUFFER_U32, 1), -2);
    EXPECT_EQ(Read(ring, BUFFER_U32), "-3");
    IBuffer* grow = Make(4, BUFFER_GROW, 8);
    grow->Seek(0, INT32_MAX);
    EXPECT_EQ(Write(grow, BUFFER_U32, 1), -2);
    EXPECT_EQ(grow->m_size, 4);
    IBuffer* wrap = Make(3, BUFFER_WRAP, 4);
    wrap->Seek(0, INT32_MAX - 2);
    EXPECT_EQ(Write(wrap, BUFFER_U8, 1), 0);
    EXPECT_LT(wrap->m_cursor, 3);
    EXPECT_EQ(wrap->Seek(1, INT32_MIN), wrap->m_cursor);
    EXPECT_GE(wrap->m_cursor, 0);
}

TEST_F(BufferTest, CompressionRoundTripsAndInflationIsBounded)
{
    g_Lines.clear();
    Console_SetOutputCallback(CaptureBufferLine);
    IBuffer* b = Make(1 << 20, BUFFER_FIXED, 1);
    for (int32_t i = 0; i < b->m_size; i += 7)
        b->m_data[i] = static_cast<uint8_t>(i);
    b->m_usedSize = b->m_size;
    int32_t length = 0;
    uint8_t* packed = b->Compress(0, -1, &length);
    ASSERT_NE(packed, nullptr);
    IBuffer* z = Buffer_Get(Buffer_CreateFromMemory(packed, length, true, BUFFER_FIXED, 1));
    int32_t unpackedLength = 0;
    uint8_t* unpacked = z->Decompress(&unpackedLength);
    ASSERT_NE(unpacked, nullptr);
    EXPECT_EQ(unpackedLength, b->m_size);
    EXPECT_EQ(std::memcmp(unpacked, b->m_data, static_cast<size_t>(b->m_size)), 0);
    Mem_Free(unpacked);
    // A bomb: a megabyte from a few hundred bytes, against a 64 KiB bound.
    Buffer_SetInflateLimit(64 * 1024);
    EXPECT_EQ(z->Decompress(&unpackedLength), nullptr);
    Buffer_SetInflateLimit(0);
    EXPECT_NE(g_Lines.find("inflate failed with error:"), std::string::npos);
    // A stream cut short.
    z->m_usedSize = length / 2;
    g_Lines.clear();
    EXPECT_EQ(z->Decompress(&unpackedLength), nullptr);
    EXPECT_NE(g_Lines.find("inflate failed with error:"), std::string::npos);
    Console_ResetSinks();
}

} // namespace

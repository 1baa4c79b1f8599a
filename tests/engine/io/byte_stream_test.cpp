// ByteStream: hex text both ways, counted reads and seeks, and zlib
// blocks, with and without their length word, whole or cut short.
#include "engine/io/byte_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "engine/runtime/memory_manager.h"

namespace {

std::string HexOf(const ByteStream& stream)
{
    char* hex = stream.ToHex();
    std::string text = hex != nullptr ? hex : "";
    Mem_Free(hex);
    return text;
}

std::vector<uint8_t> Deflated(const std::string& text)
{
    uLongf length = compressBound(text.size());
    std::vector<uint8_t> out(length);
    compress(out.data(), &length, reinterpret_cast<const Bytef*>(text.data()), text.size());
    out.resize(length);
    return out;
}

TEST(ByteStreamTest, HexTextBothWays)
{
    ByteStream stream;
    stream.WriteInt32(1);
    EXPECT_EQ(HexOf(stream), "01000000");
    stream.FromHex("0aFf1");
    EXPECT_EQ(stream.GetSize(), 2);
    EXPECT_EQ(stream.ReadInt32(), 0xFF0A);
    stream.FromHex("12x456");
    EXPECT_EQ(stream.GetSize(), 1);
}

TEST(ByteStreamTest, CountedReadsAndSeeks)
{
    ByteStream stream;
    EXPECT_EQ(stream.WriteBytes("abcdef", 6), 6);
    EXPECT_EQ(stream.Seek(-2, 2), stream.GetSize() - 2);
    EXPECT_EQ(stream.Seek(1, 0), 1);
    char out[8] = {};
    EXPECT_EQ(stream.ReadBytes(out, 3), 3);
    EXPECT_STREQ(out, "bcd");
    EXPECT_EQ(stream.Seek(-100, 1), 0);
    EXPECT_EQ(stream.ReadBytes(nullptr, 3), 0);
}

TEST(ByteStreamTest, ZDecompressReadsLengthPrefixedAndWholeBlocks)
{
    const std::string text(100000, 'k');
    const std::vector<uint8_t> packed = Deflated(text);
    ByteStream prefixed;
    prefixed.WriteInt32(static_cast<int32_t>(packed.size()));
    prefixed.WriteBytes(packed.data(), static_cast<int32_t>(packed.size()));
    prefixed.SetPosition(0);
    auto out = prefixed.ZDecompress();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->Position(), 0);
    std::string back(text.size(), '\0');
    EXPECT_EQ(out->ReadBytes(back.data(), static_cast<int32_t>(back.size())), static_cast<int32_t>(text.size()));
    EXPECT_EQ(back, text);

    // No length word left to read (n = 0): the whole stream from byte 0 is
    // the block.
    ByteStream whole;
    whole.WriteBytes(packed.data(), static_cast<int32_t>(packed.size()));
    whole.SetPosition(whole.GetSize());
    auto all = whole.ZDecompress();
    ASSERT_NE(all, nullptr);
    EXPECT_GE(all->GetSize(), static_cast<int32_t>(text.size()));
    EXPECT_EQ(all->ReadBytes(back.data(), static_cast<int32_t>(back.size())), static_cast<int32_t>(text.size()));
    EXPECT_EQ(back, text);

    // A length word larger than what follows is cut to the bytes there:
    // the stream ends early and nothing is returned.
    ByteStream cut;
    cut.WriteInt32(1 << 30);
    cut.WriteBytes(packed.data(), static_cast<int32_t>(packed.size() / 2));
    cut.SetPosition(0);
    EXPECT_EQ(cut.ZDecompress(), nullptr);
    EXPECT_EQ(cut.Position(), cut.GetSize());
}

} // namespace

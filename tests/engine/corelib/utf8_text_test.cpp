// The UTF-8 routines: lead-byte lengths, decode/encode round trips, the
// word-at-a-time count against a byte-by-byte count at every alignment,
// prefix and case-blind comparison, the backward separator search and the
// whitespace set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/corelib/utf8_text.h"

namespace {

TEST(Utf8CharLength, FollowsTheLeadByteRule)
{
    struct Case {
        unsigned char byte;
        int length;
    };
    const Case cases[] = {{0x00, 1}, {0x41, 1}, {0x7F, 1}, {0x80, 2}, {0x9F, 2}, {0xA0, 3}, {0xBF, 3},
                          {0xC0, 2}, {0xDF, 2}, {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF7, 4}, {0xF8, 3},
                          {0xFF, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(Utf8_CharLength(c.byte), c.length) << std::hex << int(c.byte);
}

TEST(Utf8Encoding, RoundTripsEveryLength)
{
    struct Case {
        uint32_t code;
        std::string bytes;
    };
    const Case cases[] = {{0x41, "\x41"},
                          {0xE9, "\xC3\xA9"},
                          {0x20AC, "\xE2\x82\xAC"},
                          {0x1F600, "\xF0\x9F\x98\x80"},
                          {0x7FF, "\xDF\xBF"},
                          {0xFFFF, "\xEF\xBF\xBF"}};
    for (const Case& c : cases) {
        char buffer[8] = {};
        char* writer = buffer;
        Utf8_PutChar(writer, c.code);
        EXPECT_EQ(std::string(buffer, writer), c.bytes) << std::hex << c.code;
        EXPECT_EQ(Utf8_EncodedLength(c.code), static_cast<int>(c.bytes.size()));
        const char* cursor = c.bytes.c_str();
        EXPECT_EQ(Utf8_GetChar(cursor), c.code);
        EXPECT_EQ(cursor, c.bytes.c_str() + c.bytes.size());
        EXPECT_EQ(Utf8_PeekChar(c.bytes.c_str()), c.code);
    }
}

TEST(Utf8Encoding, DropsBitsAboveBit20)
{
    char buffer[8] = {};
    char* writer = buffer;
    Utf8_PutChar(writer, 0x200041);
    ASSERT_EQ(writer - buffer, 4);
    const char* cursor = buffer;
    EXPECT_EQ(Utf8_GetChar(cursor), 0x41u);
}

TEST(Utf8Decoding, ReadsMalformedTextByTheLeadByteOnly)
{
    // 0xFF leads a 3-byte character whatever follows.
    const char text[] = "\xFF\x41\x42Z";
    const char* cursor = text;
    EXPECT_EQ(Utf8_GetChar(cursor), ((0xFFu & 0x0F) << 12) | ((0x41u & 0x3F) << 6) | (0x42u & 0x3F));
    EXPECT_EQ(cursor, text + 3);
    EXPECT_EQ(Utf8_GetChar(cursor), uint32_t('Z'));
}

TEST(Utf8Decoding, NeverStepsOverTheTerminator)
{
    // A 4-byte lead followed by one byte and the end: the walk stops on the
    // terminator instead of reading past the string.
    const char text[] = "\xF0\x9F";
    const char* cursor = text;
    Utf8_GetChar(cursor);
    EXPECT_EQ(cursor, text + 2);
    EXPECT_EQ(Utf8_Next(text), text + 2);
    EXPECT_EQ(Utf8_GetChar(cursor), 0u);
    EXPECT_EQ(cursor, text + 2);
}

TEST(Utf8Length, CountsCodePoints)
{
    EXPECT_EQ(Utf8_Length(""), 0u);
    EXPECT_EQ(Utf8_Length("h\xC3\xA9llo"), 5u);
    EXPECT_EQ(Utf8_Length("\x80\x81\xBF"), 0u);
    EXPECT_EQ(Utf8_Length("\xF0\x9F\x98\x80\xE2\x82\xAC"), 2u);
}

// Every starting alignment and length around the 8-byte words, against the
// plain definition (bytes minus continuation bytes).
TEST(Utf8Length, MatchesTheByteCountAtEveryAlignment)
{
    const std::string pattern = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z\x80\xFF\x7F";
    alignas(16) char storage[96];
    for (size_t offset = 0; offset < 8; ++offset) {
        for (size_t length = 0; length < 40; ++length) {
            std::memset(storage, 'x', sizeof storage);
            char* s = storage + offset;
            for (size_t i = 0; i < length; ++i)
                s[i] = pattern[i % pattern.size()];
            s[length] = '\0';
            uint32_t expected = 0;
            for (size_t i = 0; i < length; ++i)
                expected += (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 ? 1 : 0;
            ASSERT_EQ(Utf8_Length(s), expected) << "offset " << offset << " length " << length;
        }
    }
}

TEST(Utf8CompareN, IsAPrefixTest)
{
    EXPECT_EQ(Utf8_CompareN("save", "savegame", 4), 0);
    EXPECT_NE(Utf8_CompareN("save", "sav", 4), 0);
    EXPECT_EQ(Utf8_CompareN("", "", 0), 0);
    EXPECT_EQ(Utf8_CompareN("\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9s", 3), 0);
    // The first pair is compared even for n 0.
    EXPECT_GT(Utf8_CompareN("b", "a", 0), 0);
    EXPECT_LT(Utf8_CompareN("a", "\xC3\xA9", 1), 0);
}

TEST(Utf8CompareNoCase, IgnoresCaseOnly)
{
    EXPECT_EQ(Utf8_CompareNoCase("Data.TXT", "data.txt"), 0);
    EXPECT_EQ(Utf8_CompareNoCase("", ""), 0);
    EXPECT_NE(Utf8_CompareNoCase("abc", "abcd"), 0);
    EXPECT_NE(Utf8_CompareNoCase("abcd", "abc"), 0);
    EXPECT_NE(Utf8_CompareNoCase("abc", "abd"), 0);
    EXPECT_EQ(Utf8_CompareNoCase("\xF0\x9F\x98\x80x", "\xF0\x9F\x98\x80X"), 0);
}

TEST(Utf8FindLast, FindsTheLastSeparator)
{
    const char path[] = "dir/sub\\file";
    EXPECT_EQ(Utf8_FindLast(path, '/', '\\'), path + 7);
    const char slashes[] = "a/b/c";
    EXPECT_EQ(Utf8_FindLast(slashes, '/', '/'), slashes + 3);
    EXPECT_EQ(Utf8_FindLast("file.txt", '/', '\\'), nullptr);
    EXPECT_EQ(Utf8_FindLast("", '/', '\\'), nullptr);
    // Multi-byte characters after the separator are stepped over whole.
    const char wide[] = "/\xC3\xA9\xE2\x82\xAC";
    EXPECT_EQ(Utf8_FindLast(wide, '/', '\\'), wide);
}

TEST(Utf8IsWhitespace, KnowsTheWhitespaceSet)
{
    const std::vector<uint32_t> spaces = {0x9,    0xA,    0xD,    0x20,   0x85,   0xA0,   0x1680, 0x180E,
                                          0x2000, 0x200D, 0x2028, 0x2029, 0x202F, 0x205F, 0x2060, 0x3000,
                                          0xFEFF};
    const std::vector<uint32_t> others = {0x0, 0x8, 0xE, 0x41, 0x200E, 0x2030, 0xE9, 0x1F600};
    auto encoded = [](uint32_t c) {
        char buffer[8] = {};
        char* writer = buffer;
        Utf8_PutChar(writer, c);
        return std::string(buffer, writer);
    };
    for (uint32_t c : spaces)
        EXPECT_TRUE(Utf8_IsWhitespace(encoded(c).c_str())) << std::hex << c;
    for (uint32_t c : others)
        EXPECT_FALSE(Utf8_IsWhitespace(encoded(c).c_str())) << std::hex << c;
}

} // namespace

// Base64 encoding and decoding at their edges: fill characters, the closing
// zero byte, buffers too small, and decoding that stops at the first
// character outside the alphabet.
#include "engine/runtime/base64.h"
#include "engine/runtime/runtime_error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string Encode(const std::string& bytes)
{
    std::string out(bytes.size() / 3 * 4 + 8, '#');
    EXPECT_TRUE(Base64_Encode(bytes.data(), static_cast<int32_t>(bytes.size()), out.data(),
                              static_cast<int32_t>(out.size())));
    return std::string(out.c_str());
}

TEST(Base64, EncodesWithFillCharacters)
{
    const std::pair<std::string, std::string> cases[] = {
        {"abc", "YWJj"},      {"ab", "YWI="},         {"a", "YQ=="},     {"", ""},
        {"abcd", "YWJjZA=="}, {"\xff\xfe\xfd", "//79"}, {"hello world", "aGVsbG8gd29ybGQ="},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Encode(bytes), text);
        EXPECT_EQ(Base64_DecodedLength(text.c_str()), static_cast<int32_t>(bytes.size())) << text;
        char out[32];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(Base64_Decode(text.c_str(), sizeof out, out, true), static_cast<int32_t>(bytes.size())) << text;
        EXPECT_EQ(std::string(out, bytes.size()), bytes);
        EXPECT_EQ(out[bytes.size()], '\0') << text;
    }
}

TEST(Base64, EncodeRefusesASmallBuffer)
{
    Error_ClearLast();
    char out[4] = {'#', '#', '#', '#'};
    EXPECT_FALSE(Base64_Encode("abc", 3, out, 4));  // needs 5 with the zero byte
    EXPECT_STREQ(Error_GetLastText(),
                 "base64_encode:: error too small a buffer passed in to base64_encode, encoded size 4, buffer size 4\n");
    EXPECT_EQ(out[0], '\0');
    Error_ClearLast();
    char exact[5];
    EXPECT_TRUE(Base64_Encode("abc", 3, exact, 5));
    EXPECT_STREQ(exact, "YWJj");
    EXPECT_STREQ(Error_GetLastText(), "");
}

TEST(Base64, DecodeStopsAtTheFirstInvalidCharacter)
{
    char out[16];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(Base64_Decode("YWJj*ZGVm", sizeof out, out, false), 3);
    EXPECT_EQ(std::string(out, 4), "abc#");  // no zero byte without the closing flag
    // A group cut short by the stop gives what its characters hold.
    EXPECT_EQ(Base64_Decode("YWJjZG!", sizeof out, out, false), 4);
    EXPECT_EQ(std::string(out, 4), "abcd");
    EXPECT_EQ(Base64_Decode("", sizeof out, out, true), 0);
    EXPECT_EQ(out[0], '\0');
    EXPECT_EQ(Base64_Decode(nullptr, sizeof out, out, true), 0);
}

TEST(Base64, DecodeNeverWritesPastTheOutputSize)
{
    char out[8];
    std::memset(out, '#', sizeof out);
    // Full groups fill the buffer; there is no room left for the zero byte.
    EXPECT_EQ(Base64_Decode("YWJj", 3, out, true), 3);
    EXPECT_EQ(std::string(out, 4), "abc#");
    // Without the closing flag a partial group may use the last byte ...
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(Base64_Decode("YWI=", 2, out, false), 2);
    EXPECT_EQ(std::string(out, 3), "ab#");
    // ... with it, a byte must stay free for the zero after the group.
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(Base64_Decode("YWI=", 2, out, true), 1);
    EXPECT_EQ(std::string(out, 3), std::string("a\0#", 3));
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(Base64_Decode("YWJjZGVm", 4, out, false), 4);
    EXPECT_EQ(std::string(out, 5), "abcd#");
}

TEST(Base64, DecodedLengthCountsOnlyValidCharactersInTheLastGroup)
{
    EXPECT_EQ(Base64_DecodedLength("YWI="), 2);
    EXPECT_EQ(Base64_DecodedLength("YWI"), 2);  // unpadded
    EXPECT_EQ(Base64_DecodedLength("YQ=="), 1);
    EXPECT_EQ(Base64_DecodedLength("YWJjZA=="), 4);
    EXPECT_EQ(Base64_DecodedLength(""), 0);
    EXPECT_EQ(Base64_DecodedLength("Y"), 0);
    EXPECT_EQ(Base64_DecodedLength(nullptr), 0);
}

}  // namespace

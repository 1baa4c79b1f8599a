// Number text: the shortest round-trip text and its layout rules, fixed
// digit counts, small buffers, the string readers with their failure
// reports, and the character tests.
#include "engine/runtime/number_text.h"
#include "engine/runtime/runtime_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

std::string Shortest(double value, int32_t digits = 0, int32_t size = 256)
{
    char buffer[512];
    char* end = Number_ToShortestText(buffer, &value, digits, size);
    if (end == nullptr)
        return "<null>";
    EXPECT_EQ(*end, '\0');
    EXPECT_EQ(static_cast<size_t>(end - buffer), std::strlen(buffer));
    return buffer;
}

TEST(NumberTextTest, ShortestTextLayout)
{
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},
        {123.456, "123.456"},
        {100, "100"},
        {1, "1"},
        {0.5, "0.5"},
        {-2.5, "-2.5"},
        {1e21, "1e+21"},
        {1.5e21, "1500000000000000000000"},
        {1e20, "100000000000000000000"},
        {1.2345e-5, "0.000012345"},
        {1e-6, "0.000001"},
        {1.5e-6, "0.0000015"},
        {1e-7, "1e-7"},
        {-1.25e-7, "-1.25e-7"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {9007199254740992.0, "9007199254740992"},
        {1.0 / 3, "0.3333333333333333"},
        {0.0, "0"},
        {-0.0, "-0"},
        {std::nan(""), "NaN"},
        {kInf, "Infinity"},
        {-kInf, "-Infinity"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shortest(c.value), c.text) << c.text;
}

TEST(NumberTextTest, FixedDigitCountsRoundAndDropTrailingZeros)
{
    EXPECT_EQ(Shortest(1.0 / 3, 3), "0.333");
    EXPECT_EQ(Shortest(2.0 / 3, 3), "0.667");
    EXPECT_EQ(Shortest(123456, 2), "120000");
    EXPECT_EQ(Shortest(1.5, 10), "1.5");
    EXPECT_EQ(Shortest(0.1, 20), "0.10000000000000000555");
    EXPECT_EQ(Shortest(9.99, 2), "10");
}

TEST(NumberTextTest, SmallBuffersGiveNull)
{
    EXPECT_EQ(Shortest(1, 0, 9), "<null>");
    EXPECT_EQ(Shortest(1, 5, 14), "<null>");
    EXPECT_EQ(Shortest(-kInf, 0, 10), "-Infinity");
    // 17 digits need n + 6 bytes; the exponent form needs more still.
    EXPECT_EQ(Shortest(1.0 / 3, 0, 20), "<null>");
    // Ten characters and the terminator: one byte short fails mid-layout.
    EXPECT_EQ(Shortest(-1.25e-300, 0, 10), "<null>");
    EXPECT_EQ(Shortest(-1.25e-300, 0, 11), "-1.25e-300");
    EXPECT_EQ(Shortest(1e-6, 0, 10), "0.000001");
}

TEST(NumberTextTest, ShortestTextReadsBackExactly)
{
    std::mt19937_64 random(12345);
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = random();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value))
            continue;
        const std::string text = Shortest(value);
        const double back = std::strtod(text.c_str(), nullptr);
        ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
    }
}

class StringReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Error_SetCatching(false);
        Error_ClearLast();
    }
};

TEST_F(StringReaderTest, ToBool)
{
    struct Case {
        const char* text;
        bool value;
        bool failed;
    } cases[] = {
        {"0.5", false, false}, {"0.51", true, false}, {"-1", false, false}, {"TRUE", true, false},
        {"False", false, false}, {"1abc", true, false}, {"yes", false, true}, {"", false, true},
    };
    for (const Case& c : cases) {
        bool failed = !c.failed;
        EXPECT_EQ(String_ToBool(c.text, false, &failed), c.value) << c.text;
        EXPECT_EQ(failed, c.failed) << c.text;
    }
    EXPECT_STREQ(Error_GetLastText(), "");
    bool failed = false;
    String_ToBool("yes", true, &failed);
    EXPECT_NE(std::string(Error_GetLastText()).find("unable to convert string \"yes\" to bool"), std::string::npos);
    EXPECT_FALSE(String_ToBool(nullptr, false, &failed));
    EXPECT_TRUE(failed);
}

TEST_F(StringReaderTest, ToReal)
{
    struct Case {
        const char* text;
        double value;
        bool failed;
    } cases[] = {
        {"2.5e3", 2500, false}, {"0b101", 5, false}, {"ref 5", 5, false}, {"abc", 0, true}, {"", 0, true},
    };
    for (const Case& c : cases) {
        bool failed = !c.failed;
        EXPECT_EQ(String_ToReal(c.text, false, &failed), c.value) << c.text;
        EXPECT_EQ(failed, c.failed) << c.text;
    }
    bool failed = false;
    String_ToReal("abc", true, &failed);
    EXPECT_NE(std::string(Error_GetLastText()).find("unable to convert string \"abc\" to float"), std::string::npos);
}

TEST_F(StringReaderTest, ToInt64)
{
    struct Case {
        const char* text;
        int64_t value;
        bool failed;
    } cases[] = {
        {"0x1F", 31, false},
        {"0b101", 5, false},
        {"0X1F", 0, false},
        {"-0x10", 0, false},
        {"0x-10", -16, false},
        {"0x0x10", 16, false},
        {"12abc", 12, false},
        {" \t-7", -7, false},
        {"0x", 0, true},
        {"", 0, true},
        {"99999999999999999999", INT64_MAX, false},
        {"-99999999999999999999", INT64_MIN, false},
    };
    for (const Case& c : cases) {
        bool failed = !c.failed;
        EXPECT_EQ(String_ToInt64(c.text, false, &failed), c.value) << c.text;
        EXPECT_EQ(failed, c.failed) << c.text;
    }
    bool failed = false;
    String_ToInt64("0x", true, &failed);
    EXPECT_NE(std::string(Error_GetLastText()).find("unable to convert string \"0x\" to int64"), std::string::npos);
}

TEST(CharacterTestsTest, ScriptBlanks)
{
    for (uint32_t c : {32u, 9u, 10u, 11u, 12u, 13u, 0xA0u, 0x2028u, 0xFEFFu, 0x200Bu, 0x0903u, 0x2029u, 0x3000u,
                       0xE000u, 0xD800u, 0x10FFFDu})
        EXPECT_TRUE(IsScriptBlank(c)) << std::hex << c;
    for (uint32_t c : {0u, 8u, 14u, 31u, 65u, 133u, 0x9Fu, 0x4E00u, 0x110000u, 0xFFFFFFFFu})
        EXPECT_FALSE(IsScriptBlank(c)) << std::hex << c;
}

TEST(CharacterTestsTest, DigitsInRadix)
{
    EXPECT_TRUE(IsDigitInRadix('f', 16));
    EXPECT_TRUE(IsDigitInRadix('F', 16));
    EXPECT_FALSE(IsDigitInRadix('g', 16));
    EXPECT_FALSE(IsDigitInRadix('9', 8));
    EXPECT_TRUE(IsDigitInRadix('7', 8));
    EXPECT_TRUE(IsDigitInRadix('z', 36));
    EXPECT_TRUE(IsDigitInRadix('Z', 36));
    EXPECT_FALSE(IsDigitInRadix('a', 10));
    EXPECT_FALSE(IsDigitInRadix('0', 0));
}

TEST(CharacterTestsTest, NonFinite)
{
    for (double v : {kInf, -kInf, std::nan("")})
        EXPECT_TRUE(IsNonFinite(&v)) << v;
    for (double v : {0.0, -0.0, 1.0, std::numeric_limits<double>::max(), 5e-324})
        EXPECT_FALSE(IsNonFinite(&v)) << v;
}

} // namespace

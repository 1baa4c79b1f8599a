// The miscellaneous family's support routines: seconds into a year and the
// debug message output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/corelib/misc_support.h"
#include "engine/platform/console.h"
#include "engine/datafile/game_header.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/strings.h"

namespace {

struct YearCase {
    int32_t year, month, day, hour, minute, second;
    int64_t expected;
};

TEST(DateSecondsIntoYear, CountsMonthsWithLeapYears)
{
    const YearCase cases[] = {
        {2024, 3, 1, 0, 0, 0, (31 + 29) * 86400LL},
        {2100, 3, 1, 0, 0, 0, (31 + 28) * 86400LL},  // divisible by 100, not by 400
        {2000, 3, 1, 0, 0, 0, (31 + 29) * 86400LL},
        {2023, 1, 1, 1, 2, 3, 3600 + 120 + 3},
        {2023, 12, 31, 23, 59, 59, 365LL * 86400 - 1},
        {-5, 6, 1, 0, 0, 0, 0},
    };
    for (const YearCase& c : cases)
        EXPECT_EQ(Date_SecondsIntoYear(c.year, c.month, c.day, c.hour, c.minute, c.second), c.expected) << c.year;
}

TEST(DateCurrentTime, FollowsTheTimeZoneSetting)
{
    g_DateLocalTime = 0;
    const DateTimeParts utc = Date_CurrentTime();
    g_DateLocalTime = 1;
    EXPECT_GE(utc.year + 1900, 2024);
    EXPECT_GE(utc.month, 0);
    EXPECT_LE(utc.month, 11);
    EXPECT_GE(utc.weekday, 0);
    EXPECT_LE(utc.weekday, 6);
    EXPECT_GE(utc.dayOfYear, 0);
    EXPECT_LE(utc.dayOfYear, 365);
    // The day of year agrees with the seconds into the year.
    EXPECT_EQ(Date_SecondsIntoYear(utc.year + 1900, utc.month + 1, utc.day, 0, 0, 0) / 86400, utc.dayOfYear);
}

TEST(ExtensionQueries, UnknownPackagesGiveEmptyAnswers)
{
    EXPECT_STREQ(Extension_VersionByName("NoSuchPackage"), "");
    EXPECT_EQ(Extension_OptionReal("NoSuchPackage", "speed"), 0.0);
    EXPECT_STREQ(Extension_OptionText("NoSuchPackage", "speed"), "");
}

class DebugMessageTest : public ::testing::Test {
protected:
    static std::vector<std::string>& Pieces()
    {
        static std::vector<std::string> pieces;
        return pieces;
    }
    static std::vector<std::string>& Events()
    {
        static std::vector<std::string> events;
        return events;
    }
    static void Capture(const char* text) { Pieces().emplace_back(text); }
    static void Event(int32_t kind, const char* text)
    {
        EXPECT_EQ(kind, 1);
        Events().emplace_back(text);
    }

    void SetUp() override
    {
        Pieces().clear();
        Events().clear();
        Console_SetOutputCallback(&Capture);
        DebugMessage_SetEventSink(&Event);
    }
    void TearDown() override
    {
        Console_ResetSinks();
        DebugMessage_SetEventSink(nullptr);
        g_GameHeader.quiet = false;
    }
};

TEST_F(DebugMessageTest, LongTextIsPrintedInPieces)
{
    const std::string text(3000, 'a');
    RValue value;
    RValue_InitStringCopy(&value, text.c_str());
    DebugMessage_Output(&value);
    RValue_Release(&value);
    ASSERT_EQ(Pieces().size(), 3u);
    EXPECT_EQ(Pieces()[0].size(), 1023u);
    EXPECT_EQ(Pieces()[1].size(), 1023u);
    EXPECT_EQ(Pieces()[2], std::string(954, 'a') + "\n");
    ASSERT_EQ(Events().size(), 1u);
    EXPECT_EQ(Events()[0], text);
}

TEST_F(DebugMessageTest, ShortTextAndNonStringsPrintOneLine)
{
    RValue value;
    RValue_InitStringCopy(&value, std::string(1024, 'b').c_str());
    DebugMessage_Output(&value);
    RValue_Release(&value);
    RValue_InitReal(&value, 2.5);
    g_GameHeader.quiet = true;
    DebugMessage_Output(&value);
    ASSERT_EQ(Pieces().size(), 2u);
    EXPECT_EQ(Pieces()[0], std::string(1024, 'b') + "\n");
    EXPECT_EQ(Pieces()[1], "2.50\n");
    // The quiet header byte keeps the second one from the debugger.
    EXPECT_EQ(Events().size(), 1u);
}

}  // namespace

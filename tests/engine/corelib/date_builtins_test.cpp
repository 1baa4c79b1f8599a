// The date built-ins in UTC (so the results do not depend on the machine's
// zone): calendar arithmetic across month ends and leap years, the parts of
// a date, spans, comparisons and the fallbacks of dates that cannot be
// broken down.
#include <cmath>
#include <limits>

#include "engine/corelib/date_builtins.h"
#include "engine/corelib/misc_support.h"
#include "tests/engine/corelib/corelib_fixture.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class DateBuiltinsTest : public CorelibTest {
protected:
    void SetUp() override
    {
        CorelibTest::SetUp();
        g_DateLocalTime = 0;
    }
    void TearDown() override
    {
        g_DateLocalTime = 1;
        CorelibTest::TearDown();
    }
    double Date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
    {
        return CallReal("date_create_datetime", {Real(y), Real(mo), Real(d), Real(h), Real(mi), Real(s)});
    }
    double Get(const char* name, double date) { return CallReal(name, {Real(date)}); }
    double Inc(const char* name, double date, double n) { return CallReal(name, {Real(date), Real(n)}); }
    // year, month and day of a date, as one number yyyymmdd.
    double Ymd(double date)
    {
        return Get("date_get_year", date) * 10000 + Get("date_get_month", date) * 100 + Get("date_get_day", date);
    }
};

TEST_F(DateBuiltinsTest, CreateKeepsWholeSeconds)
{
    EXPECT_EQ(Date(1970, 1, 1), 25569 + 0.5 / 86400);
    EXPECT_EQ(Get("date_get_second", Date(1970, 1, 1)), 0.0);
    const double d = Date(2024, 2, 29, 13, 45, 59);
    EXPECT_EQ(Ymd(d), 20240229.0);
    EXPECT_EQ(Get("date_get_hour", d), 13.0);
    EXPECT_EQ(Get("date_get_minute", d), 45.0);
    EXPECT_EQ(Get("date_get_second", d), 59.0);
    EXPECT_EQ(Get("date_get_weekday", d), 4.0);  // a Thursday
    // Out-of-range fields are normalised by the calendar.
    EXPECT_EQ(Ymd(Date(2023, 13, 1)), 20240101.0);
    EXPECT_EQ(Ymd(Date(2023, 2, 29)), 20230301.0);
    EXPECT_STREQ(Error_GetLastText(), "");
}

TEST_F(DateBuiltinsTest, ArithmeticAcrossMonthEndsAndLeapYears)
{
    struct IncCase {
        const char* name;
        int y, mo, d;
        double n;
        double expectedYmd;
    };
    const IncCase cases[] = {
        {"date_inc_month", 2023, 1, 31, 1, 20230303},  // 31 February 2023 is 3 March
        {"date_inc_month", 2024, 1, 31, 1, 20240302},  // leap year: 2 March
        {"date_inc_month", 2024, 3, 31, -1, 20240302},
        {"date_inc_month", 2023, 11, 15, 3, 20240215},
        {"date_inc_day", 2023, 12, 31, 1, 20240101},
        {"date_inc_day", 2024, 2, 28, 1, 20240229},
        {"date_inc_day", 2023, 2, 28, 1, 20230301},
        {"date_inc_day", 2100, 2, 28, 1, 21000301},  // not a leap year
        {"date_inc_day", 2000, 2, 28, 1, 20000229},  // divisible by 400
        {"date_inc_day", 2024, 3, 1, -1, 20240229},
        {"date_inc_week", 2024, 2, 26, 1, 20240304},
        {"date_inc_year", 2024, 2, 29, 1, 20250301},
        {"date_inc_year", 2024, 2, 29, 4, 20280229},
        {"date_inc_hour", 2023, 12, 31, 24, 20240101},
        {"date_inc_minute", 2024, 2, 28, 24 * 60, 20240229},
        {"date_inc_second", 2024, 12, 31, 86400, 20250101},
    };
    for (const IncCase& c : cases)
        EXPECT_EQ(Ymd(Inc(c.name, Date(c.y, c.mo, c.d), c.n)), c.expectedYmd) << c.name << " " << c.y << "-" << c.mo
                                                                              << "-" << c.d << " by " << c.n;
    // The time of day survives the shift.
    const double shifted = Inc("date_inc_day", Date(2024, 2, 28, 23, 59, 58), 1);
    EXPECT_EQ(Get("date_get_second", shifted), 58.0);
    EXPECT_EQ(Get("date_get_hour", shifted), 23.0);
}

TEST_F(DateBuiltinsTest, PositionsWithinTheYear)
{
    EXPECT_EQ(Get("date_get_day_of_year", Date(2023, 1, 1)), 1.0);
    EXPECT_EQ(Get("date_get_day_of_year", Date(2023, 12, 31)), 365.0);
    EXPECT_EQ(Get("date_get_day_of_year", Date(2024, 12, 31)), 366.0);
    EXPECT_EQ(Get("date_get_week", Date(2023, 1, 6)), 0.0);
    EXPECT_EQ(Get("date_get_week", Date(2023, 1, 7)), 1.0);
    const double d = Date(2023, 1, 2, 3, 4, 5);
    EXPECT_EQ(Get("date_get_hour_of_year", d), 27.0);
    EXPECT_EQ(Get("date_get_minute_of_year", d), 27 * 60 + 4.0);
    EXPECT_EQ(Get("date_get_second_of_year", d), 86400 + 3 * 3600 + 4 * 60 + 5.0);
    EXPECT_EQ(Get("date_get_second_of_year", Date(2024, 3, 1)), (31 + 29) * 86400.0);

    struct MonthCase {
        int y, mo;
        double days;
    };
    const MonthCase months[] = {{2024, 2, 29}, {2023, 2, 28}, {2100, 2, 28}, {2000, 2, 29}, {2023, 4, 30}, {2023, 12, 31}};
    for (const MonthCase& m : months)
        EXPECT_EQ(Get("date_days_in_month", Date(m.y, m.mo, 10)), m.days) << m.y << "-" << m.mo;
    EXPECT_EQ(Get("date_days_in_year", Date(2024, 6, 1)), 366.0);
    EXPECT_EQ(Get("date_days_in_year", Date(2100, 6, 1)), 365.0);
    EXPECT_EQ(Get("date_leap_year", Date(2000, 6, 1)), 1.0);
    EXPECT_EQ(Get("date_leap_year", Date(2023, 6, 1)), 0.0);
}

TEST_F(DateBuiltinsTest, ValidDatetime)
{
    struct ValidCase {
        double y, mo, d, h, mi, s;
        double expected;
    };
    const ValidCase cases[] = {
        {2024, 2, 29, 0, 0, 0, 1}, {2023, 2, 29, 0, 0, 0, 0}, {2024, 2, 29, 0, 0, 60, 0},
        {1970, 1, 1, 0, 0, 0, 1},  {1969, 12, 31, 0, 0, 0, 0}, {-5, 1, 1, 0, 0, 0, 0},
        {2023, 0, 1, 0, 0, 0, 0},  {2023, 13, 1, 0, 0, 0, 0},  {2023, 4, 31, 0, 0, 0, 0},
        {2023, 12, 31, 23, 59, 59, 1}, {2023, 1, 1, 24, 0, 0, 0}, {2023, 1, 0, 0, 0, 0, 0},
    };
    for (const ValidCase& c : cases)
        EXPECT_EQ(CallReal("date_valid_datetime", {Real(c.y), Real(c.mo), Real(c.d), Real(c.h), Real(c.mi), Real(c.s)}),
                  c.expected)
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
}

TEST_F(DateBuiltinsTest, SpansAndComparisons)
{
    const double a = Date(2023, 5, 1, 6);
    EXPECT_DOUBLE_EQ(CallReal("date_year_span", {Real(a), Real(a + 365.25)}), 1.0);
    EXPECT_DOUBLE_EQ(CallReal("date_hour_span", {Real(a + 0.5), Real(a)}), 12.0);
    EXPECT_DOUBLE_EQ(CallReal("date_week_span", {Real(a), Real(a - 14)}), 2.0);
    EXPECT_DOUBLE_EQ(CallReal("date_month_span", {Real(a), Real(a + 30.4375)}), 1.0);
    EXPECT_DOUBLE_EQ(CallReal("date_minute_span", {Real(a), Real(a + 1)}), 1440.0);
    EXPECT_DOUBLE_EQ(CallReal("date_second_span", {Real(a), Real(a + 1)}), 86400.0);
    EXPECT_DOUBLE_EQ(CallReal("date_day_span", {Real(a), Real(a + 3)}), 3.0);

    const double sameDayLater = Date(2023, 5, 1, 18);
    EXPECT_EQ(CallReal("date_compare_date", {Real(a), Real(sameDayLater)}), 0.0);
    EXPECT_EQ(CallReal("date_compare_datetime", {Real(a), Real(sameDayLater)}), -1.0);
    EXPECT_EQ(CallReal("date_compare_datetime", {Real(sameDayLater), Real(a)}), 1.0);
    EXPECT_EQ(CallReal("date_compare_datetime", {Real(a), Real(a)}), 0.0);
    EXPECT_EQ(CallReal("date_compare_datetime", {Real(kNaN), Real(a)}), -1.0);
    EXPECT_EQ(CallReal("date_compare_time", {Real(a), Real(sameDayLater)}), -1.0);
    EXPECT_EQ(CallReal("date_compare_time", {Real(Date(2020, 1, 1, 6)), Real(a)}), 0.0);
    EXPECT_EQ(CallReal("date_compare_date", {Real(Date(2023, 6, 1)), Real(a)}), 1.0);
}

TEST_F(DateBuiltinsTest, DateOfAndTimeOf)
{
    const double d = Date(2024, 2, 29, 13, 45, 30);
    EXPECT_EQ(CallReal("date_date_of", {Real(d)}), Date(2024, 2, 29));
    EXPECT_EQ(CallReal("date_time_of", {Real(d)}), Date(1970, 1, 1, 13, 45, 30));
}

TEST_F(DateBuiltinsTest, UnbreakableDatesGiveTheFallbacks)
{
    struct FallbackCase {
        const char* name;
        double expected;
    };
    const FallbackCase cases[] = {
        {"date_get_year", -1},        {"date_get_weekday", -1},    {"date_get_day_of_year", 0},
        {"date_get_second_of_year", 0}, {"date_days_in_month", 0}, {"date_days_in_year", 365},
        {"date_leap_year", 0},        {"date_is_today", 0},        {"date_date_of", -1},
        {"date_time_of", -1},
    };
    for (const FallbackCase& c : cases)
        EXPECT_EQ(Get(c.name, kNaN), c.expected) << c.name;
    EXPECT_EQ(Inc("date_inc_day", kNaN, 1), -1.0);
    EXPECT_EQ(CallText("date_datetime_string", {Real(kNaN)}), "invalid time");
    EXPECT_EQ(CallText("date_date_string", {Real(1e300)}), "invalid time");
    EXPECT_STREQ(Error_GetLastText(), "");
}

TEST_F(DateBuiltinsTest, TodayStringsAndTimeZone)
{
    const double now = CallReal("date_current_datetime", {});
    EXPECT_EQ(Get("date_is_today", now), 1.0);
    EXPECT_EQ(Get("date_is_today", now - 2), 0.0);
    EXPECT_NE(CallText("date_time_string", {Real(now)}), "invalid time");
    EXPECT_FALSE(CallText("date_date_string", {Real(now)}).empty());

    EXPECT_EQ(CallReal("date_get_timezone", {}), 1.0);  // UTC in this fixture
    Call("date_set_timezone", {Real(0)});
    EXPECT_EQ(CallReal("date_get_timezone", {}), 0.0);
    EXPECT_EQ(g_DateLocalTime, 1);
    Call("date_set_timezone", {Real(5)});
    EXPECT_EQ(CallReal("date_get_timezone", {}), 1.0);
}

TEST_F(DateBuiltinsTest, WrongKindsAreReported)
{
    CallReal("date_get_year", {Text("soon")});
    EXPECT_STREQ(Error_GetLastText(), "date_get_year argument 1 incorrect type (string) expecting a Number (KZGR)");
    Error_ClearLast();
    CallReal("date_create_datetime", {Real(2024), Real(1)});
    EXPECT_STREQ(Error_GetLastText(),
                 "date_create_datetime argument 6 incorrect type (undefined) expecting a Number (KZGI32)");
}

}  // namespace

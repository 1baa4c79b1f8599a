#include "engine/corelib/date_builtins.h"

#include <clocale>
#include <cmath>
#include <limits>

#include "engine/vm/builtin_arity.h"
#include "engine/corelib/misc_family.h"
#include "engine/corelib/misc_support.h"
#include "engine/runtime/conversions.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/strings.h"
#include "engine/vm/builtin_args.h"
#include "engine/runtime/runtime_error.h"

namespace {

constexpr double kUnixEpochDate = 25569.0;
constexpr double kSecondsPerDay = 86400.0;
constexpr size_t kDateTextSize = 1024;

void SetReal(RValue* result, double value) { RValue_InitReal(result, value); }

bool IsLeapYear(int32_t year) { return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0); }

int32_t DaysInMonth(int32_t month0, int32_t calendarYear)
{
    static constexpr int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month0 == 1 && IsLeapYear(calendarYear))
        return 29;
    return kMonthDays[month0];
}

// A record field plus a script amount, kept inside int so that the run time
// normalises a huge amount instead of the addition overflowing.
int AddToField(int field, int64_t amount)
{
    const int64_t sum = static_cast<int64_t>(field) + amount;
    if (sum > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

bool BreakdownDate(const RValue* args, int32_t n, std::tm* record)
{
    return Date_Breakdown(Date_ToTime(KZGR(args, n)), record);
}

// The calendar field that a date_inc_* member moves, and by how much per unit.
enum class Field { Year, Month, Day, Hour, Minute, Second };

template <Field F, int32_t Scale>
void F_DateInc(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> a(argc, args);
    std::tm record{};
    const bool broken = BreakdownDate(a.Get(), 0, &record);
    const int64_t amount = static_cast<int64_t>(KZGI32(a.Get(), 1)) * Scale;
    if (!broken) {
        SetReal(result, -1.0);
        return;
    }
    switch (F) {
    case Field::Year:
        record.tm_year = AddToField(record.tm_year, amount);
        break;
    case Field::Month:
        record.tm_mon = AddToField(record.tm_mon, amount);
        break;
    case Field::Day:
        record.tm_mday = AddToField(record.tm_mday, amount);
        break;
    case Field::Hour:
        record.tm_hour = AddToField(record.tm_hour, amount);
        break;
    case Field::Minute:
        record.tm_min = AddToField(record.tm_min, amount);
        break;
    case Field::Second:
        record.tm_sec = AddToField(record.tm_sec, amount);
        break;
    }
    record.tm_isdst = -1;
    SetReal(result, Date_FromTime(Date_Compose(&record)));
}

// date_get_*: one number of the record, or the member's fallback.
template <double (*Get)(const std::tm&), int32_t Fallback>
void F_DateGet(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> a(argc, args);
    std::tm record{};
    SetReal(result, BreakdownDate(a.Get(), 0, &record) ? Get(record) : Fallback);
}

double CalendarYear(const std::tm& r) { return r.tm_year + 1900.0; }
double Month(const std::tm& r) { return r.tm_mon + 1.0; }
double Day(const std::tm& r) { return r.tm_mday; }
double Hour(const std::tm& r) { return r.tm_hour; }
double Minute(const std::tm& r) { return r.tm_min; }
double Second(const std::tm& r) { return r.tm_sec; }
double Weekday(const std::tm& r) { return r.tm_wday; }

int64_t SecondsIntoYear(const std::tm& r, int32_t dayOffset)
{
    return Date_SecondsIntoYear(r.tm_year + 1900, r.tm_mon + 1, r.tm_mday + dayOffset, r.tm_hour, r.tm_min,
                                r.tm_sec);
}
// 1 for 1 January: the day is counted one ahead before the whole division.
int64_t DayOfYear(const std::tm& r) { return SecondsIntoYear(r, 1) / 86400; }
double DayOfYearReal(const std::tm& r) { return static_cast<double>(DayOfYear(r)); }
double Week(const std::tm& r) { return std::floor(static_cast<double>(DayOfYear(r)) / 7.0); }
double HourOfYear(const std::tm& r) { return static_cast<double>(SecondsIntoYear(r, 0) / 3600); }
double MinuteOfYear(const std::tm& r) { return static_cast<double>(SecondsIntoYear(r, 0) / 60); }
double SecondOfYear(const std::tm& r) { return static_cast<double>(SecondsIntoYear(r, 0)); }
double DaysInMonthOf(const std::tm& r) { return DaysInMonth(r.tm_mon, r.tm_year + 1900); }
double DaysInYearOf(const std::tm& r) { return IsLeapYear(r.tm_year + 1900) ? 366.0 : 365.0; }
double LeapYearOf(const std::tm& r) { return IsLeapYear(r.tm_year + 1900) ? 1.0 : 0.0; }
double IsToday(const std::tm& r)
{
    const DateTimeParts now = Date_CurrentTime();
    return r.tm_year == now.year && r.tm_mon == now.month && r.tm_yday == now.dayOfYear ? 1.0 : 0.0;
}

// date_*_span: the distance in days times the unit's factor. The unit is an
// index (not the factor itself) since not every compiler takes a double as a
// template argument.
enum SpanUnit { kSpanYear, kSpanMonth, kSpanWeek, kSpanDay, kSpanHour, kSpanMinute, kSpanSecond };
constexpr double kSpanFactors[] = {1.0 / 365.25, 1.0 / 30.4375, 1.0 / 7.0, 1.0, 24.0, 1440.0, 86400.0};

template <SpanUnit Unit>
void F_DateSpan(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> a(argc, args);
    const double first = KZGR(a.Get(), 0);
    const double second = KZGR(a.Get(), 1);
    SetReal(result, std::fabs(first - second) * kSpanFactors[Unit]);
}

double CompareReals(double first, double second)
{
    if (first == second)
        return 0.0;
    return first > second ? 1.0 : -1.0;
}

void F_DateCurrentDatetime(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    SetReal(result, Date_FromTime(static_cast<int64_t>(std::time(nullptr))));
}

void F_DateCreateDatetime(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<6> a(argc, args);
    const int32_t year = KZGI32(a.Get(), 0);
    std::tm record{};
    record.tm_year = year - 1900 > 0 ? year - 1900 : 0;
    record.tm_mon = AddToField(KZGI32(a.Get(), 1), -1);
    record.tm_mday = KZGI32(a.Get(), 2);
    record.tm_hour = KZGI32(a.Get(), 3);
    record.tm_min = KZGI32(a.Get(), 4);
    record.tm_sec = KZGI32(a.Get(), 5);
    record.tm_isdst = -1;
    const int64_t seconds = Date_Compose(&record);
    SetReal(result, 0.0);
    if (seconds == -1) {
        ReportRuntimeError("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
        return;
    }
    result->real = Date_FromTime(seconds);
}

void F_DateValidDatetime(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<6> a(argc, args);
    const int32_t year = KZGI32(a.Get(), 0);
    const int32_t month = KZGI32(a.Get(), 1);
    const int32_t day = KZGI32(a.Get(), 2);
    const int32_t hour = KZGI32(a.Get(), 3);
    const int32_t minute = KZGI32(a.Get(), 4);
    const int32_t second = KZGI32(a.Get(), 5);
    const bool valid = year >= 1970 && month >= 1 && month <= 12 && day >= 1 &&
                       day <= DaysInMonth(month - 1, year) && hour >= 0 && hour <= 23 && minute >= 0 &&
                       minute <= 59 && second >= 0 && second <= 59;
    SetReal(result, valid ? 1.0 : 0.0);
}

void F_DateCompareDatetime(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> a(argc, args);
    const double first = KZGR(a.Get(), 0);
    const double second = KZGR(a.Get(), 1);
    SetReal(result, CompareReals(first, second));
}

// date_compare_date and date_compare_time: a key of each record. When a
// date has no record the two reals are compared as they stand.
template <int64_t (*Key)(const std::tm&)>
void F_DateCompareKey(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<2> a(argc, args);
    const double first = KZGR(a.Get(), 0);
    const double second = KZGR(a.Get(), 1);
    std::tm firstRecord{}, secondRecord{};
    if (!Date_Breakdown(Date_ToTime(first), &firstRecord) || !Date_Breakdown(Date_ToTime(second), &secondRecord)) {
        SetReal(result, CompareReals(first, second));
        return;
    }
    const int64_t firstKey = Key(firstRecord);
    const int64_t secondKey = Key(secondRecord);
    SetReal(result, firstKey > secondKey ? 1.0 : (firstKey < secondKey ? -1.0 : 0.0));
}

int64_t DateKey(const std::tm& r) { return int64_t{r.tm_year} * 366 + int64_t{r.tm_mon} * 31 + r.tm_mday; }
int64_t TimeKey(const std::tm& r) { return int64_t{r.tm_hour} * 3600 + int64_t{r.tm_min} * 60 + r.tm_sec; }

void F_DateDateOf(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> a(argc, args);
    std::tm record{};
    if (!BreakdownDate(a.Get(), 0, &record)) {
        SetReal(result, -1.0);
        return;
    }
    record.tm_sec = 0;
    record.tm_min = 0;
    record.tm_hour = 0;
    record.tm_isdst = -1;
    SetReal(result, Date_FromTime(Date_Compose(&record)));
}

void F_DateTimeOf(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> a(argc, args);
    std::tm record{};
    if (!BreakdownDate(a.Get(), 0, &record)) {
        SetReal(result, -1.0);
        return;
    }
    record.tm_year = 70;
    record.tm_mon = 0;
    record.tm_mday = 1;
    record.tm_wday = 4;
    record.tm_yday = 0;
    record.tm_isdst = -1;
    SetReal(result, Date_FromTime(Date_Compose(&record)));
}

// The user's own date format: the process locale is switched for the call
// only, since everything else in the runner formats numbers in "C".
template <const char* Format>
void F_DateString(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> a(argc, args);
    std::tm record{};
    if (!BreakdownDate(a.Get(), 0, &record)) {
        RValue_InitStringCopy(result, "invalid time");
        return;
    }
    char text[kDateTextSize];
    std::setlocale(LC_ALL, "");
    const size_t length = std::strftime(text, sizeof text, Format, &record);
    std::setlocale(LC_ALL, "C");
    text[length < sizeof text ? length : 0] = '\0';
    RValue_InitStringCopy(result, text);
}

constexpr char kDateTimeFormat[] = "%c";
constexpr char kDateFormat[] = "%x";
constexpr char kTimeFormat[] = "%X";

void F_DateSetTimezone(RValue* result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    PaddedArgs<1> a(argc, args);
    g_DateLocalTime = KZGI32(a.Get(), 0) == 0 ? 1 : 0;
    SetReal(result, 0.0);
}

void F_DateGetTimezone(RValue* result, CInstance*, CInstance*, int32_t, RValue*)
{
    SetReal(result, g_DateLocalTime == 1 ? 0.0 : 1.0);
}

constexpr BuiltinBinding kBindings[] = {
    {"date_current_datetime", F_DateCurrentDatetime},
    {"date_create_datetime", F_DateCreateDatetime},
    {"date_valid_datetime", F_DateValidDatetime},
    {"date_inc_year", F_DateInc<Field::Year, 1>},
    {"date_inc_month", F_DateInc<Field::Month, 1>},
    {"date_inc_week", F_DateInc<Field::Day, 7>},
    {"date_inc_day", F_DateInc<Field::Day, 1>},
    {"date_inc_hour", F_DateInc<Field::Hour, 1>},
    {"date_inc_minute", F_DateInc<Field::Minute, 1>},
    {"date_inc_second", F_DateInc<Field::Second, 1>},
    {"date_get_year", F_DateGet<CalendarYear, -1>},
    {"date_get_month", F_DateGet<Month, -1>},
    {"date_get_week", F_DateGet<Week, -1>},
    {"date_get_day", F_DateGet<Day, -1>},
    {"date_get_hour", F_DateGet<Hour, -1>},
    {"date_get_minute", F_DateGet<Minute, -1>},
    {"date_get_second", F_DateGet<Second, -1>},
    {"date_get_weekday", F_DateGet<Weekday, -1>},
    {"date_get_day_of_year", F_DateGet<DayOfYearReal, 0>},
    {"date_get_hour_of_year", F_DateGet<HourOfYear, 0>},
    {"date_get_minute_of_year", F_DateGet<MinuteOfYear, 0>},
    {"date_get_second_of_year", F_DateGet<SecondOfYear, 0>},
    {"date_year_span", F_DateSpan<kSpanYear>},
    {"date_month_span", F_DateSpan<kSpanMonth>},
    {"date_week_span", F_DateSpan<kSpanWeek>},
    {"date_day_span", F_DateSpan<kSpanDay>},
    {"date_hour_span", F_DateSpan<kSpanHour>},
    {"date_minute_span", F_DateSpan<kSpanMinute>},
    {"date_second_span", F_DateSpan<kSpanSecond>},
    {"date_compare_datetime", F_DateCompareDatetime},
    {"date_compare_date", F_DateCompareKey<DateKey>},
    {"date_compare_time", F_DateCompareKey<TimeKey>},
    {"date_date_of", F_DateDateOf},
    {"date_time_of", F_DateTimeOf},
    {"date_datetime_string", F_DateString<kDateTimeFormat>},
    {"date_date_string", F_DateString<kDateFormat>},
    {"date_time_string", F_DateString<kTimeFormat>},
    {"date_days_in_month", F_DateGet<DaysInMonthOf, 0>},
    {"date_days_in_year", F_DateGet<DaysInYearOf, 365>},
    {"date_leap_year", F_DateGet<LeapYearOf, 0>},
    {"date_is_today", F_DateGet<IsToday, 0>},
    {"date_set_timezone", F_DateSetTimezone},
    {"date_get_timezone", F_DateGetTimezone},
};

} // namespace

BuiltinBindings DateBuiltins_Bindings() { return kBindings; }

int64_t Date_ToTime(double date) { return Real_TruncateToInt64((date - kUnixEpochDate) * kSecondsPerDay); }

double Date_FromTime(int64_t seconds) { return (static_cast<double>(seconds) + 0.5) / kSecondsPerDay + kUnixEpochDate; }

bool Date_Breakdown(int64_t seconds, std::tm* out)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    return (g_DateLocalTime == 1 ? localtime_r(&t, out) : gmtime_r(&t, out)) != nullptr;
}

int64_t Date_Compose(std::tm* record)
{
    const std::time_t t = g_DateLocalTime == 1 ? std::mktime(record) : timegm(record);
    return static_cast<int64_t>(t);
}

#include "engine/corelib/misc_support.h"

#include <cstring>
#include <ctime>

#include "engine/platform/console.h"
#include "engine/datafile/game_header.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/value_text.h"

int32_t g_DateLocalTime = 1;

namespace {

constexpr int32_t kDebugEventOutput = 1;
constexpr int32_t kPrintBufferStart = 256;
DebugEventSink s_eventSink = nullptr;

bool IsLeapYear(int32_t year) { return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0); }

}  // namespace

DateTimeParts Date_CurrentTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (g_DateLocalTime != 0)
        localtime_r(&now, &parts);
    else
        gmtime_r(&now, &parts);
    return DateTimeParts{parts.tm_sec, parts.tm_min, parts.tm_hour, parts.tm_mday,
                         parts.tm_mon, parts.tm_year, parts.tm_wday, parts.tm_yday};
}

int64_t Date_SecondsIntoYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    static constexpr int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 0)
        return 0;
    int64_t days = 0;
    // Months outside 1-12 count the whole year's months at most.
    for (int32_t m = 1; m < month && m <= 12; ++m)
        days += (m == 2 && IsLeapYear(year)) ? 29 : kMonthDays[m - 1];
    days += static_cast<int64_t>(day) - 1;
    return days * 86400 + static_cast<int64_t>(hour) * 3600 + static_cast<int64_t>(minute) * 60 + second;
}

void DebugMessage_SetEventSink(DebugEventSink sink) { s_eventSink = sink; }

void DebugMessage_Output(const RValue* value)
{
    if (value == nullptr)
        return;
    PrintBuffer printed(kPrintBufferStart);
    const char* text;
    if (RValue_GetKind(value) == VALUE_STRING) {
        text = RValue_StringTextOrEmpty(value);
    } else {
        printed.Append(value);
        text = printed.Text();
    }

    const size_t length = std::strlen(text);
    size_t at = 0;
    if (length > 1024) {
        while (length - at > static_cast<size_t>(kDebugMessagePiece)) {
            RunnerConsole->Output("%.*s", kDebugMessagePiece, text + at);
            at += kDebugMessagePiece;
        }
    }
    RunnerConsole->Output("%s\n", text + at);

    if (!g_GameHeader.quiet && s_eventSink != nullptr)
        s_eventSink(kDebugEventOutput, text);
}

void DebugEvent_AddCounter(void* structObject, const char* name, int64_t value)
{
    if (structObject == nullptr || name == nullptr)
        return;
    KZObjectBase_AddInt64(static_cast<KZObjectBase*>(structObject), name, value, 0);
}

const char* Extension_VersionByName(const char*) { return ""; }

double Extension_OptionReal(const char*, const char*) { return 0.0; }

const char* Extension_OptionText(const char*, const char*) { return ""; }

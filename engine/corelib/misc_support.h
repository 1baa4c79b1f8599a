// Support routines of the miscellaneous built-in family that other parts of
// the engine call: the current broken-down time and the seconds into a year
// (for the date built-ins and the current_* variables), the text output of
// show_debug_message, the callback that fills debug_event's memory
// statistics struct, and the extension-package queries of the function
// table handed to native extensions.
// Invariant: DebugMessage_Output prints the whole text, in console-sized
// pieces, followed by exactly one line end.
// May call: the consoles, value printing, the object model, the header.
#pragma once

#include <cstdint>

class KZObjectBase;
struct RValue;

// Whether the date routines break time down in local time (1, from start-up
// until date_set_timezone) or in UTC (0).
extern int32_t g_DateLocalTime;

// A broken-down time: month 0-11, year counted from 1900, weekday 0 = Sunday,
// day of year 0-365.
struct DateTimeParts {
    int32_t second;
    int32_t minute;
    int32_t hour;
    int32_t day;
    int32_t month;
    int32_t year;
    int32_t weekday;
    int32_t dayOfYear;
};
DateTimeParts Date_CurrentTime();

// Seconds from 1 January 00:00:00 of the year; month 1-12. A negative year
// gives 0.
int64_t Date_SecondsIntoYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);

// Prints the value's text on the runner console and, unless the header's
// quiet byte is set, queues it for the debugger as an event of kind 1.
void DebugMessage_Output(const RValue* value);
// The longest text printed in one piece.
constexpr int32_t kDebugMessagePiece = 1023;

// Mem_ReportStats' callback for debug_event("DumpMemory"): the value
// becomes a 64-bit integer member of the struct (a null struct is ignored).
void DebugEvent_AddCounter(void* structObject, const char* name, int64_t value);

// The extension-package queries of the native extensions' function table.
// No extension package can be loaded in this build, so every package name
// is unknown: the version and the option texts are "" and options read 0.
const char* Extension_VersionByName(const char* package);
double Extension_OptionReal(const char* package, const char* option);
const char* Extension_OptionText(const char* package, const char* option);

// The debugger's event queue is not there yet: events of the
// miscellaneous routines go to this sink when one is set (tests).
using DebugEventSink = void (*)(int32_t kind, const char* text);
void DebugMessage_SetEventSink(DebugEventSink sink);

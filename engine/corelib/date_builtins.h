// The date_* built-ins and the conversions they share. A date is a real
// counting days since 30 December 1899 00:00 (25569 is 1 January 1970); the
// calendar work is the C run time's: dates become 64-bit seconds, are broken
// down in local time or UTC (g_DateLocalTime), changed field by field and
// composed back, letting the run time normalise out-of-range fields.
// Invariant: only date_create_datetime reports an error; every other member
// answers its fixed fallback when a date cannot be broken down.
// May call: the C time and locale routines, the argument getters, the
// misc family's support routines, the run-time error report.
#pragma once

#include <cstdint>
#include <ctime>

// (date - 25569) x 86400, truncated toward zero.
int64_t Date_ToTime(double date);
// (seconds + 0.5) / 86400 + 25569: the half second keeps a whole second on
// its own second when it is truncated back.
double Date_FromTime(int64_t seconds);
// The calendar record of the seconds under the current time-zone setting;
// false when the run time cannot break them down.
bool Date_Breakdown(int64_t seconds, std::tm* out);
// The seconds of the record (fields out of range are normalised; the local
// form lets the system decide daylight saving when tm_isdst is -1); -1 for
// failure.
int64_t Date_Compose(std::tm* record);

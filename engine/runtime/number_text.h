// Number text: the shortest decimal text that reads back as the same double
// (the script-object string conversion), the text-to-bool, -real and -int64
// readers of the operators and comparisons, and the character tests that the
// script-object number conversion uses to skip blanks and read digits.
// Invariant: a shortest text always parses back (strtod) to the very same
// double; the readers clear their failed flag first and never throw on their
// own, they only report when asked to.
// May call: the C and C++ standard libraries, the string readers, the
// run-time error report.
#pragma once

#include <cstdint>

// Writes the number's text into buffer (size bytes) and returns the pointer
// to its terminating NUL, or null when the buffer is too small (its contents
// are then undefined). digits <= 0 asks for the shortest round-trip digits; a
// positive count for that many significant digits, correctly rounded, with
// trailing zeros dropped. Exponent form ("1e+21", "1e-7") when the point
// would sit 6 or more places before the first digit or more than 20 places
// past the last one.
char* Number_ToShortestText(char* buffer, const double* value, int32_t digits, int32_t size);

// Each clears *failed first; on failure sets it, reports through
// ReportRuntimeError when report is true, and gives false / the parse result / 0.
// A null text reads as the empty text.
bool String_ToBool(const char* text, bool report, bool* failed);
double String_ToReal(const char* text, bool report, bool* failed);
int64_t String_ToInt64(const char* text, bool report, bool* failed);

// Space, controls 9 to 13, U+00A0 and U+2028; above U+00A0 any code point of
// the general categories Mc, Zs, Zl, Zp, Cc, Cf, Cs and Co (Unicode 14).
bool IsScriptBlank(uint32_t codePoint);
// One of the first radix characters of "0123456789abc...z" in either case.
bool IsDigitInRadix(uint32_t character, int32_t radix);
// An infinity or NaN: all 11 exponent bits set.
bool IsNonFinite(const double* value);

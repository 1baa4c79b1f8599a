// Reading numbers and truth values out of script text, as the conversions of
// values and the number built-ins need them. Every reader accepts text that
// goes on after what it read, and fails only when nothing could be read.
// Invariant: out is always written (0 / false when nothing was read), and
// String_ReadReal reads exactly what strtod in the "C" locale reads, to the
// same double and the same end.
// May call: the C and C++ standard libraries.
#pragma once

#include <cstdint>

// strtod's rules (leading white space, a sign, decimal or hexadecimal
// digits with an exponent, "inf", "infinity", "nan"): returns the value and
// sets *end (when end is not null) past what was read, or to text when
// nothing was. Plain decimal text is read without the C library.
double String_ReadReal(const char* text, const char** end);
// "0b" then base 2; else the C library's decimal/scientific form; else
// "ref " followed by such a number. Null text reads nothing.
bool String_ParseNumber(const char* text, double* out);
// A number (true above 0.5), else "true" or "false" in any case.
bool String_ParseBool(const char* text, bool* out);
// "0b" then base 2, "0x" then base 16, else base 10 from the start; leading
// blanks and a sign are accepted after any prefix; a value out of range
// saturates at the nearer end of the type.
bool String_ParseInt32(const char* text, int32_t* out);
bool String_ParseInt64(const char* text, int64_t* out);

// Base64 with the standard alphabet and "=" as the fill character, for the
// buffer and string built-ins and the machine-bound container files.
// Invariant: no routine writes past the buffer size it is given; decoding
// stops quietly at the first character outside the alphabet and keeps what
// it decoded before it.
// May call: the run-time error report (a too-small encode buffer).
#pragma once

#include <cstdint>

// 4 x ceil(length / 3) characters and a zero byte into output, which must
// hold that many bytes; a smaller buffer is reported and gets an empty text
// (when it has room for the zero byte). Answers false after the report.
bool Base64_Encode(const void* bytes, int32_t length, char* output, int32_t outputSize);
// Decodes text (up to its end, a "=" or the first character outside the
// alphabet) into at most outputSize bytes. With closing, a final partial
// group and the zero byte after the bytes are written only while a byte of
// the buffer stays free after them. Answers the bytes written (without the
// zero byte).
int32_t Base64_Decode(const char* text, int32_t outputSize, void* output, bool closing);
// The number of bytes the text decodes to (0 for null or empty text).
int32_t Base64_DecodedLength(const char* text);

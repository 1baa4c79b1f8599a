// UTF-8 text routines: decode, encode, count, compare and search the engine's
// 0-terminated UTF-8 strings, and the whitespace test of the trimmers.
// Invariant: nothing here validates its input or allocates; every walk steps
// by the lead-byte rule of Utf8_CharLength (so stray continuation bytes and
// bytes that cannot lead are stepped over like any other character) and
// stops at the 0 byte. Positions handed to scripts count code points.
// May call: the C library only (the wide-character lower-case mapping).
#pragma once

#include <cstdint>

// Byte length (1 to 4) of the character whose first byte is b.
constexpr int Utf8_CharLength(unsigned char b)
{
    if (b < 0x80) return 1;
    if ((b & 0xF8) == 0xF0) return 4;
    if (b & 0x20) return 3;
    return 2;
}

// Whether b is a continuation byte (0x80 to 0xBF).
constexpr bool Utf8_IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The start of the character after the one at p: p + Utf8_CharLength(*p),
// except that a character cut short by the terminator ends at it (so no walk
// ever steps over the 0 byte). p must not point at the terminator.
const char* Utf8_Next(const char* p);
// The start of the character before p (p > s): steps back over continuation
// bytes to the byte that precedes them, or one byte when p[-1] is not one.
const char* Utf8_Prev(const char* s, const char* p);
// Decodes the character at the cursor and moves the cursor past it (a
// character cut short by the terminator reads the missing bytes as 0 and
// leaves the cursor at the terminator; the terminator itself decodes to 0
// and does not move it).
uint32_t Utf8_GetChar(const char*& cursor);
// Decodes the character at p without moving.
uint32_t Utf8_PeekChar(const char* p);
// Writes the 1 to 4 bytes of c at the writer and moves the writer past them;
// the caller provides room for 4 bytes. Bits above bit 20 are dropped.
void Utf8_PutChar(char*& writer, uint32_t c);
// Byte length of the encoding Utf8_PutChar writes for c.
constexpr int Utf8_EncodedLength(uint32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}
// Number of code points before the terminator: bytes minus continuation bytes.
uint32_t Utf8_Length(const char* s);
// Compares code point by code point: the difference at the first pair that
// differs, 0 after n equal pairs or when both end together. The first pair is
// always compared. Used as a prefix test with n = Utf8_Length(a).
int Utf8_CompareN(const char* a, const char* b, int n);
// 0 exactly when a and b are equal ignoring case (code points below U+10000
// lower-cased through the platform's wide-character mapping).
int Utf8_CompareNoCase(const char* a, const char* b);
// The last character of s whose code point is c1 or c2 (ASCII), or null.
const char* Utf8_FindLast(const char* s, uint32_t c1, uint32_t c2);
// Whether the character at p is in the trimmers' whitespace set.
bool Utf8_IsWhitespace(const char* p);

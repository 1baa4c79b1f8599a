// TextBuffer: a growable NUL-terminated text in engine memory, used to build
// operator error messages, repeated strings and printed structs. Least form
// of the operators' text buffer: reserve, append text, free.
// Invariant: once data is set, data[length] is the NUL and length < capacity.
// Growth: an append of n bytes (terminator included) that does not fit makes
// the capacity (capacity, or n when empty) * 3 / 2, or (length + n) * 3 / 2
// when that is still too small.
// May call: the memory manager.
#pragma once

#include <cstdint>

struct TextBuffer {
    char* data = nullptr;
    int32_t capacity = 0;
    int32_t length = 0;
};

// Room for n more bytes, the terminator included. False when memory ran out.
bool TextBuffer_Reserve(TextBuffer* buffer, int32_t n);
void TextBuffer_AppendText(TextBuffer* buffer, const char* text);
void TextBuffer_Free(TextBuffer* buffer);

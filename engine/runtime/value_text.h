// The text form of script values, as messages, string building and the
// argument getters print them: numbers, strings (quoted inside arrays and
// structs), arrays, pointers, structs through their "toString", integers,
// bools and refs. Also gathers the conversions and string readers, which
// earlier code reached through this header.
// Invariant: printing keeps a depth counter and a sorted list of the arrays
// and objects being printed, so a value that contains itself prints a
// warning instead of recursing. Printing is main-thread only.
// May call: the conversions, the ref type table, the object model and method
// calls, the memory manager, the consoles, the run-time error report.
#pragma once

#include <cstdint>

#include "engine/runtime/conversions.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_parse.h"

struct TextBuffer;

// Appends the value's text at *cursor inside the buffer *start of *capacity
// bytes (engine memory). The buffer grows to twice its capacity, or to what
// is needed plus one when that is more, so *start and *cursor may move; a
// null *start is allocated. The text is kept NUL-terminated.
void RValue_PrintToBuffer(char** cursor, char** start, int32_t* capacity, const RValue* value);
// A printing buffer in engine memory, freed on every way out of its scope
// (a script exception may pass through a struct's "toString").
class PrintBuffer {
public:
    explicit PrintBuffer(int32_t capacity);
    ~PrintBuffer();
    PrintBuffer(const PrintBuffer&) = delete;
    PrintBuffer& operator=(const PrintBuffer&) = delete;

    void Append(const RValue* value);
    const char* Text() const { return m_start != nullptr ? m_start : ""; }
    int32_t Capacity() const { return m_capacity; }

private:
    char* m_start = nullptr;
    char* m_cursor = nullptr;
    int32_t m_capacity = 0;
};

// Appends the value's text, printed through a temporary 256-byte buffer.
void TextBuffer_AppendValue(TextBuffer* buffer, const RValue* value);

// The printing state that the struct printer shares: whether an array record
// or object is being printed, and entering and leaving one. Leaving one that
// is not on the list prints "This should not happen" and changes nothing.
bool ValuePrint_IsVisited(const void* item);
void ValuePrint_Enter(const void* item);
void ValuePrint_Leave(const void* item);
int32_t ValuePrint_Depth();

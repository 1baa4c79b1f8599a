// The text routines under the string built-ins: a growable text in engine
// memory, the filling of "{n}" placeholders, the replacement of one or every
// occurrence of a text, and the measuring of how much of a text's start or
// end is made of repetitions of a set of texts.
// Invariant: scans step over whole characters by the lead-byte rule and never
// past the terminating 0 byte, so matches are only found where a character
// begins; a text never grows beyond what a string record can hold (a larger
// request goes to the memory manager as one it cannot meet, which reports
// the failure). Inserted text is never scanned again.
// May call: the memory manager, the UTF-8 routines, strings and arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct ArrayRecord;
struct RValue;

// The largest text (terminator excluded) that a string record can hold.
constexpr size_t kTextMaxLength = 0x7FFFFFFE;

// The next character start after p by the lead-byte rule; a character cut
// short by the terminator ends at the terminator, never past it.
const char* Text_NextChar(const char* p);

// A NUL-terminated text in engine memory that grows as it is appended to.
// After a failed growth (reported by the memory manager) it keeps what it
// had and ignores further appends.
class TextBuilder {
public:
    TextBuilder() = default;
    explicit TextBuilder(size_t reserve) { Reserve(reserve); }
    ~TextBuilder();
    TextBuilder(TextBuilder&& other) noexcept;
    TextBuilder& operator=(TextBuilder&& other) noexcept;
    TextBuilder(const TextBuilder&) = delete;
    TextBuilder& operator=(const TextBuilder&) = delete;

    // Room for n more bytes besides the terminator; false after a failure.
    bool Reserve(size_t n);
    void Append(const char* bytes, size_t n);
    void Append(const char* text);
    void AppendRepeated(char c, size_t n);
    // Drops the last n bytes (all of them when n is more).
    void Cut(size_t n);

    const char* Text() const { return m_data != nullptr ? m_data : ""; }
    size_t Length() const { return m_length; }
    bool Failed() const { return m_failed; }
    // result (released first) becomes a string holding the text; the builder
    // is left empty. After a failure the string is empty.
    void MoveInto(RValue* result);

private:
    char* m_data = nullptr;
    size_t m_capacity = 0;  // bytes allocated, terminator included
    size_t m_length = 0;
    bool m_failed = false;
};

// Replaces each "{i}" of format (i from 0 to args.size() - 1, decimal
// without leading zeros) by args[i]; a placeholder whose number is outside
// the list stays as written. A null format gives the empty text.
TextBuilder String_FormatPlaceholders(const char* format, std::span<const char* const> args);

// *output becomes a new engine-memory text (Mem_Free it): source with the
// first occurrence of find (every one with all) replaced; a copy of source
// when find is empty or null. A null source leaves *output untouched; after
// a memory failure *output is null.
void String_ReplaceText(const char* source, const char* find, const char* replacement, bool all, char** output);

// Bytes at the start of text made of repetitions of the set's strings, tried
// in array order; -1 when an element is not a string. Empty strings never
// match. A null set matches nothing.
int32_t String_TrimSetStart(const char* text, const ArrayRecord* set);
// The length of text (bytes) left once repetitions of the set's strings are
// removed from its end; -1 when an element is not a string.
int32_t String_TrimSetEnd(const char* text, const ArrayRecord* set);

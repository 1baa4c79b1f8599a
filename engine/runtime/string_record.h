// StringRecord: the reference-counted record behind a string value. Text is
// never changed in place; every new string makes a new record. A length with
// bit 31 set marks constant text (a literal in the program image): it is not
// owned and never freed, whatever the count.
// May call: the memory manager.
#pragma once

#include <cstdint>

struct StringRecord {
    const char* text;  // NUL-terminated, or null
    int32_t count;     // values that refer to the record
    int32_t length;    // bytes without the NUL; bit 31: constant text
};
static_assert(sizeof(StringRecord) == 16, "a string record is 16 bytes");

constexpr int32_t kStringConstantBit = static_cast<int32_t>(0x80000000u);

inline bool StringRecord_IsConstant(const StringRecord* record) { return record->length < 0; }
inline int32_t StringRecord_Length(const StringRecord* record) { return record->length & 0x7FFFFFFF; }

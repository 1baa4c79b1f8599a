// The string built-ins that measure, index, search, cut, case-map and filter
// a string (string_length, string_pos*, string_copy, string_delete, ...):
// their handlers, bound in StringSearch_Bindings, and the position rules the
// neighbouring string built-ins share.
// Invariant: positions count code points from 1 and never fail: anything out
// of range clamps to a neutral result; every string result is a new record
// holding exactly its bytes.
// May call: the UTF-8 routines, the argument getters, strings and the memory
// manager, the run-time error report, the C library's locale services.
#pragma once

#include <cstdint>

// The offset convention of string_delete and string_foreach: position pos
// (0 and 1 the first character, -1 the last) and a count c over a text of n
// characters give the characters first .. first + count - 1 (0-based); a
// negative c covers the run that ends at the position, walked downwards.
struct StringOffsetRange {
    int64_t start;   // 0-based character the walk begins at (may equal n)
    int64_t count;   // characters covered, never negative
    bool downwards;  // true for a negative c: start, start - 1, ...
};
StringOffsetRange String_OffsetRange(int64_t pos, int64_t c, int64_t n);

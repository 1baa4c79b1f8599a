// Type tests, conversions and handles of the math family: the is_* tests,
// typeof, instanceof and is_instanceof, the conversions real, bool, int64
// and ptr, chr, ansi_char and ord, and handle_parse with the existence test
// behind it.
// Invariant: the tests never report and never change their argument;
// handle_parse answers undefined for any text that does not name a live
// handle (it never reports).
// May call: the conversions, the ref type table, the script and built-in
// tables, the container tables, rooms, objects, sprites, instances, time
// sources, debug value references, the UTF-8 routines.
#pragma once

#include <cstdint>

// Whether (type code, index) names something that exists, by the code's
// class: assets by their tables, containers by their handle tables, the
// run-time handles by their tables; unknown codes (-1 among them) and codes
// of other classes answer true. Also used by the JSON reader for refs
// written as text.
bool Handle_IsValid(int32_t code, int32_t index);

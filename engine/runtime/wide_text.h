// Narrowing of 16-bit text to bytes, for text the platform hands over in
// 16-bit units that is known to be plain ASCII (names, numbers, paths).
// Invariant: the high byte of every unit is dropped, never translated.
// May call: the memory manager.
#pragma once

#include <cstdint>

// A new block (KAVO_ALLOC; the caller frees it with Mem_Free) holding the
// low byte of each unit up to the zero unit, and a zero byte; null for null.
char* WideToNarrow(const uint16_t* text);

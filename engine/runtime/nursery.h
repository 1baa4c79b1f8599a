// The frame scratch area ("nursery"): a bump allocator for temporaries that
// live until the next frame starts (the text of temporary strings, the values
// read through native properties). The main block settles at the largest size
// the frames have needed; overflow blocks cover a frame that needs more and
// are freed at the next reset.
// Invariant: every operation holds "NurseryMutex"; a pointer handed out stays
// valid until the next Nursery_Reset.
// May call: the memory manager, Mutex.
#pragma once

#include <cstdint>

// size bytes (zero-filled the first time the block is used), valid until the
// next reset.
void* Nursery_Alloc(int32_t size);
// Gives back the most recent allocation; any other pointer is ignored.
void Nursery_Free(void* block);
// Once a frame: frees the overflow blocks and resizes the main block.
void Nursery_Reset();
// Bytes the main block will have after the next reset.
int32_t Nursery_SizeSetting();

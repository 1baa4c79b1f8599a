// The buffer slot table: buffer ids are indices into it, seen by scripts as
// refs tagged 0x8000001. Capacity starts at 0, becomes 32 at the first
// reservation and doubles when full; the lowest free slot is taken first,
// so ids are reused. "Buffer_Alloc" guards reservation and deletion;
// "g_pBufferMutex" is the frame lock that extension callbacks take.
// Invariant: a reserved slot is never handed out twice before its buffer
// is stored or the reservation dropped.
// May call: the buffers, the platform's locks, the run-time error report.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/platform/ibuffer.h"
#include "engine/platform/mutex.h"

int32_t Buffer_AllocSlot();
// Stores a buffer in a reserved slot (null frees the reservation).
void Buffer_StoreSlot(int32_t index, std::unique_ptr<IBuffer> buffer);
// A new buffer in the lowest free slot; -1 (reported) for an unknown type.
int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment);
// Type 3 copies the memory (its cursor after the bytes); other types wrap it
// (owned when owns is set). The used size is the size either way.
int32_t Buffer_CreateFromMemory(void* memory, int32_t size, bool owns, int32_t type, int32_t alignment);
// A new buffer made by the caller, in the lowest free slot.
int32_t Buffer_Adopt(std::unique_ptr<IBuffer> buffer);
IBuffer* Buffer_Get(int32_t index);
void Buffer_Free(int32_t index);
// Deletes every buffer; the table starts again from no capacity.
void Buffer_FreeAll();
int32_t Buffer_Write(int32_t index, int32_t type, const RValue* value);
int32_t Buffer_WriteArray(int32_t index, const void* memory, int32_t count);
// Live buffers; the highest live index (-1 when none) and the capacity.
int32_t Buffer_GetCounts(int32_t* highestIndex, int32_t* capacity);
int32_t Buffer_Capacity();
// Asynchronous groups are not built: never inside one.
bool Buffer_InAsyncGroup();
std::unique_ptr<IBuffer> Buffer_Make(int32_t type);
Mutex& Buffer_FrameMutex();
Mutex& Buffer_AllocMutex();

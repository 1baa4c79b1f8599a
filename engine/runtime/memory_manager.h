// Memory manager: every allocation of the runtime goes through here. Requests
// of 1 to 512 bytes and of exactly 16,384 bytes come from the fixed-size pools
// of bucket.h once the host has enabled them; everything else comes from the C
// heap behind a 32-byte tagged header that carries the requested size.
// Invariant: a block handed out is either a pool element (found again by
// address, without a lock, through a page map kept beside the sorted chunk
// table; no header) or sits 32 bytes past a header tagged
// 0xDEADC0DE/0xBAADB00B, possibly behind an aligned marker; the heap-byte
// counter is the sum of the sizes in the live headers.
// Each thread caches a few free elements per pool, so the common request and
// free take no lock; cached elements count as free in the pools' counts, and
// a thread's cache goes back to its pools when the thread ends.
// Lock order: a block's stripe lock, then a pool's lock, then the manager's.
// May call: the pools (bucket.h), engine/platform/mutex, the consoles and the
// run-time error report, the C library.
#pragma once

#include <cstddef>
#include <cstdint>

class Mutex;

// Returns null for size 0 and when the request cannot be met (after printing
// the totals and reporting "Memory allocation failed: ...").
void* Mem_Alloc(size_t size, const char* sourceFile, int line, bool zeroFill);
// Accepts pool elements, heap blocks, aligned blocks and blocks that the C
// heap handed out directly; null is ignored.
void Mem_Free(void* block);
// Null → zero-filled Mem_Alloc; new size 0 → frees and returns null; the bytes
// beyond the old size read as zero. An address the manager never handed out
// stops the process.
void* Mem_Realloc(void* block, size_t newSize, const char* sourceFile, int line);
// alignment must be a power of two.
void* Mem_AllocAligned(size_t size, size_t alignment, const char* sourceFile, int line, bool zeroFill);
// True when the block sits behind a heap header (directly or through an
// aligned marker); false for pool elements and foreign addresses.
bool Mem_IsHeapBlock(const void* block);

// The failure report of a request that cannot be met: the totals, then the
// run-time error "Memory allocation failed: Attempting to allocate %llu
// bytes". Callers that refuse a size before asking (one no block could hold)
// report it through here with the size they would have asked for.
void Mem_ReportAllocationFailure(size_t size);

template <typename T>
void Mem_ReallocInPlace(T*& variable, size_t newSize, const char* sourceFile, int line)
{
    variable = static_cast<T*>(Mem_Realloc(variable, newSize, sourceFile, line));
}

// Until this is called every request takes the heap path, so that allocations
// made during static initialisation never depend on pool state.
void Mem_EnablePools();
// Run by a background thread (the collector's): for each general pool, sets
// how many chunk blocks to keep ready from the chunks the pool made lately
// (re-read at most every kMemReserveRefreshUs of nowUs), then obtains and
// faults in blocks up to that many, so that a pool that runs dry does not
// fault fresh pages on the allocating thread. Asks stop (when given) before
// each block and ends once it answers true (the thread has more urgent
// work). Answers the blocks added.
constexpr int64_t kMemReserveRefreshUs = 16000;
int32_t Mem_PrepareChunkReserves(int64_t nowUs, bool (*stop)() = nullptr);

// The manager's own lock ("MemoryManagerMutex"). Callers outside the manager
// take it only around work that allocates and frees nothing (the string
// count decrement): Mem_Free takes a stripe lock first, so holding this lock
// across a free would invert the lock order.
Mutex& Mem_ManagerMutex();

// Bytes waiting on the free lists of the general pools and the interpreter
// stack pool.
int64_t Mem_BucketPoolBytes();
// used: bytes the process heap has in use, less the bytes waiting in pools;
// free: the bytes waiting in pools and value-cell caches; peak: the largest
// heap-byte count so far.
void Mem_GetTotals(int64_t* used, int64_t* free, int64_t* peak);
// Heap-path bytes currently live (the sum of their requested sizes).
int64_t Mem_HeapBytes();
// Checks the chunk table against the address lookup: sorted, disjoint, each
// chunk of its pool's size, and every byte after a chunk's first one found
// in that chunk's pool. True when all holds.
bool Mem_CheckChunkIndex();

using Mem_StatsCallback = void (*)(void* userData, const char* name, int64_t value);
// Calls back with "totalUsed", "free" and "peakUsage" (each only when
// non-zero) and, unless quiet, prints the same lines on the runner console.
void Mem_ReportStats(Mem_StatsCallback callback, void* userData, bool quiet);

// The object model keeps a lock-free cache of value cells outside the cell
// pool; its count belongs to the free total. Until it registers a counter the
// cache counts as empty.
using Mem_CellCacheCounter = int64_t (*)();
// Returns the counter it replaces.
Mem_CellCacheCounter Mem_SetCellCacheCounter(Mem_CellCacheCounter counter);

// Fixed-argument entries for C-style callers (the JSON library among them).
void* Mem_Calloc(size_t count, size_t size);
void* Mem_Malloc(size_t size);
void* Mem_ReallocPlain(void* block, size_t size);
char* Mem_StrDup(const char* text);
void Mem_FreeAlias1(void* block);
void Mem_FreeAlias2(void* block);
void Mem_FreeAlias3(void* block);
void Mem_FreeJson(void* block);

#define KAVO_ALLOC(size, zeroFill) Mem_Alloc((size), __FILE__, __LINE__, (zeroFill))
#define KAVO_REALLOC(block, size) Mem_Realloc((block), (size), __FILE__, __LINE__)

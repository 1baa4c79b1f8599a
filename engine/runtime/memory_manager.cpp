#include "engine/runtime/memory_manager.h"

#include "engine/platform/mutex.h"
#include "engine/platform/console.h"
#include "engine/runtime/bucket.h"
#include "engine/runtime/runtime_error.h"

#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer run-time's own count of the bytes its allocator has handed out.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Heap header, 32 bytes before the address handed out:
//   0..7 zero | 8..11 size (low 32 bits) | 12..15 kHeaderTag | 16..19 kHeaderTag2
//   20..27 zero | 28..31 size (high 32 bits)
constexpr size_t kHeaderBytes = 32;
constexpr uint32_t kHeaderTag = 0xDEADC0DE;
constexpr uint32_t kHeaderTag2 = 0xBAADB00B;
// Aligned marker: kAlignedTag at aligned - 8, (offset | kAlignedFlag) at aligned - 4.
constexpr uint32_t kAlignedTag = 0x1234ABCD;
constexpr uint32_t kAlignedFlag = 0x80000000;
constexpr size_t kMaxAlignment = size_t{1} << 30;

constexpr int kStripeCount = 32;
constexpr size_t kChunkTableInitialCapacity = 16;
constexpr size_t kFailureTextBytes = 1024;

template <typename T>
union Immortal {
    constexpr Immortal() : value() {}
    ~Immortal() {}
    T value;
};

std::atomic<bool> g_PoolsEnabled{false};
std::atomic<bool> g_PoolsInitialised{false};

// Guarded by the manager mutex.
int64_t g_HeapBytes = 0;
int64_t g_PeakBytes = 0;

struct ChunkEntry {
    uintptr_t first;
    uintptr_t last;
};
// Sorted by first byte; guarded by the manager mutex.
ChunkEntry* g_ChunkTable = nullptr;
size_t g_ChunkCount = 0;
size_t g_ChunkCapacity = 0;

constinit Immortal<Mutex> g_StripeLocks[kStripeCount];
std::atomic<bool> g_StripeLocksCreated{false};

std::atomic<Mem_CellCacheCounter> g_CellCacheCounter{nullptr};

__attribute__((no_sanitize("address"))) uint32_t LoadWord(const unsigned char* at)
{
    uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

void StoreWord(unsigned char* at, uint32_t word) { std::memcpy(at, &word, sizeof word); }

struct HeaderInfo {
    unsigned char* header = nullptr; // null when the block carries no header
    size_t offset = 0;               // aligned address - underlying address
    size_t size = 0;                 // the size the header records
};

// Reads the words just before a block. For a block the C heap handed out
// directly these belong to the heap's own bookkeeping, which sanitizers would
// otherwise report.
__attribute__((no_sanitize("address"))) HeaderInfo FindHeader(const void* block)
{
    auto* address = static_cast<unsigned char*>(const_cast<void*>(block));
    HeaderInfo info;
    const auto flagged = static_cast<int32_t>(LoadWord(address - 4));
    if (flagged < 0 && LoadWord(address - 8) == kAlignedTag)
        info.offset = static_cast<uint32_t>(flagged) & ~kAlignedFlag;
    unsigned char* header = address - info.offset - kHeaderBytes;
    if (LoadWord(header + 12) != kHeaderTag || LoadWord(header + 16) != kHeaderTag2)
        return HeaderInfo{};
    info.header = header;
    info.size = LoadWord(header + 8) | (static_cast<uint64_t>(LoadWord(header + 28)) << 32);
    return info;
}

void WriteHeader(unsigned char* header, size_t size)
{
    std::memset(header, 0, kHeaderBytes);
    StoreWord(header + 8, static_cast<uint32_t>(size));
    StoreWord(header + 12, kHeaderTag);
    StoreWord(header + 16, kHeaderTag2);
    StoreWord(header + 28, static_cast<uint32_t>(static_cast<uint64_t>(size) >> 32));
}

Mutex& StripeLockFor(const void* block)
{
    if (!g_StripeLocksCreated.load(std::memory_order_acquire)) {
        MutexLock lock(Mem_ManagerMutex());
        if (!g_StripeLocksCreated.load(std::memory_order_relaxed)) {
            for (auto& stripe : g_StripeLocks)
                stripe.value.Init("MemoryManagerReallocMutex");
            g_StripeLocksCreated.store(true, std::memory_order_release);
        }
    }
    const auto low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block));
    const auto shifted = static_cast<uint32_t>(static_cast<int32_t>(low) >> 8);
    return g_StripeLocks[((shifted ^ low) * 7u) & (kStripeCount - 1)].value;
}

void InitPools()
{
    MutexLock lock(Mem_ManagerMutex());
    if (g_PoolsInitialised.load(std::memory_order_relaxed))
        return;
    if (g_ChunkTable == nullptr) {
        g_ChunkTable = static_cast<ChunkEntry*>(std::malloc(kChunkTableInitialCapacity * sizeof(ChunkEntry)));
        if (g_ChunkTable == nullptr)
            return; // pools stay uninitialised; requests take the heap path
        g_ChunkCapacity = kChunkTableInitialCapacity;
        g_ChunkCount = 0;
    }
    for (int i = 0; i < kGeneralBucketCount; ++i)
        Bucket_General(i)->EnsureReady();
    g_PoolsInitialised.store(true, std::memory_order_release);
}

void* Mem_PoolAlloc(size_t size, bool zeroFill)
{
    if (!g_PoolsEnabled.load(std::memory_order_acquire))
        return nullptr;
    if (!g_PoolsInitialised.load(std::memory_order_acquire)) {
        InitPools();
        if (!g_PoolsInitialised.load(std::memory_order_acquire))
            return nullptr;
    }
    if (size <= 8)
        return g_Bucket8.Pop(zeroFill);
    if (size <= 16)
        return g_Bucket16.Pop(zeroFill);
    if (size <= 32)
        return g_Bucket32.Pop(zeroFill);
    if (size <= 64)
        return g_Bucket64.Pop(zeroFill);
    if (size <= 128)
        return g_Bucket128.Pop(zeroFill);
    if (size <= 256)
        return g_Bucket256.Pop(zeroFill);
    if (size <= 512)
        return g_Bucket512.Pop(zeroFill);
    if (size == 16384)
        return g_Bucket16384.Pop(zeroFill);
    return nullptr;
}

void* Mem_AllocRaw(size_t size, const char* /*sourceFile*/, int /*line*/, bool zeroFill)
{
    if (void* element = Mem_PoolAlloc(size, zeroFill))
        return element;
    if (size >= SIZE_MAX - kHeaderBytes)
        return nullptr;
    auto* header = static_cast<unsigned char*>(std::malloc(size + kHeaderBytes));
    if (header == nullptr)
        return nullptr;
    WriteHeader(header, size);
    {
        MutexLock lock(Mem_ManagerMutex());
        g_HeapBytes += static_cast<int64_t>(size);
        g_PeakBytes = std::max(g_PeakBytes, g_HeapBytes);
    }
    unsigned char* block = header + kHeaderBytes;
    if (zeroFill)
        std::memset(block, 0, size);
    return block;
}

// The pool whose chunk holds the address, or null. The table is read as the
// sorted sequence first0, last0, first1, last1, ...: an address lies inside a
// chunk exactly when the first entry not below it is a last byte.
CBucketBase* Mem_FindPool(const void* block)
{
    const auto address = reinterpret_cast<uintptr_t>(block);
    MutexLock lock(Mem_ManagerMutex());
    if (g_ChunkTable == nullptr)
        return nullptr;
    auto at = [](size_t position) {
        const ChunkEntry& entry = g_ChunkTable[position / 2];
        return position % 2 == 0 ? entry.first : entry.last;
    };
    size_t low = 0;
    size_t high = g_ChunkCount * 2;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (at(middle) < address)
            low = middle + 1;
        else
            high = middle;
    }
    if (low % 2 == 0)
        return nullptr;
    CBucketBase* owner;
    std::memcpy(&owner, reinterpret_cast<const unsigned char*>(g_ChunkTable[low / 2].first) + 8, sizeof owner);
    return owner;
}

float Megabytes(int64_t bytes) { return static_cast<float>(bytes) * (1.0f / 1024.0f) * (1.0f / 1024.0f); }

void PrintTotals(int64_t used, int64_t free, int64_t peak)
{
    tagIConsole* console = RunnerConsole;
    if (console == nullptr)
        return;
    if (used != 0)
        console->Output("Total memory used = %lld (0x%08llx) bytes %.2fMB\n", static_cast<long long>(used),
                        static_cast<unsigned long long>(used), static_cast<double>(Megabytes(used)));
    if (free != 0)
        console->Output("Free memory = %lld (0x%08llx) bytes %.2fMB\n", static_cast<long long>(free),
                        static_cast<unsigned long long>(free), static_cast<double>(Megabytes(free)));
    if (peak != 0)
        console->Output("Peak memory used = %lld (0x%08llx) bytes %.2fMB\n", static_cast<long long>(peak),
                        static_cast<unsigned long long>(peak), static_cast<double>(Megabytes(peak)));
}

} // namespace

void Mem_ReportAllocationFailure(size_t size)
{
    int64_t used = 0;
    int64_t free = 0;
    int64_t peak = 0;
    Mem_GetTotals(&used, &free, &peak);
    PrintTotals(used, free, peak);
    char text[kFailureTextBytes];
    std::snprintf(text, sizeof text, "Memory allocation failed: Attempting to allocate %llu bytes\n",
                  static_cast<unsigned long long>(size));
    ReportRuntimeError("%s", text);
}

namespace {

[[noreturn]] void StopOnUnknownRealloc()
{
    if (DebugConsole != nullptr)
        DebugConsole->Output("Why are we reallocing a block that we didn't alloc?!\n");
    else
        std::fputs("Why are we reallocing a block that we didn't alloc?!\n", stderr);
    std::fflush(nullptr);
    std::abort();
}

} // namespace

Mutex& Mem_ManagerMutex()
{
    // Created on first use, which may be a global operator new during static
    // initialisation; the storage is never destroyed so frees at exit still lock.
    static constinit Immortal<Mutex> storage;
    static Mutex* const mutex = [] {
        storage.value.Init("MemoryManagerMutex");
        return &storage.value;
    }();
    return *mutex;
}

bool Mem_AddChunk(void* chunkStart, size_t chunkBlockBytes)
{
    const auto first = reinterpret_cast<uintptr_t>(chunkStart);
    MutexLock lock(Mem_ManagerMutex());
    if (g_ChunkTable == nullptr)
        return false;
    if (g_ChunkCount + 1 >= g_ChunkCapacity) {
        const size_t capacity = g_ChunkCapacity * 3 / 2;
        auto* grown = static_cast<ChunkEntry*>(std::realloc(g_ChunkTable, capacity * sizeof(ChunkEntry)));
        if (grown == nullptr)
            return false;
        g_ChunkTable = grown;
        g_ChunkCapacity = capacity;
    }
    ChunkEntry* end = g_ChunkTable + g_ChunkCount;
    ChunkEntry* at = std::upper_bound(g_ChunkTable, end, first,
                                      [](uintptr_t value, const ChunkEntry& entry) { return value < entry.first; });
    std::memmove(at + 1, at, static_cast<size_t>(end - at) * sizeof(ChunkEntry));
    *at = ChunkEntry{first, first + chunkBlockBytes - 1};
    ++g_ChunkCount;
    return true;
}

void* Mem_Alloc(size_t size, const char* sourceFile, int line, bool zeroFill)
{
    if (size == 0)
        return nullptr;
    void* block = Mem_AllocRaw(size, sourceFile, line, zeroFill);
    if (block == nullptr)
        Mem_ReportAllocationFailure(size);
    return block;
}

void Mem_Free(void* block)
{
    if (block == nullptr)
        return;
    MutexLock stripe(StripeLockFor(block));
    CBucketBase* pool = Mem_FindPool(block);
    if (pool != nullptr && pool->Free(block))
        return;
    void* underlying = block;
    {
        MutexLock lock(Mem_ManagerMutex());
        const HeaderInfo info = FindHeader(block);
        if (info.header != nullptr) {
            g_HeapBytes -= static_cast<int64_t>(info.size);
            underlying = info.header;
        }
    }
    std::free(underlying);
}

void* Mem_Realloc(void* block, size_t newSize, const char* sourceFile, int line)
{
    if (block == nullptr)
        return Mem_Alloc(newSize, sourceFile, line, true);
    MutexLock stripe(StripeLockFor(block));
    size_t oldSize;
    if (CBucketBase* pool = Mem_FindPool(block)) {
        oldSize = static_cast<size_t>(pool->ElementSize());
    } else {
        MutexLock lock(Mem_ManagerMutex());
        const HeaderInfo info = FindHeader(block);
        if (info.header == nullptr)
            StopOnUnknownRealloc();
        oldSize = info.size - info.offset;
    }
    if (newSize == oldSize)
        return block;
    if (newSize == 0) {
        Mem_Free(block);
        return nullptr;
    }
    void* fresh = Mem_Alloc(newSize, sourceFile, line, true);
    if (fresh != nullptr) {
        std::memcpy(fresh, block, std::min(oldSize, newSize));
        Mem_Free(block);
    }
    return fresh;
}

void* Mem_AllocAligned(size_t size, size_t alignment, const char* sourceFile, int line, bool zeroFill)
{
    assert(alignment != 0 && (alignment & (alignment - 1)) == 0);
    if (size == 0)
        return nullptr;
    // The marker keeps the offset in 31 bits; larger alignments cannot be recorded.
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || alignment > kMaxAlignment)
        return nullptr;
    if (size > SIZE_MAX - (alignment - 1))
        return nullptr;
    auto* underlying = static_cast<unsigned char*>(Mem_AllocRaw(size + alignment - 1, sourceFile, line, false));
    if (underlying == nullptr)
        return nullptr;
    const auto raw = reinterpret_cast<uintptr_t>(underlying);
    const uintptr_t alignedAddress = (raw + alignment - 1) & ~(uintptr_t{alignment} - 1);
    auto* aligned = underlying + (alignedAddress - raw);
    if (aligned != underlying) {
        StoreWord(aligned - 8, kAlignedTag);
        StoreWord(aligned - 4, static_cast<uint32_t>(alignedAddress - raw) | kAlignedFlag);
    }
    if (zeroFill)
        std::memset(aligned, 0, size);
    return aligned;
}

bool Mem_IsHeapBlock(const void* block)
{
    return block != nullptr && FindHeader(block).header != nullptr;
}

void Mem_EnablePools()
{
    Mem_ManagerMutex();
    g_PoolsEnabled.store(true, std::memory_order_release);
}

int64_t Mem_BucketPoolBytes()
{
    int64_t bytes = 0;
    for (int i = 0; i < kGeneralBucketCount; ++i) {
        CBucketBase* pool = Bucket_General(i);
        bytes += static_cast<int64_t>(pool->FreeCount()) * pool->ElementSize();
    }
    bytes += static_cast<int64_t>(g_VMStackBucket.FreeCount()) * g_VMStackBucket.ElementSize();
    return bytes;
}

Mem_CellCacheCounter Mem_SetCellCacheCounter(Mem_CellCacheCounter counter) { return g_CellCacheCounter.exchange(counter); }

void Mem_GetTotals(int64_t* used, int64_t* free, int64_t* peak)
{
    int64_t peakBytes;
    {
        MutexLock lock(Mem_ManagerMutex());
        peakBytes = g_PeakBytes;
    }
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator replaces the C heap and keeps its own count.
    const auto heapUsed = static_cast<int64_t>(__sanitizer_get_current_allocated_bytes());
#else
    // Small blocks live in the arenas, large ones (pool chunks among them) in
    // their own mappings; both are in use by the process.
    const struct mallinfo2 heap = mallinfo2();
    const auto heapUsed = static_cast<int64_t>(heap.uordblks + heap.hblkhd);
#endif

    // Pool counts are read without the manager mutex: a pool making a chunk
    // holds its own lock while it waits for the manager's.
    const int64_t poolFree = Mem_BucketPoolBytes();
    int64_t cellFree = static_cast<int64_t>(g_ValueCellBucket.FreeCount()) * 16;
    if (Mem_CellCacheCounter counter = g_CellCacheCounter.load())
        cellFree += counter() * 16;

    if (used != nullptr)
        *used = heapUsed - poolFree - cellFree;
    if (free != nullptr)
        *free = poolFree + cellFree;
    if (peak != nullptr)
        *peak = peakBytes;
}

int64_t Mem_HeapBytes()
{
    MutexLock lock(Mem_ManagerMutex());
    return g_HeapBytes;
}

void Mem_ReportStats(Mem_StatsCallback callback, void* userData, bool quiet)
{
    int64_t used = 0;
    int64_t free = 0;
    int64_t peak = 0;
    Mem_GetTotals(&used, &free, &peak);
    if (callback != nullptr) {
        if (used != 0)
            callback(userData, "totalUsed", used);
        if (free != 0)
            callback(userData, "free", free);
        if (peak != 0)
            callback(userData, "peakUsage", peak);
    }
    if (!quiet)
        PrintTotals(used, free, peak);
}

void* Mem_Calloc(size_t count, size_t size)
{
    size_t bytes;
    if (__builtin_mul_overflow(count, size, &bytes))
        return nullptr;
    return Mem_Alloc(bytes, __FILE__, __LINE__, true);
}

void* Mem_Malloc(size_t size) { return Mem_Alloc(size, __FILE__, __LINE__, false); }

void* Mem_ReallocPlain(void* block, size_t size) { return Mem_Realloc(block, size, __FILE__, __LINE__); }

char* Mem_StrDup(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(Mem_Alloc(length + 1, __FILE__, __LINE__, true));
    if (copy != nullptr)
        std::memcpy(copy, text, length);
    return copy;
}

void Mem_FreeAlias1(void* block) { Mem_Free(block); }
void Mem_FreeAlias2(void* block) { Mem_Free(block); }
void Mem_FreeAlias3(void* block) { Mem_Free(block); }
void Mem_FreeJson(void* block) { Mem_Free(block); }

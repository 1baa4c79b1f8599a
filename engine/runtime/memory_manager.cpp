#include "engine/runtime/memory_manager.h"

#include "engine/platform/console.h"
#include "engine/platform/kavo_assert.h"
#include "engine/platform/mutex.h"
#include "engine/runtime/bucket.h"
#include "engine/runtime/runtime_error.h"

#include <malloc.h>
#include <sanitizer/asan_interface.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer run-time's own count of the bytes its allocator has handed out.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <algorithm>
#include <atomic>
#include <bit>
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
// From this size on a growing reallocation asks the C heap for cleared memory
// instead of clearing the new part itself (see Mem_Realloc).
constexpr size_t kReallocClearedBytes = 64 * 1024;
constexpr size_t kChunkTableInitialCapacity = 16;
constexpr size_t kFailureTextBytes = 1024;
// C heap settings once the pools are enabled (see Mem_EnablePools): blocks
// below 32 MB come from the main arena, free memory at its top is given back
// only past 256 MB, and the arena grows 16 MB at a time.
constexpr int kHeapMappingThreshold = 32 << 20;
constexpr int kHeapTrimThreshold = 256 << 20;
constexpr int kHeapTopPad = 16 << 20;

template <typename T>
union Immortal {
    constexpr Immortal() : value() {}
    ~Immortal() {}
    T value;
};

// Pools off (every request takes the heap path), enabled (the next pooled
// request makes the pools ready), ready. Only ever moves forward.
constexpr int kPoolsOff = 0;
constexpr int kPoolsEnabled = 1;
constexpr int kPoolsReady = 2;
std::atomic<int> g_PoolState{kPoolsOff};

// Size class i is served by Bucket_General(i).
constexpr size_t kClassElementBytes[kGeneralBucketCount] = {8, 16, 32, 64, 128, 256, 512, 16384};
constexpr size_t kClassChunkBlockBytes[kGeneralBucketCount] = {
    CBucket8::kChunkBlockBytes,   CBucket16::kChunkBlockBytes,  CBucket32::kChunkBlockBytes,
    CBucket64::kChunkBlockBytes,  CBucket128::kChunkBlockBytes, CBucket256::kChunkBlockBytes,
    CBucket512::kChunkBlockBytes, CBucket16384::kChunkBlockBytes};
constexpr size_t kLargestClassedSmall = 512;
constexpr size_t kHotLargeSize = 16384;

inline bool IsPooledSize(size_t size) { return size - 1 < kLargestClassedSmall || size == kHotLargeSize; }

// 1..8 → 0, 9..16 → 1, ... 257..512 → 6; 16384 → 7.
inline int ClassOf(size_t size)
{
    return size == kHotLargeSize ? kGeneralBucketCount - 1 : static_cast<int>(std::bit_width((size - 1) | 7)) - 3;
}

template <typename Fn>
decltype(auto) WithGeneralPool(int index, Fn&& fn)
{
    switch (index) {
    case 0: return fn(g_Bucket8);
    case 1: return fn(g_Bucket16);
    case 2: return fn(g_Bucket32);
    case 3: return fn(g_Bucket64);
    case 4: return fn(g_Bucket128);
    case 5: return fn(g_Bucket256);
    case 6: return fn(g_Bucket512);
    default: return fn(g_Bucket16384);
    }
}

// Heap-path statistics. Kept as atomics so that a heap block costs no lock:
// the peak is raised after every addition, so it is still the largest value
// the byte count ever had.
std::atomic<int64_t> g_HeapBytes{0};
std::atomic<int64_t> g_PeakBytes{0};

void HeapBytes_Add(int64_t bytes)
{
    const int64_t now = g_HeapBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    int64_t peak = g_PeakBytes.load(std::memory_order_relaxed);
    while (now > peak && !g_PeakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void HeapBytes_Remove(int64_t bytes) { g_HeapBytes.fetch_sub(bytes, std::memory_order_relaxed); }

struct ChunkEntry {
    uintptr_t first;
    uintptr_t last;
};
// Sorted by first byte; guarded by the manager mutex. The record of every
// general chunk; lookups go through the page map below.
ChunkEntry* g_ChunkTable = nullptr;
size_t g_ChunkCount = 0;
size_t g_ChunkCapacity = 0;

// Page map: the lock-free way from an address to its general pool. The
// address space is cut into 64 KB pages; a chunk is longer than a page, so
// at most two chunks meet a page: one covering its first byte (slot low) and
// one starting inside it (slot high). A slot holds the chunk's first byte
// (16-byte aligned, as every heap block) with the size class + 1 in its low
// four bits. Leaves are made on demand and, like chunks, never given back;
// slots are written under the manager mutex and read without it.
constexpr unsigned kPageShift = 16;
constexpr unsigned kLeafBits = 16;
constexpr unsigned kRootBits = 16;
constexpr uintptr_t kPageMapEnd = uintptr_t{1} << (kPageShift + kLeafBits + kRootBits);
constexpr uintptr_t kSlotTagMask = 15;

struct PageSlot {
    uintptr_t low;
    uintptr_t high;
};
struct PageLeaf {
    PageSlot slots[size_t{1} << kLeafBits];
};
constinit std::atomic<PageLeaf*> g_PageRoot[size_t{1} << kRootBits];

inline size_t PageRootIndex(uintptr_t address) { return address >> (kPageShift + kLeafBits); }
inline size_t PageLeafIndex(uintptr_t address) { return (address >> kPageShift) & ((size_t{1} << kLeafBits) - 1); }

// The size class of the general chunk holding the address, or -1. As with a
// search of the chunk table, a chunk's own first byte is not inside it.
inline int PageMap_Find(const void* block)
{
    const auto address = reinterpret_cast<uintptr_t>(block);
    if (address >= kPageMapEnd)
        return -1;
    const PageLeaf* leaf = g_PageRoot[PageRootIndex(address)].load(std::memory_order_acquire);
    if (leaf == nullptr)
        return -1;
    const PageSlot& slot = leaf->slots[PageLeafIndex(address)];
    const uintptr_t high = __atomic_load_n(&slot.high, __ATOMIC_RELAXED);
    if (high != 0 && address >= (high & ~kSlotTagMask))
        return address != (high & ~kSlotTagMask) ? static_cast<int>(high & kSlotTagMask) - 1 : -1;
    const uintptr_t low = __atomic_load_n(&slot.low, __ATOMIC_RELAXED);
    if (low == 0)
        return -1;
    const int index = static_cast<int>(low & kSlotTagMask) - 1;
    // Unsigned wrap-around leaves the first byte itself outside.
    return address - (low & ~kSlotTagMask) - 1 < kClassChunkBlockBytes[index] - 1 ? index : -1;
}

// Makes the leaves a chunk will need; false when one cannot be had. Under the
// manager mutex.
bool PageMap_Reserve(uintptr_t first, uintptr_t last)
{
    if (last >= kPageMapEnd)
        return false;
    for (size_t root = PageRootIndex(first); root <= PageRootIndex(last); ++root) {
        if (g_PageRoot[root].load(std::memory_order_relaxed) != nullptr)
            continue;
        // From the C heap: the map is the manager's own bookkeeping. Its
        // zero pages cost nothing until a chunk lands in them.
        auto* leaf = static_cast<PageLeaf*>(std::calloc(1, sizeof(PageLeaf)));
        if (leaf == nullptr)
            return false;
        g_PageRoot[root].store(leaf, std::memory_order_release);
    }
    return true;
}

void PageMap_Insert(uintptr_t first, uintptr_t last, int index)
{
    const uintptr_t tagged = first | static_cast<uintptr_t>(index + 1);
    for (uintptr_t page = first >> kPageShift; page <= last >> kPageShift; ++page) {
        const uintptr_t pageStart = page << kPageShift;
        PageSlot& slot = g_PageRoot[PageRootIndex(pageStart)].load(std::memory_order_relaxed)->slots[PageLeafIndex(pageStart)];
        __atomic_store_n(first > pageStart ? &slot.high : &slot.low, tagged, __ATOMIC_RELEASE);
    }
}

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

// --- Per-thread caches ---------------------------------------------------------
// Each thread keeps, per size class, a short LIFO chain of freed elements and
// a fresh range taken from its pool, so that the common allocation and free
// touch no lock and no shared cache line. Chains move to and from the pool in
// batches under the pool's lock. Elements in a cache count as free in the
// pool's counts: the owning thread publishes its counts with plain stores and
// the counts are summed over the registered caches when read. A cache joins
// the registry on its thread's first pooled request and gives everything back
// when its thread ends; from then on that thread uses the pools directly.

// The most linked elements a cache keeps per class (about 32 KB of small
// blocks, four hot large ones); a full chain gives its older half back.
constexpr int32_t kClassCacheLimit[kGeneralBucketCount] = {256, 256, 256, 256, 256, 128, 64, 4};

constexpr int kCacheUnused = 0;
constexpr int kCacheActive = 1;
constexpr int kCacheRetired = 2;

struct MemThreadBin {
    void* head = nullptr;            // linked elements, most recently freed first
    void* tail = nullptr;            // the last linked element (its link is null)
    std::atomic<int32_t> linked{0};  // written by the owner only
    int32_t limit = 0;               // 0 unless the cache is active
    std::atomic<int32_t> fresh{0};   // fresh elements just below freshHigh
    uintptr_t freshHigh = 0;
};

struct MemThreadCache {
    MemThreadBin bins[kGeneralBucketCount];
    MemThreadCache* next = nullptr;
    MemThreadCache* previous = nullptr;
    int state = kCacheUnused;
};

// Zero-initialised and trivially destructible, so reaching it costs no guard.
constinit thread_local MemThreadCache t_MemThreadCache;

// Guarded by the manager mutex.
MemThreadCache* g_ThreadCaches = nullptr;

// Free elements are poisoned in sanitizer builds; their links are read here.
__attribute__((no_sanitize("address"))) void* CacheLink_Load(const void* element)
{
    return *static_cast<void* const*>(element);
}

__attribute__((no_sanitize("address"))) void CacheLink_Store(void* element, void* next)
{
    *static_cast<void**>(element) = next;
}

void ThreadCache_Retire(MemThreadCache* own)
{
    for (int index = 0; index < kGeneralBucketCount; ++index) {
        MemThreadBin& bin = own->bins[index];
        bin.limit = 0;
        const int32_t linked = bin.linked.load(std::memory_order_relaxed);
        const int32_t fresh = bin.fresh.load(std::memory_order_relaxed);
        void* head = bin.head;
        void* tail = bin.tail;
        const uintptr_t freshHigh = bin.freshHigh;
        bin.head = bin.tail = nullptr;
        bin.linked.store(0, std::memory_order_relaxed);
        bin.fresh.store(0, std::memory_order_relaxed);
        WithGeneralPool(index, [&](auto& pool) {
            pool.ReturnChain(head, tail, linked);
            pool.ReturnFresh(freshHigh - static_cast<uintptr_t>(fresh) * kClassElementBytes[index], freshHigh);
        });
    }
    MutexLock lock(Mem_ManagerMutex());
    own->state = kCacheRetired;
    if (own->previous != nullptr)
        own->previous->next = own->next;
    else
        g_ThreadCaches = own->next;
    if (own->next != nullptr)
        own->next->previous = own->previous;
    own->next = own->previous = nullptr;
}

// Gives the thread's cache back when the thread ends (at exit for the main
// thread). Other thread-end code may still allocate and free after it has
// run, or before: either way is handled, the cache being retired or not yet.
struct MemThreadCacheReaper {
    MemThreadCacheReaper() = default;
    MemThreadCacheReaper(const MemThreadCacheReaper&) = delete;
    MemThreadCacheReaper& operator=(const MemThreadCacheReaper&) = delete;
    ~MemThreadCacheReaper() { ThreadCache_Retire(&t_MemThreadCache); }
};

// Enters the calling thread's cache in the registry; false when the thread
// has ended its cache already and uses the pools directly.
bool ThreadCache_Register()
{
    MemThreadCache& cache = t_MemThreadCache;
    if (cache.state != kCacheUnused)
        return cache.state == kCacheActive;
    // Made here, on the thread's first pooled request, so that only threads
    // that use the pools pay for a thread-end hook.
    static thread_local MemThreadCacheReaper reaper;
    (void)reaper;
    MutexLock lock(Mem_ManagerMutex());
    cache.next = g_ThreadCaches;
    cache.previous = nullptr;
    if (g_ThreadCaches != nullptr)
        g_ThreadCaches->previous = &cache;
    g_ThreadCaches = &cache;
    for (int index = 0; index < kGeneralBucketCount; ++index)
        cache.bins[index].limit = kClassCacheLimit[index];
    cache.state = kCacheActive;
    return true;
}

void* ThreadCache_TakeFresh(MemThreadBin& bin, int index, bool zeroFill)
{
    const size_t elementBytes = kClassElementBytes[index];
    const int32_t fresh = bin.fresh.load(std::memory_order_relaxed) - 1;
    bin.freshHigh -= elementBytes;
    bin.fresh.store(fresh, std::memory_order_relaxed);
    auto* element = reinterpret_cast<void*>(bin.freshHigh);
    ASAN_UNPOISON_MEMORY_REGION(element, elementBytes);
    // Chunks are not cleared when made: a fresh element gets its bytes here.
    if (zeroFill)
        std::memset(element, 0, elementBytes);
    else
        Bucket_FillFresh(element, elementBytes, bin.freshHigh - static_cast<uintptr_t>(fresh) * elementBytes);
    return element;
}

inline void* ThreadCache_PopLinked(MemThreadBin& bin, int index, bool zeroFill)
{
    void* element = bin.head;
    bin.head = CacheLink_Load(element);
    // The next pop reads that element's link: fetch it while the caller
    // works on this one (a chain taken from the pool is often cold).
    __builtin_prefetch(bin.head);
    bin.linked.store(bin.linked.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    const size_t elementBytes = kClassElementBytes[index];
    ASAN_UNPOISON_MEMORY_REGION(element, elementBytes);
    if (zeroFill)
        std::memset(element, 0, elementBytes);
    return element;
}

inline void ThreadCache_Push(MemThreadBin& bin, int index, void* block, int32_t linked)
{
    CacheLink_Store(block, bin.head);
    if (linked == 0)
        bin.tail = block;
    bin.head = block;
    bin.linked.store(linked + 1, std::memory_order_relaxed);
    ASAN_POISON_MEMORY_REGION(block, kClassElementBytes[index]);
}

__attribute__((noinline)) void* ThreadCache_AllocSlow(int index, bool zeroFill)
{
    MemThreadBin& bin = t_MemThreadCache.bins[index];
    if (bin.head != nullptr)
        return ThreadCache_PopLinked(bin, index, zeroFill);
    if (bin.fresh.load(std::memory_order_relaxed) > 0)
        return ThreadCache_TakeFresh(bin, index, zeroFill);
    if (bin.limit == 0 && !ThreadCache_Register())
        return WithGeneralPool(index, [&](auto& pool) { return pool.Pop(zeroFill); });
    CBucketBatch batch;
    const int32_t taken =
        WithGeneralPool(index, [&](auto& pool) { return pool.TakeBatch(bin.limit / 2, &batch); });
    if (taken == 0)
        return nullptr;
    if (batch.head != nullptr) {
        bin.head = batch.head;
        bin.tail = batch.tail;
        bin.linked.store(taken, std::memory_order_relaxed);
        return ThreadCache_PopLinked(bin, index, zeroFill);
    }
    bin.freshHigh = batch.freshHigh;
    bin.fresh.store(taken, std::memory_order_relaxed);
    return ThreadCache_TakeFresh(bin, index, zeroFill);
}

__attribute__((noinline)) void ThreadCache_FreeSlow(int index, void* block)
{
    MemThreadBin& bin = t_MemThreadCache.bins[index];
    if (bin.limit == 0 && !ThreadCache_Register()) {
        WithGeneralPool(index, [&](auto& pool) { return pool.Free(block); });
        return;
    }
    int32_t linked = bin.linked.load(std::memory_order_relaxed);
    if (linked >= bin.limit) {
        // Keep the newer half (likely still in the cache lines) and give the
        // older half back as one chain.
        const int32_t keep = bin.limit / 2;
        void* split = bin.head;
        for (int32_t i = 1; i < keep; ++i)
            split = CacheLink_Load(split);
        void* older = CacheLink_Load(split);
        void* olderTail = bin.tail;
        CacheLink_Store(split, nullptr);
        bin.tail = split;
        bin.linked.store(keep, std::memory_order_relaxed);
        WithGeneralPool(index, [&](auto& pool) { pool.ReturnChain(older, olderTail, linked - keep); });
        linked = keep;
    }
    ThreadCache_Push(bin, index, block, linked);
}

void InitPools()
{
    MutexLock lock(Mem_ManagerMutex());
    if (g_PoolState.load(std::memory_order_relaxed) == kPoolsReady)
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
    g_PoolState.store(kPoolsReady, std::memory_order_release);
}

// A pool element for a pooled size once the pools are enabled, else null.
void* Mem_PoolAlloc(size_t size, bool zeroFill)
{
    if (!IsPooledSize(size))
        return nullptr;
    const int state = g_PoolState.load(std::memory_order_acquire);
    if (state == kPoolsOff)
        return nullptr;
    if (state != kPoolsReady) {
        InitPools();
        if (g_PoolState.load(std::memory_order_acquire) != kPoolsReady)
            return nullptr;
    }
    return ThreadCache_AllocSlow(ClassOf(size), zeroFill);
}

// A heap-path block behind its header. Zero-filled blocks come from calloc,
// which skips clearing memory that is fresh from the system.
void* Mem_HeapAlloc(size_t size, bool zeroFill)
{
    if (size >= SIZE_MAX - kHeaderBytes)
        return nullptr;
    void* raw = zeroFill ? std::calloc(1, size + kHeaderBytes) : std::malloc(size + kHeaderBytes);
    if (raw == nullptr)
        return nullptr;
    auto* header = static_cast<unsigned char*>(raw);
    WriteHeader(header, size);
    HeapBytes_Add(static_cast<int64_t>(size));
    return header + kHeaderBytes;
}

void* Mem_AllocRaw(size_t size, const char* /*sourceFile*/, int /*line*/, bool zeroFill)
{
    if (void* element = Mem_PoolAlloc(size, zeroFill))
        return element;
    return Mem_HeapAlloc(size, zeroFill);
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

// Frees a block that no pool holds: a heap block (directly or behind an
// aligned marker), or one the C heap handed out directly.
void Mem_FreeUnpooled(void* block)
{
    MutexLock stripe(StripeLockFor(block));
    const HeaderInfo info = FindHeader(block);
    if (info.header == nullptr) {
        std::free(block);
        return;
    }
    HeapBytes_Remove(static_cast<int64_t>(info.size));
    std::free(info.header);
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

__attribute__((noinline)) void* Mem_HeapFallback(size_t size, bool zeroFill)
{
    void* block = Mem_HeapAlloc(size, zeroFill);
    if (block == nullptr)
        Mem_ReportAllocationFailure(size);
    return block;
}

__attribute__((noinline)) void* Mem_AllocSlow(size_t size, const char* sourceFile, int line, bool zeroFill)
{
    if (size == 0)
        return nullptr;
    void* block = Mem_AllocRaw(size, sourceFile, line, zeroFill);
    if (block == nullptr)
        Mem_ReportAllocationFailure(size);
    return block;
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
    const uintptr_t last = first + chunkBlockBytes - 1;
    CBucketBase* owner;
    std::memcpy(&owner, static_cast<const unsigned char*>(chunkStart) + 8, sizeof owner);
    const int index = Bucket_GeneralIndex(owner);
    KAVO_ASSERT(index >= 0 && kClassChunkBlockBytes[index] == chunkBlockBytes);
    if (index < 0 || (first & kSlotTagMask) != 0)
        return false;
    MutexLock lock(Mem_ManagerMutex());
    if (g_ChunkTable == nullptr || !PageMap_Reserve(first, last))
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
    *at = ChunkEntry{first, last};
    ++g_ChunkCount;
    PageMap_Insert(first, last, index);
    return true;
}

int32_t Mem_ThreadCachedCount(int generalIndex)
{
    if (generalIndex < 0 || generalIndex >= kGeneralBucketCount)
        return 0;
    MutexLock lock(Mem_ManagerMutex());
    int32_t cached = 0;
    for (const MemThreadCache* cache = g_ThreadCaches; cache != nullptr; cache = cache->next) {
        const MemThreadBin& bin = cache->bins[generalIndex];
        cached += bin.linked.load(std::memory_order_relaxed) + bin.fresh.load(std::memory_order_relaxed);
    }
    return cached;
}

void* Mem_ThreadCachedChain(int generalIndex, int32_t* count)
{
    if (generalIndex < 0 || generalIndex >= kGeneralBucketCount) {
        *count = 0;
        return nullptr;
    }
    const MemThreadBin& bin = t_MemThreadCache.bins[generalIndex];
    *count = bin.linked.load(std::memory_order_relaxed);
    return bin.head;
}

bool Mem_CheckChunkIndex()
{
    MutexLock lock(Mem_ManagerMutex());
    for (size_t i = 0; i < g_ChunkCount; ++i) {
        const ChunkEntry& entry = g_ChunkTable[i];
        if (i > 0 && g_ChunkTable[i - 1].last >= entry.first)
            return false;
        CBucketBase* owner;
        std::memcpy(&owner, reinterpret_cast<const unsigned char*>(entry.first) + 8, sizeof owner);
        const int index = Bucket_GeneralIndex(owner);
        if (index < 0 || entry.last - entry.first + 1 != kClassChunkBlockBytes[index])
            return false;
        const auto* first = reinterpret_cast<const unsigned char*>(entry.first);
        const auto* last = reinterpret_cast<const unsigned char*>(entry.last);
        if (PageMap_Find(first) != -1 || PageMap_Find(first + 1) != index || PageMap_Find(last) != index ||
            PageMap_Find(last + 1) == index || PageMap_Find(first - 1) == index)
            return false;
    }
    return true;
}

void* Mem_Alloc(size_t size, const char* sourceFile, int line, bool zeroFill)
{
    // The common request: a pooled size, served from this thread's cache.
    if (IsPooledSize(size) && g_PoolState.load(std::memory_order_acquire) == kPoolsReady) [[likely]] {
        const int index = ClassOf(size);
        MemThreadBin& bin = t_MemThreadCache.bins[index];
        if (bin.head != nullptr) [[likely]]
            return ThreadCache_PopLinked(bin, index, zeroFill);
        if (void* element = ThreadCache_AllocSlow(index, zeroFill)) [[likely]]
            return element;
        // The pool could not grow; the heap path may still have room.
        return Mem_HeapFallback(size, zeroFill);
    }
    return Mem_AllocSlow(size, sourceFile, line, zeroFill);
}

void Mem_Free(void* block)
{
    if (block == nullptr)
        return;
    const int index = PageMap_Find(block);
    if (index >= 0) [[likely]] {
        MemThreadBin& bin = t_MemThreadCache.bins[index];
        const int32_t linked = bin.linked.load(std::memory_order_relaxed);
        if (linked < bin.limit) [[likely]]
            ThreadCache_Push(bin, index, block, linked);
        else
            ThreadCache_FreeSlow(index, block);
        return;
    }
    Mem_FreeUnpooled(block);
}

void* Mem_Realloc(void* block, size_t newSize, const char* sourceFile, int line)
{
    if (block == nullptr)
        return Mem_Alloc(newSize, sourceFile, line, true);
    MutexLock stripe(StripeLockFor(block));
    const int index = PageMap_Find(block);
    size_t oldSize;
    if (index >= 0) {
        oldSize = kClassElementBytes[index];
    } else {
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
    // The new block is always a different one, made before the old one goes.
    // It reads as zero-filled beyond the copied bytes (a pool element over its
    // whole size, a heap block over the size asked). A large block that grows
    // is asked zero-filled: the C heap hands out memory fresh from the system
    // without clearing it again. Any other is cleared here after the copy,
    // once.
    const bool clearFirst = newSize > oldSize && newSize >= kReallocClearedBytes;
    auto* fresh = static_cast<unsigned char*>(Mem_Alloc(newSize, sourceFile, line, clearFirst));
    if (fresh != nullptr) {
        const size_t kept = std::min(oldSize, newSize);
        std::memcpy(fresh, block, kept);
        if (!clearFirst) {
            const int freshIndex = PageMap_Find(fresh);
            const size_t zeroEnd = freshIndex >= 0 ? kClassElementBytes[freshIndex] : newSize;
            std::memset(fresh + kept, 0, zeroEnd - kept);
        }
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
    // Pool chunks and the collector's large lists come from the C heap's
    // main arena rather than mappings of their own, and what is freed stays
    // with the process for the next request: on a virtual machine each page
    // mapped afresh costs tens of microseconds at its first touch, so memory
    // that is kept and reused is much cheaper than memory given back and
    // taken again.
    mallopt(M_MMAP_THRESHOLD, kHeapMappingThreshold);
    mallopt(M_TRIM_THRESHOLD, kHeapTrimThreshold);
    mallopt(M_TOP_PAD, kHeapTopPad);
    int expected = kPoolsOff;
    g_PoolState.compare_exchange_strong(expected, kPoolsEnabled, std::memory_order_acq_rel);
}

namespace {

// The most bytes of blocks one pool's reserve holds: a frame that has to
// make a hundred thousand new objects takes about 13 MB of 128-byte
// elements.
constexpr size_t kReserveBytesPerPool = size_t{16} << 20;
// Nor more than one block for every sixteen chunks the pool has: a small heap
// keeps a small reserve, so that memory kept ready stays a fraction of what
// is in use.
constexpr int32_t kChunksPerReserveBlock = 16;
int64_t s_reserveRefreshedUs = INT64_MIN;

// The reserve's size limit for general pool `index`.
template <class Pool>
int32_t ReserveLimit(Pool& pool, int index)
{
    const size_t chunkElements = kClassChunkBlockBytes[index] / pool.ElementSize();
    const int64_t elements = int64_t{pool.UsedCount()} + pool.FreeCount();
    const auto chunks = static_cast<int64_t>(elements / static_cast<int64_t>(std::max<size_t>(chunkElements, 1)));
    return static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(kReserveBytesPerPool / kClassChunkBlockBytes[index]),
                                                  chunks / kChunksPerReserveBlock));
}

} // namespace

int32_t Mem_PrepareChunkReserves(int64_t nowUs, bool (*stop)())
{
    if (g_PoolState.load(std::memory_order_acquire) != kPoolsReady)
        return 0;
    const bool refresh = s_reserveRefreshedUs == INT64_MIN || nowUs - s_reserveRefreshedUs >= kMemReserveRefreshUs;
    if (refresh)
        s_reserveRefreshedUs = nowUs;
    int32_t added = 0;
    for (int index = 0; index < kGeneralBucketCount; ++index) {
        added += WithGeneralPool(index, [&](auto& pool) {
            if (refresh)
                pool.RefreshReserveTarget(ReserveLimit(pool, index));
            return pool.PrepareReserve(stop);
        });
    }
    return added;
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
    const int64_t peakBytes = g_PeakBytes.load(std::memory_order_relaxed);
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

int64_t Mem_HeapBytes() { return g_HeapBytes.load(std::memory_order_relaxed); }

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

#include "engine/runtime/memory_manager.h"

#include "engine/platform/console.h"
#include "engine/runtime/bucket.h"
#include "engine/runtime/runtime_error.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <pthread.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

#if defined(KAVO_SANITIZE) || defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Collects what the manager prints.
class CapturingConsole final : public tagIConsole {
public:
    void Output(const char* format, ...) override
    {
        char line[4096];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        text += line;
    }
    std::string text;
};

// Prints on standard error, where death tests look for the last words.
class StderrConsole final : public tagIConsole {
public:
    void Output(const char* format, ...) override
    {
        va_list args;
        va_start(args, format);
        std::vfprintf(stderr, format, args);
        va_end(args);
    }
};

class ConsoleSwap {
public:
    ConsoleSwap(tagIConsole*& slot, tagIConsole* replacement) : m_slot(slot), m_saved(slot) { slot = replacement; }
    ~ConsoleSwap() { m_slot = m_saved; }
    ConsoleSwap(const ConsoleSwap&) = delete;
    ConsoleSwap& operator=(const ConsoleSwap&) = delete;

private:
    tagIConsole*& m_slot;
    tagIConsole* m_saved;
};

uint32_t WordBefore(const void* block, size_t back)
{
    uint32_t word;
    std::memcpy(&word, static_cast<const unsigned char*>(block) - back, sizeof word);
    return word;
}

bool AllBytesAre(const void* block, size_t from, size_t to, unsigned char value)
{
    const auto* bytes = static_cast<const unsigned char*>(block);
    return std::all_of(bytes + from, bytes + to, [value](unsigned char b) { return b == value; });
}

int64_t PeakBytes()
{
    int64_t peak = 0;
    Mem_GetTotals(nullptr, nullptr, &peak);
    return peak;
}

// Heap bytes held by live blocks, leaving out the pools' chunks (which also
// come from the heap path and are never given back).
int64_t BlockHeapBytes()
{
    struct PoolShape {
        CBucketBase* pool;
        size_t elementsPerChunk;
        size_t chunkBlockBytes;
    };
    const PoolShape pools[] = {
        {&g_Bucket8, CBucket8::kElementsPerChunk, CBucket8::kChunkBlockBytes},
        {&g_Bucket16, CBucket16::kElementsPerChunk, CBucket16::kChunkBlockBytes},
        {&g_Bucket32, CBucket32::kElementsPerChunk, CBucket32::kChunkBlockBytes},
        {&g_Bucket64, CBucket64::kElementsPerChunk, CBucket64::kChunkBlockBytes},
        {&g_Bucket128, CBucket128::kElementsPerChunk, CBucket128::kChunkBlockBytes},
        {&g_Bucket256, CBucket256::kElementsPerChunk, CBucket256::kChunkBlockBytes},
        {&g_Bucket512, CBucket512::kElementsPerChunk, CBucket512::kChunkBlockBytes},
        {&g_Bucket16384, CBucket16384::kElementsPerChunk, CBucket16384::kChunkBlockBytes},
        {&g_VMStackBucket, CVMStackBucket::kElementsPerChunk, CVMStackBucket::kChunkBlockBytes},
        {&g_ValueCellBucket, CValueCellBucket::kElementsPerChunk, CValueCellBucket::kChunkBlockBytes},
    };
    int64_t bytes = Mem_HeapBytes();
    for (const PoolShape& shape : pools) {
        const auto elements = static_cast<size_t>(shape.pool->UsedCount() + shape.pool->FreeCount());
        bytes -= static_cast<int64_t>(elements / shape.elementsPerChunk * shape.chunkBlockBytes);
    }
    return bytes;
}

class MemoryManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Mem_EnablePools();
        Error_ClearLast();
    }
    void TearDown() override { Error_ClearLast(); }
};

// --- Where a request is served ------------------------------------------------

struct SizeCase {
    size_t size;
    CBucketBase* pool;      // null: the heap path
    size_t chunkBlockBytes; // what the pool takes from the heap for a new chunk
};

TEST_F(MemoryManagerTest, RequestsGoToThePoolOfTheirSizeOrBehindAHeader)
{
    const SizeCase cases[] = {
        {1, &g_Bucket8, CBucket8::kChunkBlockBytes},
        {8, &g_Bucket8, CBucket8::kChunkBlockBytes},
        {9, &g_Bucket16, CBucket16::kChunkBlockBytes},
        {16, &g_Bucket16, CBucket16::kChunkBlockBytes},
        {17, &g_Bucket32, CBucket32::kChunkBlockBytes},
        {33, &g_Bucket64, CBucket64::kChunkBlockBytes},
        {65, &g_Bucket128, CBucket128::kChunkBlockBytes},
        {129, &g_Bucket256, CBucket256::kChunkBlockBytes},
        {257, &g_Bucket512, CBucket512::kChunkBlockBytes},
        {512, &g_Bucket512, CBucket512::kChunkBlockBytes},
        {513, nullptr, 0},
        {16383, nullptr, 0},
        {16384, &g_Bucket16384, CBucket16384::kChunkBlockBytes},
        {16385, nullptr, 0},
        {1 << 20, nullptr, 0},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        const int32_t usedBefore = c.pool != nullptr ? c.pool->UsedCount() : 0;
        const int32_t freeBefore = c.pool != nullptr ? c.pool->FreeCount() : 0;
        const int64_t heapBefore = Mem_HeapBytes();
        void* block = KAVO_ALLOC(c.size, false);
        ASSERT_NE(block, nullptr);
        const int64_t heapHeld = Mem_HeapBytes();
        if (c.pool != nullptr) {
            EXPECT_EQ(c.pool->UsedCount(), usedBefore + 1);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % static_cast<uintptr_t>(c.pool->ElementSize()), 0u);
            // Only a new chunk costs heap bytes, and a chunk is made only when none is free.
            EXPECT_EQ(heapHeld, heapBefore + (freeBefore == 0 ? static_cast<int64_t>(c.chunkBlockBytes) : 0));
        } else {
            EXPECT_TRUE(Mem_IsHeapBlock(block));
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
            EXPECT_EQ(heapHeld, heapBefore + static_cast<int64_t>(c.size));
            EXPECT_EQ(WordBefore(block, 32), 0u);
            EXPECT_EQ(WordBefore(block, 28), 0u);
            EXPECT_EQ(WordBefore(block, 24), static_cast<uint32_t>(c.size));
            EXPECT_EQ(WordBefore(block, 20), 0xDEADC0DEu);
            EXPECT_EQ(WordBefore(block, 16), 0xBAADB00Bu);
            EXPECT_EQ(WordBefore(block, 12), 0u);
            EXPECT_EQ(WordBefore(block, 8), 0u);
        }
        Mem_Free(block);
        if (c.pool != nullptr) {
            EXPECT_EQ(c.pool->UsedCount(), usedBefore);
            EXPECT_EQ(Mem_HeapBytes(), heapHeld);
        } else {
            EXPECT_EQ(Mem_HeapBytes(), heapBefore);
        }
    }
}

// A chain a thread's cache gives back is taken again whole, without a walk
// over its elements; single pushes and pops at the head lengthen and shorten
// the top chain, and a smaller request is cut from the top chain.
TEST_F(MemoryManagerTest, ChainsGivenBackAreTakenAgainWhole)
{
    Mem_Free(KAVO_ALLOC(64, false));  // the pools made ready by a first request
    CBucket64& pool = g_Bucket64;
    std::vector<void*> elements;
    for (int i = 0; i < 13; ++i)
        elements.push_back(pool.Pop(false));
    // Two free elements under the chains: a walk for 8 would reach them.
    ASSERT_TRUE(pool.Free(elements[12]));
    ASSERT_TRUE(pool.Free(elements[11]));
    const auto chain = [&](int first, int last) {
        for (int i = first; i < last; ++i)
            std::memcpy(elements[static_cast<size_t>(i)], &elements[static_cast<size_t>(i) + 1], sizeof(void*));
        void* end = nullptr;
        std::memcpy(elements[static_cast<size_t>(last)], &end, sizeof end);
    };
    chain(0, 4);
    chain(5, 9);
    pool.ReturnChain(elements[0], elements[4], 5);
    pool.ReturnChain(elements[5], elements[9], 5);
    ASSERT_TRUE(pool.Free(elements[10]));  // on top of the second chain
    pool.CheckFreeList();

    struct TakeCase {
        int32_t wanted;
        void* head;
        void* tail;
        int32_t count;
    };
    const TakeCase cases[] = {
        {6, elements[10], elements[9], 6},  // the top chain with the single free
        {3, elements[0], elements[2], 3},   // cut from the next chain
        {8, elements[3], elements[4], 2},   // what is left of it, whole
        {1, elements[11], elements[11], 1},
    };
    for (const TakeCase& c : cases) {
        CBucketBatch batch;
        ASSERT_EQ(pool.TakeBatch(c.wanted, &batch), c.count);
        EXPECT_EQ(batch.head, c.head);
        EXPECT_EQ(batch.tail, c.tail);
        EXPECT_EQ(batch.count, c.count);
        pool.CheckFreeList();
    }
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(pool.Free(elements[static_cast<size_t>(i)]));
    pool.CheckFreeList();
}

TEST_F(MemoryManagerTest, ZeroBytesGiveNullAndNoReport)
{
    CapturingConsole console;
    ConsoleSwap swap(RunnerConsole, &console);
    EXPECT_EQ(KAVO_ALLOC(0, true), nullptr);
    EXPECT_EQ(Mem_AllocAligned(0, 64, __FILE__, __LINE__, true), nullptr);
    EXPECT_FALSE(Error_Happened());
    EXPECT_STREQ(Error_GetLastText(), "");
    EXPECT_EQ(console.text, "");
}

struct PoolCase {
    CBucketBase* pool;
    size_t request;          // a size the pool serves
    int32_t elementsPerChunk;
    size_t chunkBlockBytes;
};

const PoolCase kGeneralPools[] = {
    {&g_Bucket8, 8, CBucket8::kElementsPerChunk, CBucket8::kChunkBlockBytes},
    {&g_Bucket16, 12, CBucket16::kElementsPerChunk, CBucket16::kChunkBlockBytes},
    {&g_Bucket32, 32, CBucket32::kElementsPerChunk, CBucket32::kChunkBlockBytes},
    {&g_Bucket64, 40, CBucket64::kElementsPerChunk, CBucket64::kChunkBlockBytes},
    {&g_Bucket128, 128, CBucket128::kElementsPerChunk, CBucket128::kChunkBlockBytes},
    {&g_Bucket256, 136, CBucket256::kElementsPerChunk, CBucket256::kChunkBlockBytes},
    {&g_Bucket512, 300, CBucket512::kElementsPerChunk, CBucket512::kChunkBlockBytes},
    {&g_Bucket16384, 16384, CBucket16384::kElementsPerChunk, CBucket16384::kChunkBlockBytes},
};

// Allocates from the pool until a request makes a new chunk (its heap bytes
// grow by one chunk block) and answers that request's element; the blocks
// taken before it go to `drained`. Elements cached by other threads cannot
// be reached from here, so the pool's free count is only a bound.
// A chunk made from the pool's reserve took its heap bytes when the block was
// prepared, so it shows in the reserve's count instead.
unsigned char* AllocUntilNewChunk(const PoolCase& c, std::vector<void*>& drained)
{
    const int32_t free = c.pool->FreeCount();
    // Room first, more than the largest small block: the list's own growth
    // would take blocks of the pools under test.
    drained.reserve(drained.size() + std::max<size_t>(static_cast<size_t>(free) + 1, 128));
    for (int32_t bound = free + 1; bound > 0; --bound) {
        const int64_t heapBefore = Mem_HeapBytes();
        const int64_t takenBefore = c.pool->ReserveStats().taken;
        auto* block = static_cast<unsigned char*>(KAVO_ALLOC(c.request, false));
        if (Mem_HeapBytes() - heapBefore == static_cast<int64_t>(c.chunkBlockBytes) ||
            c.pool->ReserveStats().taken != takenBefore)
            return block;
        drained.push_back(block);
    }
    return nullptr;
}

// --- Chunks prepared ahead of need --------------------------------------------

std::atomic<int32_t> g_ReserveHookCalls{0};
void CountReserveHook() { g_ReserveHookCalls.fetch_add(1); }

// Every general pool: blocks prepared ahead (by the collector's thread in
// the runtime, here by the test) are what the pool's next chunks are made
// of; taking one costs the allocating thread no heap request, calls the
// hook once, and is counted; the chunk then behaves as any other.
TEST_F(MemoryManagerTest, PreparedChunksAreTakenFirstAndCounted)
{
    const BucketReserveHook savedHook = Bucket_SetReserveHook(&CountReserveHook);
    for (const PoolCase& c : kGeneralPools) {
        const auto elementSize = static_cast<size_t>(c.pool->ElementSize());
        const size_t chunkBytes = c.chunkBlockBytes - 16 - elementSize;
        SCOPED_TRACE("element size " + std::to_string(elementSize));
        // One chunk made on demand, so that the pool has lately made one.
        std::vector<void*> drained;
        unsigned char* onDemand = AllocUntilNewChunk(c, drained);
        ASSERT_NE(onDemand, nullptr);
        drained.push_back(onDemand);
        const int32_t target = c.pool->RefreshReserveTarget(2);
        ASSERT_GE(target, 1);
        ASSERT_LE(target, 2);
        const CBucketReserveStats before = c.pool->ReserveStats();
        const int64_t heapBefore = Mem_HeapBytes();
        const int32_t added = c.pool->PrepareReserve(elementSize, chunkBytes);
        const CBucketReserveStats prepared = c.pool->ReserveStats();
        EXPECT_EQ(prepared.waiting, target);
        EXPECT_EQ(added, target - before.waiting);
        EXPECT_EQ(prepared.prepared, before.prepared + added);
        EXPECT_EQ(Mem_HeapBytes() - heapBefore, static_cast<int64_t>(added) * static_cast<int64_t>(c.chunkBlockBytes));
        // A second call with the reserve full adds nothing.
        EXPECT_EQ(c.pool->PrepareReserve(elementSize, chunkBytes), 0);

        const int32_t hookCalls = g_ReserveHookCalls.load();
        unsigned char* first = AllocUntilNewChunk(c, drained);
        ASSERT_NE(first, nullptr);
        const CBucketReserveStats taken = c.pool->ReserveStats();
        EXPECT_EQ(taken.taken, prepared.taken + 1);
        EXPECT_EQ(taken.madeOnDemand, prepared.madeOnDemand);
        EXPECT_EQ(taken.waiting, prepared.waiting - 1);
        EXPECT_EQ(g_ReserveHookCalls.load(), hookCalls + 1);
        // The chunk's elements read as a fresh chunk's, zero-filled or not.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % elementSize, 0u);
        EXPECT_TRUE(AllBytesAre(first, 8, elementSize, 0x78));
        auto* second = static_cast<unsigned char*>(KAVO_ALLOC(c.request, true));
        EXPECT_EQ(second, first - elementSize);
        EXPECT_TRUE(AllBytesAre(second, 0, elementSize, 0));
        Mem_Free(second);
        Mem_Free(first);
        for (void* block : drained)
            Mem_Free(block);
        c.pool->CheckFreeList();

        // A target of none keeps what waits and prepares nothing more.
        EXPECT_EQ(c.pool->RefreshReserveTarget(0), 0);
        EXPECT_EQ(c.pool->PrepareReserve(elementSize, chunkBytes), 0);
        EXPECT_EQ(c.pool->ReserveStats().waiting, taken.waiting);
    }
    EXPECT_TRUE(Mem_CheckChunkIndex());
    Bucket_SetReserveHook(savedHook);
}

TEST_F(MemoryManagerTest, FreshChunkHandsOutItsHighestElementFilledWith0x78)
{
    for (const PoolCase& c : kGeneralPools) {
        const auto elementSize = static_cast<size_t>(c.pool->ElementSize());
        SCOPED_TRACE("element size " + std::to_string(elementSize));
        const int32_t elementsBefore = c.pool->UsedCount() + c.pool->FreeCount();
        std::vector<void*> drained;
        unsigned char* first = AllocUntilNewChunk(c, drained);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(c.pool->UsedCount() + c.pool->FreeCount(), elementsBefore + c.elementsPerChunk);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % elementSize, 0u);
        EXPECT_TRUE(AllBytesAre(first, 8, elementSize, 0x78));
        // The next one lies just below and, asked zero-filled, is zero over
        // the whole element although no element was cleared one by one.
        auto* second = static_cast<unsigned char*>(KAVO_ALLOC(c.request, true));
        EXPECT_EQ(second, first - elementSize);
        EXPECT_TRUE(AllBytesAre(second, 0, elementSize, 0));
        auto* third = static_cast<unsigned char*>(KAVO_ALLOC(c.request, false));
        EXPECT_EQ(third, second - elementSize);
        EXPECT_TRUE(AllBytesAre(third, 8, elementSize, 0x78));

        Mem_Free(third);
        Mem_Free(second);
        Mem_Free(first);
        for (void* block : drained)
            Mem_Free(block);
        c.pool->CheckFreeList();
    }
    EXPECT_TRUE(Mem_CheckChunkIndex());
}

// Runs in a fresh process whose C heap is made to hand the first chunk
// memory that a freed block left dirty: a fresh element asked zero-filled
// must still read as zero.
TEST(MemoryManagerStartupTest, FreshElementsAreZeroEvenOnReusedHeapMemory)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (kSanitized)
        GTEST_SKIP() << "the sanitizer's allocator does not reuse freed memory at once";
    EXPECT_EXIT(
        {
            // Keep large blocks in the arena and freed memory in it.
            mallopt(M_MMAP_THRESHOLD, 64 << 20);
            mallopt(M_TRIM_THRESHOLD, 1 << 30);
            // Twice a chunk, so that the chunk lies inside it whatever the
            // manager's own first requests take from its start.
            const size_t dirtyBytes = 2 * CBucket512::kChunkBlockBytes;
            auto* volatile dirty = static_cast<unsigned char*>(std::malloc(dirtyBytes));
            std::memset(dirty, 0xAB, dirtyBytes);
            std::free(dirty);
            Mem_EnablePools();
            auto* zeroed = static_cast<unsigned char*>(KAVO_ALLOC(300, true));
            auto* filled = static_cast<unsigned char*>(KAVO_ALLOC(300, false));
            const bool ok = AllBytesAre(zeroed, 0, 512, 0) && AllBytesAre(filled, 8, 512, 0x78);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(MemoryManagerTest, ZeroFillClearsReusedMemory)
{
    for (size_t size : {size_t{8}, size_t{100}, size_t{512}, size_t{2000}, size_t{16384}}) {
        SCOPED_TRACE("size " + std::to_string(size));
        void* dirty = KAVO_ALLOC(size, false);
        ASSERT_NE(dirty, nullptr);
        std::memset(dirty, 0xAB, size);
        Mem_Free(dirty);
        // Pools are LIFO, so a pool request gets the dirty element back.
        void* clean = KAVO_ALLOC(size, true);
        ASSERT_NE(clean, nullptr);
        EXPECT_TRUE(AllBytesAre(clean, 0, size, 0));
        Mem_Free(clean);
    }
}

TEST_F(MemoryManagerTest, HeapBytesFallBackAfterFreeWhilePeakStays)
{
    const int64_t before = Mem_HeapBytes();
    void* a = KAVO_ALLOC(100000, false);
    void* b = KAVO_ALLOC(3000, false);
    EXPECT_EQ(Mem_HeapBytes(), before + 103000);
    const int64_t peak = PeakBytes();
    EXPECT_GE(peak, before + 103000);
    Mem_Free(a);
    Mem_Free(b);
    EXPECT_EQ(Mem_HeapBytes(), before);
    EXPECT_EQ(PeakBytes(), peak);
}

// Runs in a fresh process, where nothing has enabled the pools yet.
TEST(MemoryManagerStartupTest, BlockFromBeforeEnablingIsFreedAfterwards)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            void* early = KAVO_ALLOC(8, false);
            const bool earlyOnHeap = Mem_IsHeapBlock(early) && WordBefore(early, 24) == 8;
            Mem_EnablePools();
            const int32_t pooledBefore = g_Bucket8.UsedCount();
            void* late = KAVO_ALLOC(8, false);
            const bool latePooled = !Mem_IsHeapBlock(late) && g_Bucket8.UsedCount() == pooledBefore + 1;
            const int64_t heapBefore = Mem_HeapBytes();
            Mem_Free(early);
            const bool earlyReleased = Mem_HeapBytes() == heapBefore - 8 && g_Bucket8.UsedCount() == pooledBefore + 1;
            Mem_Free(late);
            std::exit(earlyOnHeap && latePooled && earlyReleased ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(MemoryManagerTest, FreeTracesEveryChunkThroughAGrowingTable)
{
    // 16 chunks of the 16,384-byte pool outgrow the table's first 16 entries.
    const size_t count = CBucket16384::kElementsPerChunk * 17;
    std::vector<void*> blocks;
    for (size_t i = 0; i < count; ++i)
        blocks.push_back(KAVO_ALLOC(16384, false));
    const int32_t freeBefore = g_Bucket16384.FreeCount();
    const int64_t heapBefore = Mem_HeapBytes();
    // Free in scattered order so that lookups hit every part of the table.
    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(7));
    for (void* block : blocks)
        Mem_Free(block);
    EXPECT_EQ(g_Bucket16384.FreeCount(), freeBefore + static_cast<int32_t>(count));
    EXPECT_EQ(Mem_HeapBytes(), heapBefore);
    g_Bucket16384.CheckFreeList();
}

TEST_F(MemoryManagerTest, FreeAcceptsBlocksFromTheCHeap)
{
    const int64_t before = Mem_HeapBytes();
    void* foreign = std::malloc(200);
    ASSERT_NE(foreign, nullptr);
    std::memset(foreign, 0, 200);
    Mem_Free(foreign);
    Mem_Free(nullptr);
    EXPECT_EQ(Mem_HeapBytes(), before);
}

// --- Reallocation -----------------------------------------------------------------

TEST_F(MemoryManagerTest, ReallocWithinTheSameElementKeepsTheBlock)
{
    void* block = KAVO_ALLOC(10, false);
    EXPECT_EQ(Mem_Realloc(block, 16, __FILE__, __LINE__), block);
    Mem_Free(block);
}

TEST_F(MemoryManagerTest, ReallocCopiesTheOldBytesAndZeroFillsTheRest)
{
    struct Case {
        size_t from;
        size_t to;
        size_t kept;     // bytes that must survive
        size_t zeroedTo; // the bytes from kept up to here read as zero
    };
    const Case cases[] = {
        {10, 12, 10, 16},              // pool element to a new element of the same pool: all of it
        {100, 300, 100, 512},          // pool to pool
        {1000, 3000, 1000, 3000},      // heap to heap, growing
        {3000, 1000, 1000, 1000},      // heap to heap, shrinking
        {600, 16384, 600, 16384},      // heap to pool
        {16384, 700, 700, 700},        // pool to heap
        {70000, 300000, 70000, 300000}, // large heap blocks, growing
        {300000, 90000, 90000, 90000},  // large heap blocks, shrinking
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        // Leave dirty memory where the new block is likely to land: pools and
        // the C heap both hand back what was freed last.
        void* dirty = KAVO_ALLOC(c.to, false);
        ASSERT_NE(dirty, nullptr);
        std::memset(dirty, 0xAB, c.to);
        Mem_Free(dirty);
        auto* block = static_cast<unsigned char*>(KAVO_ALLOC(c.from, true));
        for (size_t i = 0; i < c.from; ++i)
            block[i] = static_cast<unsigned char>(i * 7 + 1);
        const int64_t heapBefore = BlockHeapBytes();
        auto* moved = static_cast<unsigned char*>(Mem_Realloc(block, c.to, __FILE__, __LINE__));
        ASSERT_NE(moved, nullptr);
        EXPECT_NE(moved, block);
        bool same = true;
        for (size_t i = 0; i < c.kept; ++i)
            same = same && moved[i] == static_cast<unsigned char>(i * 7 + 1);
        EXPECT_TRUE(same);
        EXPECT_TRUE(AllBytesAre(moved, c.kept, c.zeroedTo, 0));
        const int64_t heapDelta = (Mem_IsHeapBlock(moved) ? static_cast<int64_t>(c.to) : 0) -
                                  (c.from > 512 && c.from != 16384 ? static_cast<int64_t>(c.from) : 0);
        EXPECT_EQ(BlockHeapBytes(), heapBefore + heapDelta);
        Mem_Free(moved);
    }
}

TEST_F(MemoryManagerTest, ReallocToZeroFreesAndFromNullAllocatesZeroFilled)
{
    const int64_t before = Mem_HeapBytes();
    void* block = Mem_Realloc(nullptr, 700, __FILE__, __LINE__);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(Mem_IsHeapBlock(block));
    EXPECT_TRUE(AllBytesAre(block, 0, 700, 0));
    EXPECT_EQ(Mem_HeapBytes(), before + 700);
    EXPECT_EQ(Mem_Realloc(block, 0, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(Mem_HeapBytes(), before);

    const int32_t used = g_Bucket64.UsedCount();
    void* pooled = KAVO_ALLOC(40, false);
    EXPECT_EQ(Mem_Realloc(pooled, 0, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(g_Bucket64.UsedCount(), used);
}

TEST_F(MemoryManagerTest, ReallocInPlaceStoresTheNewBlock)
{
    char* text = Mem_StrDup("abc");
    ASSERT_NE(text, nullptr);
    char* const old = text;
    Mem_ReallocInPlace(text, 1000, __FILE__, __LINE__);
    EXPECT_NE(text, old);
    EXPECT_STREQ(text, "abc");
    Mem_Free(text);
}

TEST_F(MemoryManagerTest, ReallocOfAnAlignedBlockKeepsItsBytes)
{
    auto* block = static_cast<unsigned char*>(Mem_AllocAligned(1000, 256, __FILE__, __LINE__, false));
    ASSERT_NE(block, nullptr);
    for (size_t i = 0; i < 1000; ++i)
        block[i] = static_cast<unsigned char>(i);
    auto* moved = static_cast<unsigned char*>(Mem_Realloc(block, 2000, __FILE__, __LINE__));
    ASSERT_NE(moved, nullptr);
    bool same = true;
    for (size_t i = 0; i < 1000; ++i)
        same = same && moved[i] == static_cast<unsigned char>(i);
    EXPECT_TRUE(same);
    Mem_Free(moved);
}

TEST(MemoryManagerDeathTest, ReallocOfAForeignAddressStopsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    StderrConsole console;
    EXPECT_DEATH(
        {
            ConsoleSwap swap(DebugConsole, &console);
            alignas(16) unsigned char stranger[64] = {};
            Mem_Realloc(stranger + 32, 100, __FILE__, __LINE__);
        },
        "Why are we reallocing a block that we didn't alloc\\?!");
}

// --- Aligned blocks ------------------------------------------------------------------

TEST_F(MemoryManagerTest, AlignedBlocksAreAlignedZeroedAndFreed)
{
    struct Case {
        size_t size;
        size_t alignment;
        bool heap;
    };
    const Case cases[] = {
        {100, 128, false}, {300, 64, false}, {1000, 128, true}, {5000, 4096, true}, {16, 16, false}, {700, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " aligned to " + std::to_string(c.alignment));
        const int64_t before = BlockHeapBytes();
        auto* block = static_cast<unsigned char*>(Mem_AllocAligned(c.size, c.alignment, __FILE__, __LINE__, true));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % c.alignment, 0u);
        EXPECT_TRUE(AllBytesAre(block, 0, c.size, 0));
        EXPECT_EQ(Mem_IsHeapBlock(block), c.heap);
        if (c.heap) {
            EXPECT_EQ(BlockHeapBytes(), before + static_cast<int64_t>(c.size + c.alignment - 1));
            if (WordBefore(block, 8) == 0x1234ABCDu) {
                const uint32_t flagged = WordBefore(block, 4);
                EXPECT_NE(flagged & 0x80000000u, 0u);
                EXPECT_GE(flagged & 0x7FFFFFFFu, 16u);
                EXPECT_EQ((flagged & 0x7FFFFFFFu) % 16, 0u);
            } else {
                EXPECT_EQ(WordBefore(block, 20), 0xDEADC0DEu);
                EXPECT_EQ(WordBefore(block, 16), 0xBAADB00Bu);
            }
        }
        Mem_Free(block);
        EXPECT_EQ(BlockHeapBytes(), before);
    }
}

// --- Specific pools -------------------------------------------------------------------

TEST_F(MemoryManagerTest, SpecificPoolsHandOutAlignedBlocksAndRefuseStrangers)
{
    const int32_t freeBefore = g_VMStackBucket.FreeCount();
    auto* stack = static_cast<unsigned char*>(g_VMStackBucket.Alloc(true));
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stack) % 32768, 0u);
    EXPECT_TRUE(AllBytesAre(stack, 0, 32768, 0));
    // An empty pool makes a chunk of 31 blocks and hands out one of them.
    EXPECT_EQ(g_VMStackBucket.FreeCount(), freeBefore == 0 ? 30 : freeBefore - 1);
    const int64_t poolBytesHeld = Mem_BucketPoolBytes();

    void* stranger = KAVO_ALLOC(32768, false);
    EXPECT_FALSE(g_VMStackBucket.Free(stranger));
    Mem_Free(stranger);
    EXPECT_TRUE(g_VMStackBucket.Free(stack));
    EXPECT_EQ(Mem_BucketPoolBytes(), poolBytesHeld + 32768);
    g_VMStackBucket.CheckFreeList();

    auto* cell = static_cast<unsigned char*>(g_ValueCellBucket.Alloc(false));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(cell) % 16, 0u);
    EXPECT_FALSE(Mem_IsHeapBlock(cell));
    const int32_t freeCells = g_ValueCellBucket.FreeCount();
    EXPECT_TRUE(g_ValueCellBucket.Free(cell));
    EXPECT_EQ(g_ValueCellBucket.FreeCount(), freeCells + 1);
}

TEST(MemoryManagerDeathTest, StrayFreeElementStopsTheProcess)
{
    Mem_EnablePools();
    EXPECT_DEATH(
        {
            static unsigned char stray[64];
            void* element = KAVO_ALLOC(8, false);
            Mem_Free(element);
            // The freed element is on top of the free list; its link now leads astray.
            ASAN_UNPOISON_MEMORY_REGION(element, 8);
            void* link = stray;
            std::memcpy(element, &link, sizeof link);
            g_Bucket8.CheckFreeList();
        },
        "");
}

TEST(MemoryManagerDeathTest, SanitizerSeesUseAfterFreeInsideAPool)
{
    if (!kSanitized)
        GTEST_SKIP() << "free pool elements are poisoned only in sanitizer builds";
    Mem_EnablePools();
    EXPECT_DEATH(
        {
            auto* element = static_cast<volatile unsigned char*>(KAVO_ALLOC(24, false));
            Mem_Free(const_cast<unsigned char*>(element));
            element[12] = 1;
        },
        "use-after-poison");
}

// --- Totals and reports -------------------------------------------------------------------

struct Reported {
    std::vector<std::pair<std::string, int64_t>> values;
};

void RecordValue(void* userData, const char* name, int64_t value)
{
    static_cast<Reported*>(userData)->values.emplace_back(name, value);
}

TEST_F(MemoryManagerTest, ReportStatsCallsBackAndPrintsEachNonZeroTotal)
{
    // Leave something waiting in a pool so that the free total is non-zero.
    Mem_Free(KAVO_ALLOC(24, false));
    Reported reported;
    reported.values.reserve(8);
    CapturingConsole console;
    console.text.reserve(1024);
    {
        ConsoleSwap swap(RunnerConsole, &console);
        Mem_ReportStats(RecordValue, &reported, false);
    }
    ASSERT_EQ(reported.values.size(), 3u);
    EXPECT_EQ(reported.values[0].first, "totalUsed");
    EXPECT_EQ(reported.values[1].first, "free");
    EXPECT_EQ(reported.values[2].first, "peakUsage");
    EXPECT_GT(reported.values[0].second, 0);
    EXPECT_GT(reported.values[1].second, 0);
    EXPECT_EQ(reported.values[2].second, PeakBytes());

    const char* labels[] = {"Total memory used", "Free memory", "Peak memory used"};
    size_t lineStart = 0;
    for (size_t i = 0; i < 3; ++i) {
        const size_t lineEnd = console.text.find('\n', lineStart);
        ASSERT_NE(lineEnd, std::string::npos) << console.text;
        const std::string line = console.text.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        char label[64] = {};
        long long value = 0;
        unsigned long long hex = 0;
        char megabytes[64] = {};
        int hexStart = 0;
        int hexEnd = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%63[A-Za-z ] = %lld (0x%n%llx%n) bytes %63[0-9.]MB", label, &value,
                              &hexStart, &hex, &hexEnd, megabytes),
                  4)
            << line;
        EXPECT_EQ(std::string(label), std::string(labels[i]) + " ");
        EXPECT_EQ(value, reported.values[i].second);
        EXPECT_EQ(hex, static_cast<unsigned long long>(value));
        EXPECT_GE(hexEnd - hexStart, 8) << line;
        char expectedMegabytes[64];
        std::snprintf(expectedMegabytes, sizeof expectedMegabytes, "%.2f",
                      static_cast<double>(static_cast<float>(value) * (1.0f / 1024.0f) * (1.0f / 1024.0f)));
        EXPECT_STREQ(megabytes, expectedMegabytes);
        EXPECT_TRUE(line.size() > 2 && line.compare(line.size() - 2, 2, "MB") == 0) << line;
    }
    EXPECT_EQ(lineStart, console.text.size());

    CapturingConsole quietConsole;
    ConsoleSwap swap(RunnerConsole, &quietConsole);
    Mem_ReportStats(nullptr, nullptr, true);
    EXPECT_EQ(quietConsole.text, "");
}

TEST_F(MemoryManagerTest, TotalsCountPoolFreeBytesAsFree)
{
    int64_t used = 0;
    int64_t free = 0;
    Mem_GetTotals(&used, &free, nullptr);
    EXPECT_GT(used, 0);
    EXPECT_GE(free, Mem_BucketPoolBytes());

    // Measured against no cache at all, whatever counter the object model
    // registered; that counter is put back afterwards.
    static int64_t cachedCells = 0;
    const Mem_CellCacheCounter registered = Mem_SetCellCacheCounter(nullptr);
    int64_t freeWithoutCache = 0;
    Mem_GetTotals(nullptr, &freeWithoutCache, nullptr);
    cachedCells = 1000;
    Mem_SetCellCacheCounter([] { return cachedCells; });
    int64_t freeWithCache = 0;
    Mem_GetTotals(nullptr, &freeWithCache, nullptr);
    Mem_SetCellCacheCounter(registered);
    EXPECT_EQ(freeWithCache - freeWithoutCache, 16000);
}

TEST_F(MemoryManagerTest, FailedRequestPrintsTotalsAndReportsTheSize)
{
    struct Case {
        size_t size;
        bool needsRealHeap; // sanitizer allocators stop on absurd sizes
    };
    const Case cases[] = {{SIZE_MAX - 8, false}, {size_t{1} << 62, true}};
    // One live heap block, so that the peak is not zero and is printed.
    void* live = KAVO_ALLOC(4096, false);
    for (const Case& c : cases) {
        if (c.needsRealHeap && kSanitized)
            continue;
        SCOPED_TRACE("size " + std::to_string(c.size));
        Error_ClearLast();
        CapturingConsole console;
        console.text.reserve(1024);
        {
            ConsoleSwap swap(RunnerConsole, &console);
            EXPECT_EQ(KAVO_ALLOC(c.size, false), nullptr);
        }
        const std::string expected =
            "Memory allocation failed: Attempting to allocate " + std::to_string(c.size) + " bytes\n";
        EXPECT_EQ(Error_GetLastText(), expected);
        EXPECT_NE(console.text.find("Total memory used = "), std::string::npos) << console.text;
        EXPECT_NE(console.text.find("Peak memory used = "), std::string::npos) << console.text;
        EXPECT_NE(console.text.find(expected), std::string::npos) << console.text;
    }
    Mem_Free(live);
}

// --- Thin entries ---------------------------------------------------------------------------

TEST_F(MemoryManagerTest, ThinEntriesBehaveAsTheirCoreCalls)
{
    auto* zeroed = static_cast<unsigned char*>(Mem_Calloc(30, 40));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_TRUE(AllBytesAre(zeroed, 0, 1200, 0));
    EXPECT_EQ(Mem_Calloc(SIZE_MAX / 2, 4), nullptr);
    char* copy = Mem_StrDup("memory");
    EXPECT_STREQ(copy, "memory");
    void* grown = Mem_ReallocPlain(Mem_Malloc(20), 2000);
    EXPECT_TRUE(Mem_IsHeapBlock(grown));
    const int64_t before = Mem_HeapBytes();
    Mem_FreeAlias1(zeroed);
    Mem_FreeAlias2(copy);
    Mem_FreeJson(grown);
    EXPECT_EQ(Mem_HeapBytes(), before - 1200 - 2000);
}

TEST_F(MemoryManagerTest, OperatorNewUsesThePoolsAndZeroFills)
{
    if (kSanitized)
        GTEST_SKIP() << "sanitizer builds keep the run-time library's operator new";
    const int32_t used = g_Bucket32.UsedCount();
    auto* pair = new std::array<uint64_t, 4>;
    EXPECT_EQ(g_Bucket32.UsedCount(), used + 1);
    EXPECT_TRUE(AllBytesAre(pair->data(), 0, sizeof *pair, 0));
    delete pair;
    EXPECT_EQ(g_Bucket32.UsedCount(), used);

    struct alignas(256) Wide {
        unsigned char bytes[600];
    };
    auto* wide = new Wide;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 256, 0u);
    EXPECT_TRUE(Mem_IsHeapBlock(wide));
    delete wide;
}

// --- Threads ---------------------------------------------------------------------------------

TEST_F(MemoryManagerTest, ThreadsAllocateReallocAndFreeEachOthersBlocks)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    constexpr size_t kSlots = 64;
    const size_t sizes[] = {1, 8, 12, 16, 30, 64, 100, 200, 400, 512, 513, 1000, 4000, 16383, 16384, 20000};

    const int64_t heapBefore = BlockHeapBytes();
    std::array<int32_t, kGeneralBucketCount> usedBefore{};
    std::array<int32_t, kGeneralBucketCount> usedAfter{};
    for (int i = 0; i < kGeneralBucketCount; ++i)
        usedBefore[static_cast<size_t>(i)] = Bucket_General(i)->UsedCount();
    std::mutex exchangeLock;
    std::vector<std::pair<unsigned char*, size_t>> exchange;
    std::atomic<int> corrupted{0};

    auto fill = [](unsigned char* block, size_t size, unsigned char tag) { std::memset(block, tag, std::min<size_t>(size, 64)); };
    auto intact = [](const unsigned char* block, size_t size, unsigned char tag) {
        return AllBytesAre(block, 0, std::min<size_t>(size, 64), tag);
    };

    auto worker = [&](int id) {
        std::mt19937 random(static_cast<unsigned>(id) * 977u + 1u);
        std::vector<std::pair<unsigned char*, size_t>> slots(kSlots, {nullptr, 0});
        const auto tagOf = [](const unsigned char* block) { return static_cast<unsigned char>(reinterpret_cast<uintptr_t>(block) >> 4); };
        for (int round = 0; round < kRounds; ++round) {
            auto& [block, size] = slots[random() % kSlots];
            if (block != nullptr) {
                if (!intact(block, size, tagOf(block)))
                    corrupted.fetch_add(1);
                const unsigned action = random() % 4;
                if (action == 0) {
                    // Hand the block to whichever thread looks next.
                    std::lock_guard<std::mutex> hold(exchangeLock);
                    exchange.emplace_back(block, size);
                } else if (action == 1) {
                    const size_t grown = sizes[random() % std::size(sizes)];
                    auto* moved = static_cast<unsigned char*>(Mem_Realloc(block, grown, __FILE__, __LINE__));
                    if (moved == nullptr || !intact(moved, std::min(size, grown), tagOf(block)))
                        corrupted.fetch_add(1);
                    if (moved == nullptr)
                        Mem_Free(block);
                    else
                        fill(moved, grown, tagOf(moved));
                    block = moved;
                    size = grown;
                    continue;
                } else {
                    Mem_Free(block);
                }
                block = nullptr;
            }
            {
                std::lock_guard<std::mutex> hold(exchangeLock);
                if (!exchange.empty()) {
                    auto [foreign, foreignSize] = exchange.back();
                    exchange.pop_back();
                    if (!intact(foreign, foreignSize, tagOf(foreign)))
                        corrupted.fetch_add(1);
                    Mem_Free(foreign);
                }
            }
            size = sizes[random() % std::size(sizes)];
            block = static_cast<unsigned char*>(KAVO_ALLOC(size, false));
            if (block == nullptr) {
                corrupted.fetch_add(1);
                continue;
            }
            fill(block, size, tagOf(block));
        }
        for (auto& [block, size] : slots) {
            if (block != nullptr && !intact(block, size, tagOf(block)))
                corrupted.fetch_add(1);
            Mem_Free(block);
        }
    };

    {
        std::vector<std::thread> threads;
        for (int id = 0; id < kThreads; ++id)
            threads.emplace_back(worker, id);
        for (auto& thread : threads)
            thread.join();
    }
    for (auto& [block, size] : exchange)
        Mem_Free(block);
    exchange.clear();
    exchange.shrink_to_fit();

    EXPECT_EQ(corrupted.load(), 0);
    EXPECT_EQ(BlockHeapBytes(), heapBefore);
    // The workers have ended: whatever their caches held is free again.
    for (int i = 0; i < kGeneralBucketCount; ++i)
        usedAfter[static_cast<size_t>(i)] = Bucket_General(i)->UsedCount();
    EXPECT_EQ(usedAfter, usedBefore);
    for (int i = 0; i < kGeneralBucketCount; ++i)
        Bucket_General(i)->CheckFreeList();
    EXPECT_TRUE(Mem_CheckChunkIndex());
}

// A thread's last code (here a thread-key destructor, which runs after the
// thread's C++ thread-end code) still allocates and frees once its cache has
// been given back: those requests go to the pools directly.
pthread_key_t g_LastWordsKey;

void FreeAtThreadEnd(void* block)
{
    Mem_Free(block);
    Mem_Free(KAVO_ALLOC(24, false));
    Mem_Free(KAVO_ALLOC(16384, true));
}

// After a thread that allocated and freed in every pool has ended, all that
// the pools count as free can be had again without a new chunk, and nothing
// counts as used. True when that holds.
bool EndedThreadLeavesItsElementsFree()
{
    Mem_EnablePools();
    pthread_key_create(&g_LastWordsKey, FreeAtThreadEnd);
    std::array<int32_t, std::size(kGeneralPools)> usedBefore{};
    for (size_t i = 0; i < std::size(kGeneralPools); ++i)
        usedBefore[i] = kGeneralPools[i].pool->UsedCount();
    std::thread worker([] {
        for (const PoolCase& c : kGeneralPools) {
            // More than a cache keeps, and a fresh range left half taken.
            const size_t count = c.request == 16384 ? 40 : 700;
            std::vector<void*> blocks;
            for (size_t i = 0; i < count; ++i)
                blocks.push_back(KAVO_ALLOC(c.request, i % 2 == 0));
            for (void* block : blocks)
                Mem_Free(block);
            Mem_Free(KAVO_ALLOC(c.request, false));
        }
        pthread_setspecific(g_LastWordsKey, KAVO_ALLOC(100, false));
    });
    worker.join();
    bool ok = true;
    for (size_t i = 0; i < std::size(kGeneralPools); ++i) {
        const PoolCase& c = kGeneralPools[i];
        const int32_t used = c.pool->UsedCount();
        const int32_t free = c.pool->FreeCount();
        std::vector<void*> drained;
        void* next = AllocUntilNewChunk(c, drained);
        if (used != usedBefore[i] || next == nullptr || static_cast<int32_t>(drained.size()) != free) {
            std::fprintf(stderr, "pool %d: used %d (was %d), free %d, reachable %zu\n", c.pool->ElementSize(), used,
                         usedBefore[i], free, drained.size());
            ok = false;
        }
        c.pool->CheckFreeList();
    }
    return ok && Mem_CheckChunkIndex();
}

// Runs in a fresh process, the only place where no other thread can hold
// cached elements.
TEST(MemoryManagerStartupTest, AnEndedThreadsCachedElementsAreFreeAgain)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(EndedThreadLeavesItsElementsFree() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

} // namespace

// Fixed-size block pools. A pool owns a list of chunks (linked through their
// first word, never given back) and a LIFO free list linked through the first
// 8 bytes of each free element. Every element is aligned to its own size.
// General pools serve the memory manager's size classes and enter their chunks
// in its chunk table so that a block can be traced back to its pool by address;
// the two specific pools (interpreter stack blocks, value cells) serve a single
// owner through CBucket::Alloc and recognise their blocks by walking their own
// chunks.
// The elements of the newest chunk that were never handed out form the fresh
// range below the free list: they are counted as free but not linked. Chunks
// are taken from the heap uncleared; an element gets its bytes when it
// leaves the range (zeros when asked zero-filled, else the fresh fill 0x78),
// so a new chunk costs no pass over its memory. Fresh elements are never
// written until handed out.
// A general pool also keeps a short reserve of chunk blocks that another
// thread (the collector's) has obtained and faulted in ahead of need
// (PrepareReserve): a pool that runs dry takes one of those instead of
// faulting fresh pages on the allocating thread. A reserved block is not a
// chunk yet: it holds no elements, is in no count and not in the chunk
// table until taken.
// Invariant: used count + free count = elements in all chunks. The pool's own
// free count is its linked elements plus its fresh range; elements it lent to
// the threads' caches (memory_manager.cpp) are in its own used count, and
// UsedCount/FreeCount move those still waiting in a cache over to free. Each
// pool's lists, range and counts change only under its own "BucketMutex".
// May call: the memory manager (chunks come from its heap path, table entries
// go into its chunk table), engine/platform/mutex.
#pragma once

#include "engine/platform/mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// A run of free elements moved at once between a pool and a thread's
// cache (memory_manager.cpp): a linked chain, or a fresh range of elements
// that were never handed out, never both.
struct CBucketBatch {
    void* head = nullptr; // linked chain, top first
    void* tail = nullptr; // its last element
    uintptr_t freshLow = 0;  // fresh elements lie at [freshLow, freshHigh)
    uintptr_t freshHigh = 0;
    int32_t count = 0;
};

// What a general pool's chunk reserve has done since start-up.
struct CBucketReserveStats {
    int64_t prepared = 0;     // blocks obtained and faulted in ahead of need
    int64_t taken = 0;        // chunks made from a reserved block
    int64_t madeOnDemand = 0; // chunks made on the allocating thread
    int32_t waiting = 0;      // blocks in the reserve now
    int32_t target = 0;       // blocks the preparing thread keeps ready
};

class CBucketBase {
public:
    constexpr CBucketBase() = default;
    CBucketBase(const CBucketBase&) = delete;
    CBucketBase& operator=(const CBucketBase&) = delete;

    // Clears the chunk list, the free list and the counts and creates the lock.
    virtual void Init();
    // Stops the process (after setting g_BucketCorrupted) when a free element
    // of the pool, or of the calling thread's cache of it, lies outside every
    // chunk or a list holds more elements than counted.
    virtual void CheckFreeList() = 0;
    virtual int ElementSize() const = 0;
    // Takes the block back onto the free list; false (and no change) when a
    // specific pool does not own it.
    virtual bool Free(void* block) = 0;

    // Initialises the pool once; safe to call from any thread.
    void EnsureReady();
    bool IsReady() const { return m_ready.load(std::memory_order_acquire); }
    // Counts read under the pool lock (0 before the pool is ready). Elements
    // waiting in the threads' caches of a general pool count as free.
    int32_t UsedCount();
    int32_t FreeCount();

    // Reserve of chunk blocks (general pools). RefreshReserveTarget sets how
    // many blocks to keep ready from the chunks made since its last call (the
    // most made between two calls, decaying by a sixteenth a call, at most
    // limit); PrepareReserve then obtains and faults in blocks until the
    // reserve holds that many, without holding the pool lock meanwhile, and
    // answers how many it added; it stops early once stop (when given)
    // answers true, asked before each block.
    using StopPreparing = bool (*)();
    int32_t RefreshReserveTarget(int32_t limit);
    int32_t PrepareReserve(size_t elementSize, size_t chunkBytes, StopPreparing stop = nullptr);
    CBucketReserveStats ReserveStats();

    // The most blocks a reserve holds.
    static constexpr int32_t kMaxReserve = 32;

protected:
    ~CBucketBase() = default;

    void CheckFreeListOf(size_t elementSize, size_t chunkBytes);
    bool FreeInto(void* block, size_t elementSize, size_t chunkBytes, bool general);
    void* PopElementOf(size_t elementSize, size_t chunkBytes, bool general, bool zeroFill);
    int32_t TakeBatchOf(size_t elementSize, size_t chunkBytes, int32_t wanted, CBucketBatch* batch);
    void ReturnChainOf(size_t elementSize, void* head, void* tail, int32_t count);
    void ReturnFreshOf(size_t elementSize, uintptr_t low, uintptr_t high);

private:
    void PushFree(void* element, size_t elementSize);
    void NoteSegment(void* tail, int32_t count);
    // Makes a chunk from a reserved block when there is one (setting
    // *fromReserve), else from the heap path.
    bool MakeChunk(size_t elementSize, size_t chunkBytes, bool general, bool* fromReserve);
    static void NoteReserveTaken(bool fromReserve);
    int32_t TakeBatchLocked(size_t elementSize, size_t chunkBytes, int32_t wanted, CBucketBatch* batch,
                            bool* fromReserve);
    int32_t FreshCount(size_t elementSize) const;

    // The free list's top as runs of known length and last element, most
    // recent first: each chain a thread's cache gave back is one run, so a
    // batch taken for a cache is unlinked whole instead of walking (and
    // fetching from memory) every element to find its end. A single push or
    // pop at the head lengthens or shortens the top run; elements below all
    // runs are not described. Held in memory from the C heap (the pools
    // cannot serve themselves); when it cannot grow, the runs are forgotten.
    struct Segment {
        void* tail;
        int32_t count;
    };
    Segment* m_segments = nullptr;
    int32_t m_segmentCount = 0;
    int32_t m_segmentCapacity = 0;

    void* m_chunks = nullptr;
    void* m_freeList = nullptr;
    int32_t m_usedCount = 0;
    int32_t m_freeCount = 0;
    Mutex m_mutex;
    std::atomic<bool> m_ready{false};
    // The fresh range of the newest chunk, handed out from the top down.
    uintptr_t m_freshLow = 0;
    uintptr_t m_freshHigh = 0;

    // Under the pool lock, except m_reserveTarget and m_madeSeen, which only
    // the preparing thread uses.
    void* m_reserve[kMaxReserve] = {};
    int32_t m_reserveCount = 0;
    int64_t m_reservePrepared = 0;
    int64_t m_reserveTaken = 0;
    int64_t m_madeOnDemand = 0;
    std::atomic<int32_t> m_reserveTarget{0};
    int64_t m_madeSeen = 0;
};

template <size_t ElemSize, size_t ChunkBytes, bool General>
class CBucket final : public CBucketBase {
    static_assert((ElemSize & (ElemSize - 1)) == 0 && ElemSize >= 8, "elements hold a link and align to their size");
    static_assert(ChunkBytes % ElemSize == 0);

public:
    static constexpr size_t kElementSize = ElemSize;
    static constexpr size_t kChunkBytes = ChunkBytes;
    static constexpr bool kGeneral = General;
    static constexpr size_t kElementsPerChunk = ChunkBytes / ElemSize - 1;
    // 16 bytes of chunk header, then the element area.
    static constexpr size_t kChunkBlockBytes = 16 + ChunkBytes + ElemSize;

    constexpr CBucket() = default;

    void CheckFreeList() override { CheckFreeListOf(ElemSize, ChunkBytes); }
    int ElementSize() const override { return static_cast<int>(ElemSize); }
    bool Free(void* block) override { return FreeInto(block, ElemSize, ChunkBytes, General); }

    // Hands out one element to the pool's single owner.
    void* Alloc(bool zeroFill)
        requires(!General)
    {
        EnsureReady();
        return PopElementOf(ElemSize, ChunkBytes, General, zeroFill);
    }

    // Pops an element, making a chunk first when the pool has none free; null
    // when no chunk could be obtained. The pool must be ready.
    void* Pop(bool zeroFill) { return PopElementOf(ElemSize, ChunkBytes, General, zeroFill); }

    // Moves up to `wanted` free elements into a batch for a thread's cache:
    // linked ones first, else fresh ones (making a chunk when there are
    // none). Answers the count, 0 when no chunk could be obtained.
    int32_t TakeBatch(int32_t wanted, CBucketBatch* batch)
        requires(General)
    {
        return TakeBatchOf(ElemSize, ChunkBytes, wanted, batch);
    }
    // Fills the chunk reserve up to its target (see CBucketBase).
    int32_t PrepareReserve(StopPreparing stop = nullptr)
        requires(General)
    {
        return CBucketBase::PrepareReserve(ElemSize, ChunkBytes, stop);
    }
    // Puts a chain of elements (linked, poisoned) back on top of the free list.
    void ReturnChain(void* head, void* tail, int32_t count)
        requires(General)
    {
        ReturnChainOf(ElemSize, head, tail, count);
    }
    // Gives back fresh elements that a thread's cache will not hand out: they
    // rejoin the pool's fresh range when they were taken from its top and
    // nothing was taken since, else get their fresh fill and go on the free
    // list.
    void ReturnFresh(uintptr_t low, uintptr_t high)
        requires(General)
    {
        ReturnFreshOf(ElemSize, low, high);
    }
};

using CBucket8 = CBucket<8, 131072, true>;
using CBucket16 = CBucket<16, 262144, true>;
using CBucket32 = CBucket<32, 262144, true>;
using CBucket64 = CBucket<64, 524288, true>;
using CBucket128 = CBucket<128, 524288, true>;
using CBucket256 = CBucket<256, 1048576, true>;
using CBucket512 = CBucket<512, 2097152, true>;
using CBucket16384 = CBucket<16384, 262144, true>;
using CVMStackBucket = CBucket<32768, 1048576, false>;
using CValueCellBucket = CBucket<16, 1048576, false>;

// The pools live for the whole process: they are never destroyed, so blocks
// freed by other objects' destructors at exit still find them.
extern CBucket8& g_Bucket8;
extern CBucket16& g_Bucket16;
extern CBucket32& g_Bucket32;
extern CBucket64& g_Bucket64;
extern CBucket128& g_Bucket128;
extern CBucket256& g_Bucket256;
extern CBucket512& g_Bucket512;
extern CBucket16384& g_Bucket16384;
extern CVMStackBucket& g_VMStackBucket;
extern CValueCellBucket& g_ValueCellBucket;

// The eight general pools, smallest element first.
constexpr int kGeneralBucketCount = 8;
CBucketBase* Bucket_General(int index);
// The index of a general pool, -1 for any other.
int Bucket_GeneralIndex(const CBucketBase* pool);

// The byte a fresh element reads as, apart from its link word, when it was
// not asked to be zero-filled.
constexpr unsigned char kBucketFreshFill = 0x78;
// Gives an element leaving a fresh range [rangeLow, ...) the bytes it would
// have had if its whole chunk had been filled and linked when it was made:
// the fill byte, and in its first word the element below it (null for the
// lowest). The element must not be poisoned.
void Bucket_FillFresh(void* element, size_t elementSize, uintptr_t rangeLow);

// Set to 1 by CheckFreeList just before it stops the process.
extern std::atomic<int> g_BucketCorrupted;

// Called (outside every pool lock) after a pool has made a chunk from its
// reserve, so that the preparing thread can refill it; null for none.
using BucketReserveHook = void (*)();
BucketReserveHook Bucket_SetReserveHook(BucketReserveHook hook);

// Manager side, implemented in memory_manager.cpp: the manager's lock (taken
// after a pool's own) and the entry of a general pool's new chunk in the
// chunk table. Mem_AddChunk answers false when the table cannot grow.
Mutex& Mem_ManagerMutex();
bool Mem_AddChunk(void* chunkStart, size_t chunkBlockBytes);
// The elements of a general pool waiting in all threads' caches; 0 for other
// pools.
int32_t Mem_ThreadCachedCount(int generalIndex);
// The calling thread's cached chain of a general pool (null and 0 when it
// holds none), for the free-list check.
void* Mem_ThreadCachedChain(int generalIndex, int32_t* count);

// Fixed-size block pools. A pool owns a list of chunks (linked through their
// first word, never given back) and a LIFO free list linked through the first
// 8 bytes of each free element. Every element is aligned to its own size.
// General pools serve the memory manager's size classes and enter their chunks
// in its chunk table so that a block can be traced back to its pool by address;
// the two specific pools (interpreter stack blocks, value cells) serve a single
// owner through CBucket::Alloc and recognise their blocks by walking their own
// chunks.
// Invariant: used count + free count = elements in all chunks; each pool's
// lists and counts change only under its own "BucketMutex".
// May call: the memory manager (chunks come from its heap path, table entries
// go into its chunk table), engine/platform/mutex.
#pragma once

#include "engine/platform/mutex.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class CBucketBase {
public:
    constexpr CBucketBase() = default;
    CBucketBase(const CBucketBase&) = delete;
    CBucketBase& operator=(const CBucketBase&) = delete;

    // Clears the chunk list, the free list and the counts and creates the lock.
    virtual void Init();
    // Stops the process (after setting g_BucketCorrupted) when a free element
    // lies outside every chunk or the list holds more elements than counted.
    virtual void CheckFreeList() = 0;
    virtual int ElementSize() const = 0;
    // Takes the block back onto the free list; false (and no change) when a
    // specific pool does not own it.
    virtual bool Free(void* block) = 0;

    // Initialises the pool once; safe to call from any thread.
    void EnsureReady();
    bool IsReady() const { return m_ready.load(std::memory_order_acquire); }
    // Counts read under the pool lock (0 before the pool is ready).
    int32_t UsedCount();
    int32_t FreeCount();

protected:
    ~CBucketBase() = default;

    void CheckFreeListOf(size_t elementSize, size_t chunkBytes);
    bool FreeInto(void* block, size_t elementSize, size_t chunkBytes, bool general);
    void* PopElementOf(size_t elementSize, size_t chunkBytes, bool general, bool zeroFill);

private:
    void PushFree(void* element, size_t elementSize);
    bool MakeChunk(size_t elementSize, size_t chunkBytes, bool general);

    void* m_chunks = nullptr;
    void* m_freeList = nullptr;
    int32_t m_usedCount = 0;
    int32_t m_freeCount = 0;
    Mutex m_mutex;
    std::atomic<bool> m_ready{false};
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

    // Pops an element, making a chunk first when the free list is empty; null
    // when no chunk could be obtained. The pool must be ready.
    void* Pop(bool zeroFill) { return PopElementOf(ElemSize, ChunkBytes, General, zeroFill); }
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

// Set to 1 by CheckFreeList just before it stops the process.
extern std::atomic<int> g_BucketCorrupted;

// Manager side, implemented in memory_manager.cpp: the manager's lock (taken
// after a pool's own) and the entry of a general pool's new chunk in the
// chunk table. Mem_AddChunk answers false when the table cannot grow.
Mutex& Mem_ManagerMutex();
bool Mem_AddChunk(void* chunkStart, size_t chunkBlockBytes);

#include "engine/runtime/bucket.h"

#include "engine/runtime/memory_manager.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kChunkHeaderBytes = 16;

// The free-list links live inside elements that are poisoned in sanitizer
// builds while they wait; only these two helpers touch them.
__attribute__((no_sanitize("address"))) void* LoadLink(const void* element)
{
    return *static_cast<void* const*>(element);
}

__attribute__((no_sanitize("address"))) void StoreLink(void* element, void* next)
{
    *static_cast<void**>(element) = next;
}

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Asks for large pages where a new chunk lies. On a virtual machine the
// first touch of a 4 KB page costs tens of microseconds, about what one 2 MB
// page costs: a frame that needs a hundred thousand new objects then pays a
// few faults instead of thousands. A chunk in the C heap's main arena has
// the advice over the whole arena up to its break, so that the arena stays
// one mapping whose 2 MB windows can each be one page (advice over the
// chunk alone would cut the arena into pieces too short for them); a chunk
// elsewhere has it over the 2 MB windows it touches.
void AdviseLargePages(void* chunk, size_t bytes)
{
    constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
    // The lowest window advised in the arena; chunks are made by the
    // allocating threads and by the thread that prepares reserves.
    static std::atomic<uintptr_t> s_arenaLow{0};
    uintptr_t first = reinterpret_cast<uintptr_t>(chunk) & ~(kLargePage - 1);
    uintptr_t last = (reinterpret_cast<uintptr_t>(chunk) + bytes + kLargePage - 1) & ~(kLargePage - 1);
    const auto arenaBreak = reinterpret_cast<uintptr_t>(sbrk(0));
    if (arenaBreak != static_cast<uintptr_t>(-1) && reinterpret_cast<uintptr_t>(chunk) < arenaBreak &&
        arenaBreak - reinterpret_cast<uintptr_t>(chunk) < (uintptr_t{1} << 36)) {
        uintptr_t low = s_arenaLow.load(std::memory_order_relaxed);
        while ((low == 0 || first < low) && !s_arenaLow.compare_exchange_weak(low, first, std::memory_order_relaxed)) {
        }
        first = std::min(first, s_arenaLow.load(std::memory_order_relaxed));
        last = std::max(last, arenaBreak);
    }
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// Faults a new chunk's pages in with one call instead of one page fault per
// page as its elements are first written (each fault costs several times
// the page's own clearing on a virtual machine). Pages already resident are
// left as they are; a kernel without the call changes nothing.
void PopulatePages(void* chunk, size_t bytes)
{
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(chunk) + page - 1) & ~(page - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(chunk) + bytes) & ~(page - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}

std::atomic<BucketReserveHook> s_reserveHook{nullptr};

// A chunk block from the heap path, advised and faulted in; null when the
// heap has none.
void* ObtainChunkBlock(size_t blockBytes)
{
    // The chunk is taken as the heap gives it, not cleared: a cleared block
    // that the C heap reuses would be filled once here and again as each
    // element is first written. The elements are neither filled nor linked
    // here; each gets its bytes (zeros or the fresh fill) when it leaves the
    // fresh range.
    void* chunk = Mem_Alloc(blockBytes, __FILE__, __LINE__, false);
    if (chunk == nullptr)
        return nullptr;
    AdviseLargePages(chunk, blockBytes);
    PopulatePages(chunk, blockBytes);
    return chunk;
}

unsigned char* ElementAreaStart(void* chunk) { return static_cast<unsigned char*>(chunk) + kChunkHeaderBytes; }

// Never destroyed: pools must outlive every object that frees into them.
template <typename T>
union PoolStorage {
    constexpr PoolStorage() : pool() {}
    ~PoolStorage() {}
    T pool;
};

constinit PoolStorage<CBucket8> s_Bucket8;
constinit PoolStorage<CBucket16> s_Bucket16;
constinit PoolStorage<CBucket32> s_Bucket32;
constinit PoolStorage<CBucket64> s_Bucket64;
constinit PoolStorage<CBucket128> s_Bucket128;
constinit PoolStorage<CBucket256> s_Bucket256;
constinit PoolStorage<CBucket512> s_Bucket512;
constinit PoolStorage<CBucket16384> s_Bucket16384;
constinit PoolStorage<CVMStackBucket> s_VMStackBucket;
constinit PoolStorage<CValueCellBucket> s_ValueCellBucket;

} // namespace

constinit CBucket8& g_Bucket8 = s_Bucket8.pool;
constinit CBucket16& g_Bucket16 = s_Bucket16.pool;
constinit CBucket32& g_Bucket32 = s_Bucket32.pool;
constinit CBucket64& g_Bucket64 = s_Bucket64.pool;
constinit CBucket128& g_Bucket128 = s_Bucket128.pool;
constinit CBucket256& g_Bucket256 = s_Bucket256.pool;
constinit CBucket512& g_Bucket512 = s_Bucket512.pool;
constinit CBucket16384& g_Bucket16384 = s_Bucket16384.pool;
constinit CVMStackBucket& g_VMStackBucket = s_VMStackBucket.pool;
constinit CValueCellBucket& g_ValueCellBucket = s_ValueCellBucket.pool;

constinit std::atomic<int> g_BucketCorrupted{0};

void Bucket_FillFresh(void* element, size_t elementSize, uintptr_t rangeLow)
{
    const auto address = reinterpret_cast<uintptr_t>(element);
    std::memset(static_cast<unsigned char*>(element) + sizeof(void*), kBucketFreshFill, elementSize - sizeof(void*));
    StoreLink(element, address > rangeLow ? reinterpret_cast<void*>(address - elementSize) : nullptr);
}

CBucketBase* Bucket_General(int index)
{
    static CBucketBase* const pools[kGeneralBucketCount] = {&g_Bucket8,   &g_Bucket16,  &g_Bucket32,  &g_Bucket64,
                                                            &g_Bucket128, &g_Bucket256, &g_Bucket512, &g_Bucket16384};
    return index >= 0 && index < kGeneralBucketCount ? pools[index] : nullptr;
}

int Bucket_GeneralIndex(const CBucketBase* pool)
{
    for (int i = 0; i < kGeneralBucketCount; ++i) {
        if (Bucket_General(i) == pool)
            return i;
    }
    return -1;
}

void CBucketBase::Init()
{
    m_chunks = nullptr;
    m_freeList = nullptr;
    m_segmentCount = 0;
    m_usedCount = 0;
    m_freeCount = 0;
    m_freshLow = 0;
    m_freshHigh = 0;
    m_mutex.Init("BucketMutex");
}

void CBucketBase::EnsureReady()
{
    if (IsReady())
        return;
    MutexLock lock(Mem_ManagerMutex());
    if (!m_ready.load(std::memory_order_relaxed)) {
        Init();
        m_ready.store(true, std::memory_order_release);
    }
}

int32_t CBucketBase::UsedCount()
{
    if (!IsReady())
        return 0;
    MutexLock lock(m_mutex);
    return m_usedCount - Mem_ThreadCachedCount(Bucket_GeneralIndex(this));
}

int32_t CBucketBase::FreeCount()
{
    if (!IsReady())
        return 0;
    MutexLock lock(m_mutex);
    return m_freeCount + Mem_ThreadCachedCount(Bucket_GeneralIndex(this));
}

int32_t CBucketBase::FreshCount(size_t elementSize) const
{
    return static_cast<int32_t>((m_freshHigh - m_freshLow) / elementSize);
}

void CBucketBase::PushFree(void* element, size_t elementSize)
{
    StoreLink(element, m_freeList);
    m_freeList = element;
    if (m_segmentCount > 0)
        ++m_segments[m_segmentCount - 1].count;
    ASAN_POISON_MEMORY_REGION(element, elementSize);
}

void CBucketBase::NoteSegment(void* tail, int32_t count)
{
    if (m_segmentCount == m_segmentCapacity) {
        const int32_t capacity = m_segmentCapacity > 0 ? m_segmentCapacity * 2 : 64;
        auto* grown = static_cast<Segment*>(std::realloc(m_segments, sizeof(Segment) * static_cast<size_t>(capacity)));
        if (grown == nullptr) {
            m_segmentCount = 0;
            return;
        }
        m_segments = grown;
        m_segmentCapacity = capacity;
    }
    m_segments[m_segmentCount++] = Segment{tail, count};
}

BucketReserveHook Bucket_SetReserveHook(BucketReserveHook hook) { return s_reserveHook.exchange(hook); }

bool CBucketBase::MakeChunk(size_t elementSize, size_t chunkBytes, bool general, bool* fromReserve)
{
    const size_t blockBytes = kChunkHeaderBytes + chunkBytes + elementSize;
    void* chunk = nullptr;
    if (m_reserveCount > 0) {
        chunk = m_reserve[--m_reserveCount];
        m_reserve[m_reserveCount] = nullptr;
        ++m_reserveTaken;
        *fromReserve = true;
    } else {
        chunk = ObtainChunkBlock(blockBytes);
        if (chunk == nullptr)
            return false;
        ++m_madeOnDemand;
    }
    CBucketBase* owner = general ? this : nullptr;
    std::memcpy(static_cast<unsigned char*>(chunk) + 8, &owner, sizeof owner);
    // A chunk the table cannot hold could never be traced back to this
    // pool, so it is left unused rather than handed out.
    if (general && !Mem_AddChunk(chunk, blockBytes))
        return false;
    StoreLink(chunk, m_chunks);
    m_chunks = chunk;
    ASAN_POISON_MEMORY_REGION(ElementAreaStart(chunk), chunkBytes + elementSize);

    const auto start = reinterpret_cast<uintptr_t>(chunk) + kChunkHeaderBytes + elementSize;
    const size_t count = chunkBytes / elementSize - 1;
    m_freshLow = start & ~(uintptr_t{elementSize} - 1);
    m_freshHigh = m_freshLow + count * elementSize;
    m_freeCount += static_cast<int32_t>(count);
    return true;
}

void CBucketBase::NoteReserveTaken(bool fromReserve)
{
    if (!fromReserve)
        return;
    if (BucketReserveHook hook = s_reserveHook.load(std::memory_order_acquire))
        hook();
}

int32_t CBucketBase::RefreshReserveTarget(int32_t limit)
{
    int64_t made = 0;
    {
        MutexLock lock(m_mutex);
        made = m_reserveTaken + m_madeOnDemand;
    }
    const auto recent = static_cast<int32_t>(std::min<int64_t>(made - m_madeSeen, kMaxReserve));
    m_madeSeen = made;
    const int32_t decayed = m_reserveTarget.load(std::memory_order_relaxed) * 15 / 16;
    const int32_t target = std::clamp(std::max(recent, decayed), 0, std::clamp(limit, 0, kMaxReserve));
    m_reserveTarget.store(target, std::memory_order_relaxed);
    return target;
}

int32_t CBucketBase::PrepareReserve(size_t elementSize, size_t chunkBytes, StopPreparing stop)
{
    if (!IsReady())
        return 0;
    const size_t blockBytes = kChunkHeaderBytes + chunkBytes + elementSize;
    int32_t added = 0;
    for (;;) {
        if (stop != nullptr && stop())
            return added;
        {
            MutexLock lock(m_mutex);
            if (m_reserveCount >= m_reserveTarget.load(std::memory_order_relaxed))
                return added;
        }
        // Obtained and faulted in without the pool lock: the allocating
        // threads go on meanwhile.
        void* block = ObtainChunkBlock(blockBytes);
        if (block == nullptr)
            return added;
        bool kept = false;
        {
            MutexLock lock(m_mutex);
            if (m_reserveCount < kMaxReserve) {
                m_reserve[m_reserveCount++] = block;
                ++m_reservePrepared;
                kept = true;
            }
        }
        if (!kept) {
            Mem_Free(block);
            return added;
        }
        ++added;
    }
}

CBucketReserveStats CBucketBase::ReserveStats()
{
    CBucketReserveStats stats;
    stats.target = m_reserveTarget.load(std::memory_order_relaxed);
    if (!IsReady())
        return stats;
    MutexLock lock(m_mutex);
    stats.prepared = m_reservePrepared;
    stats.taken = m_reserveTaken;
    stats.madeOnDemand = m_madeOnDemand;
    stats.waiting = m_reserveCount;
    return stats;
}

void* CBucketBase::PopElementOf(size_t elementSize, size_t chunkBytes, bool general, bool zeroFill)
{
    void* element;
    uintptr_t freshLow = 0;
    bool fresh = false;
    bool fromReserve = false;
    {
        MutexLock lock(m_mutex);
        if (m_freeList == nullptr && m_freshHigh == m_freshLow &&
            !MakeChunk(elementSize, chunkBytes, general, &fromReserve))
            return nullptr;
        // Linked elements lie above the fresh range: they were freed after
        // the newest chunk was made.
        if (m_freeList != nullptr) {
            element = m_freeList;
            m_freeList = LoadLink(element);
            if (m_segmentCount > 0 && --m_segments[m_segmentCount - 1].count == 0)
                --m_segmentCount;
        } else {
            m_freshHigh -= elementSize;
            element = reinterpret_cast<void*>(m_freshHigh);
            freshLow = m_freshLow;
            fresh = true;
        }
        --m_freeCount;
        ++m_usedCount;
    }
    NoteReserveTaken(fromReserve);
    ASAN_UNPOISON_MEMORY_REGION(element, elementSize);
    if (zeroFill)
        std::memset(element, 0, elementSize);
    else if (fresh)
        Bucket_FillFresh(element, elementSize, freshLow);
    return element;
}

int32_t CBucketBase::TakeBatchOf(size_t elementSize, size_t chunkBytes, int32_t wanted, CBucketBatch* batch)
{
    *batch = CBucketBatch{};
    if (wanted <= 0)
        return 0;
    bool fromReserve = false;
    const int32_t count = TakeBatchLocked(elementSize, chunkBytes, wanted, batch, &fromReserve);
    NoteReserveTaken(fromReserve);
    return count;
}

int32_t CBucketBase::TakeBatchLocked(size_t elementSize, size_t chunkBytes, int32_t wanted, CBucketBatch* batch,
                                     bool* fromReserve)
{
    MutexLock lock(m_mutex);
    int32_t count = 0;
    if (m_freeList != nullptr) {
        void* tail = m_freeList;
        Segment* top = m_segmentCount > 0 ? &m_segments[m_segmentCount - 1] : nullptr;
        if (top != nullptr && top->count <= wanted) {
            tail = top->tail;
            count = top->count;
            --m_segmentCount;
        } else {
            count = 1;
            for (void* next = LoadLink(tail); next != nullptr && count < wanted; next = LoadLink(tail)) {
                tail = next;
                ++count;
            }
            if (top != nullptr)
                top->count -= count;
        }
        batch->head = m_freeList;
        batch->tail = tail;
        m_freeList = LoadLink(tail);
        StoreLink(tail, nullptr);
    } else {
        if (m_freshHigh == m_freshLow && !MakeChunk(elementSize, chunkBytes, true, fromReserve))
            return 0;
        count = std::min(wanted, FreshCount(elementSize));
        batch->freshHigh = m_freshHigh;
        m_freshHigh -= static_cast<size_t>(count) * elementSize;
        batch->freshLow = m_freshHigh;
    }
    m_freeCount -= count;
    m_usedCount += count;
    batch->count = count;
    return count;
}

void CBucketBase::ReturnChainOf(size_t /*elementSize*/, void* head, void* tail, int32_t count)
{
    if (head == nullptr)
        return;
    MutexLock lock(m_mutex);
    StoreLink(tail, m_freeList);
    m_freeList = head;
    NoteSegment(tail, count);
    m_freeCount += count;
    m_usedCount -= count;
}

void CBucketBase::ReturnFreshOf(size_t elementSize, uintptr_t low, uintptr_t high)
{
    if (low >= high)
        return;
    const auto count = static_cast<int32_t>((high - low) / elementSize);
    MutexLock lock(m_mutex);
    if (low == m_freshHigh) {
        // Taken from the top of the range and nothing taken since: it joins
        // the range again.
        m_freshHigh = high;
    } else {
        // Ascending pushes keep the highest element on top, as for a new chunk.
        for (uintptr_t at = low; at < high; at += elementSize) {
            auto* element = reinterpret_cast<void*>(at);
            ASAN_UNPOISON_MEMORY_REGION(element, elementSize);
            Bucket_FillFresh(element, elementSize, low);
            PushFree(element, elementSize);
        }
    }
    m_freeCount += count;
    m_usedCount -= count;
}

bool CBucketBase::FreeInto(void* block, size_t elementSize, size_t chunkBytes, bool general)
{
    if (!IsReady())
        return false;
    MutexLock lock(m_mutex);
    if (!general) {
        const auto address = reinterpret_cast<uintptr_t>(block);
        bool owned = false;
        for (void* chunk = m_chunks; chunk != nullptr && !owned; chunk = LoadLink(chunk)) {
            const auto area = reinterpret_cast<uintptr_t>(ElementAreaStart(chunk));
            owned = address >= area && address < area + chunkBytes + elementSize;
        }
        if (!owned)
            return false;
    }
    PushFree(block, elementSize);
    ++m_freeCount;
    --m_usedCount;
    return true;
}

void CBucketBase::CheckFreeListOf(size_t elementSize, size_t chunkBytes)
{
    if (!IsReady())
        return;
    MutexLock lock(m_mutex);
    const auto insideAChunk = [&](const void* element) {
        const auto address = reinterpret_cast<uintptr_t>(element);
        for (void* chunk = m_chunks; chunk != nullptr; chunk = LoadLink(chunk)) {
            const auto area = reinterpret_cast<uintptr_t>(ElementAreaStart(chunk));
            if (address >= area && address + elementSize <= area + chunkBytes + elementSize)
                return true;
        }
        return false;
    };
    const auto stop = [] {
        g_BucketCorrupted.store(1);
        std::abort();
    };
    // More elements than the count means the list loops back on itself.
    const int32_t linked = m_freeCount - FreshCount(elementSize);
    int32_t visited = 0;
    // Each run of the top must end where its count says, at its tail.
    int32_t run = m_segmentCount - 1;
    int32_t runEnd = run >= 0 ? m_segments[run].count : -1;
    for (void* element = m_freeList; element != nullptr; element = LoadLink(element)) {
        if (!insideAChunk(element) || ++visited > linked)
            stop();
        if (visited == runEnd) {
            if (element != m_segments[run].tail)
                stop();
            --run;
            runEnd = run >= 0 ? runEnd + m_segments[run].count : -1;
        }
    }
    if (run >= 0)
        stop();
    int32_t cached = 0;
    void* chain = Mem_ThreadCachedChain(Bucket_GeneralIndex(this), &cached);
    visited = 0;
    for (void* element = chain; element != nullptr; element = LoadLink(element)) {
        if (!insideAChunk(element) || ++visited > cached)
            stop();
    }
}

#include "engine/runtime/bucket.h"

#include "engine/runtime/memory_manager.h"

#include <sanitizer/asan_interface.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kChunkHeaderBytes = 16;
constexpr unsigned char kFreshFill = 0x78;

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

CBucketBase* Bucket_General(int index)
{
    static CBucketBase* const pools[kGeneralBucketCount] = {&g_Bucket8,   &g_Bucket16,  &g_Bucket32,  &g_Bucket64,
                                                            &g_Bucket128, &g_Bucket256, &g_Bucket512, &g_Bucket16384};
    return index >= 0 && index < kGeneralBucketCount ? pools[index] : nullptr;
}

void CBucketBase::Init()
{
    m_chunks = nullptr;
    m_freeList = nullptr;
    m_usedCount = 0;
    m_freeCount = 0;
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
    return m_usedCount;
}

int32_t CBucketBase::FreeCount()
{
    if (!IsReady())
        return 0;
    MutexLock lock(m_mutex);
    return m_freeCount;
}

void CBucketBase::PushFree(void* element, size_t elementSize)
{
    StoreLink(element, m_freeList);
    m_freeList = element;
    ASAN_POISON_MEMORY_REGION(element, elementSize);
}

bool CBucketBase::MakeChunk(size_t elementSize, size_t chunkBytes, bool general)
{
    const size_t blockBytes = kChunkHeaderBytes + chunkBytes + elementSize;
    void* chunk = Mem_Alloc(blockBytes, __FILE__, __LINE__, true);
    if (chunk == nullptr)
        return false;
    std::memset(ElementAreaStart(chunk), kFreshFill, chunkBytes + elementSize);
    if (general) {
        CBucketBase* owner = this;
        std::memcpy(static_cast<unsigned char*>(chunk) + 8, &owner, sizeof owner);
        // A chunk the table cannot hold could never be traced back to this
        // pool, so it is left unused rather than handed out.
        if (!Mem_AddChunk(chunk, blockBytes))
            return false;
    }
    StoreLink(chunk, m_chunks);
    m_chunks = chunk;

    const auto start = reinterpret_cast<uintptr_t>(chunk) + kChunkHeaderBytes + elementSize;
    auto* element = reinterpret_cast<unsigned char*>(start & ~(uintptr_t{elementSize} - 1));
    const size_t count = chunkBytes / elementSize - 1;
    // Ascending pushes leave the highest element on top of the stack.
    for (size_t i = 0; i < count; ++i, element += elementSize)
        PushFree(element, elementSize);
    m_freeCount += static_cast<int32_t>(count);
    return true;
}

void* CBucketBase::PopElementOf(size_t elementSize, size_t chunkBytes, bool general, bool zeroFill)
{
    void* element;
    {
        MutexLock lock(m_mutex);
        if (m_freeList == nullptr && !MakeChunk(elementSize, chunkBytes, general))
            return nullptr;
        element = m_freeList;
        m_freeList = LoadLink(element);
        --m_freeCount;
        ++m_usedCount;
    }
    ASAN_UNPOISON_MEMORY_REGION(element, elementSize);
    if (zeroFill)
        std::memset(element, 0, elementSize);
    return element;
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
    int64_t visited = 0;
    for (void* element = m_freeList; element != nullptr; element = LoadLink(element)) {
        const auto address = reinterpret_cast<uintptr_t>(element);
        bool inside = false;
        for (void* chunk = m_chunks; chunk != nullptr && !inside; chunk = LoadLink(chunk)) {
            const auto area = reinterpret_cast<uintptr_t>(ElementAreaStart(chunk));
            inside = address >= area && address + elementSize <= area + chunkBytes + elementSize;
        }
        // More elements than the count means the list loops back on itself.
        if (!inside || ++visited > m_freeCount) {
            g_BucketCorrupted.store(1);
            std::abort();
        }
    }
}

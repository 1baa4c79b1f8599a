#include "engine/runtime/nursery.h"

#include "engine/platform/mutex.h"
#include "engine/runtime/memory_manager.h"

namespace {

struct NurseryState {
    unsigned char* mainBlock = nullptr;
    int32_t mainSize = 0;
    unsigned char* overflow = nullptr;  // each block: 8-byte link, then data
    int32_t sizeSetting = 0;
    unsigned char* bump = nullptr;
    int32_t left = 0;
    unsigned char* recent = nullptr;
};

NurseryState s_nursery;

Mutex& NurseryMutex()
{
    static Mutex mutex("NurseryMutex");
    return mutex;
}

}  // namespace

void* Nursery_Alloc(int32_t size)
{
    if (size <= 0)
        return nullptr;
    // Sizes are rounded to 8 bytes so that every block is aligned for the
    // values stored in it.
    size = (size + 7) & ~7;
    MutexLock lock(NurseryMutex());
    NurseryState& n = s_nursery;
    if (n.left < size) {
        int32_t newSize = n.sizeSetting * 3 / 2;
        if (newSize < size)
            newSize = size * 3 / 2;
        n.sizeSetting = newSize;
        auto* block = static_cast<unsigned char*>(KAVO_ALLOC(static_cast<size_t>(newSize) + 8, true));
        *reinterpret_cast<unsigned char**>(block) = n.overflow;
        n.overflow = block;
        n.bump = block + 8;
        n.left = newSize;
    }
    unsigned char* result = n.bump;
    n.bump += size;
    n.left -= size;
    n.recent = result;
    return result;
}

void Nursery_Free(void* block)
{
    MutexLock lock(NurseryMutex());
    NurseryState& n = s_nursery;
    if (block == nullptr || block != n.recent)
        return;
    n.left += static_cast<int32_t>(n.bump - n.recent);
    n.bump = n.recent;
    n.recent = nullptr;
}

void Nursery_Reset()
{
    MutexLock lock(NurseryMutex());
    NurseryState& n = s_nursery;
    while (n.overflow != nullptr) {
        unsigned char* next = *reinterpret_cast<unsigned char**>(n.overflow);
        Mem_Free(n.overflow);
        n.overflow = next;
    }
    if (n.mainSize != n.sizeSetting) {
        Mem_ReallocInPlace(n.mainBlock, static_cast<size_t>(n.sizeSetting), __FILE__, __LINE__);
        n.mainSize = n.sizeSetting;
    }
    n.bump = n.mainBlock;
    n.left = n.mainSize;
    n.recent = nullptr;
}

int32_t Nursery_SizeSetting()
{
    MutexLock lock(NurseryMutex());
    return s_nursery.sizeSetting;
}

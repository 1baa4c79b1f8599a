// Global operator new and delete, routed to the memory manager so that objects
// created one by one land in the pools or behind a heap header. Memory from
// new is always zero-filled. Sanitizer builds keep the run-time library's own
// operators so that its checks see every object.
#include "engine/runtime/memory_manager.h"

#if !defined(KAVO_SANITIZE) && !defined(__SANITIZE_ADDRESS__)

#include <cstddef>
#include <new>

namespace {

// The manager answers null for 0 bytes, but new must give a distinct address.
size_t NonZero(size_t size) { return size == 0 ? 1 : size; }

void* NewBlock(size_t size)
{
    void* block = Mem_Alloc(NonZero(size), __FILE__, __LINE__, true);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void* NewAlignedBlock(size_t size, std::align_val_t alignment)
{
    void* block = Mem_AllocAligned(NonZero(size), static_cast<size_t>(alignment), __FILE__, __LINE__, true);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

// A failed request may raise the run-time error as an exception; the
// non-throwing forms answer null instead.
void* NewBlockNoThrow(size_t size) noexcept
{
    try {
        return Mem_Alloc(NonZero(size), __FILE__, __LINE__, true);
    } catch (...) {
        return nullptr;
    }
}

void* NewAlignedBlockNoThrow(size_t size, std::align_val_t alignment) noexcept
{
    try {
        return Mem_AllocAligned(NonZero(size), static_cast<size_t>(alignment), __FILE__, __LINE__, true);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

void* operator new(size_t size) { return NewBlock(size); }
void* operator new[](size_t size) { return NewBlock(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return NewBlockNoThrow(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return NewBlockNoThrow(size); }
void* operator new(size_t size, std::align_val_t alignment) { return NewAlignedBlock(size, alignment); }
void* operator new[](size_t size, std::align_val_t alignment) { return NewAlignedBlock(size, alignment); }
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewAlignedBlockNoThrow(size, alignment);
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewAlignedBlockNoThrow(size, alignment);
}

void operator delete(void* block) noexcept { Mem_Free(block); }
void operator delete[](void* block) noexcept { Mem_Free(block); }
void operator delete(void* block, size_t) noexcept { Mem_Free(block); }
void operator delete[](void* block, size_t) noexcept { Mem_Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Mem_Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Mem_Free(block); }
void operator delete(void* block, std::align_val_t) noexcept { Mem_Free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { Mem_Free(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { Mem_Free(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { Mem_Free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { Mem_Free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { Mem_Free(block); }

#endif

// UnfilledAllocator: an allocator for the loader's large arrays that are
// written whole before they are read (the file's block, parsed records,
// noted list entries). Storage comes from the memory manager without its
// zero fill, and an element made without a value is default-initialised
// (a byte or a plain record stays unset) where std::allocator would
// value-initialise it: tens of megabytes are not filled with zeros first.
// May call: the memory manager.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "engine/runtime/memory_manager.h"

template <class T>
struct UnfilledAllocator {
    using value_type = T;

    UnfilledAllocator() = default;
    template <class U>
    UnfilledAllocator(const UnfilledAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        void* block = KAVO_ALLOC(count * sizeof(T), false);
        if (block == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) noexcept { Mem_Free(block); }

    // Made without a value: default-initialised, so a byte stays unset.
    template <class U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const UnfilledAllocator<U>&) const noexcept
    {
        return true;
    }
};

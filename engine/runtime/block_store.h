// BlockStore<T>: objects made in place in a few large blocks from the memory
// manager rather than one allocation each, for loads that make tens of
// thousands of them. A block never moves, so callers keep plain pointers
// into it; blocks are not zero-filled, since every object is constructed in
// place. Clear destroys the objects newest first, then frees the blocks.
// May call: the memory manager.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "engine/runtime/memory_manager.h"

template <class T, size_t kFirstBlockObjects>
class BlockStore {
public:
    BlockStore() = default;
    ~BlockStore() { Clear(); }
    BlockStore(const BlockStore&) = delete;
    BlockStore& operator=(const BlockStore&) = delete;

    // A new object in the newest block, or in a new block when that is full
    // (sized `wanted`, or as large as all the blocks before it).
    template <class... Args>
    T* Make(size_t wanted, Args&&... args)
    {
        if (m_blocks.empty() || m_blocks.back().used == m_blocks.back().capacity) {
            const size_t capacity = std::max({wanted, m_total, kFirstBlockObjects});
            auto* objects = static_cast<T*>(KAVO_ALLOC(capacity * sizeof(T), false));
            if (objects == nullptr)
                throw std::bad_alloc();
            m_blocks.push_back(Block{objects, capacity, 0});
            m_total += capacity;
        }
        Block& block = m_blocks.back();
        T* object = std::construct_at(block.objects + block.used, std::forward<Args>(args)...);
        ++block.used;
        return object;
    }

    // Whether the object was made here (and not yet cleared).
    bool Holds(const T* object) const
    {
        const auto address = reinterpret_cast<uintptr_t>(object);
        return std::any_of(m_blocks.begin(), m_blocks.end(), [&](const Block& block) {
            return address >= reinterpret_cast<uintptr_t>(block.objects) &&
                   address < reinterpret_cast<uintptr_t>(block.objects + block.used);
        });
    }

    void Clear()
    {
        while (!m_blocks.empty()) {
            Block& block = m_blocks.back();
            while (block.used > 0)
                std::destroy_at(block.objects + --block.used);
            Mem_Free(block.objects);
            m_blocks.pop_back();
        }
        m_total = 0;
    }

private:
    struct Block {
        T* objects;
        size_t capacity;
        size_t used;
    };
    std::vector<Block> m_blocks;
    size_t m_total = 0;
};

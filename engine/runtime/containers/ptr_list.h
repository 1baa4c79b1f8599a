// PtrList: the runner's growable list of unique items (instance pointers, and
// small integers such as particle depths) for the deferred-change lists that
// the step flushes between phases. Items keep the order they were added in.
// Invariant: count <= capacity; no item appears twice when items go in
// through AddUnique.
// May call: the memory manager.
#pragma once

#include "engine/runtime/memory_manager.h"

#include <cstdint>
#include <type_traits>

template <typename T>
class PtrList {
    static_assert(std::is_trivially_copyable_v<T>, "items are plain words");

public:
    static constexpr int32_t kDefaultCapacity = 32;

    explicit PtrList(int32_t capacity = kDefaultCapacity)
    {
        if (capacity > 0) {
            m_items = static_cast<T*>(KAVO_ALLOC(static_cast<size_t>(capacity) * sizeof(T), true));
            if (m_items != nullptr)
                m_capacity = capacity;
        }
    }
    ~PtrList() { Mem_Free(m_items); }
    PtrList(const PtrList&) = delete;
    PtrList& operator=(const PtrList&) = delete;

    // Returns the item's index, appending it when it is not there yet. A full
    // list grows before the scan, even when the item turns out to be present.
    // -1 when the list is full and memory is short.
    int32_t AddUnique(T item)
    {
        if (m_count == m_capacity && !Grow())
            return -1;
        for (int32_t i = 0; i < m_count; ++i) {
            if (m_items[i] == item)
                return i;
        }
        m_items[m_count] = item;
        return m_count++;
    }

    // Keeps the order of the other items. Returns whether the item was there.
    bool Remove(T item)
    {
        for (int32_t i = 0; i < m_count; ++i) {
            if (m_items[i] == item) {
                for (int32_t j = i + 1; j < m_count; ++j)
                    m_items[j - 1] = m_items[j];
                --m_count;
                return true;
            }
        }
        return false;
    }

    void Clear() { m_count = 0; }

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }
    T operator[](int32_t index) const { return m_items[index]; }
    const T* begin() const { return m_items; }
    const T* end() const { return m_items + m_count; }

private:
    bool Grow()
    {
        // An empty list (capacity 0) has nothing to double.
        const int64_t capacity = m_capacity > 0 ? int64_t{m_capacity} * 2 : 1;
        if (capacity > INT32_MAX)
            return false;
        T* items = static_cast<T*>(KAVO_REALLOC(m_items, static_cast<size_t>(capacity) * sizeof(T)));
        if (items == nullptr)
            return false;
        m_items = items;
        m_capacity = static_cast<int32_t>(capacity);
        return true;
    }

    T* m_items = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
};

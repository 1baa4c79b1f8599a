// cArray<T*>: the runner's fixed-length arrays of pointers (instances, names,
// rooms, events, timelines, extension functions), and the owning variants
// that release what a slot points to when the slot is cleared:
// cOwningArrayDelete<T*> deletes the object, cOwningArrayFree<T*> hands the
// block back to the memory manager.
// Invariant: items is null exactly when length is 0; every slot outside
// ClearAt holds null or a live element; an owning array is the only owner of
// its elements, so clearing or destroying it releases each one once.
// May call: the memory manager.
#pragma once

#include "engine/runtime/memory_manager.h"

#include <cassert>
#include <cstdint>
#include <type_traits>

template <typename P>
class cArray {
    static_assert(std::is_pointer_v<P>, "cArray holds pointers");

public:
    cArray() = default;
    explicit cArray(uint64_t length) { Resize(length); }
    // C++ runs this class's own ClearAt here, so the owning variants clear
    // their elements in their own destructors first.
    virtual ~cArray()
    {
        for (uint64_t i = 0; i < m_length; ++i)
            cArray::ClearAt(i);
        Mem_Free(m_items);
    }
    cArray(const cArray&) = delete;
    cArray& operator=(const cArray&) = delete;

    // False for an index at or past the length or when there are no items;
    // otherwise the slot (its element released by an owning array first)
    // becomes null.
    virtual bool ClearAt(uint64_t index)
    {
        if (!HasSlot(index))
            return false;
        m_items[index] = nullptr;
        return true;
    }

    // Clears every slot, then drops the items.
    void Clear()
    {
        for (uint64_t i = 0; i < m_length; ++i)
            ClearAt(i);
        Mem_Free(m_items);
        m_items = nullptr;
        m_length = 0;
    }

    // Clears the slots from length upwards, then sizes the items to length
    // pointers; new slots are null. False, with nothing changed, when a
    // larger block cannot be had.
    bool Resize(uint64_t length)
    {
        if (length == 0) {
            Clear();
            return true;
        }
        if (length > SIZE_MAX / sizeof(P))
            return false;
        if (length > m_length) {
            P* items = static_cast<P*>(KAVO_REALLOC(m_items, length * sizeof(P)));
            if (items == nullptr)
                return false;
            for (uint64_t i = m_length; i < length; ++i)
                items[i] = nullptr;
            m_items = items;
            m_length = length;
            return true;
        }
        for (uint64_t i = length; i < m_length; ++i)
            ClearAt(i);
        // A failed shrink keeps the larger block, which is still valid.
        if (P* items = static_cast<P*>(KAVO_REALLOC(m_items, length * sizeof(P))))
            m_items = items;
        m_length = length;
        return true;
    }

    uint64_t Length() const { return m_length; }
    P* Items() const { return m_items; }
    P& operator[](uint64_t index)
    {
        assert(index < m_length);
        return m_items[index];
    }
    P operator[](uint64_t index) const
    {
        assert(index < m_length);
        return m_items[index];
    }

protected:
    bool HasSlot(uint64_t index) const { return m_items != nullptr && index < m_length; }

    uint64_t m_length = 0;
    P* m_items = nullptr;
};

template <typename P>
class cOwningArrayDelete : public cArray<P> {
public:
    using cArray<P>::cArray;
    ~cOwningArrayDelete() override
    {
        for (uint64_t i = 0; i < this->m_length; ++i)
            ClearAt(i);
    }

    bool ClearAt(uint64_t index) override
    {
        if (!this->HasSlot(index))
            return false;
        // The element still sees itself in its slot while it is destroyed.
        delete this->m_items[index];
        this->m_items[index] = nullptr;
        return true;
    }
};

template <typename P>
class cOwningArrayFree : public cArray<P> {
public:
    using cArray<P>::cArray;
    ~cOwningArrayFree() override
    {
        for (uint64_t i = 0; i < this->m_length; ++i)
            ClearAt(i);
    }

    bool ClearAt(uint64_t index) override
    {
        if (!this->HasSlot(index))
            return false;
        Mem_Free(const_cast<void*>(static_cast<const void*>(this->m_items[index])));
        this->m_items[index] = nullptr;
        return true;
    }
};

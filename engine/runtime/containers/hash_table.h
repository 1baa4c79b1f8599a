// CHashTable: the runner's chained hash table keyed by 32-bit integers (the
// instance-id table, surfaces, vertex formats, physics tables). A key files
// into bucket key & mask; each bucket is a doubly linked chain kept in
// insertion order, so the first node with a key is the one Find and Delete
// see. Insert never looks for an existing key: a key inserted twice is filed
// twice.
// Invariant: the bucket count is a power of two fixed at Create; count is the
// number of nodes in all chains; a bucket's head and tail are both null or
// both the ends of its chain.
// May call: the memory manager.
#pragma once

#include "engine/platform/bits.h"
#include "engine/runtime/memory_manager.h"

#include <cstdint>

template <typename T>
class CHashTable {
public:
    struct Node {
        Node* previous;
        Node* next;
        int32_t key;
        T* value;
    };
    struct Bucket {
        Node* head;
        Node* tail;
    };
    static_assert(sizeof(Node) == 32, "a chain node is 32 bytes");
    static_assert(sizeof(Bucket) == 16, "a bucket is 16 bytes");

    CHashTable() = default;
    explicit CHashTable(int32_t bucketCount) { Create(bucketCount); }
    // Frees the nodes but not the values: owners that hold their values
    // call Clear(true) first.
    ~CHashTable() { Release(); }
    CHashTable(const CHashTable&) = delete;
    CHashTable& operator=(const CHashTable&) = delete;

    // A count that is not a power of two is rounded up (at least one bucket).
    // A table that already has buckets drops its nodes (not their values)
    // first. Returns false, leaving an empty table, when memory is short.
    bool Create(int32_t bucketCount)
    {
        Release();
        uint32_t rounded = bucketCount > 1 ? Math_NextPowerOfTwo(static_cast<uint32_t>(bucketCount)) : 1u;
        if (rounded == 0 || rounded > kMaxBuckets)
            rounded = kMaxBuckets;
        m_buckets = static_cast<Bucket*>(KAVO_ALLOC(rounded * sizeof(Bucket), true));
        if (m_buckets == nullptr)
            return false;
        m_mask = static_cast<int32_t>(rounded - 1);
        return true;
    }

    // Returns false (nothing filed) when the table has no buckets or no node
    // could be allocated.
    bool Insert(int32_t key, T* value)
    {
        if (m_buckets == nullptr)
            return false;
        Node* node = static_cast<Node*>(KAVO_ALLOC(sizeof(Node), true));
        if (node == nullptr)
            return false;
        node->key = key;
        node->value = value;
        Bucket& bucket = m_buckets[key & m_mask];
        node->previous = bucket.tail;
        if (bucket.tail != nullptr)
            bucket.tail->next = node;
        else
            bucket.head = node;
        bucket.tail = node;
        ++m_count;
        return true;
    }

    T* Find(int32_t key) const
    {
        const Node* node = FindNode(key);
        return node != nullptr ? node->value : nullptr;
    }

    // Unlinks the first node with the key; the value is the caller's.
    // Returns whether a node was found.
    bool Delete(int32_t key)
    {
        Node* node = FindNode(key);
        if (node == nullptr)
            return false;
        Bucket& bucket = m_buckets[key & m_mask];
        if (node->previous != nullptr)
            node->previous->next = node->next;
        else
            bucket.head = node->next;
        if (node->next != nullptr)
            node->next->previous = node->previous;
        else
            bucket.tail = node->previous;
        Mem_Free(node);
        --m_count;
        return true;
    }

    // Empties every chain, last bucket first; an owning table deletes each
    // value it holds. The buckets stay.
    void Clear(bool owning)
    {
        if (m_buckets == nullptr)
            return;
        for (int32_t i = m_mask; i >= 0; --i) {
            Node* node = m_buckets[i].head;
            // Detached before the walk, so a value's destructor that looks
            // itself up in this table finds nothing half-unlinked.
            m_buckets[i].head = nullptr;
            m_buckets[i].tail = nullptr;
            while (node != nullptr) {
                Node* next = node->next;
                if (owning && node->value != nullptr)
                    delete node->value;
                Mem_Free(node);
                --m_count;
                node = next;
            }
        }
    }

    int32_t Count() const { return m_count; }
    int32_t Mask() const { return m_mask; }
    int32_t BucketCount() const { return m_buckets != nullptr ? m_mask + 1 : 0; }
    const Bucket& BucketAt(int32_t index) const { return m_buckets[index & m_mask]; }

private:
    // Keeps the byte size of the bucket array within 32 bits.
    static constexpr uint32_t kMaxBuckets = 1u << 27;

    Node* FindNode(int32_t key) const
    {
        if (m_buckets == nullptr)
            return nullptr;
        for (Node* node = m_buckets[key & m_mask].head; node != nullptr; node = node->next) {
            if (node->key == key)
                return node;
        }
        return nullptr;
    }

    void Release()
    {
        Clear(false);
        Mem_Free(m_buckets);
        m_buckets = nullptr;
        m_mask = -1;
        m_count = 0;
    }

    Bucket* m_buckets = nullptr;
    int32_t m_mask = -1;
    int32_t m_count = 0;
};

// CObjectEventMap: an object's event map, event key -> CEvent, with the
// runner's open-addressing Robin Hood layout and hashing (the entries,
// stored hashes and probe order of OpenHashMap<int64_t, CEvent*>), so a
// lookup costs what it did. What it adds: a load can hand a map storage
// borrowed from one block for every object (Adopt), sized once for the
// merged events, so that loading tens of thousands of objects makes no
// allocation per map. Borrowed storage is never freed by the map; a map
// that outgrows it moves to storage of its own from the memory manager.
// Invariant: as OpenHashMap's (count within capacity, every entry reachable
// from its home by a walk over entries at least as far from theirs).
// May call: the memory manager.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/runtime/containers/open_hash_map.h"

struct CEvent;

class CObjectEventMap {
public:
    using Key = int64_t;
    using Value = CEvent*;
    using Entry = OpenHashEntry<Key, Value>;
    using Traits = OpenHashInt64Key;

    static constexpr int32_t kDefaultCapacity = 8;

    CObjectEventMap() = default;
    ~CObjectEventMap() { Release(); }
    CObjectEventMap(const CObjectEventMap&) = delete;
    CObjectEventMap& operator=(const CObjectEventMap&) = delete;

    // The smallest capacity that holds `count` entries without growing
    // (an insertion grows the map only once the count is above the
    // threshold, so a map of capacity c takes threshold(c) + 1 entries).
    static int32_t CapacityFor(int32_t count)
    {
        int32_t capacity = 1;
        while (capacity < (int32_t{1} << 30) && count > ThresholdOf(capacity) + 1)
            capacity *= 2;
        return capacity;
    }

    // An empty map of at least this capacity (rounded up to a power of two)
    // in storage of its own. False when memory is short: the map is then
    // empty and the next Insert tries again.
    bool Init(int32_t capacity)
    {
        Release();
        uint32_t rounded = capacity > 1 ? Math_NextPowerOfTwo(static_cast<uint32_t>(capacity)) : 1u;
        if (rounded == 0 || rounded > kMaxCapacity)
            rounded = kMaxCapacity;
        Entry* entries = Allocate(static_cast<int32_t>(rounded));
        if (entries == nullptr)
            return false;
        Take(entries, static_cast<int32_t>(rounded), true);
        return true;
    }

    // Moves the entries into `storage` (capacity entries, a power of two,
    // zero-filled, large enough for the count, outliving the map), which the
    // map uses from then on without owning it.
    void Adopt(Entry* storage, int32_t capacity)
    {
        Entry* old = m_entries;
        const int32_t oldCapacity = m_capacity;
        const int32_t count = m_count;
        const bool oldOwned = m_owned;
        Take(storage, capacity, false);
        m_count = count;
        for (int32_t i = 0; i < oldCapacity; ++i) {
            if (old[i].hash != 0)
                Place(old[i]);
        }
        if (oldOwned)
            Mem_Free(old);
    }

    // Files the value under the key, replacing the value of an equal key.
    // False only when memory is short and the map is full.
    bool Insert(Key key, Value value)
    {
        if (m_entries == nullptr && !Init(kDefaultCapacity))
            return false;
        if (m_count > m_threshold && !Grow() && m_count >= m_capacity)
            return false;
        ++m_count;
        Entry carried{};
        carried.value = value;
        carried.key = key;
        carried.hash = OpenHash_Store(Traits::Hash(key));
        int32_t index = carried.hash & m_mask;
        int32_t distance = 0;
        bool displaced = false;
        for (;;) {
            Entry& entry = m_entries[index];
            if (entry.hash == 0) {
                entry = carried;
                return true;
            }
            if (!displaced && entry.hash == carried.hash && entry.key == carried.key) {
                entry.value = carried.value;
                --m_count;
                return true;
            }
            const int32_t residentDistance = DistanceAt(entry, index);
            if (residentDistance < distance) {
                std::swap(entry, carried);
                distance = residentDistance;
                displaced = true;
            }
            index = (index + 1) & m_mask;
            ++distance;
        }
    }

    // Files the value under the key unless the key is there already (one
    // probe where Contains then Insert take two). False when the key was
    // there or memory is short.
    bool InsertIfAbsent(Key key, Value value)
    {
        const int32_t hash = OpenHash_Store(Traits::Hash(key));
        if (m_entries != nullptr) {
            int32_t index = hash & m_mask;
            for (int32_t steps = 0;; ++steps) {
                const Entry& entry = m_entries[index];
                if (entry.hash == 0 || DistanceAt(entry, index) < steps)
                    break;
                if (entry.hash == hash && entry.key == key)
                    return false;
                index = (index + 1) & m_mask;
            }
        }
        if (m_entries == nullptr && !Init(kDefaultCapacity))
            return false;
        if (m_count > m_threshold && !Grow() && m_count >= m_capacity)
            return false;
        ++m_count;
        Entry carried{};
        carried.value = value;
        carried.key = key;
        carried.hash = hash;
        Place(carried);
        return true;
    }

    Value* Find(Key key)
    {
        Entry* entry = FindEntry(key);
        return entry != nullptr ? &entry->value : nullptr;
    }
    const Value* Find(Key key) const { return const_cast<CObjectEventMap*>(this)->Find(key); }
    bool Contains(Key key) const { return Find(key) != nullptr; }

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }
    // The raw entry array, Capacity() long (null before the first Init or
    // Insert); an entry with hash 0 is empty.
    const Entry* Entries() const { return m_entries; }

    // Calls visit(key, value) on every entry, in entry order.
    template <typename Visit>
    void ForEach(Visit visit) const
    {
        for (int32_t i = 0; i < m_capacity; ++i) {
            if (m_entries[i].hash != 0)
                visit(m_entries[i].key, m_entries[i].value);
        }
    }

private:
    static constexpr uint32_t kMaxCapacity = 1u << 30;

    // OpenHashMap's threshold, so a map grows where it would have.
    static constexpr int32_t ThresholdOf(int32_t capacity) { return static_cast<int32_t>(capacity * 0.6); }

    int32_t DistanceAt(const Entry& entry, int32_t index) const
    {
        return (m_capacity + index - (entry.hash & m_mask)) & m_mask;
    }

    Entry* FindEntry(Key key)
    {
        if (m_entries == nullptr)
            return nullptr;
        const int32_t hash = OpenHash_Store(Traits::Hash(key));
        int32_t index = hash & m_mask;
        for (int32_t steps = 0;; ++steps) {
            Entry& entry = m_entries[index];
            if (entry.hash == 0 || DistanceAt(entry, index) < steps)
                return nullptr;
            if (entry.hash == hash && entry.key == key)
                return &entry;
            index = (index + 1) & m_mask;
        }
    }

    static Entry* Allocate(int32_t capacity)
    {
        return static_cast<Entry*>(KAVO_ALLOC(static_cast<size_t>(capacity) * sizeof(Entry), true));
    }

    void Take(Entry* entries, int32_t capacity, bool owned)
    {
        m_entries = entries;
        m_capacity = capacity;
        m_mask = capacity - 1;
        m_threshold = ThresholdOf(capacity);
        m_count = 0;
        m_owned = owned;
    }

    // Doubles into storage of its own, re-filing the entries in array order.
    bool Grow()
    {
        if (static_cast<uint32_t>(m_capacity) >= kMaxCapacity)
            return false;
        Entry* entries = Allocate(m_capacity * 2);
        if (entries == nullptr)
            return false;
        Entry* old = m_entries;
        const int32_t oldCapacity = m_capacity;
        const int32_t count = m_count;
        const bool oldOwned = m_owned;
        Take(entries, oldCapacity * 2, true);
        m_count = count;
        for (int32_t i = 0; i < oldCapacity; ++i) {
            if (old[i].hash != 0)
                Place(old[i]);
        }
        if (oldOwned)
            Mem_Free(old);
        return true;
    }

    void Place(Entry carried)
    {
        int32_t index = carried.hash & m_mask;
        int32_t distance = 0;
        for (;;) {
            Entry& entry = m_entries[index];
            if (entry.hash == 0) {
                entry = carried;
                return;
            }
            const int32_t residentDistance = DistanceAt(entry, index);
            if (residentDistance < distance) {
                std::swap(entry, carried);
                distance = residentDistance;
            }
            index = (index + 1) & m_mask;
            ++distance;
        }
    }

    void Release()
    {
        if (m_owned)
            Mem_Free(m_entries);
        m_entries = nullptr;
        m_capacity = 0;
        m_count = 0;
        m_mask = 0;
        m_threshold = 0;
        m_owned = false;
    }

    Entry* m_entries = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    int32_t m_mask = 0;
    int32_t m_threshold = 0;
    bool m_owned = false;
};

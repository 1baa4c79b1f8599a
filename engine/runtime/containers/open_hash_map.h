// OpenHashMap: the runner's open-addressing hash map with Robin Hood
// ordering (memory pools, bytecode instruction indices, sprite names, layer
// elements, effect descriptions). An entry is {value (one 8-byte word), key,
// 31-bit hash}; hash 0 marks an empty entry. The key traits below give the
// hash for each key type; text keys are compared by hash alone, so two texts
// with the same 31-bit hash are one key.
// Invariant: walking from any entry's home (hash & mask) to where it sits
// passes only used entries that are at least as far from their own homes as
// the walk has come; lookups stop as soon as that fails, and removal shifts
// the rest of a cluster back one place to keep it true. count never exceeds
// capacity; the map doubles when an insertion finds count above
// int(capacity × 0.6).
// A map may also work in storage it borrows (Borrow), such as one block
// shared by many small maps that are made together: it never frees that
// storage, and moves to storage of its own when it outgrows it.
// May call: the memory manager, MurmurHash3.
#pragma once

#include "engine/platform/bits.h"
#include "engine/platform/hashing.h"
#include "engine/runtime/memory_manager.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

// The integer-key hash, on 32 bits, before the map masks it.
constexpr uint32_t HashInt(int32_t key) { return static_cast<uint32_t>(key) * 0x9E3779B1u + 1u; }
constexpr bool HashKeysEqualInt(int32_t a, int32_t b) { return a == b; }

// A stored hash: the 31 low bits of the key's hash. A key whose hash masks to
// 0 would read as an empty entry and vanish, so it is filed under 1 instead;
// for keys compared by value that only shares a hash with other keys.
constexpr int32_t OpenHash_Store(uint32_t hash)
{
    const uint32_t masked = hash & 0x7FFFFFFFu;
    return static_cast<int32_t>(masked != 0 ? masked : 1u);
}

struct OpenHashIntKey {
    using Key = int32_t;
    static constexpr bool kCompareKeys = true;
    static constexpr uint32_t Hash(int32_t key) { return HashInt(key); }
    static constexpr bool Equal(int32_t a, int32_t b) { return HashKeysEqualInt(a, b); }
};

struct OpenHashInt64Key {
    using Key = int64_t;
    static constexpr bool kCompareKeys = true;
    static constexpr uint32_t Hash(int64_t key)
    {
        return static_cast<uint32_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C55ull) >> 32) + 1u;
    }
    static constexpr bool Equal(int64_t a, int64_t b) { return a == b; }
};

// Block addresses differ little in their low bits (alignment and pool
// strides), so those are shifted out before mixing.
template <typename P>
struct OpenHashPointerKey {
    static_assert(std::is_pointer_v<P>, "pointer keys only");
    using Key = P;
    static constexpr bool kCompareKeys = true;
    static uint32_t Hash(P key) { return static_cast<uint32_t>((reinterpret_cast<uintptr_t>(key) >> 6) * 7u + 1u); }
    static constexpr bool Equal(P a, P b) { return a == b; }
};

// Slot ids (the variable maps' keys) are small and dense already.
struct OpenHashSlotIdKey {
    using Key = int32_t;
    static constexpr bool kCompareKeys = true;
    static constexpr uint32_t Hash(int32_t key) { return static_cast<uint32_t>(key) + 1u; }
    static constexpr bool Equal(int32_t a, int32_t b) { return a == b; }
};

// The map stores the caller's text pointer, which must outlive the entry. A
// null text hashes as the empty text.
struct OpenHashTextKey {
    using Key = const char*;
    static constexpr bool kCompareKeys = false;
    static uint32_t Hash(const char* key)
    {
        return MurmurHash3_x86_32(key, key != nullptr ? std::strlen(key) : 0, 0);
    }
};

template <typename Key>
struct OpenHashDefaultKey;
template <>
struct OpenHashDefaultKey<int32_t> : OpenHashIntKey {};
template <>
struct OpenHashDefaultKey<int64_t> : OpenHashInt64Key {};
template <typename T>
struct OpenHashDefaultKey<T*> : OpenHashPointerKey<T*> {
    // A character pointer may be a text or an address: say which.
    static_assert(!std::is_same_v<std::remove_cv_t<T>, char>,
                  "choose OpenHashTextKey or OpenHashPointerKey for character pointers");
};

template <typename Key, typename Value>
struct OpenHashEntry {
    alignas(8) Value value;
    Key key;
    int32_t hash;
};

template <typename Key, typename Value, typename Traits = OpenHashDefaultKey<Key>>
class OpenHashMap {
    static_assert(std::is_same_v<typename Traits::Key, Key>, "traits for another key type");
    static_assert(sizeof(Value) <= 8 && std::is_trivially_copyable_v<Value>, "a value is one 8-byte word");
    static_assert(std::is_trivially_copyable_v<Key>, "keys are plain words");

public:
    using Entry = OpenHashEntry<Key, Value>;
    static_assert(sizeof(Entry) == (sizeof(Key) <= 4 ? 16 : 24), "entries are 16 or 24 bytes");
    // Run on an entry about to be removed, replaced or cleared, with the
    // addresses of its key and value, while the entry is still in place.
    using EntryCallback = void (*)(Key* key, Value* value);

    static constexpr int32_t kDefaultCapacity = 8;

    OpenHashMap() = default;
    explicit OpenHashMap(int32_t capacity, EntryCallback callback = nullptr) : m_callback(callback) { Init(capacity); }
    ~OpenHashMap() { Release(); }
    OpenHashMap(const OpenHashMap&) = delete;
    OpenHashMap& operator=(const OpenHashMap&) = delete;

    // A capacity that is not a power of two is rounded up. A live map is
    // cleared (callbacks run) and freed first. False when memory is short:
    // the map is then empty and the next Insert tries again.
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

    // The smallest capacity that holds `count` entries without growing (an
    // insertion grows the map only once the count is above the threshold,
    // so a map of capacity c takes threshold(c) + 1 entries).
    static int32_t CapacityFor(int32_t count)
    {
        int32_t capacity = 1;
        while (capacity < static_cast<int32_t>(kMaxCapacity) && count > ThresholdOf(capacity) + 1)
            capacity *= 2;
        return capacity;
    }

    // Moves the entries into `storage` (capacity entries, a power of two,
    // zero-filled, large enough for the count, outliving the map), which the
    // map uses from then on without owning it. No callback runs: nothing is
    // removed.
    void Borrow(Entry* storage, int32_t capacity)
    {
        Entry* old = m_entries;
        const int32_t oldCapacity = m_capacity;
        const bool oldOwned = m_owned;
        Take(storage, capacity, false);
        Refile(old, oldCapacity, oldOwned);
    }

    void SetCallback(EntryCallback callback) { m_callback = callback; }

    // Files the value under the key, replacing the value of an equal key.
    // False only when memory is short and the map is full.
    bool Insert(Key key, Value value)
    {
        if (!MakeRoomForOne())
            return false;
        ++m_count;
        Entry carried = NewEntry(key, value);
        int32_t index = carried.hash & m_mask;
        int32_t distance = 0;
        bool displaced = false;
        for (;;) {
            Entry& entry = m_entries[index];
            if (entry.hash == 0) {
                entry = carried;
                return true;
            }
            // Once the new entry has taken a place, the walker carries an
            // entry that was already unique.
            if (!displaced && entry.hash == carried.hash && KeysMatch(entry.key, carried.key)) {
                if (m_callback != nullptr)
                    m_callback(&entry.key, &entry.value);
                entry.key = carried.key;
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
        if (FindEntry(key) != nullptr || !MakeRoomForOne())
            return false;
        ++m_count;
        Place(NewEntry(key, value));
        return true;
    }

    Value* Find(Key key)
    {
        Entry* entry = FindEntry(key);
        return entry != nullptr ? &entry->value : nullptr;
    }
    const Value* Find(Key key) const { return const_cast<OpenHashMap*>(this)->Find(key); }
    bool Contains(Key key) const { return Find(key) != nullptr; }

    // Returns whether the key was there.
    bool Remove(Key key)
    {
        Entry* entry = FindEntry(key);
        if (entry == nullptr)
            return false;
        if (m_callback != nullptr)
            m_callback(&entry->key, &entry->value);
        int32_t index = static_cast<int32_t>(entry - m_entries);
        for (;;) {
            const int32_t next = (index + 1) & m_mask;
            const Entry& following = m_entries[next];
            if (following.hash == 0 || DistanceAt(following, next) == 0)
                break;
            m_entries[index] = following;
            index = next;
        }
        m_entries[index] = Entry{};
        --m_count;
        return true;
    }

    // Empties the map, running the callback on each entry; the capacity stays.
    void Clear()
    {
        for (int32_t i = 0; i < m_capacity; ++i) {
            Entry& entry = m_entries[i];
            if (entry.hash == 0)
                continue;
            if (m_callback != nullptr)
                m_callback(&entry.key, &entry.value);
            entry = Entry{};
        }
        m_count = 0;
    }

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }
    int32_t Threshold() const { return m_threshold; }
    // The raw entry array, Capacity() long (null before Init): for walking
    // every entry; an entry with hash 0 is empty.
    const Entry* Entries() const { return m_entries; }

private:
    // Keeps capacity × 2 within a signed 32-bit count.
    static constexpr uint32_t kMaxCapacity = 1u << 30;

    static bool KeysMatch(const Key& a, const Key& b)
    {
        if constexpr (Traits::kCompareKeys)
            return Traits::Equal(a, b);
        else
            return true;
    }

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
        // Every resident's distance is below capacity, so this ends within
        // one lap even in a full map.
        for (int32_t steps = 0;; ++steps) {
            Entry& entry = m_entries[index];
            if (entry.hash == 0 || DistanceAt(entry, index) < steps)
                return nullptr;
            if (entry.hash == hash && KeysMatch(entry.key, key))
                return &entry;
            index = (index + 1) & m_mask;
        }
    }

    static constexpr int32_t ThresholdOf(int32_t capacity) { return static_cast<int32_t>(capacity * 0.6); }

    // Storage made on first use, doubled once the count is above the
    // threshold. A failed doubling still leaves room below capacity; false
    // only when memory is short and the map is full.
    bool MakeRoomForOne()
    {
        if (m_entries == nullptr && !Init(kDefaultCapacity))
            return false;
        return !(m_count > m_threshold && !Grow() && m_count >= m_capacity);
    }

    static Entry NewEntry(Key key, Value value)
    {
        Entry entry{};
        entry.value = value;
        entry.key = key;
        entry.hash = OpenHash_Store(Traits::Hash(key));
        return entry;
    }

    static Entry* Allocate(int32_t capacity)
    {
        return static_cast<Entry*>(KAVO_ALLOC(static_cast<size_t>(capacity) * sizeof(Entry), true));
    }

    // Works in `entries` from now on; the count is the caller's to keep.
    void Take(Entry* entries, int32_t capacity, bool owned)
    {
        m_entries = entries;
        m_capacity = capacity;
        m_mask = capacity - 1;
        m_threshold = ThresholdOf(capacity);
        m_owned = owned;
    }

    // Re-files the old entries in array order under their stored hashes,
    // then frees the old array when it was the map's own; no callback runs,
    // as nothing is removed.
    void Refile(Entry* old, int32_t oldCapacity, bool oldOwned)
    {
        for (int32_t i = 0; i < oldCapacity; ++i) {
            if (old[i].hash != 0)
                Place(old[i]);
        }
        if (oldOwned)
            Mem_Free(old);
    }

    // Doubles into storage of its own.
    bool Grow()
    {
        if (static_cast<uint32_t>(m_capacity) >= kMaxCapacity)
            return false;
        Entry* entries = Allocate(m_capacity * 2);
        if (entries == nullptr)
            return false;
        Entry* old = m_entries;
        const int32_t oldCapacity = m_capacity;
        const bool oldOwned = m_owned;
        Take(entries, oldCapacity * 2, true);
        Refile(old, oldCapacity, oldOwned);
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

    // Without a callback, clearing would only zero memory about to be
    // freed or handed back to its lender.
    void Release()
    {
        if (m_entries != nullptr && m_callback != nullptr)
            Clear();
        if (m_owned)
            Mem_Free(m_entries);
        m_entries = nullptr;
        m_capacity = 0;
        m_count = 0;
        m_mask = 0;
        m_threshold = 0;
        m_owned = false;
    }

    int32_t m_capacity = 0;
    int32_t m_count = 0;
    int32_t m_mask = 0;
    int32_t m_threshold = 0;
    Entry* m_entries = nullptr;
    EntryCallback m_callback = nullptr;
    bool m_owned = false;
};

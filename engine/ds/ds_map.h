// CDS_HashMap: the storage behind ds_map handles and behind every map the
// engine builds for scripts (async_load, information maps). Any value maps to
// any value: a 32-bit CRC of the key picks a bucket of a chained table, and
// keys match when their hashes are equal and RValue_Compare at g_DsPrecision
// calls them equal. Iteration runs buckets in index order and each bucket in
// insertion order.
// Invariant: the bucket count is a power of two fixed at construction (the
// table never grows, so iteration order never changes behind a script's
// back); count is the number of nodes over all chains; a pair's key and value
// are owned copies; the proxy, once made, is the owner of every collectable
// key or value stored.
// May call: the memory manager, the value routines and comparison, the CRC,
// the container proxy and nested destruction, the handle tables.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

class DS_GCProxy;

// A stored key and its value, owned by the map. The value's kind word may
// carry the nested-map or nested-list marker in its top byte.
struct CDS_MapPair {
    RValue key;
    RValue value;
};

class CDS_HashMap {
public:
    struct Node {
        Node* previous;
        Node* next;
        uint32_t hash;
        CDS_MapPair* pair;
    };
    struct Bucket {
        Node* first;
        Node* last;
    };

    static constexpr int32_t kDefaultBuckets = 256;

    CDS_HashMap();
    // A count that is not a power of two is rounded up; below 1 gives one
    // bucket (a count - 1 mask would otherwise file keys outside the table).
    explicit CDS_HashMap(int32_t bucketCount);
    // Frees whatever Destroy has not freed (without nested destruction).
    ~CDS_HashMap();
    CDS_HashMap(const CDS_HashMap&) = delete;
    CDS_HashMap& operator=(const CDS_HashMap&) = delete;

    // The CRC-32 register of the key, by its kind (reals and numbers
    // converted to real hash over the double; strings over their text;
    // references over their address; undefined and unset are 0).
    static uint32_t KeyHash(const RValue* key);

    CDS_MapPair* Find(const RValue* key) const;
    // False (nothing changed) when the key is present.
    bool Add(const RValue* key, const RValue* value);
    // Add with a new string key; the value is the text when given, else real.
    bool AddCString(const char* key, double real, const char* text);
    // Adds or overwrites; previous, when given, receives a copy of the old
    // value (or of the new one when the key was absent). Raises "Illegal key
    // type for ds_map" for keys that cannot be looked up again.
    void Set(const RValue* key, const RValue* value, RValue* previous = nullptr);
    // True when an existing value was replaced; otherwise Add and false.
    bool Replace(const RValue* key, const RValue* value);
    void Delete(const RValue* key);
    bool Exists(const RValue* key) const { return Find(key) != nullptr; }
    int32_t Size() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }

    CDS_MapPair* FirstPair() const;
    CDS_MapPair* LastPair() const;
    // The pair after (before) the one whose key equals key; null at the end
    // (start) or when no pair matches.
    CDS_MapPair* NextPair(const RValue* key) const;
    CDS_MapPair* PreviousPair(const RValue* key) const;

    // Destroys the containers named by marked values, releases every pair and
    // the proxy; the buckets stay. Takes "DsMutex".
    void Clear();
    // Clear, then frees the bucket array; the owner deletes the object.
    void Destroy();
    // This map becomes a copy of source (markers included), in source's
    // iteration order refiled by this map's mask.
    void Copy(const CDS_HashMap* source);

    int32_t BucketCount() const { return m_buckets != nullptr ? m_mask + 1 : 0; }
    int32_t Mask() const { return m_mask; }
    DS_GCProxy* Proxy() const { return m_proxy; }

    // The text form (written with the container text format).
    void WriteText(RValue* result) const;
    bool ReadText(const char* text);

    // Queues every key and value for marking, in iteration order.
    void QueueMarks() const;

    // Calls visit(pair) for each pair in iteration order.
    template <typename F>
    void ForEachPair(F&& visit) const
    {
        for (int32_t b = 0; b < BucketCount(); ++b) {
            for (const Node* node = m_buckets[b].first; node != nullptr; node = node->next)
                visit(node->pair);
        }
    }

    // Stamp of the nested destruction's visit rounds.
    uint32_t m_visitStamp = 0;

private:
    void CreateBuckets(int32_t bucketCount);
    Node* FindNode(const RValue* key, uint32_t hash) const;
    // Appends a new pair (copies of key and value) to the bucket of hash.
    void AppendPair(uint32_t hash, const RValue* key, const RValue* value);
    // Copies src into slot under the proxy when either of the pair is
    // collectable (making the proxy); a plain copy otherwise.
    void StoreValue(RValue* slot, const RValue* src, bool collectable);
    // Frees every node and pair, releasing keys and values; no nested work.
    void FreePairs();
    void Unlink(Node* node);

    Bucket* m_buckets = nullptr;
    int32_t m_mask = -1;
    int32_t m_count = 0;
    DS_GCProxy* m_proxy = nullptr;
};

// Handle-level services for other subsystems.

// The map in ds_map slot index, read under "DsMutex"; null outside the table
// or for a free slot.
CDS_HashMap* DsMap_Get(int32_t index);
// False when text is null or the map does not exist; true otherwise (also
// when the key was present).
bool DsMap_AddReal(int32_t index, const char* key, double value);
bool DsMap_AddBool(int32_t index, const char* key, bool value);
// When index names an existing map: the map is cleared (with nested
// destruction), freed, and its slot emptied, as ds_map_destroy does.
void DsMap_Destroy(int32_t index);
// A triple of DsMap_CreateFromPairs: the value is text when not null, else
// real.
struct DsMapPairSpec {
    const char* key;
    double real;
    const char* text;
};
// A new 256-bucket map holding the triples (a repeated key keeps its first
// value), put into the first free ds_map slot; returns the slot index.
int32_t DsMap_CreateFromPairs(int32_t count, const DsMapPairSpec* pairs);

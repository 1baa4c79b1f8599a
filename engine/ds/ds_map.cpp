#include "engine/ds/ds_map.h"

#include "engine/ds/ds_proxy.h"
#include "engine/ds/ds_tables.h"
#include "engine/platform/bits.h"
#include "engine/platform/crc32.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/value_compare.h"
#include "engine/runtime/runtime_error.h"

namespace {

// Keeps the bucket array's byte size well inside 32 bits.
constexpr uint32_t kMaxBuckets = 1u << 27;

uint32_t HashReal(double real) { return CRC32_Compute(&real, sizeof(real)); }

bool KeysMatch(const RValue* stored, const RValue* key)
{
    return RValue_Compare(stored, key, g_DsPrecision, false) == 0;
}

// Keys that could never be found again by a script (vectors, accessors,
// iterators, null and anything outside the kind table) are refused by Set.
bool IsIllegalSetKey(const RValue* key)
{
    const uint32_t kind = RValue_GetKind(key);
    switch (kind) {
    case VALUE_VEC3:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
    case VALUE_NULL:
    case VALUE_ITERATOR:
        return true;
    default:
        return kind > VALUE_REF;
    }
}

void ReleaseAndFreePair(CDS_MapPair* pair)
{
    RValue_Release(&pair->key);
    RValue_Release(&pair->value);
    Mem_Free(pair);
}

} // namespace

CDS_HashMap::CDS_HashMap() : CDS_HashMap(kDefaultBuckets) {}

CDS_HashMap::CDS_HashMap(int32_t bucketCount)
{
    CRC32_BuildTable();
    CreateBuckets(bucketCount);
}

CDS_HashMap::~CDS_HashMap()
{
    FreePairs();
    Mem_Free(m_buckets);
    m_buckets = nullptr;
    DsProxy_Release(m_proxy);
}

void CDS_HashMap::CreateBuckets(int32_t bucketCount)
{
    uint32_t rounded = bucketCount > 1 ? Math_NextPowerOfTwo(static_cast<uint32_t>(bucketCount)) : 1u;
    if (rounded == 0 || rounded > kMaxBuckets)
        rounded = kMaxBuckets;
    m_buckets = static_cast<Bucket*>(KAVO_ALLOC(rounded * sizeof(Bucket), true));
    m_mask = m_buckets != nullptr ? static_cast<int32_t>(rounded - 1) : -1;
    m_count = 0;
}

uint32_t CDS_HashMap::KeyHash(const RValue* key)
{
    switch (RValue_GetKind(key)) {
    case VALUE_REAL:
        return HashReal(key->real);
    case VALUE_STRING:
        return CRC32_ComputeString(key->str != nullptr ? key->str->text : nullptr);
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_VEC3:
    case VALUE_OBJECT:
    case VALUE_VEC4:
    case VALUE_VEC44:
    case VALUE_ACCESSOR:
        return CRC32_Compute(&key->i64, sizeof(key->i64));
    case VALUE_UNDEFINED:
    case VALUE_UNSET:
        return 0;
    case VALUE_INT32:
    case VALUE_REF:
        // int32 3, int64 3, the real 3.0 and a ref of index 3 share a bucket,
        // so the keys that compare equal across kinds can meet.
        return HashReal(static_cast<double>(key->i32));
    case VALUE_INT64:
        return HashReal(static_cast<double>(key->i64));
    case VALUE_BOOL:
        return HashReal(key->real);
    default:
        // Null, iterators and unknown kinds have no number: they hash as the
        // failed conversion's 0, without a second report after Set's.
        return HashReal(0.0);
    }
}

CDS_HashMap::Node* CDS_HashMap::FindNode(const RValue* key, uint32_t hash) const
{
    if (m_buckets == nullptr)
        return nullptr;
    for (Node* node = m_buckets[hash & static_cast<uint32_t>(m_mask)].first; node != nullptr; node = node->next) {
        if (node->hash == hash && KeysMatch(&node->pair->key, key))
            return node;
    }
    return nullptr;
}

CDS_MapPair* CDS_HashMap::Find(const RValue* key) const
{
    const Node* node = FindNode(key, KeyHash(key));
    return node != nullptr ? node->pair : nullptr;
}

void CDS_HashMap::StoreValue(RValue* slot, const RValue* src, bool collectable)
{
    if (collectable) {
        DsProxy_Ensure(m_proxy, kDsKindMap, this);
        DsProxy_CopyInto(m_proxy, slot, src);
    } else {
        RValue_CopyConstruct(slot, src);
    }
}

void CDS_HashMap::AppendPair(uint32_t hash, const RValue* key, const RValue* value)
{
    if (m_buckets == nullptr)
        return;
    auto* pair = static_cast<CDS_MapPair*>(KAVO_ALLOC(sizeof(CDS_MapPair), true));
    auto* node = static_cast<Node*>(KAVO_ALLOC(sizeof(Node), true));
    if (pair == nullptr || node == nullptr) {
        Mem_Free(pair);
        Mem_Free(node);
        return;
    }
    const bool collectable = DsValue_IsCollectable(key) || DsValue_IsCollectable(value);
    StoreValue(&pair->key, key, collectable);
    StoreValue(&pair->value, value, collectable);
    node->hash = hash;
    node->pair = pair;
    Bucket& bucket = m_buckets[hash & static_cast<uint32_t>(m_mask)];
    node->previous = bucket.last;
    if (bucket.last != nullptr)
        bucket.last->next = node;
    else
        bucket.first = node;
    bucket.last = node;
    ++m_count;
}

bool CDS_HashMap::Add(const RValue* key, const RValue* value)
{
    const uint32_t hash = KeyHash(key);
    if (FindNode(key, hash) != nullptr)
        return false;
    AppendPair(hash, key, value);
    return true;
}

bool CDS_HashMap::AddCString(const char* key, double real, const char* text)
{
    RValue keyValue;
    keyValue.flags = 0;
    RValue_InitStringCopy(&keyValue, key);
    RValue value;
    value.flags = 0;
    if (text != nullptr)
        RValue_InitStringCopy(&value, text);
    else
        RValue_InitReal(&value, real);
    const bool added = Add(&keyValue, &value);
    RValue_Release(&keyValue);
    RValue_Release(&value);
    return added;
}

void CDS_HashMap::Set(const RValue* key, const RValue* value, RValue* previous)
{
    if (IsIllegalSetKey(key))
        ReportRuntimeError("Illegal key type for ds_map");
    const uint32_t hash = KeyHash(key);
    Node* node = FindNode(key, hash);
    if (node == nullptr) {
        if (previous != nullptr)
            RValue_CopyConstruct(previous, value);
        AppendPair(hash, key, value);
        return;
    }
    CDS_MapPair* pair = node->pair;
    if (previous != nullptr)
        RValue_CopyConstruct(previous, &pair->value);
    const bool collectable = DsValue_IsCollectable(key) || DsValue_IsCollectable(value);
    // Copies first and releases after: key or value may be the stored one.
    RValue oldKey = pair->key;
    RValue oldValue = pair->value;
    StoreValue(&pair->key, key, collectable);
    StoreValue(&pair->value, value, collectable);
    RValue_Release(&oldKey);
    RValue_Release(&oldValue);
}

bool CDS_HashMap::Replace(const RValue* key, const RValue* value)
{
    const uint32_t hash = KeyHash(key);
    Node* node = FindNode(key, hash);
    if (node == nullptr) {
        AppendPair(hash, key, value);
        return false;
    }
    RValue oldValue = node->pair->value;
    StoreValue(&node->pair->value, value, DsValue_IsCollectable(key) || DsValue_IsCollectable(value));
    RValue_Release(&oldValue);
    return true;
}

void CDS_HashMap::Unlink(Node* node)
{
    Bucket& bucket = m_buckets[node->hash & static_cast<uint32_t>(m_mask)];
    if (node->previous != nullptr)
        node->previous->next = node->next;
    else
        bucket.first = node->next;
    if (node->next != nullptr)
        node->next->previous = node->previous;
    else
        bucket.last = node->previous;
    --m_count;
}

void CDS_HashMap::Delete(const RValue* key)
{
    Node* node = FindNode(key, KeyHash(key));
    if (node == nullptr)
        return;
    Unlink(node);
    ReleaseAndFreePair(node->pair);
    Mem_Free(node);
}

CDS_MapPair* CDS_HashMap::FirstPair() const
{
    for (int32_t b = 0; b < BucketCount(); ++b) {
        if (m_buckets[b].first != nullptr)
            return m_buckets[b].first->pair;
    }
    return nullptr;
}

CDS_MapPair* CDS_HashMap::LastPair() const
{
    for (int32_t b = BucketCount() - 1; b >= 0; --b) {
        if (m_buckets[b].last != nullptr)
            return m_buckets[b].last->pair;
    }
    return nullptr;
}

CDS_MapPair* CDS_HashMap::NextPair(const RValue* key) const
{
    if (m_buckets == nullptr)
        return nullptr;
    // The match must carry the key's own hash, so it can only sit in the
    // key's bucket: the first such pair in iteration order is the first in
    // that bucket.
    const uint32_t hash = KeyHash(key);
    const uint32_t b = hash & static_cast<uint32_t>(m_mask);
    for (const Node* node = m_buckets[b].first; node != nullptr; node = node->next) {
        RValue stored = node->pair->key;
        stored.kind &= kRValueKindMask;
        if (node->hash != hash || RValue_Compare(key, &stored, g_DsPrecision, false) != 0)
            continue;
        if (node->next != nullptr)
            return node->next->pair;
        for (int32_t later = static_cast<int32_t>(b) + 1; later < BucketCount(); ++later) {
            if (m_buckets[later].first != nullptr)
                return m_buckets[later].first->pair;
        }
        return nullptr;
    }
    return nullptr;
}

CDS_MapPair* CDS_HashMap::PreviousPair(const RValue* key) const
{
    // No hash test here: a key equal within the precision but filed under
    // another hash is matched too, so the walk covers every pair.
    CDS_MapPair* before = nullptr;
    for (int32_t b = 0; b < BucketCount(); ++b) {
        for (const Node* node = m_buckets[b].first; node != nullptr; node = node->next) {
            if (KeysMatch(&node->pair->key, key))
                return before;
            before = node->pair;
        }
    }
    return nullptr;
}

void CDS_HashMap::FreePairs()
{
    if (m_buckets == nullptr)
        return;
    for (int32_t b = m_mask; b >= 0; --b) {
        Node* node = m_buckets[b].first;
        m_buckets[b].first = nullptr;
        m_buckets[b].last = nullptr;
        while (node != nullptr) {
            Node* next = node->next;
            ReleaseAndFreePair(node->pair);
            Mem_Free(node);
            node = next;
        }
    }
    m_count = 0;
}

void CDS_HashMap::Clear()
{
    {
        DsNestedClearScope scope(&m_visitStamp);
        ForEachPair([](CDS_MapPair* pair) {
            if ((pair->value.kind & kDsMarkerMask) != 0)
                DsNested_DestroyMarked(&pair->value);
            DsValue_Clear(&pair->key);
            DsValue_Clear(&pair->value);
        });
        FreePairs();
    }
    DsProxy_Release(m_proxy);
}

void CDS_HashMap::Destroy()
{
    Clear();
    Mem_Free(m_buckets);
    m_buckets = nullptr;
    m_mask = -1;
    DsProxy_Release(m_proxy);
}

void CDS_HashMap::Copy(const CDS_HashMap* source)
{
    if (source == this || source == nullptr)
        return;
    FreePairs();
    if (source->m_proxy != nullptr)
        DsProxy_Ensure(m_proxy, kDsKindMap, this);
    GCOwnerScope owner(m_proxy);
    source->ForEachPair([this](const CDS_MapPair* pair) {
        if (m_buckets == nullptr)
            return;
        auto* copy = static_cast<CDS_MapPair*>(KAVO_ALLOC(sizeof(CDS_MapPair), true));
        auto* node = static_cast<Node*>(KAVO_ALLOC(sizeof(Node), true));
        if (copy == nullptr || node == nullptr) {
            Mem_Free(copy);
            Mem_Free(node);
            return;
        }
        RValue_CopyConstruct(&copy->key, &pair->key);
        RValue_CopyConstruct(&copy->value, &pair->value);
        node->hash = KeyHash(&copy->key);
        node->pair = copy;
        Bucket& bucket = m_buckets[node->hash & static_cast<uint32_t>(m_mask)];
        node->previous = bucket.last;
        if (bucket.last != nullptr)
            bucket.last->next = node;
        else
            bucket.first = node;
        bucket.last = node;
        ++m_count;
    });
}

void CDS_HashMap::QueueMarks() const
{
    ForEachPair([](const CDS_MapPair* pair) {
        DsProxy_QueueValue(&pair->key);
        DsProxy_QueueValue(&pair->value);
    });
}

// ---------------------------------------------------------------------------

CDS_HashMap* DsMap_Get(int32_t index)
{
    DsMutexGuard lock;
    return DsMap_HandleTable().Get(index);
}

bool DsMap_AddReal(int32_t index, const char* key, double value)
{
    if (key == nullptr)
        return false;
    // Held across the add: extensions and request threads reach maps
    // through these while the main thread works on them under the lock.
    DsMutexGuard lock;
    CDS_HashMap* map = DsMap_HandleTable().Get(index);
    if (map == nullptr)
        return false;
    map->AddCString(key, value, nullptr);
    return true;
}

bool DsMap_AddBool(int32_t index, const char* key, bool value)
{
    if (key == nullptr)
        return false;
    DsMutexGuard lock;
    CDS_HashMap* map = DsMap_HandleTable().Get(index);
    if (map == nullptr)
        return false;
    RValue keyValue;
    keyValue.flags = 0;
    RValue_InitStringCopy(&keyValue, key);
    RValue flag;
    flag.flags = 0;
    RValue_InitBool(&flag, value);
    map->Add(&keyValue, &flag);
    RValue_Release(&keyValue);
    return true;
}

void DsMap_Destroy(int32_t index)
{
    DsMutexGuard lock;
    std::unique_ptr<CDS_HashMap> map = DsTable_Remove(DsMap_HandleTable(), index);
    if (map != nullptr)
        map->Destroy();
}

int32_t DsMap_CreateFromPairs(int32_t count, const DsMapPairSpec* pairs)
{
    auto map = std::make_unique<CDS_HashMap>();
    for (int32_t i = 0; i < count && pairs != nullptr; ++i)
        map->AddCString(pairs[i].key, pairs[i].real, pairs[i].text);
    DsMutexGuard lock;
    return DsTable_Add(DsMap_HandleTable(), std::move(map));
}

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/ds/ds_map.h"
#include "engine/ds/ds_proxy.h"
#include "engine/ds/ds_tables.h"
#include "engine/runtime/arrays.h"
#include "engine/runtime/gc_array_thing.h"
#include "engine/runtime/strings.h"
#include "engine/runtime/value_compare.h"
#include "engine/runtime/runtime_error.h"
#include "tests/engine/runtime/gc_fixture.h"

namespace {

// A value that releases what it holds; it passes as the RValue pointer
// that the map takes.
class Val {
public:
    explicit Val(const RValue& v) : m_v(v) {}
    ~Val() { RValue_Release(&m_v); }
    Val(const Val&) = delete;
    Val& operator=(const Val&) = delete;
    operator const RValue*() const { return &m_v; }

private:
    RValue m_v;
};

RValue Make(uint32_t kind)
{
    RValue v;
    v.i64 = 0;
    v.flags = 0;
    v.kind = kind;
    return v;
}
Val Real(double d)
{
    RValue v = Make(VALUE_REAL);
    v.real = d;
    return Val(v);
}
Val Int(int32_t i)
{
    RValue v = Make(VALUE_INT32);
    v.i32 = i;
    return Val(v);
}
Val Str(const char* s)
{
    RValue v = Make(VALUE_REAL);
    RValue_InitStringCopy(&v, s);
    return Val(v);
}
Val Kind(uint32_t kind) { return Val(Make(kind)); }

bool Freed(const CWeakRef* watch) { return watch->m_target == nullptr; }

class MapTest : public CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        Error_ClearLast();
        g_DsPrecision = 1e-08;
    }
    void TearDown() override
    {
        m_map.reset();
        DsHandleTable<CDS_HashMap>& table = DsMap_HandleTable();
        for (int32_t i = 0; i < table.count; ++i)
            DsMap_Destroy(i);
        Error_ClearLast();
        CollectorTest::TearDown();
    }

    CDS_HashMap& Map(int32_t buckets = CDS_HashMap::kDefaultBuckets)
    {
        m_map = std::make_unique<CDS_HashMap>(buckets);
        return *m_map;
    }

    // Keys in iteration order, printed as reals or texts.
    static std::vector<std::string> Walk(const CDS_HashMap& map)
    {
        std::vector<std::string> keys;
        map.ForEachPair([&](const CDS_MapPair* pair) { keys.push_back(Text(&pair->key)); });
        return keys;
    }
    static std::string Text(const RValue* key)
    {
        if (RValue_GetKind(key) == VALUE_STRING)
            return std::string("'") + RValue_StringTextOrEmpty(key) + "'";
        return std::to_string(static_cast<int>(RValue_AsReal(key)));
    }

    std::unique_ptr<CDS_HashMap> m_map;
};

TEST_F(MapTest, KeysOfMixedKindsMatchByHashAndComparison)
{
    CDS_HashMap& map = Map();
    EXPECT_TRUE(map.Add(Int(1), Real(10)));
    // The real 1 hashes as the int32 1 and compares equal: the same pair.
    EXPECT_FALSE(map.Add(Real(1.0), Real(11)));
    // "1" hashes over its text: another key.
    EXPECT_TRUE(map.Add(Str("1"), Real(12)));
    EXPECT_EQ(map.Size(), 2);
    EXPECT_DOUBLE_EQ(map.Find(Real(1.0))->value.real, 10.0);
    EXPECT_DOUBLE_EQ(map.Find(Str("1"))->value.real, 12.0);

    // Set with the real 2 over the int32 2: value replaced, key becomes real,
    // and the int32 still finds it.
    map.Set(Int(2), Real(20));
    map.Set(Real(2.0), Real(21));
    EXPECT_EQ(map.Size(), 3);
    CDS_MapPair* two = map.Find(Int(2));
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(RValue_GetKind(&two->key), VALUE_REAL);
    EXPECT_DOUBLE_EQ(two->value.real, 21.0);

    // Equal within the precision but hashed apart: a second pair.
    EXPECT_TRUE(map.Add(Real(5.0), Real(1)));
    EXPECT_TRUE(map.Add(Real(5.0 + 5e-9), Real(2)));
    EXPECT_EQ(map.Size(), 5);

    // Replace keeps the key, and adds (answering false) when absent.
    EXPECT_TRUE(map.Replace(Str("1"), Real(13)));
    EXPECT_FALSE(map.Replace(Str("new"), Real(14)));
    EXPECT_TRUE(map.Exists(Str("new")));
    EXPECT_DOUBLE_EQ(map.Find(Str("1"))->value.real, 13.0);
}

TEST_F(MapTest, KeyHashFollowsTheKeyKind)
{
    RValue ref;
    DsHandle_Init(&ref, kDsTagMap, 3);
    RValue int64;
    RValue_InitInt64(&int64, 3);
    const uint32_t three = CDS_HashMap::KeyHash(Real(3.0));
    EXPECT_EQ(CDS_HashMap::KeyHash(Int(3)), three);
    EXPECT_EQ(CDS_HashMap::KeyHash(&int64), three);
    EXPECT_EQ(CDS_HashMap::KeyHash(&ref), three);
    RValue flag;
    RValue_InitBool(&flag, true);
    EXPECT_EQ(CDS_HashMap::KeyHash(&flag), CDS_HashMap::KeyHash(Real(1.0)));
    EXPECT_EQ(CDS_HashMap::KeyHash(Kind(VALUE_UNDEFINED)), 0u);
    EXPECT_EQ(CDS_HashMap::KeyHash(Str("")), 0xFFFFFFFFu);
    EXPECT_NE(CDS_HashMap::KeyHash(Str("1")), CDS_HashMap::KeyHash(Real(1.0)));
}

TEST_F(MapTest, BucketCountsAreRoundedToAPowerOfTwo)
{
    EXPECT_EQ(CDS_HashMap().BucketCount(), 256);
    EXPECT_EQ(CDS_HashMap(16).BucketCount(), 16);
    EXPECT_EQ(CDS_HashMap(10).BucketCount(), 16);
    EXPECT_EQ(CDS_HashMap(1).BucketCount(), 1);
    EXPECT_EQ(CDS_HashMap(0).BucketCount(), 1);
    EXPECT_EQ(CDS_HashMap(-7).BucketCount(), 1);
}

TEST_F(MapTest, IterationRunsBucketsInOrderAndEachBucketInInsertionOrder)
{
    // One bucket: plain insertion order.
    CDS_HashMap& single = Map(1);
    for (int32_t k : {5, 3, 9, 1})
        single.Add(Int(k), Real(0));
    EXPECT_EQ(Walk(single), (std::vector<std::string>{"5", "3", "9", "1"}));

    // Sixteen buckets: ordered by hash & 15, stable within a bucket.
    CDS_HashMap sixteen(16);
    std::vector<std::pair<uint32_t, std::string>> expected;
    for (int32_t k = 0; k < 40; ++k) {
        sixteen.Add(Real(k), Real(0));
        expected.emplace_back(CDS_HashMap::KeyHash(Real(k)) & 15u, std::to_string(k));
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> order;
    for (const auto& e : expected)
        order.push_back(e.second);
    EXPECT_EQ(Walk(sixteen), order);
    // The table does not grow: the order holds after many more entries.
    for (int32_t k = 40; k < 400; ++k)
        sixteen.Add(Real(k), Real(0));
    EXPECT_EQ(sixteen.BucketCount(), 16);
}

TEST_F(MapTest, FirstNextPreviousLastAfterDeletions)
{
    CDS_HashMap& map = Map(8);
    for (int32_t k = 0; k < 30; ++k)
        map.Add(Real(k), Real(k * 10));
    for (int32_t k = 0; k < 30; k += 3)
        map.Delete(Real(k));
    map.Delete(Real(1000));  // absent: nothing
    EXPECT_EQ(map.Size(), 20);

    std::vector<std::string> forward;
    for (CDS_MapPair* p = map.FirstPair(); p != nullptr; p = map.NextPair(&p->key))
        forward.push_back(Text(&p->key));
    EXPECT_EQ(forward, Walk(map));
    EXPECT_EQ(forward.size(), 20u);

    std::vector<std::string> backward;
    for (CDS_MapPair* p = map.LastPair(); p != nullptr; p = map.PreviousPair(&p->key))
        backward.push_back(Text(&p->key));
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, forward);

    EXPECT_EQ(map.NextPair(Real(3)), nullptr);  // deleted key
    EXPECT_EQ(map.NextPair(&map.LastPair()->key), nullptr);
    EXPECT_EQ(map.PreviousPair(&map.FirstPair()->key), nullptr);
    EXPECT_EQ(map.PreviousPair(Str("absent")), nullptr);

    // Emptied: no first or last.
    for (int32_t k = 0; k < 30; ++k)
        map.Delete(Real(k));
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.FirstPair(), nullptr);
    EXPECT_EQ(map.LastPair(), nullptr);
}

TEST_F(MapTest, SetRefusesKeysThatCannotBeFoundAgain)
{
    CDS_HashMap& map = Map();
    RValue previous;
    map.Set(Kind(VALUE_UNDEFINED), Real(7), &previous);
    EXPECT_STREQ(Error_GetLastText(), "");
    EXPECT_DOUBLE_EQ(previous.real, 7.0);  // absent key: a copy of the new value
    map.Set(Kind(VALUE_UNDEFINED), Real(8), &previous);
    EXPECT_DOUBLE_EQ(previous.real, 7.0);  // the old value
    EXPECT_DOUBLE_EQ(map.Find(Kind(VALUE_UNDEFINED))->value.real, 8.0);

    for (uint32_t kind : {VALUE_NULL, VALUE_VEC3, VALUE_ITERATOR, VALUE_UNSET}) {
        Error_ClearLast();
        Error_SetCatching(true);
        map.Set(Kind(kind), Real(1));
        Error_SetCatching(false);
        EXPECT_TRUE(Error_Happened()) << kind;
        Error_ClearHappened();
    }
    Error_ClearLast();
    map.Set(Kind(VALUE_NULL), Real(1));
    EXPECT_STREQ(Error_GetLastText(), "Illegal key type for ds_map");
}

TEST_F(MapTest, ArraysAndStructsHeldOnlyByTheMapSurviveCollections)
{
    CDS_HashMap& map = Map();
    EXPECT_EQ(map.Proxy(), nullptr);
    map.Add(Str("plain"), Real(1));
    EXPECT_EQ(map.Proxy(), nullptr);  // no collectable value yet

    KZObjectBase* valueStruct = NewStruct();
    CWeakRef* valueWatch = Watch(valueStruct);
    RValue structValue;
    RValue_InitObject(&structValue, valueStruct);
    map.Set(Str("s"), &structValue);
    ASSERT_NE(map.Proxy(), nullptr);

    KZObjectBase* keyStruct = NewStruct();
    CWeakRef* keyWatch = Watch(keyStruct);
    RValue keyValue;
    RValue_InitObject(&keyValue, keyStruct);
    map.Add(&keyValue, Real(3));

    RValue array;
    ArrayRecord* record = ArrayRecord_Create();
    array.arr = record;
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    CWeakRef* arrayWatch = Watch(record->thing);
    map.Add(Str("a"), &array);
    RValue_Release(&array);

    for (int32_t depth : {0, 4, 0}) {
        Collect(depth);
        EXPECT_FALSE(Freed(valueWatch)) << depth;
        EXPECT_FALSE(Freed(keyWatch)) << depth;
        EXPECT_FALSE(Freed(arrayWatch)) << depth;
    }
    EXPECT_TRUE(map.Exists(&keyValue));

    map.Delete(Str("a"));
    map.Delete(&keyValue);
    Collect(4);
    EXPECT_TRUE(Freed(arrayWatch));
    EXPECT_TRUE(Freed(keyWatch));
    EXPECT_FALSE(Freed(valueWatch));

    // A copy shares the proxy's duty: the struct survives the original.
    CDS_HashMap copy;
    copy.Copy(&map);
    EXPECT_NE(copy.Proxy(), nullptr);
    map.Clear();
    EXPECT_EQ(map.Proxy(), nullptr);
    Collect(4);
    EXPECT_FALSE(Freed(valueWatch));
    copy.Destroy();
    Collect(4);
    EXPECT_TRUE(Freed(valueWatch));
}

TEST_F(MapTest, CopyKeepsMarkersAndRefilesByTheNewMask)
{
    CDS_HashMap source(1);
    RValue marked;
    RValue_InitReal(&marked, 4);
    marked.kind |= kDsMarkerList;
    for (int32_t k = 0; k < 20; ++k) {
        if (k == 7)
            source.Add(Real(k), &marked);
        else
            source.Add(Real(k), Real(k));
    }
    CDS_HashMap& copy = Map(4);
    copy.Add(Str("dropped"), Real(0));
    copy.Copy(&source);
    EXPECT_EQ(copy.Size(), 20);
    EXPECT_FALSE(copy.Exists(Str("dropped")));
    EXPECT_EQ(copy.Find(Real(7))->value.kind, marked.kind);
    // The copy iterates in its own bucket order.
    std::vector<std::string> order = Walk(copy);
    for (size_t i = 1; i < order.size(); ++i) {
        EXPECT_LE(CDS_HashMap::KeyHash(Real(std::stod(order[i - 1]))) & 3u,
                  CDS_HashMap::KeyHash(Real(std::stod(order[i]))) & 3u);
    }
    // Cleared without nested work (index 4 names no list here anyway).
    source.Clear();
}

TEST_F(MapTest, ClearDestroysMarkedContainersAndSurvivesACycleToItself)
{
    const DsMapPairSpec innerPairs[] = {{"a", 1, nullptr}, {"a", 2, nullptr}, {"t", 0, "text"}};
    const int32_t inner = DsMap_CreateFromPairs(3, innerPairs);
    CDS_HashMap* innerMap = DsMap_Get(inner);
    ASSERT_NE(innerMap, nullptr);
    EXPECT_EQ(innerMap->Size(), 2);
    EXPECT_DOUBLE_EQ(innerMap->Find(Str("a"))->value.real, 1.0);  // the first triple stays
    EXPECT_STREQ(RValue_StringTextOrEmpty(&innerMap->Find(Str("t"))->value), "text");

    const int32_t outer = DsMap_CreateFromPairs(0, nullptr);
    CDS_HashMap* outerMap = DsMap_Get(outer);
    EXPECT_TRUE(DsMap_AddReal(outer, "x", 2.5));
    EXPECT_TRUE(DsMap_AddBool(outer, "b", true));
    EXPECT_FALSE(DsMap_AddReal(outer, nullptr, 1));
    EXPECT_FALSE(DsMap_AddReal(999, "x", 1));
    EXPECT_EQ(RValue_GetKind(&outerMap->Find(Str("b"))->value), VALUE_BOOL);

    RValue child;
    RValue_InitReal(&child, inner);
    child.kind |= kDsMarkerMap;
    outerMap->Set(Str("child"), &child);
    // A value naming the outer map itself: the clear must not free itself.
    RValue self;
    RValue_InitReal(&self, outer);
    self.kind |= kDsMarkerMap;
    outerMap->Set(Str("self"), &self);

    outerMap->Clear();
    EXPECT_EQ(DsMap_Get(inner), nullptr);
    EXPECT_EQ(DsMap_Get(outer), outerMap);
    EXPECT_TRUE(outerMap->IsEmpty());
    outerMap->Add(Str("again"), Real(1));
    EXPECT_EQ(outerMap->Size(), 1);

    DsMap_Destroy(outer);
    EXPECT_EQ(DsMap_Get(outer), nullptr);
    DsMap_Destroy(outer);  // a free slot: nothing
}

} // namespace

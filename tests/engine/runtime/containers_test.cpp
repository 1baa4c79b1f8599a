#include "engine/runtime/containers/hash_table.h"
#include "engine/runtime/containers/open_hash_map.h"
#include "engine/runtime/containers/pointer_array.h"
#include "engine/runtime/containers/ptr_list.h"
#include "engine/runtime/memory_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// ---------------------------------------------------------------- hashes

TEST(OpenHashKeys, HashesFollowTheirFormulas)
{
    // Integer hash: k × 0x9E3779B1 + 1 on 32 bits (the same as 1 − k × 1640531535).
    EXPECT_EQ(HashInt(0), 1u);
    EXPECT_EQ(HashInt(1), 0x9E3779B2u);
    EXPECT_EQ(HashInt(-1), 0x61C88650u);
    EXPECT_EQ(HashInt(123456), static_cast<uint32_t>(1 - int64_t{123456} * 1640531535));

    EXPECT_EQ(OpenHashInt64Key::Hash(1), 0x9E3779B9u + 1u);
    EXPECT_EQ(OpenHashInt64Key::Hash(0), 1u);
    EXPECT_EQ(OpenHashInt64Key::Hash(int64_t{1} << 32), 0x7F4A7C55u + 1u);

    EXPECT_EQ(OpenHashPointerKey<void*>::Hash(reinterpret_cast<void*>(0x1000)), 0x40u * 7u + 1u);
    EXPECT_EQ(OpenHashPointerKey<void*>::Hash(reinterpret_cast<void*>(0x103F)), 0x40u * 7u + 1u);
    // Computed on 32 bits: the high half of the address wraps away.
    EXPECT_EQ(OpenHashPointerKey<void*>::Hash(reinterpret_cast<void*>(uintptr_t{1} << 38)), 1u);

    EXPECT_EQ(OpenHashSlotIdKey::Hash(41), 42u);

    // MurmurHash3 x86 32, seed 0, without the terminator.
    EXPECT_EQ(OpenHashTextKey::Hash("hello"), 0x248BFA47u);
    EXPECT_EQ(OpenHashTextKey::Hash(""), 0u);
    EXPECT_EQ(OpenHashTextKey::Hash(nullptr), 0u);
}

TEST(OpenHashKeys, StoredHashIsThirtyOneBitsAndNeverEmpty)
{
    EXPECT_EQ(OpenHash_Store(0x9E3779B2u), 0x1E3779B2);
    EXPECT_EQ(OpenHash_Store(0x80000000u), 1);
    EXPECT_EQ(OpenHash_Store(0u), 1);
    EXPECT_EQ(OpenHash_Store(7u), 7);
}

// ---------------------------------------------------------------- CHashTable

struct Counted {
    explicit Counted(int* counter) : deaths(counter) {}
    ~Counted() { ++*deaths; }
    int* deaths;
};

TEST(CHashTable, KeysSharingABucketChainInInsertionOrder)
{
    CHashTable<int> table(512);
    int a = 1, b = 2;
    ASSERT_EQ(table.Mask(), 511);
    ASSERT_TRUE(table.Insert(160, &a));
    ASSERT_TRUE(table.Insert(672, &b));
    const auto& bucket = table.BucketAt(160);
    ASSERT_NE(bucket.head, nullptr);
    EXPECT_EQ(bucket.head->key, 160);
    EXPECT_EQ(bucket.tail->key, 672);
    EXPECT_EQ(bucket.head->next, bucket.tail);
    EXPECT_EQ(bucket.tail->previous, bucket.head);
    EXPECT_EQ(table.Find(672), &b);

    ASSERT_TRUE(table.Delete(160));
    EXPECT_EQ(bucket.head, bucket.tail);
    EXPECT_EQ(bucket.head->key, 672);
    EXPECT_EQ(bucket.head->previous, nullptr);
    EXPECT_EQ(bucket.head->next, nullptr);
    EXPECT_EQ(table.Find(160), nullptr);
    EXPECT_EQ(table.Find(672), &b);
    EXPECT_EQ(table.Count(), 1);
}

TEST(CHashTable, DuplicateKeysAreFiledTwiceAndFoundFirstFirst)
{
    CHashTable<int> table(16);
    int first = 1, second = 2, other = 3;
    table.Insert(-5, &first);
    table.Insert(11, &other); // -5 & 15 == 11: same bucket, between the two
    table.Insert(-5, &second);
    EXPECT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Find(-5), &first);
    ASSERT_TRUE(table.Delete(-5));
    EXPECT_EQ(table.Find(-5), &second);
    ASSERT_TRUE(table.Delete(-5));
    EXPECT_FALSE(table.Delete(-5));
    EXPECT_EQ(table.Find(-5), nullptr);
    EXPECT_EQ(table.Find(11), &other);
    // Deleting from the middle and the ends keeps the chain walkable.
    const auto& bucket = table.BucketAt(11);
    EXPECT_EQ(bucket.head, bucket.tail);
    EXPECT_EQ(table.Count(), 1);
}

TEST(CHashTable, ClearDeletesValuesOnlyWhenOwning)
{
    int deaths = 0;
    CHashTable<Counted> table(4);
    std::vector<Counted*> made;
    for (int key = 0; key < 10; ++key) {
        made.push_back(new Counted(&deaths));
        table.Insert(key, made.back());
    }
    table.Insert(99, nullptr); // a null value is skipped, its node still freed
    table.Clear(false);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Find(3), nullptr);

    for (size_t key = 0; key < made.size(); ++key)
        table.Insert(static_cast<int32_t>(key), made[key]);
    table.Insert(99, nullptr);
    table.Clear(true);
    EXPECT_EQ(deaths, 10);
    EXPECT_EQ(table.Count(), 0);
    for (int32_t i = 0; i < table.BucketCount(); ++i) {
        EXPECT_EQ(table.BucketAt(i).head, nullptr);
        EXPECT_EQ(table.BucketAt(i).tail, nullptr);
    }
    // Still usable after a clear.
    int value = 0;
    table.Insert(7, reinterpret_cast<Counted*>(&value));
    EXPECT_EQ(table.Find(7), reinterpret_cast<Counted*>(&value));
    table.Clear(false);
}

TEST(CHashTable, BucketCountIsRoundedToAPowerOfTwo)
{
    struct Case {
        int32_t asked;
        int32_t buckets;
    };
    for (const Case c : {Case{128, 128}, Case{100, 128}, Case{1, 1}, Case{0, 1}, Case{-4, 1}}) {
        CHashTable<int> table(c.asked);
        EXPECT_EQ(table.BucketCount(), c.buckets) << c.asked;
        int v = 0;
        table.Insert(12345, &v);
        EXPECT_EQ(table.Find(12345), &v);
    }
    CHashTable<int> uncreated;
    int v = 0;
    EXPECT_FALSE(uncreated.Insert(1, &v));
    EXPECT_EQ(uncreated.Find(1), nullptr);
    EXPECT_FALSE(uncreated.Delete(1));
}

// ---------------------------------------------------------------- OpenHashMap

// The value filed under the key, or nothing; keeps a failing lookup from
// taking the test binary down.
template <typename Map, typename Key>
auto Lookup(const Map& map, Key key) -> std::optional<std::remove_cvref_t<decltype(*map.Find(key))>>
{
    if (const auto* value = map.Find(key))
        return *value;
    return std::nullopt;
}

template <typename Map>
std::vector<std::pair<int32_t, typename Map::Entry>> UsedEntries(const Map& map)
{
    std::vector<std::pair<int32_t, typename Map::Entry>> used;
    for (int32_t i = 0; i < map.Capacity(); ++i) {
        if (map.Entries()[i].hash != 0)
            used.emplace_back(i, map.Entries()[i]);
    }
    return used;
}

TEST(OpenHashMap, CapacityEightHoldsFiveAndDoublesOnTheSixth)
{
    OpenHashMap<int32_t, int64_t> map(8);
    EXPECT_EQ(map.Threshold(), 4);
    for (int32_t key = 0; key < 5; ++key)
        ASSERT_TRUE(map.Insert(key, key * 10));
    EXPECT_EQ(map.Capacity(), 8);
    EXPECT_EQ(map.Count(), 5);
    ASSERT_TRUE(map.Insert(5, 50));
    EXPECT_EQ(map.Capacity(), 16);
    EXPECT_EQ(map.Threshold(), 9);
    EXPECT_EQ(map.Count(), 6);
    for (int32_t key = 0; key < 6; ++key) {
        ASSERT_NE(map.Find(key), nullptr) << key;
        EXPECT_EQ(Lookup(map, key), key * 10);
    }
}

TEST(OpenHashMap, EntriesAreSixteenOrTwentyFourBytes)
{
    EXPECT_EQ(sizeof(OpenHashMap<int32_t, void*>::Entry), 16u);
    EXPECT_EQ(sizeof(OpenHashMap<int32_t, int32_t>::Entry), 16u);
    EXPECT_EQ(sizeof(OpenHashMap<int64_t, double>::Entry), 24u);
    EXPECT_EQ(sizeof(OpenHashMap<void*, int32_t>::Entry), 24u);
    EXPECT_EQ(sizeof(OpenHashMap<const char*, int32_t, OpenHashTextKey>::Entry), 24u);
}

using SlotIdMap = OpenHashMap<int32_t, int32_t, OpenHashSlotIdKey>;

// Slot-id keys hash to k + 1, so positions in these tests are known.
class SlotMapLayout : public ::testing::Test {
protected:
    // The key of the n-th entry whose home is `home` in a 16-entry map.
    static int32_t KeyWithHome(int32_t home, int32_t n) { return home - 1 + 16 * n; }

    int32_t PositionOf(int32_t key) const
    {
        for (const auto& [index, entry] : UsedEntries(map))
            if (entry.key == key)
                return index;
        return -1;
    }

    SlotIdMap map{16};
};

TEST_F(SlotMapLayout, ATravellerFartherFromHomeTakesTheResidentsPlace)
{
    const int32_t x = KeyWithHome(4, 0), y = KeyWithHome(3, 0), z = KeyWithHome(3, 1);
    map.Insert(x, 1);
    map.Insert(y, 2);
    map.Insert(z, 3);
    EXPECT_EQ(PositionOf(y), 3);
    EXPECT_EQ(PositionOf(z), 4); // z had come one step, x was at home
    EXPECT_EQ(PositionOf(x), 5);
    EXPECT_EQ(Lookup(map, x), 1);
    EXPECT_EQ(Lookup(map, z), 3);
}

TEST_F(SlotMapLayout, RemovalShiftsTheDisplacedEntriesBackOnePlace)
{
    const int32_t a = KeyWithHome(3, 0), b = KeyWithHome(3, 1), c = KeyWithHome(3, 2), d = KeyWithHome(4, 3);
    const int32_t atHome = KeyWithHome(7, 0);
    for (int32_t key : {a, b, c, d, atHome})
        map.Insert(key, key * 2);
    ASSERT_EQ(PositionOf(d), 6);
    ASSERT_EQ(PositionOf(atHome), 7);

    ASSERT_TRUE(map.Remove(a));
    EXPECT_EQ(PositionOf(b), 3);
    EXPECT_EQ(PositionOf(c), 4);
    EXPECT_EQ(PositionOf(d), 5);
    EXPECT_EQ(map.Entries()[6].hash, 0);
    EXPECT_EQ(PositionOf(atHome), 7); // at home: the shift stops before it
    EXPECT_EQ(map.Count(), 4);
    for (int32_t key : {b, c, d, atHome}) {
        ASSERT_NE(map.Find(key), nullptr) << key;
        EXPECT_EQ(Lookup(map, key), key * 2);
    }
    EXPECT_EQ(map.Find(a), nullptr);
    EXPECT_FALSE(map.Remove(a));
}

TEST_F(SlotMapLayout, ClustersWrapAroundTheEnd)
{
    const int32_t a = KeyWithHome(15, 0), b = KeyWithHome(15, 1), c = KeyWithHome(0, 2);
    for (int32_t key : {a, b, c})
        map.Insert(key, key);
    EXPECT_EQ(PositionOf(a), 15);
    EXPECT_EQ(PositionOf(b), 0);
    EXPECT_EQ(PositionOf(c), 1);
    ASSERT_TRUE(map.Remove(a));
    EXPECT_EQ(PositionOf(b), 15);
    EXPECT_EQ(PositionOf(c), 0);
    EXPECT_NE(map.Find(c), nullptr);
}

TEST(OpenHashMap, KeysWhoseHashMasksToZeroAreStillStored)
{
    // Slot id -1 hashes to 0 and 0x7FFFFFFF to 0x80000000: without care both
    // would look like empty entries.
    SlotIdMap map(8);
    ASSERT_TRUE(map.Insert(-1, 10));
    ASSERT_TRUE(map.Insert(INT32_MAX, 20));
    ASSERT_TRUE(map.Insert(0, 30)); // hash 1: the same stored hash, another key
    EXPECT_EQ(map.Count(), 3);
    ASSERT_NE(map.Find(-1), nullptr);
    EXPECT_EQ(Lookup(map, -1), 10);
    EXPECT_EQ(Lookup(map, INT32_MAX), 20);
    EXPECT_EQ(Lookup(map, 0), 30);
    EXPECT_TRUE(map.Remove(-1));
    EXPECT_EQ(Lookup(map, 0), 30);
    EXPECT_EQ(Lookup(map, INT32_MAX), 20);

    OpenHashMap<const char*, int32_t, OpenHashTextKey> texts(8);
    ASSERT_TRUE(texts.Insert("", 5));
    ASSERT_NE(texts.Find(""), nullptr);
    EXPECT_EQ(Lookup(texts, ""), 5);
}

// Two texts whose MurmurHash3 differs only in bit 31.
constexpr const char* kCollidingA = "name17451";
constexpr const char* kCollidingB = "name56742";

TEST(OpenHashMap, TextsWithTheSameThirtyOneBitHashAreOneKey)
{
    const uint32_t hashA = OpenHashTextKey::Hash(kCollidingA);
    const uint32_t hashB = OpenHashTextKey::Hash(kCollidingB);
    ASSERT_NE(hashA, hashB);
    ASSERT_EQ(hashA & 0x7FFFFFFF, hashB & 0x7FFFFFFF);

    OpenHashMap<const char*, int32_t, OpenHashTextKey> map(8);
    // Keys are looked up by content: a different pointer to the same text finds it.
    const std::string copy = "sprite";
    map.Insert("sprite", 1);
    ASSERT_NE(map.Find(copy.c_str()), nullptr);
    EXPECT_EQ(Lookup(map, copy.c_str()), 1);

    map.Insert(kCollidingA, 2);
    map.Insert(kCollidingB, 3);
    EXPECT_EQ(map.Count(), 2);
    EXPECT_EQ(Lookup(map, kCollidingA), 3);
    bool storedB = false;
    for (const auto& [index, entry] : UsedEntries(map))
        storedB = storedB || entry.key == kCollidingB;
    EXPECT_TRUE(storedB) << "the replacing insertion stores its own key pointer";
    EXPECT_TRUE(map.Remove(kCollidingA));
    EXPECT_EQ(map.Find(kCollidingB), nullptr);
    EXPECT_EQ(map.Count(), 1);
}

// Records every callback, with the key and value the entry held then.
struct CallbackLog {
    static std::vector<std::pair<int32_t, int64_t>>& Calls()
    {
        static std::vector<std::pair<int32_t, int64_t>> calls;
        return calls;
    }
    static void Record(int32_t* key, int64_t* value) { Calls().emplace_back(*key, *value); }
};

TEST(OpenHashMap, CallbackRunsOnRemoveReplaceAndClearButNotOnGrowth)
{
    auto& calls = CallbackLog::Calls();
    calls.clear();
    {
        OpenHashMap<int32_t, int64_t> map(8, &CallbackLog::Record);
        for (int32_t key = 0; key < 20; ++key)
            map.Insert(key, key);
        EXPECT_EQ(map.Capacity(), 32);
        EXPECT_TRUE(calls.empty()) << "growth moves entries, it removes none";

        map.Insert(7, 700); // count 20 > 19: doubles first, then replaces
        EXPECT_EQ(map.Capacity(), 64);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], std::make_pair(7, int64_t{7})); // the old value, before it is overwritten
        EXPECT_EQ(Lookup(map, 7), 700);
        EXPECT_EQ(map.Count(), 20);

        map.Remove(3);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1], std::make_pair(3, int64_t{3}));
        map.Remove(3); // absent: no callback
        EXPECT_EQ(calls.size(), 2u);

        calls.clear();
        map.Clear();
        EXPECT_EQ(calls.size(), 19u);
        EXPECT_EQ(map.Count(), 0);
        EXPECT_EQ(map.Find(7), nullptr);
        map.Insert(1, 1); // still usable; destroyed with one entry
        calls.clear();
    }
    EXPECT_EQ(calls.size(), 1u) << "destroying the map clears it";
}

TEST(OpenHashMap, UninitialisedMapStartsAtEightOnFirstInsert)
{
    OpenHashMap<int64_t, int32_t> map;
    EXPECT_EQ(map.Find(3), nullptr);
    EXPECT_FALSE(map.Remove(3));
    ASSERT_TRUE(map.Insert(3, 4));
    EXPECT_EQ(map.Capacity(), 8);
    EXPECT_EQ(Lookup(map, 3), 4);
}

TEST(OpenHashMap, CapacityOneStillGrowsBeforeItOverflows)
{
    OpenHashMap<int32_t, int32_t> map(1);
    ASSERT_TRUE(map.Insert(100, 1));
    ASSERT_EQ(map.Count(), map.Capacity());
    // A full map has no empty entry to stop at: the probe distance must.
    EXPECT_EQ(map.Find(101), nullptr);
    EXPECT_FALSE(map.Remove(101));
    ASSERT_TRUE(map.Remove(100));
    for (int32_t key = 0; key < 40; ++key)
        ASSERT_TRUE(map.Insert(key, key));
    for (int32_t key = 0; key < 40; ++key)
        EXPECT_EQ(Lookup(map, key), key);
    EXPECT_EQ(map.Find(40), nullptr);
}

// Randomised operations checked against std::unordered_map, for each kind of
// key the maps are built with. Keys come from a small range so that clusters,
// replacements and removals inside clusters are common.
template <typename Traits>
struct KeyMaker;
template <>
struct KeyMaker<OpenHashIntKey> {
    static int32_t Make(uint32_t n) { return static_cast<int32_t>(n) - 200; }
};
template <>
struct KeyMaker<OpenHashInt64Key> {
    static int64_t Make(uint32_t n) { return (static_cast<int64_t>(n) << 33) ^ n; }
};
template <>
struct KeyMaker<OpenHashPointerKey<char*>> {
    static char* Make(uint32_t n)
    {
        static char arena[600 * 64];
        return arena + n * 64;
    }
};
template <>
struct KeyMaker<OpenHashSlotIdKey> {
    static int32_t Make(uint32_t n) { return static_cast<int32_t>(n) - 1; }
};

template <typename Traits>
class OpenHashMapOracle : public ::testing::Test {};
using KeyKinds = ::testing::Types<OpenHashIntKey, OpenHashInt64Key, OpenHashPointerKey<char*>, OpenHashSlotIdKey>;
TYPED_TEST_SUITE(OpenHashMapOracle, KeyKinds);

TYPED_TEST(OpenHashMapOracle, AgreesWithUnorderedMapUnderRandomChurn)
{
    using Key = typename TypeParam::Key;
    OpenHashMap<Key, int64_t, TypeParam> map(8);
    std::unordered_map<Key, int64_t> oracle;
    std::mt19937 random(20240611);
    constexpr uint32_t kKeyRange = 600;

    auto checkAll = [&] {
        ASSERT_EQ(map.Count(), static_cast<int32_t>(oracle.size()));
        ASSERT_LE(map.Count(), map.Capacity());
        int32_t used = 0;
        for (int32_t i = 0; i < map.Capacity(); ++i) {
            const auto& entry = map.Entries()[i];
            if (entry.hash == 0)
                continue;
            ++used;
            ASSERT_EQ(entry.hash, OpenHash_Store(TypeParam::Hash(entry.key)));
            ASSERT_EQ(oracle.count(entry.key), 1u);
            ASSERT_EQ(entry.value, oracle.at(entry.key));
        }
        ASSERT_EQ(used, map.Count());
        for (uint32_t n = 0; n < kKeyRange; ++n) {
            const Key key = KeyMaker<TypeParam>::Make(n);
            const int64_t* found = map.Find(key);
            auto it = oracle.find(key);
            ASSERT_EQ(found != nullptr, it != oracle.end()) << n;
            if (found != nullptr) {
                ASSERT_EQ(*found, it->second);
            }
        }
    };

    for (int step = 0; step < 20000; ++step) {
        const Key key = KeyMaker<TypeParam>::Make(random() % kKeyRange);
        const uint32_t roll = random() % 100;
        if (roll < 55) {
            const int64_t value = static_cast<int64_t>(random());
            ASSERT_TRUE(map.Insert(key, value));
            oracle[key] = value;
        } else if (roll < 90) {
            ASSERT_EQ(map.Remove(key), oracle.erase(key) == 1);
        } else {
            const int64_t* found = map.Find(key);
            ASSERT_EQ(found != nullptr, oracle.count(key) == 1);
        }
        if (step % 97 == 0)
            checkAll();
        if (::testing::Test::HasFatalFailure())
            return;
    }
    checkAll();
}

// ---------------------------------------------------------------- PtrList

TEST(PtrList, AddUniqueReturnsTheExistingIndexButGrowsAFullListFirst)
{
    int items[4] = {};
    PtrList<int*> list(2);
    EXPECT_EQ(list.AddUnique(&items[0]), 0);
    EXPECT_EQ(list.AddUnique(&items[1]), 1);
    EXPECT_EQ(list.Capacity(), 2);
    EXPECT_EQ(list.AddUnique(&items[0]), 0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Capacity(), 4) << "a full list doubles even when the item is present";
    EXPECT_EQ(list.AddUnique(&items[2]), 2);
    EXPECT_EQ(list.AddUnique(&items[1]), 1);
    EXPECT_EQ(list.Count(), 3);
}

TEST(PtrList, RemoveKeepsTheOrderOfTheOthers)
{
    PtrList<int32_t> list;
    EXPECT_EQ(list.Capacity(), 32);
    for (int32_t depth : {5, -3, 8, 12, 0})
        list.AddUnique(depth);
    EXPECT_TRUE(list.Remove(8));
    EXPECT_FALSE(list.Remove(8));
    EXPECT_TRUE(list.Remove(5));
    EXPECT_EQ(std::vector<int32_t>(list.begin(), list.end()), (std::vector<int32_t>{-3, 12, 0}));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Capacity(), 32);
    EXPECT_EQ(list.AddUnique(12), 0);
}

TEST(PtrList, AnEmptyListGrowsFromNothing)
{
    PtrList<int32_t> list(0);
    for (int32_t i = 0; i < 70; ++i)
        ASSERT_EQ(list.AddUnique(i), i);
    EXPECT_EQ(list.Count(), 70);
    EXPECT_EQ(list.Capacity(), 128);
    for (int32_t i = 0; i < 70; ++i)
        EXPECT_EQ(list[i], i);
}

// ---------------------------------------------------------------- cArray

TEST(cArray, ClearAtRefusesOutOfRangeAndEmptyArrays)
{
    int a = 0;
    cArray<int*> array(3);
    EXPECT_EQ(array.Length(), 3u);
    for (uint64_t i = 0; i < 3; ++i)
        EXPECT_EQ(array[i], nullptr);
    array[1] = &a;
    EXPECT_TRUE(array.ClearAt(1));
    EXPECT_EQ(array[1], nullptr);
    EXPECT_TRUE(array.ClearAt(2)); // already null: still a slot
    EXPECT_FALSE(array.ClearAt(3));
    EXPECT_FALSE(array.ClearAt(static_cast<uint64_t>(-1)));

    cArray<int*> empty;
    EXPECT_FALSE(empty.ClearAt(0));
}

TEST(cArray, OwningDeleteDestroysEachElementOnce)
{
    int deaths = 0;
    {
        cOwningArrayDelete<Counted*> array(4);
        for (uint64_t i = 0; i < 3; ++i)
            array[i] = new Counted(&deaths);
        cArray<Counted*>& asBase = array;
        EXPECT_TRUE(asBase.ClearAt(0)); // through the base: still the owning slot clear
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(array[0], nullptr);
        EXPECT_TRUE(array.ClearAt(0));
        EXPECT_EQ(deaths, 1);
        ASSERT_TRUE(array.Resize(2)); // releases slot 2
        EXPECT_EQ(deaths, 2);
        ASSERT_TRUE(array.Resize(5));
        EXPECT_EQ(array[4], nullptr);
        array[4] = new Counted(&deaths);
    }
    EXPECT_EQ(deaths, 4);

    // A plain array only forgets its elements.
    Counted kept(&deaths);
    {
        cArray<Counted*> array(1);
        array[0] = &kept;
        array.Clear();
        EXPECT_EQ(array.Length(), 0u);
        EXPECT_EQ(array.Items(), nullptr);
    }
    EXPECT_EQ(deaths, 4);
}

TEST(cArray, OwningFreeHandsBlocksBackToTheMemoryManager)
{
    // Blocks (the items array among them) larger than the pools' sizes, so
    // that they show in the heap count.
    constexpr size_t kBlock = 3000;
    const int64_t before = Mem_HeapBytes();
    {
        cOwningArrayFree<char*> names(100);
        names[0] = static_cast<char*>(KAVO_ALLOC(kBlock, true));
        names[2] = static_cast<char*>(KAVO_ALLOC(kBlock, true));
        EXPECT_GE(Mem_HeapBytes(), before + 2 * static_cast<int64_t>(kBlock));
        EXPECT_TRUE(names.ClearAt(0));
        EXPECT_EQ(names[0], nullptr);
    }
    EXPECT_EQ(Mem_HeapBytes(), before);
}

} // namespace

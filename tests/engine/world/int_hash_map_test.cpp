// The rooms' id map: growth at its threshold, replacement, backward-shift
// removal, and keys whose hashes agree (k and k + 2^31; the key whose hash
// works out to 0 and the key whose hash is 1) kept apart; checked against
// std::unordered_map over a long mixed run.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "engine/world/int_hash_map.h"

namespace {

struct Item {
    int32_t tag;
};

// The key k for which 1 - k * 0x61C8864F has no bits but bit 31: its hash
// works out to 0.
int32_t KeyHashingToZero()
{
    uint32_t inverse = 0x61C8864Fu;
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - 0x61C8864Fu * inverse;
    return static_cast<int32_t>(inverse);
}

int32_t PlusTwoTo31(int32_t key) { return static_cast<int32_t>(static_cast<uint32_t>(key) ^ 0x80000000u); }

TEST(IntHashMapTest, GrowsAtTheSixthInsertAndReplacingKeepsTheCount)
{
    IntHashMap<Item> map;
    IntHashMap_Init(&map);
    EXPECT_EQ(map.capacity, 8);
    EXPECT_EQ(map.threshold, 4);
    std::vector<Item> items(7);
    for (int32_t key = 1; key <= 4; ++key)
        IntHashMap_Insert(&map, key, &items[static_cast<size_t>(key)]);
    IntHashMap_Insert(&map, 3, &items[0]);
    EXPECT_EQ(map.count, 4) << "replacing a key";
    EXPECT_EQ(IntHashMap_Get(&map, 3), &items[0]);
    IntHashMap_Insert(&map, 5, &items[5]);
    EXPECT_EQ(map.capacity, 8) << "five entries fit";
    IntHashMap_Insert(&map, 6, &items[6]);
    EXPECT_EQ(map.capacity, 16) << "count 5 is above threshold 4";
    EXPECT_EQ(map.threshold, 9);
    EXPECT_EQ(map.count, 6);
    for (int32_t key : {1, 2, 4, 5, 6})
        EXPECT_EQ(IntHashMap_Get(&map, key), &items[static_cast<size_t>(key)]) << key;
    EXPECT_EQ(IntHashMap_Get(&map, 3), &items[0]);
}

struct KeySetCase {
    const char* name;
    std::vector<int32_t> keys;
};

TEST(IntHashMapTest, KeysWithEqualHashesAndRemovalsStayApart)
{
    const int32_t zero = KeyHashingToZero();
    ASSERT_EQ((1u - static_cast<uint32_t>(zero) * 0x61C8864Fu) & 0x7FFFFFFFu, 0u);
    std::vector<int32_t> crowd;
    for (int32_t k = -40; k < 40; ++k)
        crowd.push_back(k * 977);
    const KeySetCase cases[] = {
        {"-1 and 0x7FFFFFFF", {-1, 0x7FFFFFFF}},
        {"k and k + 2^31", {5, PlusTwoTo31(5), -3, PlusTwoTo31(-3)}},
        {"hash 0 stored as 1, beside the keys whose hash is 1", {zero, 0, INT_MIN, PlusTwoTo31(zero), 17}},
        {"a crowd across two growths", crowd},
    };
    for (const KeySetCase& c : cases) {
        SCOPED_TRACE(c.name);
        IntHashMap<Item> map;
        IntHashMap_Init(&map);
        std::vector<Item> items(c.keys.size());
        for (size_t i = 0; i < c.keys.size(); ++i)
            IntHashMap_Insert(&map, c.keys[i], &items[i]);
        EXPECT_EQ(map.count, static_cast<int32_t>(c.keys.size()));
        for (size_t i = 0; i < c.keys.size(); ++i)
            EXPECT_EQ(IntHashMap_Get(&map, c.keys[i]), &items[i]) << c.keys[i];
        // Every other key goes; the rest stay reachable.
        for (size_t i = 0; i < c.keys.size(); i += 2)
            IntHashMap_Remove(&map, c.keys[i]);
        IntHashMap_Remove(&map, c.keys[0]);
        for (size_t i = 0; i < c.keys.size(); ++i)
            EXPECT_EQ(IntHashMap_Get(&map, c.keys[i]), i % 2 == 0 ? nullptr : &items[i]) << c.keys[i];
        EXPECT_EQ(map.count, static_cast<int32_t>(c.keys.size() / 2));
    }
}

TEST(IntHashMapTest, AgreesWithAStandardMapOverAMixedRun)
{
    std::mt19937 random(20);
    // Keys drawn from a small set and its copy 2^31 away, so that equal
    // hashes, replacements and removals of absent keys all happen often.
    std::uniform_int_distribution<int32_t> pick(-60, 60);
    std::vector<Item> items(200);
    IntHashMap<Item> map;
    IntHashMap_Init(&map);
    std::unordered_map<int32_t, Item*> model;
    for (int32_t step = 0; step < 20000; ++step) {
        int32_t key = pick(random);
        if (random() % 2 == 0)
            key = PlusTwoTo31(key);
        Item* value = &items[random() % items.size()];
        if (random() % 3 == 0) {
            IntHashMap_Remove(&map, key);
            model.erase(key);
        } else {
            IntHashMap_Insert(&map, key, value);
            model[key] = value;
        }
        ASSERT_EQ(map.count, static_cast<int32_t>(model.size())) << "step " << step;
    }
    for (int32_t k = -60; k <= 60; ++k) {
        for (const int32_t key : {k, PlusTwoTo31(k)}) {
            auto found = model.find(key);
            EXPECT_EQ(IntHashMap_Get(&map, key), found != model.end() ? found->second : nullptr) << key;
        }
    }
    IntHashMap_Free(&map);
    EXPECT_EQ(IntHashMap_Find(&map, 1), nullptr) << "a freed map finds nothing";
    IntHashMap_Insert(&map, 1, &items[0]);
    EXPECT_EQ(IntHashMap_Get(&map, 1), &items[0]) << "and is set up again by an insert";
}

} // namespace

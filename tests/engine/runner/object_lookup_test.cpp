// Finding objects by index, and the per-event object lists built from every
// object's merged events, on tables of the shapes a loader or a test can
// file: gaps, indices past the chains' bucket count and past the direct
// index, negative indices, an index filed twice, inherited events, events
// without code and event numbers outside the lists.
#include "tests/engine/runner/event_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <iterator>
#include <vector>

namespace {

class ObjectLookupTest : public EventTest {
protected:
    // The lists that the frame's passes read, by type: the last number
    // listed (-1: none) and whether an event without code is listed.
    struct Listed {
        int32_t lastNumber;
        bool withoutCode;
    };
    static Listed ListedNumbers(int32_t type)
    {
        switch (type) {
        case EVENT_CREATE:
        case EVENT_DESTROY:
        case EVENT_PRE_CREATE:
            return {0, false};
        case EVENT_ALARM:
            return {12, true};
        case EVENT_STEP:
            return {16, false};
        case EVENT_DRAW:
            return {77, false};
        case EVENT_KEYBOARD:
        case EVENT_MOUSE:
        case EVENT_OTHER:
        case EVENT_KEYPRESS:
        case EVENT_KEYRELEASE:
        case EVENT_GESTURE:
            return {128, false};
        default:
            return {-1, false};
        }
    }

    // What a list must hold: every object, in index order, whose merged map
    // answers GetEvent for the pair with a handler that counts.
    static std::vector<int32_t> Expected(int32_t type, int32_t number, int32_t lastNumber, bool withoutCode,
                                         int32_t indexLimit)
    {
        std::vector<int32_t> objects;
        if (number > lastNumber)
            return objects;
        for (int32_t i = 0; i < indexLimit; ++i) {
            const CObject* object = ObjectType_Find(i);
            const CEvent* event = object != nullptr ? object->GetEvent(type, number) : nullptr;
            if (event != nullptr && (withoutCode || event->code != nullptr))
                objects.push_back(i);
        }
        return objects;
    }

    static std::vector<int32_t> Actual(int32_t type, int32_t number)
    {
        const ObjectEventList& list = ObjectLists_Get(type, number);
        return std::vector<int32_t>(list.objects, list.objects + list.count);
    }
};

// Every lookup by index answers what the chains answer: the first object
// filed under the index, or null, wherever the index lies.
TEST_F(ObjectLookupTest, FindAnswersTheFirstObjectFiledUnderAnyIndex)
{
    constexpr int32_t kPastDirect = (1 << 22) + 7;  // beyond the direct index
    CObject* const first = AddObject(5);
    CObject* const second = AddObject(5);  // filed twice: the first one stays found
    CObject* const filed[] = {AddObject(0), AddObject(511), AddObject(512), AddObject(1023), AddObject(100000),
                              AddObject(kPastDirect), AddObject(-3)};
    ASSERT_NE(first, second);
    struct Case {
        int32_t index;
        const CObject* found;
    };
    const Case cases[] = {
        {5, first},          {0, filed[0]},      {511, filed[1]},  {512, filed[2]},     {1023, filed[3]},
        {100000, filed[4]},  {kPastDirect, filed[5]},              {-3, filed[6]},      {1, nullptr},
        {513, nullptr},      {99999, nullptr},   {kPastDirect - 1, nullptr},             {kPastDirect + 1, nullptr},
        {-1, nullptr},       {INT32_MAX, nullptr}, {INT32_MIN, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ObjectType_Find(c.index), c.found) << c.index;
        EXPECT_EQ(Object_Exists(c.index), c.found != nullptr) << c.index;
    }
    EXPECT_EQ(ObjectTable_IndexLimit(), kPastDirect + 1);

    ObjectTable_Free();
    for (const Case& c : cases)
        EXPECT_EQ(ObjectType_Find(c.index), nullptr) << c.index << " after the table was freed";
    EXPECT_EQ(ObjectTable_IndexLimit(), 0);
}

// Preparation reaches every object filed, wherever its index lies and
// however often the index was filed, and the last of several objects under
// one index is its parent's child.
TEST_F(ObjectLookupTest, PreparationReachesEveryObjectFiled)
{
    constexpr int32_t kPastDirect = (1 << 22) + 1;
    AddObject(1);
    AddEvent(1, EVENT_STEP, STEP_NORMAL);
    CObject* const prepared[] = {AddObject(600, 1), AddObject(3, 1), AddObject(3, 1), AddObject(kPastDirect, 1),
                                 AddObject(-3, 1)};
    Prepare();
    const CObject* parent = ObjectType_Find(1);
    for (const CObject* object : prepared) {
        EXPECT_EQ(object->parent, parent) << object->index;
        EXPECT_TRUE(object->HasEvent(EVENT_STEP, STEP_NORMAL)) << object->index;
    }
    EXPECT_EQ(parent->children.Count(), 4);
    const CObject* const* child = parent->children.Find(3);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(*child, prepared[2]);
}

// Walks by name keep the table's order (by the low nine bits of the index,
// objects sharing them in filing order), not the order of the indices.
TEST_F(ObjectLookupTest, NameSearchesKeepTheTableOrder)
{
    AddObject(514)->SetName("twin");  // bucket 2, filed first
    AddObject(2)->SetName("twin");    // bucket 2, filed second
    AddObject(1)->SetName("solo");
    EXPECT_EQ(Object_IndexFromName("twin"), 514);
    std::vector<int32_t> ids;
    Object_ListIds(&ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 514, 2}));
}

// Objects made in the table's store (as a load makes them, past the first
// block) and objects filed by hand share one table: lookups, the table
// order and the freeing treat them alike.
TEST_F(ObjectLookupTest, ObjectsFromTheStoreAndByHandShareTheTable)
{
    constexpr int32_t kMade = 40;  // more than the first block's 3
    for (int32_t i = 0; i < kMade; ++i) {
        CObject* made = ObjectTable_Make(i, 3);
        ASSERT_EQ(made->index, i);
        made->SetName(i == 7 ? "shared" : "made");
        if (i == 20)
            AddObject(-511)->SetName("byHand");  // low bits as index 1: after object 1, before 513
        if (i == 30)
            AddObject(7)->SetName("second7");  // filed twice: the made one stays found
    }
    AddObject(513)->SetName("shared");
    for (int32_t i = 0; i < kMade; ++i) {
        const CObject* found = ObjectType_Find(i);
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(found->index, i);
        EXPECT_STREQ(found->name, i == 7 ? "shared" : "made") << i;
    }
    ASSERT_NE(ObjectType_Find(-511), nullptr);
    EXPECT_STREQ(ObjectType_Find(-511)->name, "byHand");
    EXPECT_EQ(Object_IndexFromName("shared"), 513);  // low bits 1 come before 7
    std::vector<int32_t> ids;
    Object_ListIds(&ids);
    std::vector<int32_t> expected;
    for (int32_t low = 0; low < kMade; ++low) {
        expected.push_back(low);
        if (low == 1)
            expected.insert(expected.end(), {-511, 513});
        if (low == 7)
            expected.push_back(7);
    }
    EXPECT_EQ(ids, expected);

    ObjectTable_Free();
    EXPECT_EQ(ObjectType_Find(0), nullptr);
    EXPECT_EQ(ObjectType_Find(-511), nullptr);
    EXPECT_EQ(Object_IndexFromName("shared"), -1);
    // A table made after the free starts its store afresh.
    EXPECT_EQ(ObjectTable_Make(5, 1)->index, 5);
    EXPECT_EQ(ObjectType_Find(5)->name, nullptr);
}

// A table with gaps, a hierarchy three deep and events of every type at the
// numbers around each list's last one: every list of every type equals
// what GetEvent says, for the whole build and for one type rebuilt alone.
TEST_F(ObjectLookupTest, ListsHoldExactlyTheObjectsWhoseMergedMapHasTheEvent)
{
    const int32_t numbers[] = {-1, 0, 1, 2, 12, 13, 16, 17, 77, 78, 128, 129, 255, 256};
    constexpr int32_t kObjects = 120;
    for (int32_t i = 0; i < kObjects; ++i) {
        if (i % 11 == 4)
            continue;  // a gap
        // Some parents come after their children in index order, some
        // name a gap; chains reach three ancestors (2, 32, 62, 92).
        const int32_t parent = i % 3 == 0 ? -1 : (i % 3 == 1 ? i - 1 : (i + 30 < kObjects ? i + 30 : -1));
        AddObject(i, parent);
    }
    for (int32_t i = 0; i < kObjects; ++i) {
        if (i % 11 == 4)
            continue;
        for (int32_t type = 0; type < EVENT_TYPE_COUNT; ++type) {
            const int32_t number = numbers[static_cast<size_t>(i * 5 + type * 3) % std::size(numbers)];
            if ((i + type) % 4 == 0)
                AddEmptyEvent(i, type, number);
            else if ((i + type) % 4 == 1)
                AddEvent(i, type, number);
        }
    }
    // A second object under index 7 is never reached: its events do not count.
    CObject* shadow = AddObject(7);
    shadow->events.Insert(Object_EventKey(EVENT_STEP, 3), ObjectEvent_Create(0, 7));
    Prepare();

    for (int32_t type = 0; type < EVENT_TYPE_COUNT; ++type) {
        const Listed listed = ListedNumbers(type);
        for (int32_t number = 0; number < kObjectListNumbers; ++number) {
            EXPECT_EQ(Actual(type, number), Expected(type, number, listed.lastNumber, listed.withoutCode, kObjects))
                << "type " << type << " number " << number;
        }
    }
    // One type rebuilt alone, to a last number of its own; a type without
    // lists of its own (collisions) is built by the same rule.
    struct Rebuild {
        int32_t type;
        int32_t lastNumber;
    };
    for (const Rebuild& rebuild : {Rebuild{EVENT_DRAW, 12}, Rebuild{EVENT_ALARM, 300}, Rebuild{EVENT_COLLISION, 40}}) {
        ObjectLists_BuildType(rebuild.type, rebuild.lastNumber);
        const bool withoutCode = rebuild.type == EVENT_ALARM;
        for (int32_t number = 0; number < kObjectListNumbers; ++number) {
            EXPECT_EQ(Actual(rebuild.type, number),
                      Expected(rebuild.type, number, rebuild.lastNumber, withoutCode, kObjects))
                << "type " << rebuild.type << " rebuilt to " << rebuild.lastNumber << ", number " << number;
        }
    }
}

// A list's array grows five entries at a time from what it had, and a
// rebuild with fewer entries keeps the array.
TEST_F(ObjectLookupTest, ListCapacityGrowsByFivesAndIsKeptByARebuild)
{
    struct Step {
        int32_t objects;  // objects 0 .. objects-1 have a step event
        int32_t capacity;
    };
    const Step steps[] = {{0, 0}, {1, 5}, {5, 5}, {6, 10}, {23, 25}, {7, 25}, {26, 30}};
    for (const Step& step : steps) {
        ObjectTable_Free();
        for (int32_t i = 0; i < step.objects; ++i) {
            AddObject(i);
            AddEvent(i, EVENT_STEP, STEP_NORMAL);
        }
        ObjectLists_BuildType(EVENT_STEP, 16);
        const ObjectEventList& list = ObjectLists_Get(EVENT_STEP, STEP_NORMAL);
        EXPECT_EQ(list.count, step.objects);
        EXPECT_EQ(list.capacity, step.capacity) << step.objects << " objects";
    }
}

// Whether pairs are wanted is decided over the whole table: a physics
// object late in index order makes pairs of the collisions before it.
TEST_F(ObjectLookupTest, APhysicsObjectAnywhereMakesThePairsOfEveryCollision)
{
    struct Case {
        const char* name;
        int32_t physicsObject;  // -1: none
        int32_t pairs;
    };
    const Case cases[] = {{"no physics object", -1, 0}, {"the first object", 0, 2}, {"the last object", 9, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjectLists_Free();
        ObjectTable_Free();
        for (int32_t i = 0; i < 10; ++i)
            AddObject(i)->usesPhysics = i == c.physicsObject;
        AddEvent(1, EVENT_COLLISION, 2);
        AddEvent(2, EVENT_COLLISION, 1);
        AddEvent(3, EVENT_COLLISION, 8);
        Prepare();
        EXPECT_EQ(ColPairs_Count(), c.pairs);
        EXPECT_EQ(ColPairs_Contains(8, 3), c.pairs > 0);
        for (const int32_t marked : {1, 2, 3, 8})
            EXPECT_NE(ObjectType_Find(marked)->flags & kObjectFlagCollisionPair, 0u) << marked;
    }
}

} // namespace

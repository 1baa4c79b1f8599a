// Merging inherited events into each object's map, for objects made as a
// load makes them (in the table's store, their maps in storage borrowed from
// the table) and by hand, against a plain model of the rule: an object keeps
// its own events (a later equal key in its record replaces an earlier one),
// then takes from its ancestors, nearest first, every key it lacks. The
// shapes cover what could size a borrowed map wrongly or pick the wrong
// handler: overrides, a grandparent reached through a parent without the
// event, parents filed after their children, a missing parent, a chain
// deeper than any first map, a parent with many more events than the child,
// repeated keys, and hand-made objects mixed with loaded ones.
#include "tests/engine/runner/object_shape_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct MergeCase {
    const char* what;
    std::vector<ObjectShape> objects;
};

// A chain of `depth` objects, index i the parent of i + 1: each overrides
// the step event and adds a user event of its own.
std::vector<ObjectShape> MergeChain(int32_t depth)
{
    std::vector<ObjectShape> chain;
    for (int32_t i = 0; i < depth; ++i)
        chain.push_back({i, i - 1, {{EVENT_STEP, 0}, {EVENT_OTHER, 10 + i}}});
    return chain;
}

// A parent with `events` events and a child with one of them and one more.
std::vector<ObjectShape> MergeWideParent(int32_t events)
{
    ObjectShape parent{0, -1, {}};
    for (int32_t e = 0; e < events; ++e)
        parent.events.emplace_back(EVENT_OTHER, e);
    return {parent, {1, 0, {{EVENT_OTHER, 3}, {EVENT_DRAW, 0}}}, {2, 1, {}}};
}

std::vector<MergeCase> MergeCases()
{
    return {
        {"child overrides its parent",
         {{0, -1, {{EVENT_STEP, 0}, {EVENT_CREATE, 0}}}, {1, 0, {{EVENT_STEP, 0}}}}},
        {"grandparent through a parent without the event",
         {{0, -1, {{EVENT_OTHER, 4}, {EVENT_ALARM, 0}}},
          {1, 0, {{EVENT_CREATE, 0}}},
          {2, 1, {{EVENT_STEP, 0}}},
          {3, 2, {}}}},
        {"parents filed after their children",
         {{0, 5, {{EVENT_STEP, 0}}}, {3, -1, {{EVENT_CREATE, 0}, {EVENT_STEP, 0}}}, {5, 3, {{EVENT_DRAW, 0}}}}},
        {"a parent that names no object",
         {{0, 2, {{EVENT_STEP, 0}}}, {1, 0, {{EVENT_CREATE, 0}}}}},
        {"a chain deeper than a first map", MergeChain(40)},
        {"a parent with many more events than its child", MergeWideParent(37)},
        {"repeated keys in one record",
         {{0, -1, {{EVENT_STEP, 0}, {EVENT_STEP, 0}, {EVENT_CREATE, 0}, {EVENT_STEP, 0}}},
          {1, 0, {{EVENT_CREATE, 0}, {EVENT_CREATE, 0}}}}},
        {"objects by hand among loaded ones",
         {{0, -1, {{EVENT_STEP, 0}, {EVENT_CREATE, 0}, {EVENT_DRAW, 0}}},
          {1, 0, {{EVENT_OTHER, 1}}, true},
          {2, 1, {{EVENT_STEP, 0}}},
          {3, 2, {}, true}}},
    };
}

class ObjectMergeTest : public ObjectShapeTest {
protected:
    // The model: own events, then each ancestor's own ones, nearest first.
    static std::map<int64_t, CEvent*> Merged(const std::vector<ObjectShape>& shapes,
                                             OwnEvents& own, int32_t index)
    {
        std::map<int64_t, CEvent*> merged = own[index];
        std::set<int32_t> seen{index};
        auto parentOf = [&](int32_t at) {
            for (const ObjectShape& shape : shapes) {
                if (shape.index == at)
                    return shape.parent;
            }
            return -1;
        };
        for (int32_t at = parentOf(index); at >= 0 && ObjectType_Find(at) != nullptr && seen.insert(at).second;
             at = parentOf(at)) {
            for (const auto& [key, event] : own[at])
                merged.emplace(key, event);
        }
        return merged;
    }

};

TEST_F(ObjectMergeTest, EveryObjectHoldsItsOwnEventsThenItsNearestAncestorsOnes)
{
    for (const MergeCase& merge : MergeCases()) {
        SCOPED_TRACE(merge.what);
        auto own = Build(merge.objects);
        Prepare();
        for (const ObjectShape& shape : merge.objects) {
            SCOPED_TRACE("object " + std::to_string(shape.index));
            const CObject* object = ObjectType_Find(shape.index);
            ASSERT_NE(object, nullptr);
            const std::map<int64_t, CEvent*> expected = Merged(merge.objects, own, shape.index);
            EXPECT_EQ(object->events.Count(), static_cast<int32_t>(expected.size()));
            for (const auto& [key, event] : expected)
                EXPECT_EQ(object->GetEvent(Object_EventKeyType(key), Object_EventKeyNumber(key)), event)
                    << "type " << Object_EventKeyType(key) << " number " << Object_EventKeyNumber(key);
            // The lists see the merged maps.
            if (expected.count(Object_EventKey(EVENT_STEP, 0)) != 0) {
                const ObjectEventList& steps = ObjectLists_Get(EVENT_STEP, 0);
                EXPECT_NE(std::find(steps.objects, steps.objects + steps.count, shape.index),
                          steps.objects + steps.count);
            }
        }
        // An event added after the merge still files (the map leaves the
        // borrowed storage when it outgrows it).
        CObject* first = ObjectType_Find(merge.objects.front().index);
        for (int32_t n = 0; n < 40; ++n)
            first->events.Insert(Object_EventKey(EVENT_KEYBOARD, n), ObjectEvent_Create(-1, first->index));
        EXPECT_NE(first->GetEvent(EVENT_KEYBOARD, 39), nullptr);
        ObjectLists_Free();
        ObjectTable_Free();
        Code_Free();
    }
}

} // namespace

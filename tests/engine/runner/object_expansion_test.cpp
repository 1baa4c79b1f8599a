// Collision expansion after the merge, for objects made as a load makes them
// and by hand, against a plain model of the rule: an object's collision
// event with K also answers for every descendant of K that it has no entry
// for (a present entry decides for the subtree below it), and an object then
// takes every collision entry of its expanded parent that it lacks. The
// expansion skips objects with nothing to spread; the shapes cover what a
// wrong skip would lose: a spreading event inherited from a grandparent, a
// parent whose expansion added keys its child lacks, a child that overrides
// a spread key, parents filed after their children, a collision with a leaf
// (nothing to spread) beside one with a parent object, and hand-made
// objects among loaded ones.
#include "tests/engine/runner/object_shape_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct ExpandCase {
    const char* what;
    std::vector<ObjectShape> objects;
};

constexpr int32_t kCollision = EVENT_COLLISION;

std::vector<ExpandCase> ExpandCases()
{
    // Objects 10 to 13 are a family: 10 the base, 11 and 12 its children, 13
    // a child of 12. Object 20 is a leaf nobody descends from.
    const std::vector<ObjectShape> family = {
        {10, -1, {{EVENT_STEP, 0}}}, {11, 10, {}}, {12, 10, {}}, {13, 12, {}}, {20, -1, {}}};
    auto with = [&](std::vector<ObjectShape> more) {
        std::vector<ObjectShape> all = family;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    return {
        {"a collision with a leaf spreads nothing",
         with({{0, -1, {{kCollision, 20}, {EVENT_STEP, 0}}}, {1, 0, {}}, {2, 1, {{kCollision, 20}}}})},
        {"a collision with a base object answers for its descendants",
         with({{0, -1, {{kCollision, 10}}}})},
        {"inherited from a grandparent through a parent without events",
         with({{0, -1, {{kCollision, 10}}}, {1, 0, {}}, {2, 1, {{EVENT_DRAW, 0}}}})},
        {"a child's own entry decides for its subtree",
         with({{0, -1, {{kCollision, 10}}}, {1, 0, {{kCollision, 12}}}, {2, 1, {}}})},
        {"a parent's expansion reaches a child with nothing to spread itself",
         with({{0, -1, {{kCollision, 12}, {kCollision, 20}}}, {1, 0, {{EVENT_CREATE, 0}}}})},
        {"parents filed after their children",
         with({{0, 5, {}}, {3, -1, {{kCollision, 12}}}, {5, 3, {{kCollision, 20}}}})},
        {"the family's own members collide with each other",
         {{10, -1, {{kCollision, 10}}}, {11, 10, {}}, {12, 10, {{kCollision, 11}}}, {13, 12, {}}}},
        {"objects by hand among loaded ones",
         with({{0, -1, {{kCollision, 10}}, true}, {1, 0, {}}, {2, 1, {}, true}, {3, -1, {{kCollision, 20}}, true}})},
    };
}

class ObjectExpansionTest : public ObjectShapeTest {
protected:
    // The model: every object's merged map (own, then ancestors' nearest
    // first), then expanded parents first.
    static std::map<int32_t, std::map<int64_t, CEvent*>> Model(
        const std::vector<ObjectShape>& shapes, OwnEvents& own)
    {
        std::map<int32_t, int32_t> parentOf;
        std::map<int32_t, std::vector<int32_t>> childrenOf;
        for (const ObjectShape& shape : shapes)
            parentOf[shape.index] = shape.parent;
        for (const ObjectShape& shape : shapes) {
            if (parentOf.count(shape.parent) != 0)
                childrenOf[shape.parent].push_back(shape.index);
        }
        std::map<int32_t, std::map<int64_t, CEvent*>> maps;
        for (const ObjectShape& shape : shapes) {
            std::map<int64_t, CEvent*>& merged = maps[shape.index];
            merged = own[shape.index];
            for (int32_t at = shape.parent; parentOf.count(at) != 0; at = parentOf[at]) {
                for (const auto& [key, event] : own[at])
                    merged.emplace(key, event);
            }
        }
        std::set<int32_t> done;
        const auto expand = [&](auto& self, int32_t x) -> void {
            if (!done.insert(x).second)
                return;
            const int32_t parent = parentOf[x];
            const bool hasParent = parentOf.count(parent) != 0;
            if (hasParent)
                self(self, parent);
            std::map<int64_t, CEvent*>& map = maps[x];
            std::vector<std::pair<CEvent*, int32_t>> spread;
            for (const auto& [key, event] : map) {
                const int32_t other = Object_EventKeyNumber(key);
                if (Object_EventKeyType(key) == kCollision && !childrenOf[other].empty())
                    spread.emplace_back(event, other);
            }
            for (const auto& [event, other] : spread) {
                std::vector<int32_t> pending{other};
                while (!pending.empty()) {
                    const int32_t at = pending.back();
                    pending.pop_back();
                    for (int32_t child : childrenOf[at]) {
                        if (map.emplace(Object_EventKey(kCollision, child), event).second)
                            pending.push_back(child);
                    }
                }
            }
            if (hasParent) {
                for (const auto& [key, event] : maps[parent]) {
                    if (Object_EventKeyType(key) == kCollision && parentOf.count(Object_EventKeyNumber(key)) != 0)
                        map.emplace(key, event);
                }
            }
        };
        for (const ObjectShape& shape : shapes)
            expand(expand, shape.index);
        return maps;
    }

};

TEST_F(ObjectExpansionTest, CollisionEventsAnswerForEveryDescendantAsTheModelSays)
{
    for (const ExpandCase& expansion : ExpandCases()) {
        SCOPED_TRACE(expansion.what);
        auto own = Build(expansion.objects);
        const auto model = Model(expansion.objects, own);
        Prepare();
        for (const ObjectShape& shape : expansion.objects) {
            SCOPED_TRACE("object " + std::to_string(shape.index));
            const CObject* object = ObjectType_Find(shape.index);
            ASSERT_NE(object, nullptr);
            const std::map<int64_t, CEvent*>& expected = model.at(shape.index);
            EXPECT_EQ(object->events.Count(), static_cast<int32_t>(expected.size()));
            for (const auto& [key, event] : expected)
                EXPECT_EQ(object->GetEvent(Object_EventKeyType(key), Object_EventKeyNumber(key)), event)
                    << "type " << Object_EventKeyType(key) << " number " << Object_EventKeyNumber(key);
            EXPECT_NE(object->flags & kObjectFlagCollisionsExpanded, 0u);
        }
        ObjectLists_Free();
        ObjectTable_Free();
        Code_Free();
    }
}

} // namespace

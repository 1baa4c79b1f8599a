#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "engine/world/collision_events.h"
#include "engine/world/collision_tree.h"
#include "engine/world/instance_commands.h"
#include "engine/world/instance_geometry.h"
#include "tests/engine/runner/event_fixture.h"

namespace {

using Rect = CollisionRTree::Rect;
using Node = CollisionRTree::Node;

// Stand-ins for instances: the tree only stores and compares them.
CInstance* Fake(intptr_t n) { return reinterpret_cast<CInstance*>(n * 16); }

bool CollectInto(CInstance* found, void* context)
{
    static_cast<std::set<CInstance*>*>(context)->insert(found);
    return true;
}

std::set<CInstance*> Search(const CollisionRTree& tree, float x0, float y0, float x1, float y1)
{
    const float min[2] = {x0, y0};
    const float max[2] = {x1, y1};
    std::set<CInstance*> found;
    CollisionTree_Search(&tree, min, max, CollectInto, &found);
    return found;
}

void Insert(CollisionRTree* tree, const Rect& rect, CInstance* data) { tree->Insert(rect.min, rect.max, data); }

// Checks the shape of the subtree and answers its entry count: every node
// holds at most 6 entries and all but the root at least 2; levels fall by one
// per step down; each inner entry's rectangle covers its child's.
int32_t CheckNode(const CollisionRTree& tree, const Node* node, bool isRoot)
{
    EXPECT_LE(node->count, CollisionRTree::kMaxNodes);
    if (!isRoot) {
        EXPECT_GE(node->count, CollisionRTree::kMinNodes);
    }
    if (node->IsLeaf())
        return node->count;
    int32_t total = 0;
    for (int32_t i = 0; i < node->count; ++i) {
        const Node* child = node->branch[i].child;
        EXPECT_EQ(child->level, node->level - 1);
        const Rect cover = tree.NodeCover(child);
        const Rect& rect = node->branch[i].rect;
        EXPECT_TRUE(rect.min[0] <= cover.min[0] && rect.min[1] <= cover.min[1] && rect.max[0] >= cover.max[0] &&
                    rect.max[1] >= cover.max[1]);
        total += CheckNode(tree, child, false);
    }
    return total;
}

TEST(RTreeTest, RandomInsertsAndRemovesMatchABruteForceScan)
{
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> position(-500.0f, 500.0f);
    std::uniform_real_distribution<float> size(0.0f, 40.0f);
    CollisionRTree tree(1024);
    std::map<CInstance*, Rect> live;
    intptr_t next = 1;
    for (int32_t round = 0; round < 3000; ++round) {
        const bool remove = !live.empty() && random() % 3 == 0;
        if (remove) {
            auto it = live.begin();
            std::advance(it, static_cast<long>(random() % live.size()));
            EXPECT_FALSE(tree.Remove(it->second, it->first));
            live.erase(it);
        } else {
            const float x = position(random);
            const float y = position(random);
            const Rect rect{{x, y}, {x + size(random), y + size(random)}};
            live[Fake(next)] = rect;
            Insert(&tree, rect, Fake(next++));
        }
        if (round % 100 == 0) {
            ASSERT_EQ(CheckNode(tree, tree.Root(), true), static_cast<int32_t>(live.size()));
        }
        const float qx = position(random);
        const float qy = position(random);
        const float qw = size(random) * 3.0f;
        std::set<CInstance*> expected;
        for (const auto& [data, rect] : live) {
            if (!(qx > rect.max[0] || rect.min[0] > qx + qw || qy > rect.max[1] || rect.min[1] > qy + qw))
                expected.insert(data);
        }
        ASSERT_EQ(Search(tree, qx, qy, qx + qw, qy + qw), expected) << "round " << round;
    }
    // Everything out again: the pool gets every node back but the root.
    for (const auto& [data, rect] : live)
        EXPECT_FALSE(tree.Remove(rect, data));
    EXPECT_TRUE(tree.Root()->IsLeaf());
    EXPECT_EQ(tree.Root()->count, 0);
    EXPECT_EQ(tree.NodesInUse(), 1);
    EXPECT_EQ(tree.BlockCount(), 1);
}

TEST(RTreeTest, RectanglesThatOnlyTouchOverlap)
{
    CollisionRTree tree(1024);
    Insert(&tree, Rect{{0, 0}, {10, 10}}, Fake(1));
    EXPECT_EQ(Search(tree, 10, 10, 20, 20).size(), 1u) << "corner";
    EXPECT_EQ(Search(tree, 10, 2, 20, 3).size(), 1u) << "edge";
    EXPECT_EQ(Search(tree, 10.01f, 2, 20, 3).size(), 0u);
}

TEST(RTreeTest, ACallbackThatAnswersFalseStopsTheSearch)
{
    CollisionRTree tree(1024);
    for (intptr_t i = 1; i <= 20; ++i)
        Insert(&tree, Rect{{0, 0}, {1, 1}}, Fake(i));
    const float min[2] = {0, 0};
    const float max[2] = {1, 1};
    EXPECT_EQ(CollisionTree_Search(&tree, min, max, nullptr, nullptr), 20);
    EXPECT_EQ(CollisionTree_Search(&tree, min, max, [](CInstance*, void*) { return false; }, nullptr), 1);
    EXPECT_EQ(CollisionTree_Search(nullptr, min, max, nullptr, nullptr), 0);
}

TEST(RTreeTest, RemovingWhatIsNotThereChangesNothing)
{
    CollisionRTree tree(1024);
    for (intptr_t i = 1; i <= 7; ++i)
        Insert(&tree, Rect{{float(i), 0}, {float(i) + 1, 1}}, Fake(i));
    ASSERT_FALSE(tree.Root()->IsLeaf());
    EXPECT_TRUE(tree.Remove(Rect{{0, 0}, {10, 1}}, Fake(99)));
    EXPECT_TRUE(tree.Remove(Rect{{50, 50}, {60, 60}}, Fake(1))) << "only under overlapping entries";
    EXPECT_EQ(Search(tree, 0, 0, 10, 1).size(), 7u);
    EXPECT_EQ(CheckNode(tree, tree.Root(), true), 7);
}

TEST(RTreeTest, RemovingTheLastEntriesOfATwoLevelTreeCollapsesTheRoot)
{
    CollisionRTree tree(1024);
    for (intptr_t i = 1; i <= 7; ++i)
        Insert(&tree, Rect{{float(i * 10), 0}, {float(i * 10 + 5), 5}}, Fake(i));
    ASSERT_EQ(tree.Root()->level, 1);
    for (intptr_t i = 1; i <= 5; ++i)
        EXPECT_FALSE(tree.Remove(Rect{{float(i * 10), 0}, {float(i * 10 + 5), 5}}, Fake(i)));
    EXPECT_TRUE(tree.Root()->IsLeaf());
    EXPECT_EQ(tree.Root()->count, 2);
    EXPECT_EQ(CheckNode(tree, tree.Root(), true), 2);
}

// The collision-tree functions over real instances. Each box is made by a
// rectangle-mask sprite of the box's size at the box's corner (negative
// scales for a reversed box); instances without a mask sprite have a point
// box and take no part.
enum : int32_t { kMover = 0, kTarget = 1, kPlain = 2, kPlainKid = 3 };

class CollisionTreeTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        CollisionTree_Delete();
        g_KeepAllInCollisionTree = false;
        AddObject(kMover);
        AddObject(kTarget);
        AddObject(kPlain);
        AddObject(kPlainKid, kPlain);
        AddEvent(kMover, EVENT_COLLISION, kTarget);
        Prepare();
    }

    void TearDown() override
    {
        g_CollisionDirtyList.Clear();
        g_CollisionEventList.Clear();
        CollisionTree_Delete();
        g_KeepAllInCollisionTree = false;
        EventTest::TearDown();
    }

    CInstance* Make(int32_t object, float left, float top, float right, float bottom, bool withSprite = true)
    {
        CInstance* instance = CInstance_Create(left, top, ++g_LastInstanceId, object, true);
        if (withSprite) {
            const int32_t sprite = Sprite_Count();
            AddSprite(sprite, 1);
            CSprite* record = Sprite_Get(sprite);
            record->width = static_cast<int32_t>(std::fabs(right - left));
            record->height = static_cast<int32_t>(std::fabs(bottom - top));
            record->bboxRight = static_cast<float>(record->width - 1);
            record->bboxBottom = static_cast<float>(record->height - 1);
            instance->i_imagescalex = right < left ? -1.0f : 1.0f;
            instance->i_imagescaley = bottom < top ? -1.0f : 1.0f;
            CInstance_SetSpriteIndex(instance, sprite);
        }
        CRoom_AddInstance(m_room.get(), instance);
        return instance;
    }

    // Moves the instance so that its box starts at (left, top).
    static void MoveBox(CInstance* instance, float left, float top) { CInstance_SetPosition(instance, left, top); }

    static std::set<CInstance*> Found(float x0, float y0, float x1, float y1)
    {
        return g_CollisionTree != nullptr ? Search(*g_CollisionTree, x0, y0, x1, y1) : std::set<CInstance*>{};
    }
};

TEST_F(CollisionTreeTest, InstancesThatTakePartAreFiledAndRefiledWhenTheirBoxChanges)
{
    CInstance* mover = Make(kMover, 0, 0, 10, 10);
    CInstance* target = Make(kTarget, 20, 0, 30, 10);
    CInstance* plain = Make(kPlain, 0, 0, 10, 10);
    EXPECT_TRUE(mover->HasFlag(kInstFlagInCollisionTree));
    EXPECT_TRUE(target->HasFlag(kInstFlagInCollisionTree)) << "the other side of a collision event";
    EXPECT_FALSE(plain->HasFlag(kInstFlagInCollisionTree));
    EXPECT_EQ(Found(0, 0, 10, 10), (std::set<CInstance*>{mover}));

    MoveBox(mover, 100, 100);
    Compute_BoundingBox(mover, true);
    EXPECT_TRUE(Found(0, 0, 10, 10).empty());
    EXPECT_EQ(Found(105, 105, 105, 105), (std::set<CInstance*>{mover}));

    // A box changed without a refresh is still found by the removal.
    MoveBox(target, 500, 500);
    CollisionTree_RemoveInstance(target);
    EXPECT_FALSE(target->HasFlag(kInstFlagInCollisionTree));
    EXPECT_TRUE(Found(-1000, -1000, 1000, 1000).count(target) == 0);
}

TEST_F(CollisionTreeTest, AReversedBoxIsStoredNormalised)
{
    CInstance* mover = Make(kMover, 10, 10, 0, 0);
    EXPECT_EQ(Found(5, 5, 5, 5), (std::set<CInstance*>{mover}));
    CollisionTree_RemoveInstance(mover);
    EXPECT_TRUE(Found(-100, -100, 100, 100).empty());
}

TEST_F(CollisionTreeTest, SolidInstancesAreFiledAndListedWhenDirty)
{
    CInstance* plain = Make(kPlain, 0, 0, 4, 4);
    EXPECT_FALSE(g_CollisionDirtyList.Contains(plain));
    CInstance_SetPosition(plain, 3.0f, 3.0f);
    EXPECT_FALSE(g_CollisionDirtyList.Contains(plain)) << "it takes no part";

    plain->m_Instflags |= kInstFlagSolid;
    CInstance_SetPosition(plain, 4.0f, 4.0f);
    EXPECT_TRUE(g_CollisionDirtyList.Contains(plain));
    CollisionTree_Flush();
    EXPECT_TRUE(g_CollisionDirtyList.Empty());
    EXPECT_TRUE(plain->HasFlag(kInstFlagInCollisionTree));
    EXPECT_EQ(Found(6, 6, 6, 6), (std::set<CInstance*>{plain}));
}

TEST_F(CollisionTreeTest, AQueryNamingAnUntrackedObjectFilesItsInstancesOnce)
{
    CInstance* plain = Make(kPlain, 0, 0, 4, 4);
    CInstance* kid = Make(kPlainKid, 10, 0, 14, 4);
    EXPECT_EQ(CollisionTree_PrepareTarget(kPlain), CollisionTarget::kUseTree);
    EXPECT_NE(ObjectType_Find(kPlain)->flags & kObjectFlagInTreeOnDemand, 0u);
    EXPECT_NE(ObjectType_Find(kPlainKid)->flags & kObjectFlagInTreeOnDemand, 0u);
    EXPECT_EQ(Found(0, 0, 20, 4), (std::set<CInstance*>{plain, kid}));
    EXPECT_EQ(CollisionTree_PrepareTarget(kPlain), CollisionTarget::kUseTree);
    EXPECT_EQ(CheckNode(*g_CollisionTree, g_CollisionTree->Root(), true), 2) << "nothing filed twice";

    EXPECT_EQ(CollisionTree_PrepareTarget(77), CollisionTarget::kNothing);
    EXPECT_EQ(CollisionTree_PrepareTarget(kid->i_id), CollisionTarget::kUseLists);
}

TEST_F(CollisionTreeTest, AfterAnAllInstancesQueryEveryMovedInstanceIsRefiled)
{
    CInstance* plain = Make(kPlain, 0, 0, 4, 4, false);
    EXPECT_EQ(CollisionTree_PrepareTarget(-3), CollisionTarget::kUseTree);
    EXPECT_TRUE(g_KeepAllInCollisionTree);
    EXPECT_FALSE(plain->HasFlag(kInstFlagInCollisionTree)) << "without a mask sprite it is not filed";

    CInstance* later = Make(kPlain, 50, 50, 60, 60);
    EXPECT_TRUE(later->HasFlag(kInstFlagInCollisionTree));
    MoveBox(later, 70, 70);
    CollisionTree_Flush();
    EXPECT_EQ(Found(75, 75, 75, 75), (std::set<CInstance*>{later}));
}

TEST_F(CollisionTreeTest, RebuildFilesTheRoomsLiveInstancesAfresh)
{
    CInstance* mover = Make(kMover, 0, 0, 4, 4);
    CInstance* gone = Make(kMover, 0, 0, 4, 4);
    CInstance* asleep = Make(kMover, 0, 0, 4, 4);
    gone->m_Instflags |= kInstFlagDeleted;
    asleep->m_Instflags |= kInstFlagDeactivated;
    CollisionTree_Rebuild(true);
    EXPECT_EQ(Found(0, 0, 4, 4), (std::set<CInstance*>{mover}));
    EXPECT_FALSE(gone->HasFlag(kInstFlagInCollisionTree));
    EXPECT_FALSE(asleep->HasFlag(kInstFlagInCollisionTree));
    CollisionTree_Reset();
    EXPECT_TRUE(Found(-100, -100, 100, 100).empty());
    EXPECT_TRUE(g_CollisionEventList.Empty());
}

// The pass records a pair when either object has a collision event with
// the other, once per pass; the shape test decides whether it runs.
TEST_F(CollisionTreeTest, ThePassRecordsEachPairWithAnEventOnce)
{
    CInstance* mover = Make(kMover, 0, 0, 10, 10);
    CInstance* target = Make(kTarget, 10, 0, 20, 10);
    Make(kPlain, 0, 0, 10, 10);
    Make(kTarget, 100, 100, 110, 110);

    Collision_RunPass();
    ASSERT_EQ(Collision_PairCount(), 1);
    const CollisionPair pair = Collision_Pairs()[0];
    EXPECT_TRUE((pair.instance == mover && pair.other == target) || (pair.instance == target && pair.other == mover));
    EXPECT_TRUE(TakeLog().empty()) << "boxes sharing an edge are found by the tree but do not meet";
    EXPECT_TRUE(g_CollisionEventList.Empty());

    Collision_RunPass();
    EXPECT_EQ(Collision_PairCount(), 0) << "nothing moved";
    CInstance_SetPosition(target, 1.0f, 1.0f);
    Collision_RunPass();
    EXPECT_EQ(Collision_PairCount(), 1);
}

}  // namespace

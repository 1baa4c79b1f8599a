// The instance-level collision and search commands: tree and list routes
// agree on random scenes, probes leave self untouched, and the shape,
// target, nearest and counting rules.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <set>

#include "engine/runtime/object_base.h"
#include "engine/runtime/runtime_error.h"
#include "engine/world/collision_queries.h"
#include "engine/world/step_state.h"
#include "tests/engine/world/shape_fixture.h"

namespace {

enum : int32_t { kBlock = 0, kChild = 1, kLoner = 2, kProbe = 3 };

class CollisionQueryTest : public ShapeTest {
protected:
    void SetUp() override
    {
        ShapeTest::SetUp();
        g_KeepAllInCollisionTree = false;
    }

    void TearDown() override
    {
        g_CollisionRoute = CollisionRoute::kAuto;
        g_KeepAllInCollisionTree = false;
        ShapeTest::TearDown();
    }

    void Objects()
    {
        AddObject(kBlock);
        AddObject(kChild, kBlock);
        AddObject(kLoner);
        AddObject(kProbe);
        Prepare();
        g_ObjectCount = kProbe + 1;
    }

    // A registered instance (id table, room list, collision tree).
    CInstance* Put(int32_t object, int32_t sprite, float x, float y, bool solid = false)
    {
        CInstance* instance = CInstance_Create(x, y, ++g_LastInstanceId, object, true);
        CInstance_SetSpriteIndex(instance, sprite);
        if (solid)
            instance->m_Instflags |= kInstFlagSolid;
        CRoom_AddInstance(m_room.get(), instance);
        return instance;
    }

    static std::set<int32_t> Ids(const CollisionHitList& hits)
    {
        std::set<int32_t> ids;
        for (const CollisionHit& hit : hits)
            ids.insert(hit.instance->i_id);
        return ids;
    }

    static int32_t IdOf(const CInstance* instance) { return instance == nullptr ? -4 : instance->i_id; }
};

struct ProbeState {
    float x, y, box[4];
    uint32_t dirty;
    bool operator==(const ProbeState& other) const { return std::memcmp(this, &other, sizeof(ProbeState)) == 0; }
};

ProbeState StateOf(const CInstance* instance)
{
    ProbeState state{};
    state.x = instance->i_x;
    state.y = instance->i_y;
    std::memcpy(state.box, instance->i_bbox, sizeof(state.box));
    state.dirty = instance->m_Instflags & kInstFlagBBoxDirty;
    return state;
}

// Random scenes: every query answered by the forced tree route equals the
// forced list route, and every probe leaves x, y and the box as they were.
TEST_F(CollisionQueryTest, TreeAndListRoutesAgreeOnRandomScenes)
{
    Objects();
    const int32_t box = SolidSprite(12, 9, 0);
    const int32_t precise = DrawnSprite({"..##..", ".####.", "######", ".####.", "..##.."});
    const int32_t probeSprite = SolidSprite(7, 7, 0, 3, 3);
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> coordinate(0.0f, 300.0f);
    std::vector<CInstance*> all;
    for (int32_t i = 0; i < 120; ++i) {
        const int32_t object = i % 3 == 0 ? kChild : (i % 3 == 1 ? kBlock : kLoner);
        all.push_back(Put(object, i % 4 == 0 ? precise : box, coordinate(random), coordinate(random), i % 5 == 0));
    }
    CInstance* probe = Put(kProbe, probeSprite, 150.0f, 150.0f);
    CInstance_UpdateBoundingBox(probe, true);
    const int32_t targets[] = {-3, kBlock, kChild, kLoner, all[7]->i_id, -1, -2, 77};
    for (int32_t round = 0; round < 60; ++round) {
        const float x1 = coordinate(random), y1 = coordinate(random);
        const float x2 = coordinate(random), y2 = coordinate(random);
        const bool precise = round % 2 == 0;
        for (int32_t target : targets) {
            std::set<int32_t> answers[2][6];
            bool single[2][5];
            for (int32_t route = 0; route < 2; ++route) {
                g_CollisionRoute = route == 0 ? CollisionRoute::kTree : CollisionRoute::kLists;
                CollisionHitList hits[6];
                Command_CollisionRectangle(nullptr, x1, y1, x2, y2, target, precise, false, &hits[0]);
                Command_CollisionLine(nullptr, x1, y1, x2, y2, target, precise, false, &hits[1]);
                Command_CollisionEllipse(nullptr, x1, y1, x2, y2, target, precise, false, &hits[2]);
                Command_CollisionPoint(nullptr, x1, y1, target, precise, false, &hits[3]);
                const ProbeState before = StateOf(probe);
                CInstance_InstancePlace(probe, x1, y1, target, &hits[4]);
                single[route][0] = CInstance_PlaceMeeting(probe, target, x2, y2);
                single[route][1] = CInstance_PlaceEmpty(probe, x1, y2, target);
                single[route][2] = CInstance_PlaceFree(probe, x2, y1);
                single[route][3] = Command_CollisionRectangle(nullptr, x1, y1, x2, y2, target, precise, false,
                                                              nullptr) != nullptr;
                single[route][4] = Command_CollisionLine(nullptr, x2, y2, x1, y1, target, precise, false,
                                                         nullptr) != nullptr;
                EXPECT_TRUE(StateOf(probe) == before) << "round " << round << " target " << target;
                Command_InstancePosition(x1, y1, target, &hits[5]);
                for (int32_t q = 0; q < 6; ++q)
                    answers[route][q] = Ids(hits[q]);
            }
            for (int32_t q = 0; q < 6; ++q)
                EXPECT_EQ(answers[0][q], answers[1][q]) << "query " << q << " round " << round << " target " << target;
            for (int32_t q = 0; q < 5; ++q)
                EXPECT_EQ(single[0][q], single[1][q]) << "single " << q << " round " << round << " target " << target;
        }
    }
}

TEST_F(CollisionQueryTest, ProbesLeaveAStaleBoxFreshAndThePositionAsItWas)
{
    Objects();
    const int32_t square = SolidSprite(10, 10, 0);
    CInstance* self = Put(kProbe, square, 5.25f, 7.75f);
    Put(kBlock, square, 40.0f, 0.0f, true);
    CInstance_SetPosition(self, 6.5f, 7.75f);
    ASSERT_TRUE(self->HasFlag(kInstFlagBBoxDirty));
    EXPECT_FALSE(CInstance_PlaceFree(self, 35.0f, 0.0f));
    EXPECT_EQ(self->i_x, 6.5f);
    EXPECT_EQ(Box(self), (std::vector<float>{6.5f, 7.75f, 16.5f, 17.75f}));
}

struct ShapeCase {
    const char* name;
    float x1, y1, x2, y2;
    bool hits;
};

TEST_F(CollisionQueryTest, LinesAndRectanglesFindTheBoxWhicheverWayTheyAreGiven)
{
    Objects();
    const int32_t square = SolidSprite(10, 10, 0);
    CInstance* block = Put(kBlock, square, 100.0f, 100.0f);
    const ShapeCase cases[] = {
        {"line right to left, box to the right of its end", 120.0f, 105.0f, 104.0f, 105.0f, true},
        {"line left to right", 90.0f, 105.0f, 120.0f, 105.0f, true},
        {"vertical line through the box", 105.0f, 0.0f, 105.0f, 200.0f, true},
        {"line that passes above", 90.0f, 95.0f, 120.0f, 90.0f, false},
        {"steep line reaching the corner", 98.0f, 98.0f, 101.0f, 101.0f, true},
    };
    for (CollisionRoute route : {CollisionRoute::kTree, CollisionRoute::kLists, CollisionRoute::kAuto}) {
        g_CollisionRoute = route;
        for (const ShapeCase& c : cases)
            EXPECT_EQ(Command_CollisionLine(nullptr, c.x1, c.y1, c.x2, c.y2, -3, false, false, nullptr) == block,
                      c.hits)
                << c.name;
        const float corners[4][4] = {
            {95, 95, 102, 102}, {102, 102, 95, 95}, {95, 102, 102, 95}, {102, 95, 95, 102}};
        for (const auto& r : corners)
            EXPECT_EQ(Command_CollisionRectangle(nullptr, r[0], r[1], r[2], r[3], kBlock, true, false, nullptr), block);
    }
}

TEST_F(CollisionQueryTest, TargetsTheCommandsDoNotResolveMatchNothing)
{
    Objects();
    const int32_t square = SolidSprite(10, 10, 0);
    CInstance* self = Put(kProbe, square, 0.0f, 0.0f);
    CInstance* block = Put(kBlock, square, 5.0f, 5.0f);
    const int32_t nothing[] = {-1, -2, -4, -7, 99999, 12345678};
    for (int32_t target : nothing) {
        EXPECT_EQ(CInstance_InstancePlace(self, 0.0f, 0.0f, target, nullptr), nullptr) << target;
        EXPECT_TRUE(CInstance_PlaceEmpty(self, 0.0f, 0.0f, target)) << target;
        EXPECT_EQ(Command_CollisionPoint(self, 6.0f, 6.0f, target, false, false, nullptr), nullptr) << target;
        EXPECT_EQ(Command_InstanceNumber(target), 0) << target;
    }
    EXPECT_EQ(CInstance_InstancePlace(self, 0.0f, 0.0f, block->i_id, nullptr), block);
    EXPECT_EQ(CInstance_InstancePlace(self, 0.0f, 0.0f, -3, nullptr), block) << "self is never its own hit";
    EXPECT_TRUE(CInstance_PlaceEmpty(self, 0.0f, 0.0f, kProbe)) << "its own object";
    EXPECT_TRUE(CInstance_PlaceFree(self, 0.0f, 0.0f)) << "no solid instance";
    block->m_Instflags |= kInstFlagSolid;
    self->m_Instflags |= kInstFlagSolid;
    CollisionTree_MarkDirty(block);
    CollisionTree_MarkDirty(self);
    EXPECT_TRUE(CInstance_PlaceFree(self, -20.0f, 0.0f)) << "solid self at its own position";
    EXPECT_FALSE(CInstance_PlaceFree(self, 0.0f, 0.0f));
    EXPECT_EQ(Command_CollisionPoint(self, 2.0f, 2.0f, self->i_id, false, true, nullptr), nullptr) << "notme";
    EXPECT_EQ(Command_CollisionPoint(self, 2.0f, 2.0f, self->i_id, false, false, nullptr), self);
}

TEST_F(CollisionQueryTest, AStructSelfIsReportedAndProbesGiveTheirNeutralAnswers)
{
    Objects();
    KZObjectBase* structSelf = KZObjectBase_Allocate(2, kSlotKindUnset, OBJECT_KIND_STRUCT, true);
    GC_AddRoot(structSelf);
    const int32_t square = SolidSprite(10, 10, 0);
    Put(kBlock, square, 0.0f, 0.0f, true);
    Error_ClearLast();
    EXPECT_TRUE(CInstance_PlaceFree(structSelf, 0.0f, 0.0f));
    EXPECT_STREQ(Error_GetLastText(), "current self is not an instance");
    Error_ClearLast();
    EXPECT_TRUE(CInstance_PlaceEmpty(structSelf, 0.0f, 0.0f, -3));
    EXPECT_EQ(CInstance_InstancePlace(structSelf, 0.0f, 0.0f, -3, nullptr), nullptr);
    EXPECT_FALSE(CInstance_PlaceMeeting(structSelf, -3, 0.0f, 0.0f));
    EXPECT_STREQ(Error_GetLastText(), "current self is not an instance");
    // A struct asking with notme is tested like any caller: nothing to skip.
    EXPECT_NE(Command_CollisionEllipse(structSelf, -5, -5, 5, 5, -3, false, true, nullptr), nullptr);
    GC_RemoveRoot(structSelf);
}

TEST_F(CollisionQueryTest, NearestAndFurthestKeepTheEarlierInstanceOnTies)
{
    Objects();
    CInstance* first = Put(kBlock, -1, 10.0f, 0.0f);
    CInstance* second = Put(kChild, -1, -10.0f, 0.0f);
    CInstance* far1 = Put(kBlock, -1, 0.0f, 50.0f);
    CInstance* far2 = Put(kBlock, -1, 0.0f, -50.0f);
    EXPECT_EQ(Command_InstanceNearest(0.0f, 0.0f, kBlock), first);
    EXPECT_EQ(Command_InstanceFurthest(0.0f, 0.0f, kBlock), far1);
    EXPECT_EQ(Command_InstanceNearest(-9.0f, 0.0f, -3), second);
    EXPECT_EQ(Command_InstanceNearest(0.0f, 0.0f, first->i_id), nullptr) << "an id target";
    EXPECT_EQ(Command_InstanceNearest(0.0f, 0.0f, kLoner), nullptr);
    far1->m_Instflags |= kInstFlagDeactivated;
    EXPECT_EQ(Command_InstanceFurthest(0.0f, 0.0f, kBlock), far2);
    EXPECT_EQ(Command_InstanceNearest(NAN, 0.0f, kBlock), nullptr) << "NaN is never nearer";
}

TEST_F(CollisionQueryTest, CountingFollowsPendingObjectChangesAndActivations)
{
    Objects();
    CInstance* stays = Put(kBlock, -1, 0.0f, 0.0f);
    CInstance* intoChild = Put(kLoner, -1, 0.0f, 0.0f);
    CInstance* leaving = Put(kChild, -1, 0.0f, 0.0f);
    EXPECT_EQ(Command_InstanceNumber(kBlock), 2);
    CInstance_SetObjectIndex(intoChild, kChild);
    CInstance_SetObjectIndex(leaving, kLoner);
    EXPECT_EQ(Command_InstanceNumber(kBlock), 2) << "one joining through a child, one leaving";
    EXPECT_EQ(Command_InstanceNumber(kChild), 1);
    EXPECT_EQ(Command_InstanceNumber(kLoner), 1);
    EXPECT_EQ(Command_InstanceNumber(-3), 3);
    EXPECT_EQ(Command_InstanceNumber(stays->i_id), 1);
    stays->m_Instflags |= kInstFlagMarkedForDestroy;
    EXPECT_EQ(Command_InstanceNumber(stays->i_id), 0);
    EXPECT_EQ(Command_InstanceNumber(-3), 2);
}

struct CrossCase {
    const char* name;
    float x1, y1, x2, y2;
    bool crosses;
};

TEST(LineCrossesBoxTest, TheBoxCoversOnePixelPastItsMaximum)
{
    // The box (10, 10)-(20, 20) covers [10, 21) by [10, 21).
    const CrossCase cases[] = {
        {"through the middle", 0, 15, 30, 15, true},
        {"ends just before the left edge", 0, 15, 9.9f, 15, false},
        {"starts on the far edge", 21, 15, 40, 15, false},
        {"just inside the far edge", 20.9f, 15, 40, 15, true},
        {"passes above", 0, 9, 30, 9, false},
        {"diagonal clipping the corner", 5, 16, 16, 5, true},
        {"diagonal missing the corner", 0, 9, 9, 0, false},
        {"right to left", 30, 12, 0, 12, true},
        {"vertical inside", 15, 0, 15, 30, true},
        {"vertical beside", 25, 0, 25, 30, false},
    };
    for (const CrossCase& c : cases)
        EXPECT_EQ(Command_LineCrossesBox(c.x1, c.y1, c.x2, c.y2, 10, 10, 20, 20), c.crosses) << c.name;
}

} // namespace

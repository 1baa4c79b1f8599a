// The collision event pass with real shapes: which instances get events,
// the solid rule, lasting contacts, instances gone before their pair runs,
// and precise masks that meet later than their boxes.
#include <algorithm>

#include "tests/engine/world/shape_fixture.h"

namespace {

enum : int32_t { kMover = 0, kWall = 1, kOther = 2 };

class CollisionPassTest : public ShapeTest {
protected:
    CInstance* Place(int32_t object, int32_t sprite, float x, float y, float hspeed = 0.0f)
    {
        CInstance* instance = CInstance_Create(x, y, ++g_LastInstanceId, object, true);
        CInstance_SetSpriteIndex(instance, sprite);
        CInstance_SetHSpeed(instance, hspeed);
        CRoom_AddInstance(m_room.get(), instance);
        m_placed.push_back(instance);
        return instance;
    }

    // The motion of a step (previous positions kept), then the pass.
    void Step()
    {
        for (CInstance* instance : m_placed) {
            instance->i_xprevious = instance->i_x;
            instance->i_yprevious = instance->i_y;
            if (instance->i_hspeed != 0.0f || instance->i_vspeed != 0.0f)
                CInstance_SetPosition(instance, instance->i_x + instance->i_hspeed, instance->i_y + instance->i_vspeed);
        }
        Collision_RunPass();
    }

    std::vector<CInstance*> m_placed;
};

TEST_F(CollisionPassTest, EachInstanceOfAPairGetsItsOwnEventOncePerStep)
{
    AddObject(kMover);
    AddObject(kWall);
    AddEvent(kMover, EVENT_COLLISION, kWall);
    AddEvent(kWall, EVENT_COLLISION, kMover);
    Prepare();
    const int32_t square = SolidSprite(10, 10, 0);
    CInstance* mover = Place(kMover, square, 0, 0);
    CInstance* wall = Place(kWall, square, 5, 5);
    for (int step = 0; step < 3; ++step) {
        Step();
        std::vector<std::string> log = TakeLog();
        std::sort(log.begin(), log.end());
        std::vector<std::string> expected = {Line(EVENT_COLLISION, kWall, mover->i_id, kMover),
                                             Line(EVENT_COLLISION, kMover, wall->i_id, kWall)};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(log, expected) << "step " << step << ": stationary and overlapping, every step";
    }
}

TEST_F(CollisionPassTest, OnlyTheObjectWithTheEventRunsIt)
{
    AddObject(kMover);
    AddObject(kWall);
    AddEvent(kWall, EVENT_COLLISION, kMover);
    Prepare();
    const int32_t square = SolidSprite(10, 10, 0);
    Place(kMover, square, 0, 0);
    CInstance* wall = Place(kWall, square, 5, 5);
    Step();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{Line(EVENT_COLLISION, kMover, wall->i_id, kWall)}));
}

class SolidWallTest : public CollisionPassTest, public testing::WithParamInterface<bool> {};

// A mover steps 4 pixels a step into a solid wall 20 pixels on: put back
// before its event; it stays, or, when its event turns it round, moves away
// that same step.
TEST_P(SolidWallTest, AMoverHittingASolidWallIsPutBackBeforeItsEvent)
{
    const bool reverses = GetParam();
    AddObject(kMover);
    AddObject(kWall);
    float xInEvent = -1.0f;
    AddEvent(kMover, EVENT_COLLISION, kWall, [&](CInstance* self, CInstance*) {
        xInEvent = self->i_x;
        if (reverses)
            CInstance_SetHSpeed(self, -self->i_hspeed);
    });
    Prepare();
    const int32_t square = SolidSprite(10, 10, 0);
    CInstance* mover = Place(kMover, square, 0, 0, 4.0f);
    CInstance* wall = Place(kWall, square, 20, 0);
    wall->m_Instflags |= kInstFlagSolid;
    Step();
    Step();
    EXPECT_TRUE(TakeLog().empty());
    Step();  // to 12: the boxes meet
    EXPECT_EQ(TakeLog().size(), 1u);
    EXPECT_FLOAT_EQ(xInEvent, 8.0f) << "put back before the event";
    EXPECT_FLOAT_EQ(mover->i_x, reverses ? 4.0f : 8.0f);
    EXPECT_FALSE(Collision_Instance(mover, wall, true));
}

INSTANTIATE_TEST_SUITE_P(StaysOrTurns, SolidWallTest, testing::Bool());

class GoneInstanceTest : public CollisionPassTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(GoneInstanceTest, AnInstanceGoneBeforeItsPairRunsTakesNoPart)
{
    const uint32_t flag = GetParam();
    AddObject(kMover);
    AddObject(kOther);
    std::vector<CInstance*> others;
    AddEvent(kMover, EVENT_COLLISION, kOther, [&](CInstance*, CInstance* other) {
        for (CInstance* candidate : others)
            if (candidate != other)
                candidate->m_Instflags |= flag;
    });
    Prepare();
    const int32_t square = SolidSprite(10, 10, 0);
    Place(kMover, square, 0, 0);
    others = {Place(kOther, square, 4, 0), Place(kOther, square, 0, 4)};
    Step();
    EXPECT_EQ(TakeLog().size(), 1u) << "the second pair's other side left in the first pair's event";
    for (CInstance* candidate : others)
        candidate->m_Instflags &= ~flag;
}

INSTANTIATE_TEST_SUITE_P(DestroyedOrDeactivated, GoneInstanceTest,
                         testing::Values(kInstFlagMarkedForDestroy, kInstFlagDeactivated));

TEST_F(CollisionPassTest, PreciseMasksCollideWhenTheirPixelsFirstTouch)
{
    AddObject(kMover);
    AddObject(kWall);
    AddEvent(kMover, EVENT_COLLISION, kWall);
    Prepare();
    const int32_t half = DrawnSprite({"####....", "####....", "####....", "####...."});
    CInstance* mover = Place(kMover, half, 0, 0, 1.0f);
    Place(kWall, half, 6, 0);
    int32_t firstX = -1;
    for (int step = 0; step < 5 && firstX < 0; ++step) {
        Step();
        if (!TakeLog().empty())
            firstX = static_cast<int32_t>(mover->i_x);
    }
    EXPECT_EQ(firstX, 3) << "the boxes overlap from the start; the pixels first touch at x = 3";
}

}  // namespace

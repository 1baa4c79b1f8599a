// A camera following its target once per frame: centring when the borders
// leave no room, pushing at the borders, keeping to the room (a view wider
// than the room ends at a negative position), the speed limit (0 holds,
// negative jumps), and an update script that replaces following.
#include "tests/engine/layers/camera_fixture.h"

namespace {

class CameraFollowTest : public CameraTest {
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        AddObject(0);
        Prepare();
        m_room->m_width = 1000;
        m_room->m_height = 800;
    }

    void TearDown() override
    {
        for (CInstance* instance = m_room->m_Active.m_pFirst; instance != nullptr; instance = instance->m_pNext) {
            instance->m_pObject = nullptr;
            GC_RemoveRoot(instance);
        }
        CameraTest::TearDown();
    }
};

TEST_F(CameraFollowTest, FollowsByTheBordersTheRoomAndTheSpeedLimit)
{
    struct Case {
        const char* what;
        float x, y, width, height;
        float border, speed;
        float targetX, targetY;
        float expectedX, expectedY;
    };
    const Case cases[] = {
        {"inside the borders: still", 100, 100, 200, 100, 32, -1, 200, 150, 100, 100},
        {"past the right border", 0, 0, 200, 100, 32, -1, 300, 50, 132, 0},
        {"past the left and top borders", 400, 400, 200, 100, 32, -1, 420, 410, 388, 378},
        {"borders wider than half the view: centred", 0, 0, 100, 60, 50, -1, 500.7f, 300.2f, 450, 270},
        {"kept in the room", 0, 0, 200, 100, 32, -1, 990, 790, 800, 700},
        {"wider than the room: negative", 0, 0, 1200, 900, 32, -1, 500, 400, -200, -100},
        {"speed 0 holds the view", 0, 0, 200, 100, 32, 0, 300, 300, 0, 0},
        {"speed 5 moves by 5", 0, 0, 200, 100, 32, 5, 300, 300, 5, 5},
        {"negative speed jumps at once", 0, 0, 200, 100, 32, -1, 300, 300, 132, 232},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInstance* target = NewInstance(0, c.targetX, c.targetY);
        CViewCamera* camera = g_CameraRegistry.Create();
        camera->SetViewX(c.x);
        camera->SetViewY(c.y);
        camera->SetViewWidth(c.width);
        camera->SetViewHeight(c.height);
        camera->SetBorder(c.border, c.border);
        camera->SetSpeed(c.speed, c.speed);
        camera->SetTarget(target->i_id);
        camera->FollowTarget();
        EXPECT_FLOAT_EQ(camera->ViewX(), c.expectedX);
        EXPECT_FLOAT_EQ(camera->ViewY(), c.expectedY);
        // Rebuilt about the new centre, moved or not.
        EXPECT_FLOAT_EQ(camera->InverseViewMatrix().m[12], c.expectedX + c.width / 2);
        EXPECT_FLOAT_EQ(camera->InverseViewMatrix().m[13], c.expectedY + c.height / 2);
        target->m_pObject = nullptr;
        m_room->m_Active.Remove(target);
        GC_RemoveRoot(target);
    }
}

TEST_F(CameraFollowTest, AnObjectTargetFollowsItsFirstExistingInstance)
{
    CInstance* gone = NewInstance(0, 900, 700);
    gone->m_Instflags |= kInstFlagDeactivated;
    NewInstance(0, 300, 50);
    CViewCamera* camera = g_CameraRegistry.Create();
    camera->SetViewWidth(200);
    camera->SetViewHeight(100);
    camera->SetBorder(32, 32);
    camera->SetSpeed(-1, -1);
    camera->SetTarget(0);
    camera->FollowTarget();
    EXPECT_FLOAT_EQ(camera->ViewX(), 132);
    EXPECT_FLOAT_EQ(camera->ViewY(), 0);
}

TEST_F(CameraFollowTest, AnUpdateScriptReplacesFollowing)
{
    CInstance* target = NewInstance(0, 300, 300);
    CViewCamera* camera = g_CameraRegistry.Create();
    camera->SetViewWidth(200);
    camera->SetViewHeight(100);
    camera->SetSpeed(-1, -1);
    camera->SetTarget(target->i_id);
    // A script index that names no script still counts as run.
    RValue script = Real(7);
    camera->SetUpdateScript(&script);
    camera->FollowTarget();
    EXPECT_FLOAT_EQ(camera->ViewX(), 0);
    EXPECT_FLOAT_EQ(camera->ViewY(), 0);
    // -1 is no script: following resumes.
    RValue none = Real(-1);
    camera->SetUpdateScript(&none);
    camera->FollowTarget();
    EXPECT_FLOAT_EQ(camera->ViewX(), 100);
    EXPECT_FLOAT_EQ(camera->ViewY(), 200);
}

TEST_F(CameraFollowTest, WithoutATargetOnlyAPendingRectangleIsRebuilt)
{
    CViewCamera* camera = g_CameraRegistry.Create();
    camera->SetViewWidth(200);
    camera->SetViewHeight(100);
    camera->SetViewX(40);
    camera->MarkViewFromRect();
    camera->FollowTarget();
    EXPECT_FALSE(camera->IsViewFromRect());
    EXPECT_FLOAT_EQ(camera->InverseViewMatrix().m[12], 140);
}

} // namespace

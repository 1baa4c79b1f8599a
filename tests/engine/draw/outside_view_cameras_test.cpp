// The outside-view and boundary-view events through a view's camera: the
// camera's quad (from its inverse view-projection) replaces the origin box
// that a view without a camera has.
#include "engine/draw/room_draw_hooks.h"
#include "engine/layers/camera_registry.h"
#include "engine/world/room_views.h"
#include "tests/engine/runner/event_fixture.h"

#include <gtest/gtest.h>

namespace {

constexpr int32_t kA = 0;
using Log = std::vector<std::string>;

class OutsideViewCameraTest : public EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        RoomDraw_InstallHooks();
        g_CameraRegistry.Reset();
    }
    void TearDown() override
    {
        g_CameraRegistry.Reset();
        g_WorldViewHooks = WorldViewHooks{};
        EventTest::TearDown();
    }
};

TEST_F(OutsideViewCameraTest, AViewsCameraDecidesWhatIsOutside)
{
    AddObject(kA);
    AddEvent(kA, EVENT_OTHER, OTHER_OUTSIDE_VIEW0);
    AddEvent(kA, EVENT_OTHER, OTHER_BOUNDARY_VIEW0);
    Prepare();
    AddSprite(0, 1);  // a 16 x 16 box from the instance's position
    RoomView& view = m_room->m_views[0];
    view.visible = true;
    view.xview = 100.0f;
    view.yview = 100.0f;
    view.wview = 50.0f;
    view.hview = 50.0f;
    view.cameraID = g_CameraRegistry.CreateFromRoomView(view)->Id();
    m_room->m_enableViews = true;
    CInstance* inside = NewInstance(kA, 110.0f, 110.0f);
    CInstance* crossing = NewInstance(kA, 140.0f, 120.0f);  // box 140..156 crosses the right edge
    CInstance* outside = NewInstance(kA, 10.0f, 10.0f);
    CInstance* point = NewInstance(kA, 120.0f, 120.0f);     // no sprite: its position is inside
    for (CInstance* instance : {inside, crossing, outside})
        CInstance_SetSpriteIndex(instance, 0);
    HandleOther();
    EXPECT_EQ(TakeLog(), (Log{Line(7, 40, outside->i_id, kA), Line(7, 50, crossing->i_id, kA)}));
    (void)point;

    // The camera destroyed: the view is the origin box again.
    g_CameraRegistry.Destroy(view.cameraID);
    HandleOther();
    EXPECT_EQ(TakeLog(), (Log{Line(7, 40, inside->i_id, kA), Line(7, 40, crossing->i_id, kA),
                              Line(7, 40, outside->i_id, kA), Line(7, 40, point->i_id, kA)}));
}

} // namespace

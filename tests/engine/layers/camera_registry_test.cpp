// The camera registry: ids as slots, lookups (-1 finds nothing), the table
// doubling, duplication, destruction clearing the active and fallback
// cameras and the surface stack's saved ids, room start and end (only
// duplicated cameras not kept go), and the rooms' own cameras: one per
// view record, copied with a room, dropped at the end of a room that is
// not persistent.
#include "tests/engine/layers/camera_fixture.h"

namespace {

using CameraRegistryTest = CameraTest;

int32_t g_forgotten = -100;
void RememberForgotten(int32_t id) { g_forgotten = id; }

TEST_F(CameraRegistryTest, IdsAreSlotsAndTheTableDoubles)
{
    CCameraRegistry registry;
    EXPECT_EQ(registry.Capacity(), 1);
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < 5; ++i)
        ids.push_back(registry.Create()->Id());
    EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(registry.Capacity(), 8);
    registry.Destroy(2);
    EXPECT_EQ(registry.FindById(2), nullptr);
    EXPECT_EQ(registry.Create()->Id(), 2) << "the first empty slot from the search start";
    registry.SetSearchStart(4);
    EXPECT_EQ(registry.Create()->Id(), 5);
    EXPECT_EQ(registry.FindById(-1), nullptr);
    EXPECT_EQ(registry.IndexOfId(-1), -1);
    EXPECT_EQ(registry.FindById(3)->Id(), 3);
}

TEST_F(CameraRegistryTest, ANewCameraIsFoundByNothingUntilPlaced)
{
    CViewCamera loose;
    EXPECT_EQ(loose.Id(), -1);
    EXPECT_EQ(g_CameraRegistry.FindById(-1), nullptr);
}

TEST_F(CameraRegistryTest, DestroyingClearsActiveFallbackAndTheSurfaceStacksIds)
{
    void (*saved)(int32_t) = g_CameraForgetHook;
    g_CameraForgetHook = RememberForgotten;
    CViewCamera* fallback = g_CameraRegistry.FallbackCamera();
    EXPECT_EQ(g_CameraRegistry.FallbackCamera(), fallback) << "made once";
    const int32_t id = fallback->Id();
    g_CameraRegistry.SetActiveById(id);
    ASSERT_EQ(g_CameraRegistry.Active(), fallback);
    g_CameraRegistry.Destroy(id);
    EXPECT_EQ(g_CameraRegistry.Active(), nullptr);
    EXPECT_EQ(g_forgotten, id);
    EXPECT_NE(g_CameraRegistry.FallbackCamera(), nullptr) << "made again on demand";
    g_CameraRegistry.SetActiveById(-1);
    EXPECT_EQ(g_CameraRegistry.Active(), nullptr);
    g_CameraForgetHook = saved;
}

TEST_F(CameraRegistryTest, TheMappingsMatricesComeAfterAPendingRebuild)
{
    CViewCamera* camera = g_CameraRegistry.Create();
    camera->SetViewWidth(200);
    camera->SetViewHeight(100);
    camera->SetViewX(50);
    camera->MarkViewFromRect();
    Matrix viewProjection, inverse;
    ASSERT_TRUE(Camera_ViewMatrices(camera->Id(), &viewProjection, &inverse));
    EXPECT_FALSE(camera->IsViewFromRect());
    // The view's centre maps to the middle of clip space and back.
    EXPECT_NEAR(150.0f * viewProjection.m[0] + 50.0f * viewProjection.m[4] + viewProjection.m[12], 0.0f, 1e-5f);
    EXPECT_NEAR(inverse.m[12], 150.0f, 1e-3f);
    EXPECT_FALSE(Camera_ViewMatrices(99, &viewProjection, &inverse));
}

TEST_F(CameraRegistryTest, ADuplicateCopiesSettingsScriptsAndMatricesButIsItsOwn)
{
    CViewCamera* source = g_CameraRegistry.Create();
    source->SetViewX(10);
    source->SetViewWidth(300);
    source->SetViewHeight(200);
    source->SetSpeed(4, 5);
    source->SetBorder(6, 7);
    source->SetTarget(3);
    RValue script = Real(9);
    source->SetEndScript(&script);
    source->RebuildFromRect();
    CViewCamera* copy = g_CameraRegistry.DuplicateById(source->Id());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->Id(), source->Id());
    EXPECT_TRUE(copy->IsDuplicated());
    EXPECT_FALSE(source->IsDuplicated());
    EXPECT_EQ(copy->ViewX(), 10);
    EXPECT_EQ(copy->SpeedY(), 5);
    EXPECT_EQ(copy->BorderX(), 6);
    EXPECT_EQ(copy->Target(), 3);
    EXPECT_EQ(RValue_AsReal(copy->EndScript()), 9);
    Matrix a, b;
    source->ViewProjMatrix(&a);
    copy->ViewProjMatrix(&b);
    EXPECT_EQ(Values(a), Values(b));
    EXPECT_EQ(g_CameraRegistry.DuplicateById(77), nullptr);
}

TEST_F(CameraRegistryTest, RoomEndDropsOnlyDuplicatesThatAreNotKept)
{
    CViewCamera* made = g_CameraRegistry.Create();
    CViewCamera* dropped = g_CameraRegistry.DuplicateById(made->Id());
    CViewCamera* kept = g_CameraRegistry.DuplicateById(made->Id());
    kept->SetKept(true);
    const int32_t ids[] = {made->Id(), dropped->Id(), kept->Id()};
    g_CameraRegistry.RoomStart();
    EXPECT_NE(g_CameraRegistry.ScriptInstance(), nullptr);
    g_CameraRegistry.RoomEnd();
    EXPECT_EQ(g_CameraRegistry.ScriptInstance(), nullptr);
    EXPECT_NE(g_CameraRegistry.FindById(ids[0]), nullptr);
    EXPECT_EQ(g_CameraRegistry.FindById(ids[1]), nullptr);
    EXPECT_NE(g_CameraRegistry.FindById(ids[2]), nullptr);
}

TEST_F(CameraRegistryTest, RoomsCarryTheirViewsCamerasThroughCopiesAndTheirEnd)
{
    // A definition whose first two views have cameras, as the load makes them.
    CRoom definition;
    for (int32_t i = 0; i < 2; ++i) {
        RoomView& view = definition.m_views[static_cast<size_t>(i)];
        view.xview = 100.0f * i;
        view.wview = 320;
        view.hview = 240;
        view.object = 5;
        view.cameraID = RoomCameras_CreateFromView(view);
        ASSERT_GE(view.cameraID, 0);
    }
    const CViewCamera* loaded = g_CameraRegistry.FindById(definition.m_views[1].cameraID);
    EXPECT_EQ(loaded->ViewX(), 100);
    EXPECT_EQ(loaded->Target(), 5);
    EXPECT_FALSE(loaded->IsViewFromRect());
    EXPECT_FLOAT_EQ(loaded->InverseViewMatrix().m[12], 260) << "looking at the view's centre";

    for (bool persistent : {false, true}) {
        SCOPED_TRACE(persistent ? "persistent" : "not persistent");
        definition.m_persistent = persistent;
        auto live = std::make_unique<CRoom>();
        live->CopyFrom(definition, false, false);
        const int32_t copies[] = {live->m_views[0].cameraID, live->m_views[1].cameraID};
        EXPECT_EQ(live->m_views[2].cameraID, -1);
        for (int32_t i = 0; i < 2; ++i) {
            EXPECT_NE(copies[i], definition.m_views[static_cast<size_t>(i)].cameraID);
            ASSERT_NE(g_CameraRegistry.FindById(copies[i]), nullptr);
        }
        Run_SetCurrentRoom(live.get());
        RoomCameras_RoomStart();
        EXPECT_EQ(g_CameraRegistry.RoomCamera(2), g_CameraRegistry.FindById(copies[1]));
        RoomCameras_RoomEnd(*live);
        EXPECT_EQ(g_CameraRegistry.FindById(copies[0]) != nullptr, persistent);
        EXPECT_NE(g_CameraRegistry.FindById(definition.m_views[0].cameraID), nullptr) << "the definition's stay";
        Run_SetCurrentRoom(m_room.get());
    }
}

} // namespace

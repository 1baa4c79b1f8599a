// What a surface-stack pop gives back to the cameras: the saved camera
// active again with the matrices it had, or, once that camera is destroyed,
// the saved view rectangle on the camera active now (or on the renderer).
#include "engine/draw/surface_camera_hooks.h"
#include "engine/layers/camera_registry.h"
#include "engine/layers/view_camera.h"
#include "tests/engine/draw/surface_fixture.h"

namespace {

class SurfaceCamera : public SurfaceTest {
protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        g_CameraRegistry.Reset();
        SurfaceCameraHooks_Install();
        m_savedForget = g_CameraForgetHook;
        g_CameraForgetHook = SurfaceStack_ForgetCamera;
    }
    void TearDown() override
    {
        g_CameraForgetHook = m_savedForget;
        g_CameraRegistry.Reset();
        SurfaceTest::TearDown();
    }
    // A camera looking at (x, y, 100, 50).
    static CViewCamera* Camera(float x, float y)
    {
        CViewCamera* camera = g_CameraRegistry.Create();
        camera->SetViewX(x);
        camera->SetViewY(y);
        camera->SetViewWidth(100.0f);
        camera->SetViewHeight(50.0f);
        camera->SetViewAngle(0.0f);
        camera->BuildOrthoFromRect(x + 50.0f, y + 25.0f);
        return camera;
    }

private:
    void (*m_savedForget)(int32_t) = nullptr;
};

TEST_F(SurfaceCamera, PopRestoresTheSavedCameraOrItsRectangle)
{
    enum class After { Nothing, DestroyedOtherActive, DestroyedNoneActive };
    for (const After after : {After::Nothing, After::DestroyedOtherActive, After::DestroyedNoneActive}) {
        g_CameraRegistry.Reset();
        CViewCamera* saved = Camera(30.0f, 40.0f);
        const int32_t savedId = saved->Id();
        CViewCamera* other = Camera(500.0f, 600.0f);
        const int32_t otherId = other->Id();
        g_CameraRegistry.SetActiveById(savedId);
        saved->ApplyToRenderer();
        const ViewArea before = View_GetArea();
        const int32_t id = Create({16, 16});
        ASSERT_EQ(Call("surface_set_target", {static_cast<double>(id)}), 1.0);
        ASSERT_EQ(SurfaceStack_Entry(0)->cameraId, savedId);
        if (after != After::Nothing) {
            g_CameraRegistry.Destroy(savedId);
            EXPECT_EQ(SurfaceStack_Entry(0)->cameraId, kSurfaceCameraDestroyed);
        }
        g_CameraRegistry.SetActiveById(after == After::DestroyedOtherActive ? otherId : -1);
        ASSERT_EQ(Call("surface_reset_target", {}), 1.0);

        const ViewArea area = View_GetArea();
        EXPECT_FLOAT_EQ(area.x, before.x);
        EXPECT_FLOAT_EQ(area.y, before.y);
        EXPECT_FLOAT_EQ(area.width, before.width);
        EXPECT_FLOAT_EQ(area.height, before.height);
        switch (after) {
        case After::Nothing:
            EXPECT_EQ(g_CameraRegistry.Active(), saved);
            break;
        case After::DestroyedOtherActive:
            EXPECT_EQ(g_CameraRegistry.Active(), other);
            EXPECT_FLOAT_EQ(other->ViewX(), 30.0f);
            EXPECT_FLOAT_EQ(other->ViewY(), 40.0f);
            break;
        case After::DestroyedNoneActive:
            EXPECT_EQ(g_CameraRegistry.Active(), nullptr);
            break;
        }
        Call("surface_free", {static_cast<double>(id)});
    }
}

} // namespace

// The surface stack's camera hooks over the camera registry.
#include "engine/draw/surface_camera_hooks.h"

#include "engine/layers/camera_registry.h"
#include "engine/layers/view_camera.h"
#include "engine/render/matrix.h"
#include "engine/render/render_state.h"
#include "engine/render/surface_stack.h"
#include "engine/sprites/sprite_draw.h"

namespace {

bool SurfaceActiveCamera(SurfaceCameraState* out)
{
    const CViewCamera* camera = g_CameraRegistry.Active();
    if (camera == nullptr)
        return false;
    out->id = camera->Id();
    out->x = camera->ViewX();
    out->y = camera->ViewY();
    out->width = camera->ViewWidth();
    out->height = camera->ViewHeight();
    out->angle = camera->ViewAngle();
    camera->ViewMatrix(&out->view);
    camera->ProjMatrix(&out->projection);
    return true;
}

void LoadCameraAndApply(CViewCamera* camera, const Matrix& view, const Matrix& projection)
{
    camera->LoadViewMatrix(view);
    camera->LoadProjMatrix(projection);
    camera->ApplyToRenderer();
}

int32_t RestoreSurfaceCamera(int32_t id, const Matrix& view, const Matrix& projection)
{
    CViewCamera* camera = g_CameraRegistry.FindById(id);
    if (camera == nullptr)
        return 0;
    g_CameraRegistry.SetActiveById(id);
    LoadCameraAndApply(camera, view, projection);
    return id == g_CameraRegistry.DefaultCameraId() ? 2 : 1;
}

// Without an active camera the saved matrices were the renderer's own: they
// and the saved view area go back as they were.
void RestoreSurfaceViewRect(float x, float y, float width, float height, float angle, const Matrix& view,
                     const Matrix& projection)
{
    CViewCamera* camera = g_CameraRegistry.Active();
    if (camera == nullptr) {
        View_SetArea(ViewArea{x, y, width, height, angle});
        View_SetCullBounds(x, y, width, height, angle);
        Matrix_SetWorldViewProj(nullptr, &view, &projection);
        return;
    }
    camera->SetViewX(x);
    camera->SetViewY(y);
    camera->SetViewWidth(width);
    camera->SetViewHeight(height);
    camera->SetViewAngle(angle);
    LoadCameraAndApply(camera, view, projection);
}

bool SurfaceCullSuppressed() { return CullSuppressed != 0; }
void SetSurfaceCullSuppressed(bool suppressed) { CullSuppressed = suppressed ? 1 : 0; }

} // namespace

void SurfaceCameraHooks_Install()
{
    SurfaceStackHooks hooks{};
    hooks.activeCamera = &SurfaceActiveCamera;
    hooks.restoreCamera = &RestoreSurfaceCamera;
    hooks.restoreViewRect = &RestoreSurfaceViewRect;
    hooks.cullSuppressed = &SurfaceCullSuppressed;
    hooks.setCullSuppressed = &SetSurfaceCullSuppressed;
    SurfaceStack_SetHooks(&hooks);
}

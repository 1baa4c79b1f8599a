#include "engine/draw/room_draw_hooks.h"

#include "engine/draw/app_surface_draw.h"
#include "engine/draw/gui_pass.h"
#include "engine/draw/room_draw_state.h"
#include "engine/draw/view_cameras.h"
#include "engine/layers/camera_registry.h"
#include "engine/layers/view_camera.h"
#include "engine/render/render_state.h"
#include "engine/render/surface_stack.h"
#include "engine/sprites/sprite_draw.h"
#include "engine/world/room_views.h"

namespace {

bool ActiveCamera(SurfaceCameraState* out)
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

void LoadAndApply(CViewCamera* camera, const Matrix& view, const Matrix& projection)
{
    camera->LoadViewMatrix(view);
    camera->LoadProjMatrix(projection);
    camera->ApplyToRenderer();
}

int32_t RestoreCamera(int32_t id, const Matrix& view, const Matrix& projection)
{
    CViewCamera* camera = g_CameraRegistry.FindById(id);
    if (camera == nullptr)
        return 0;
    g_CameraRegistry.SetActiveById(id);
    LoadAndApply(camera, view, projection);
    return id == g_CameraRegistry.DefaultCameraId() ? 2 : 1;
}

void RestoreViewRect(float x, float y, float width, float height, float angle, const Matrix& view,
                     const Matrix& projection)
{
    CViewCamera* camera = g_CameraRegistry.Active();
    if (camera == nullptr) {
        Graphics_SetView2D(x, y, width, height, angle);
        return;
    }
    Camera_SetFromViewRect(x, y, width, height, angle, camera);
    LoadAndApply(camera, view, projection);
}

bool GuiPassRunning() { return g_RoomDraw.drawingGui; }
bool IsCullSuppressed() { return CullSuppressed != 0; }
void SetCullSuppressed(bool suppressed) { CullSuppressed = suppressed ? 1 : 0; }

bool CameraInverseViewProj(int32_t cameraId, Matrix* out)
{
    CViewCamera* camera = g_CameraRegistry.FindById(cameraId);
    if (camera == nullptr)
        return false;
    if (camera->IsViewFromRect())
        camera->FollowTarget();
    camera->InverseViewProjMatrix(out);
    return true;
}

const SurfaceStackHooks kSurfaceStackHooks{
    ActiveCamera,   RestoreCamera,     RestoreViewRect,  Camera_SetDefaultView,
    GuiPassRunning, Gui_ApplyMatrices, IsCullSuppressed, SetCullSuppressed,
};

} // namespace

void RoomDraw_InstallHooks()
{
    SurfaceStack_SetHooks(&kSurfaceStackHooks);
    g_WorldViewHooks.roomStarted = Room_ApplyRenderSize;
    g_WorldViewHooks.cameraInverseViewProj = CameraInverseViewProj;
}

#include "engine/draw/room_draw_hooks.h"

#include "engine/draw/app_surface_draw.h"
#include "engine/draw/gui_pass.h"
#include "engine/draw/room_draw_state.h"
#include "engine/draw/view_cameras.h"
#include "engine/layers/camera_registry.h"
#include "engine/layers/view_camera.h"
#include "engine/render/matrix.h"
#include "engine/render/surface_stack.h"
#include "engine/world/room_views.h"

namespace {

bool GuiPassRunning() { return g_RoomDraw.drawingGui; }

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

} // namespace

void RoomDraw_InstallHooks()
{
    // The cameras and the cull switch are the surface camera hooks'; these
    // members add to them.
    SurfaceStackHooks hooks{};
    hooks.setDefaultView = Camera_SetDefaultView;
    hooks.guiPassRunning = GuiPassRunning;
    hooks.guiApplyMatrices = Gui_ApplyMatrices;
    SurfaceStack_SetHooks(&hooks);
    g_WorldViewHooks.roomStarted = Room_ApplyRenderSize;
    g_WorldViewHooks.cameraInverseViewProj = CameraInverseViewProj;
}

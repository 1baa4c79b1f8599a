#include "engine/draw/view_cameras.h"

#include "engine/draw/room_draw_state.h"
#include "engine/layers/camera_registry.h"
#include "engine/layers/view_camera.h"
#include "engine/render/matrix.h"
#include "engine/render/render_state.h"
#include "engine/render/surface.h"
#include "engine/render/view_mapping.h"
#include "engine/world/room.h"
#include "engine/world/room_views.h"

#include <array>
#include <cmath>
#include <memory>

namespace {

constexpr float kCacheTolerance = 1e-05f;
constexpr float kViewDegreesToRadians = 0.017453292f;

struct CachedCamera {
    std::unique_ptr<CViewCamera> camera;
    int32_t stamp = -1;
};

std::array<CachedCamera, kViewCameraCacheSize> g_ViewCameraCache;

bool Near(float a, float b) { return std::fabs(a - b) <= kCacheTolerance; }

CachedCamera* FindCached(float x, float y, float width, float height, float angle)
{
    for (CachedCamera& entry : g_ViewCameraCache) {
        if (entry.stamp == -1 || entry.camera == nullptr)
            continue;
        const CViewCamera& c = *entry.camera;
        if (Near(c.ViewHeight(), height) && Near(c.ViewWidth(), width) && Near(c.ViewX(), x) && Near(c.ViewY(), y) &&
            Near(c.ViewAngle(), angle))
            return &entry;
    }
    return nullptr;
}

CachedCamera& SlotToReplace()
{
    CachedCamera* oldest = &g_ViewCameraCache[0];
    for (CachedCamera& entry : g_ViewCameraCache) {
        if (entry.stamp == -1)
            return entry;
        if (entry.stamp < oldest->stamp)
            oldest = &entry;
    }
    return *oldest;
}

void SetPerspective(float x, float y, float width, float height, float angle, CViewCamera* camera)
{
    const float eye[3] = {x + width / 2.0f, y + height / 2.0f, -width};
    const float target[3] = {x + width / 2.0f, y + height / 2.0f, 0.0f};
    const float radians = -angle * kViewDegreesToRadians;
    const float up[3] = {std::sin(radians), std::cos(radians), 0.0f};
    Matrix view;
    Matrix_BuildLookAt(&view, eye, target, up);
    Matrix projection;
    Matrix_BuildPerspective(&projection, 1.0f, width != 0.0f ? -(height / width) : 0.0f, 1.0f, 32000.0f);
    camera->LoadViewMatrix(view);
    camera->LoadProjMatrix(projection);
    camera->ApplyToRenderer();
    View_SetArea(ViewArea{x, y, width, height, angle});
    View_SetCullBounds(x, y, width, height, angle);
}

} // namespace

void Camera_SetFromViewRect(float x, float y, float width, float height, float angle, CViewCamera* camera)
{
    if (camera == nullptr)
        return;
    if (!camera->IsSimple2D()) {
        SetPerspective(x, y, width, height, angle, camera);
        return;
    }
    if (CachedCamera* hit = FindCached(x, y, width, height, angle)) {
        hit->stamp = g_RoomDraw.frame;
        camera->CopyMatricesAndRect(*hit->camera);
        camera->ApplyToRenderer();
        return;
    }
    camera->SetViewX(x);
    camera->SetViewY(y);
    camera->SetViewWidth(width);
    camera->SetViewHeight(height);
    camera->SetViewAngle(angle);
    camera->BuildOrthoFromRect(x + width / 2.0f, y + height / 2.0f);
    camera->ApplyToRenderer();
    CachedCamera& slot = SlotToReplace();
    if (slot.camera == nullptr)
        slot.camera = std::make_unique<CViewCamera>();
    slot.camera->CopyMatricesAndRect(*camera);
    slot.stamp = g_RoomDraw.frame;
}

CViewCamera* Camera_Default()
{
    CViewCamera* camera = g_CameraRegistry.FindById(g_CameraRegistry.DefaultCameraId());
    return camera != nullptr ? camera : g_CameraRegistry.FallbackCamera();
}

void Camera_SetDefaultView(float x, float y, float width, float height, float angle)
{
    CViewCamera* camera = Camera_Default();
    Camera_SetFromViewRect(x, y, width, height, angle, camera);
    g_CameraRegistry.SetActiveById(camera != nullptr ? camera->Id() : -1);
}

void Views_FollowAndMap()
{
    CRoom* room = g_CurrentRoom;
    if (room == nullptr)
        return;
    if (!room->m_enableViews) {
        for (int32_t i = 0; i < kRoomViewCount; ++i)
            ViewSlot_Clear(i);
        return;
    }
    for (int32_t i = 0; i < kRoomViewCount; ++i) {
        const RoomView& view = room->m_views[static_cast<size_t>(i)];
        if (!view.visible || view.cameraID == -1)
            continue;
        if (CViewCamera* camera = g_CameraRegistry.FindById(view.cameraID)) {
            g_ViewCurrent = i;
            camera->FollowTarget();
            g_ViewCurrent = 0;
        }
    }
    for (int32_t i = 0; i < kRoomViewCount; ++i) {
        const RoomView& view = room->m_views[static_cast<size_t>(i)];
        ViewSlot_Clear(i);
        if (!view.visible)
            continue;
        ViewSlot slot;
        slot.viewX = view.xview;
        slot.viewY = view.yview;
        slot.viewWidth = view.wview;
        slot.viewHeight = view.hview;
        slot.portX = static_cast<float>(view.xport);
        slot.portY = static_cast<float>(view.yport);
        slot.portWidth = static_cast<float>(view.wport);
        slot.portHeight = static_cast<float>(view.hport);
        slot.angle = view.angle;
        slot.surfaceId = view.reserved;  // the surface the view draws into, -1 none
        slot.cameraId = view.cameraID;
        ViewSlot_Set(i, slot);
    }
    ViewSlots_ComputePortScale(g_ApplicationSurface.width, g_ApplicationSurface.height);
}

int32_t ViewCameraCache_Used()
{
    int32_t used = 0;
    for (const CachedCamera& entry : g_ViewCameraCache)
        used += entry.stamp != -1 ? 1 : 0;
    return used;
}

void ViewCameraCache_Reset()
{
    for (CachedCamera& entry : g_ViewCameraCache)
        entry = CachedCamera{};
}

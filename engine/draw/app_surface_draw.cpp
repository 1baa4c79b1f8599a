#include "engine/draw/app_surface_draw.h"

#include "engine/draw/room_draw_geometry.h"
#include "engine/render/display.h"
#include "engine/render/render_state.h"
#include "engine/render/surface.h"
#include "engine/render/surface_draw.h"
#include "engine/render/vertex_batch.h"
#include "engine/render/window_state.h"
#include "engine/world/room.h"

namespace {

constexpr int32_t kFormatRgba8 = 6;
constexpr uint32_t kAppSurfaceWhite = 0xFFFFFF;

// Device states the copy to the window turns off.
constexpr int32_t kPlainStates[] = {8, 1, 21, 13, 12, 5, 25};

} // namespace

void AppSurface_Upkeep(int32_t backBufferWidth, int32_t backBufferHeight)
{
    ApplicationSurface& app = g_ApplicationSurface;
    if (app.enabled) {
        if (!app.active && app.restoreWidth > 0 && app.restoreHeight > 0) {
            app.width = app.restoreWidth;
            app.height = app.restoreHeight;
        }
        if (app.surfaceId < 0 || !Surface_Exists(app.surfaceId)) {
            app.surfaceId = Surface_Create(app.width, app.height, -1, kFormatRgba8);
            Window_State().windowedWidth = app.width;
            Window_State().windowedHeight = app.height;
        }
        if (app.resizePending) {
            app.resizePending = false;
            Surface_Resize(app.surfaceId, app.pendingWidth, app.pendingHeight);
            app.width = app.pendingWidth;
            app.height = app.pendingHeight;
        }
    } else {
        app.width = backBufferWidth;
        app.height = backBufferHeight;
        if (app.surfaceId >= 0 && Surface_Exists(app.surfaceId))
            Surface_Free(app.surfaceId, true);
        app.surfaceId = kNoApplicationSurface;
    }
    app.active = app.enabled;
}

void AppSurface_DrawToWindow(int32_t surfaceId, int32_t x, int32_t y, int32_t width, int32_t height,
                             bool keepAspect, bool plainStates)
{
    VertexBatch_Flush();
    if (Surface_GetGPUTexture(surfaceId) == nullptr)
        return;
    if (plainStates) {
        for (int32_t state : kPlainStates)
            DeviceStates_SetState(state, 0);
    }
    const PictureRect picture =
        AppSurface_Letterbox(Surface_GetWidth(surfaceId), Surface_GetHeight(surfaceId), width, height, keepAspect);
    Surface_DrawStretched(surfaceId, static_cast<float>(x) + picture.x, static_cast<float>(y) + picture.y,
                          picture.width, picture.height, kAppSurfaceWhite, 1.0f);
    VertexBatch_Flush();
    if (plainStates)
        g_RenderStates.Flush();
}

void Room_ApplyRenderSize()
{
    CRoom* room = g_CurrentRoom;
    if (room == nullptr)
        return;
    int32_t width = 0;
    int32_t height = 0;
    const WindowState& window = Window_State();
    Room_WantedRenderSize(room->m_enableViews, room->m_views.data(), kRoomViewCount, room->m_width,
                          room->m_height, window.clientWidth, window.clientHeight, &width, &height);
    if (width != Window_GetWindowedWidth() || height != Window_GetWindowedHeight())
        Graphics_SetRenderSize(width, height);
}

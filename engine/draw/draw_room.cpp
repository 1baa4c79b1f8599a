#include "engine/draw/draw_room.h"

#include "engine/draw/app_surface_draw.h"
#include "engine/draw/draw_events.h"
#include "engine/draw/draw_layers.h"
#include "engine/draw/gui_pass.h"
#include "engine/draw/room_draw_state.h"
#include "engine/draw/shapes.h"
#include "engine/draw/view_cameras.h"
#include "engine/layers/camera_registry.h"
#include "engine/layers/view_camera.h"
#include "engine/platform/timing.h"
#include "engine/render/display.h"
#include "engine/render/draw_state.h"
#include "engine/render/matrix.h"
#include "engine/render/surface.h"
#include "engine/render/surface_stack.h"
#include "engine/render/vertex_batch.h"
#include "engine/render/view_mapping.h"
#include "engine/render/window_state.h"
#include "engine/runtime/runtime_error.h"
#include "engine/sprites/sprite_draw.h"
#include "engine/sprites/sprite_table.h"
#include "engine/world/room.h"
#include "engine/world/step_state.h"
#include "engine/world/room_views.h"

bool g_DrawEventEnabled = true;

namespace {

constexpr const char* kUnbalancedMessage =
    "Unbalanced surface stack. You MUST use surface_reset_target() for each set.";
constexpr float kCursorDepth = 16000.0f;
constexpr uint32_t kWhite = 0xFFFFFF;

struct BackBuffer {
    int32_t width = 0;
    int32_t height = 0;
    CullRectangle Whole() const { return CullRectangle{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)}; }
};

void ClearToWindowColour() { Draw_Clear(Window_GetColour()); }

// Hands the active camera its begin script and the renderer.
void BeginActiveCamera()
{
    if (CViewCamera* camera = g_CameraRegistry.Active()) {
        camera->RunBeginScript();
        camera->ApplyToRenderer();
    }
}

// One view into the current target: its own surface when it has one, else
// its port on the application surface scaled by the port scale.
void DrawView(int32_t index, const RoomView& view)
{
    g_ViewCurrent = index;
    const PortScale savedScale = ViewSlots_GetPortScale();
    g_RoomDraw.viewSurfaceTexture = nullptr;
    const int32_t surface = view.reserved;  // the view's own surface, -1 none
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    if (surface != -1 && Surface_Exists(surface)) {
        VertexBatch_Flush();
        g_CameraRegistry.SetActiveById(view.cameraID);
        Surface_SetTargetSlot(0, surface);
        g_RoomDraw.viewSurfaceTexture = Surface_GetGPUTexture(surface);
        width = Surface_GetWidth(surface);
        height = Surface_GetHeight(surface);
    } else {
        x = Float_TruncToInt32(static_cast<double>(view.xport) * savedScale.x);
        y = Float_TruncToInt32(static_cast<double>(view.yport) * savedScale.y);
        width = Float_TruncToInt32(static_cast<double>(view.wport) * savedScale.x);
        height = Float_TruncToInt32(static_cast<double>(view.hport) * savedScale.y);
    }
    Graphics_SetViewport(x, y, width, height);
    g_CameraRegistry.SetActiveById(view.cameraID);
    BeginActiveCamera();
    DrawTheRoom(View_GetCullRect());
    g_CameraRegistry.SetActiveById(view.cameraID);
    if (CViewCamera* camera = g_CameraRegistry.Active())
        camera->RunEndScript();
    g_CameraRegistry.SetActiveById(-1);
    if (g_RoomDraw.viewSurfaceTexture != nullptr) {
        g_RoomDraw.viewSurfaceTexture = nullptr;
        Surface_ResetTarget();
    }
    ViewSlots_SetPortScale(savedScale);
}

void DrawViews(CRoom* room)
{
    if (room->m_clearViewportBackground)
        ClearToWindowColour();
    for (int32_t i = 0; i < kRoomViewCount; ++i) {
        const RoomView& view = room->m_views[static_cast<size_t>(i)];
        if (view.visible)
            DrawView(i, view);
    }
    // Post Draw and the GUI pass see view 0.
    g_ViewCurrent = 0;
    VertexBatch_Flush();
}

void DrawWithoutViews(CRoom* room)
{
    g_ViewCurrent = 0;
    VertexBatch_Flush();
    Graphics_SetViewport(0, 0, g_ApplicationSurface.width, g_ApplicationSurface.height);
    Camera_SetDefaultView(0.0f, 0.0f, static_cast<float>(room->m_width), static_cast<float>(room->m_height), 0.0f);
    BeginActiveCamera();
    DrawTheRoom(View_GetCullRect());
    if (CViewCamera* camera = Camera_Default())
        camera->RunEndScript();
    g_CameraRegistry.SetActiveById(-1);
}

// The frame's surface pushes left unpopped: reported, then popped back so
// that the next frame starts balanced.
bool BalanceSurfaceStack()
{
    if (SurfaceStack_Depth() == 0)
        return true;
    try {
        ReportRuntimeErrorText(kUnbalancedMessage);
    } catch (...) {
        while (SurfaceStack_Depth() > 0 && Surface_ResetTarget()) {
        }
        throw;
    }
    while (SurfaceStack_Depth() > 0 && Surface_ResetTarget()) {
    }
    return false;
}

void GuiPass()
{
    g_RoomDraw.drawingGui = true;
    Gui_ApplyMatrices();
    const CullRectangle cull = View_GetCullRect();
    for (int32_t number : {kDrawGuiBegin, kDrawGui, kDrawGuiEnd}) {
        DrawEvent_Fire(cull, kEventDrawType, number);
        UpdateActiveLists();
    }
    g_RoomDraw.drawingGui = false;
}

void DrawCursor(const BackBuffer& back)
{
    CSprite* sprite = Sprite_Get(g_RoomDraw.cursorSprite);
    if (sprite == nullptr)
        return;
    Matrix view = Matrix_Identity();
    view.m[12] = -static_cast<float>(back.width) / 2.0f;
    view.m[13] = -static_cast<float>(back.height) / 2.0f;
    view.m[14] = kCursorDepth;
    Matrix_Set(kMatrixView, view);
    const uint8_t savedCull = CullSuppressed;
    CullSuppressed = 1;
    SpriteDraw(sprite, g_RoomDraw.cursorImage, static_cast<float>(Mouse_GetWindowX()),
               static_cast<float>(Mouse_GetWindowY()), 1.0f, 1.0f, 0.0f, kWhite, 1.0f);
    CullSuppressed = savedCull;
}

void DrawFrame(CRoom* room, const BackBuffer& back)
{
    AppSurface_Upkeep(back.width, back.height);
    ApplicationSurface& app = g_ApplicationSurface;

    // Pre Draw, on the window.
    Graphics_SetViewport(0, 0, back.width, back.height);
    Camera_SetDefaultView(0.0f, 0.0f, static_cast<float>(back.width), static_cast<float>(back.height), 0.0f);
    ViewSlots_SetPortScale(PortScale{});
    const bool cleared = DrawEvent_FirePreDraw(back.Whole(), kEventDrawType, kDrawPre, room->m_clearDisplayBuffer);
    const bool clearLater = room->m_clearDisplayBuffer && !cleared && app.active;
    if (room->m_clearDisplayBuffer && !cleared && !app.active)
        ClearToWindowColour();

    if (app.active)
        Surface_SetTargetSlot(0, app.surfaceId);
    Views_FollowAndMap();
    g_RoomDraw.viewSurfaceTexture = nullptr;
    if (room->m_enableViews)
        DrawViews(room);
    else
        DrawWithoutViews(room);
    if (app.active) {
        const int64_t start = Timing_GetMicroseconds();
        Surface_ResetTarget();
        g_RoomDraw.clearTime += Timing_GetMicroseconds() - start;
    }

    // Post Draw, on the window.
    Graphics_SetViewport(0, 0, back.width, back.height);
    Graphics_SetView2D(0.0f, 0.0f, static_cast<float>(back.width), static_cast<float>(back.height), 0.0f);
    const PortScale savedScale = ViewSlots_GetPortScale();
    ViewSlots_SetPortScale(PortScale{});
    if (clearLater)
        ClearToWindowColour();
    DrawEvent_Fire(back.Whole(), kEventDrawType, kDrawPost);
    UpdateActiveLists();

    if (!BalanceSurfaceStack()) {
        ViewSlots_SetPortScale(savedScale);
        return;
    }
    ViewSlots_SetPortScale(savedScale);
    Draw_SetCurrentDepth(0.0f);
    AppSurfacePlacement placement;
    placement.width = app.width;
    placement.height = app.height;
    placement.keepAspect = (Display_GetFlags() & kDisplayKeepAspect) != 0;
    placement.active = app.active;
    AppSurface_SetPlacement(placement);
    if (app.autoDraw && app.active)
        AppSurface_DrawToWindow(app.surfaceId, 0, 0, back.width, back.height, placement.keepAspect, true);
    GuiPass();
    DrawCursor(back);
}

} // namespace

void DrawRoom()
{
    CRoom* room = g_CurrentRoom;
    if (room == nullptr)
        return;
    ++g_RoomDraw.frame;
    BackBuffer back;
    Display_GetBackBufferSize(&back.width, &back.height);
    struct ViewCurrentReset {
        ~ViewCurrentReset() { g_ViewCurrent = 0; }
    } resetViewCurrent;
    DrawFrame(room, back);
}

void DrawTheRoom(const CullRectangle& cull)
{
    View_SetCullRect(cull);
    CRoom* room = g_CurrentRoom;
    if (room == nullptr)
        return;
    uint32_t flags = room->m_clearDisplayBuffer ? 2u : 0u;
    if (room->m_showColour)
        flags |= 1u;
    if (flags != 0) {
        const int64_t start = Timing_GetMicroseconds();
        Graphics_Clear((room->m_colour & 0xFFFFFFu) | 0xFF000000u, 1.0f, static_cast<int32_t>(flags | 6u));
        g_RoomDraw.clearTime += Timing_GetMicroseconds() - start;
    }
    DrawEvent_Fire(cull, kEventDrawType, kDrawBegin);
    UpdateActiveLists();
    Draw_Layers(cull);
    UpdateActiveLists();
    DrawEvent_Fire(cull, kEventDrawType, kDrawEnd);
    UpdateActiveLists();
}

void Effects_Step() {}

// The surface targets of the four slots and the stack of saved drawing
// set-ups around surface_set_target / surface_reset_target.
#include "engine/render/surface_stack.h"

#include "engine/render/display.h"
#include "engine/render/gpu_texture.h"
#include "engine/render/render_state.h"
#include "engine/render/surface.h"
#include "engine/render/vertex_batch.h"
#include "engine/runtime/runtime_error.h"

namespace {

struct SurfaceStackState {
    SurfaceStackEntry entries[kSurfaceStackSize];
    int32_t depth = 0;
    int32_t targets[kSurfaceTargetSlots] = {-1, -1, -1, -1};
    bool cullBypass = false;  // the neutral default's own switch
};

SurfaceStackState s_surfaceStack;

bool NoSurfaceCamera(SurfaceCameraState*) { return false; }
int32_t NoCameraToRestore(int32_t, const Matrix&, const Matrix&) { return 0; }

void SurfaceViewRectWithoutCamera(float x, float y, float width, float height, float angle, const Matrix&, const Matrix&)
{
    Graphics_SetView2D(x, y, width, height, angle);
}

void SurfaceDefaultViewWithoutCamera(float x, float y, float width, float height, float angle)
{
    Graphics_SetView2D(x, y, width, height, angle);
}

bool NoSurfaceGuiPass() { return false; }
void NoSurfaceGuiMatrices() {}
bool SurfaceOwnCullBypass() { return s_surfaceStack.cullBypass; }
void SetSurfaceOwnCullBypass(bool suppressed) { s_surfaceStack.cullBypass = suppressed; }

constexpr SurfaceStackHooks kNeutralSurfaceHooks = {
    &NoSurfaceCamera, &NoCameraToRestore,  &SurfaceViewRectWithoutCamera, &SurfaceDefaultViewWithoutCamera,
    &NoSurfaceGuiPass,      &NoSurfaceGuiMatrices, &SurfaceOwnCullBypass,      &SetSurfaceOwnCullBypass,
};

SurfaceStackHooks s_surfaceHooks = kNeutralSurfaceHooks;

template <typename T>
T HookOr(T given, T kept)
{
    return given != nullptr ? given : kept;
}

SurfaceStackEntry SaveDrawingSetUp()
{
    SurfaceStackEntry entry;
    const DeviceViewport viewport = Display_GetDeviceViewport();
    entry.viewportX = viewport.x;
    entry.viewportY = viewport.y;
    entry.viewportWidth = viewport.width;
    entry.viewportHeight = viewport.height;
    SurfaceCameraState camera;
    if (s_surfaceHooks.activeCamera(&camera)) {
        entry.viewX = camera.x;
        entry.viewY = camera.y;
        entry.viewWidth = camera.width;
        entry.viewHeight = camera.height;
        entry.viewAngle = camera.angle;
        entry.viewMatrix = camera.view;
        entry.projMatrix = camera.projection;
        entry.cameraId = camera.id;
    } else {
        const ViewArea area = View_GetArea();
        entry.viewX = area.x;
        entry.viewY = area.y;
        entry.viewWidth = area.width;
        entry.viewHeight = area.height;
        entry.viewAngle = area.angle;
        Matrix_Get(kMatrixView, &entry.viewMatrix);
        Matrix_Get(kMatrixProjection, &entry.projMatrix);
        entry.cameraId = -1;
    }
    entry.cullBypass = s_surfaceHooks.cullSuppressed();
    for (int32_t slot = 0; slot < kSurfaceTargetSlots; ++slot)
        entry.targets[slot] = s_surfaceStack.targets[slot];
    return entry;
}

bool SavedTargetsDiffer(const SurfaceStackEntry& entry)
{
    for (int32_t slot = kSurfaceTargetSlots - 1; slot >= 0; --slot) {
        if (entry.targets[slot] != s_surfaceStack.targets[slot])
            return true;
    }
    return false;
}

void RestoreSavedTargets(const SurfaceStackEntry& entry)
{
    for (int32_t slot = 0; slot < kSurfaceTargetSlots; ++slot)
        s_surfaceStack.targets[slot] = entry.targets[slot];
    s_surfaceHooks.setCullSuppressed(entry.cullBypass);
}

void RestoreSavedView(const SurfaceStackEntry& entry)
{
    Graphics_SetViewport(entry.viewportX, entry.viewportY, entry.viewportWidth, entry.viewportHeight);
    if (entry.cameraId != -1 && entry.cameraId != kSurfaceCameraDestroyed) {
        const int32_t restored = s_surfaceHooks.restoreCamera(entry.cameraId, entry.viewMatrix, entry.projMatrix);
        if (restored == 1)
            return;
    }
    s_surfaceHooks.restoreViewRect(entry.viewX, entry.viewY, entry.viewWidth, entry.viewHeight, entry.viewAngle,
                            entry.viewMatrix, entry.projMatrix);
}

} // namespace

void SurfaceStack_SetHooks(const SurfaceStackHooks* hooks)
{
    if (hooks == nullptr) {
        s_surfaceHooks = kNeutralSurfaceHooks;
        return;
    }
    s_surfaceHooks.activeCamera = HookOr(hooks->activeCamera, s_surfaceHooks.activeCamera);
    s_surfaceHooks.restoreCamera = HookOr(hooks->restoreCamera, s_surfaceHooks.restoreCamera);
    s_surfaceHooks.restoreViewRect = HookOr(hooks->restoreViewRect, s_surfaceHooks.restoreViewRect);
    s_surfaceHooks.setDefaultView = HookOr(hooks->setDefaultView, s_surfaceHooks.setDefaultView);
    s_surfaceHooks.guiPassRunning = HookOr(hooks->guiPassRunning, s_surfaceHooks.guiPassRunning);
    s_surfaceHooks.guiApplyMatrices = HookOr(hooks->guiApplyMatrices, s_surfaceHooks.guiApplyMatrices);
    s_surfaceHooks.cullSuppressed = HookOr(hooks->cullSuppressed, s_surfaceHooks.cullSuppressed);
    s_surfaceHooks.setCullSuppressed = HookOr(hooks->setCullSuppressed, s_surfaceHooks.setCullSuppressed);
}

bool Surface_SetTargetSlot(int32_t slot, int32_t id)
{
    if (slot < 0 || slot >= kSurfaceTargetSlots)
        return false;
    const bool change = id != s_surfaceStack.targets[slot];
    if (change) {
        if (!Display_HasDevice())
            return false;
        VertexBatch_Flush();
    }
    const SurfaceRecord* record = Surface_Get(id);
    if (record == nullptr) {
        ReportRuntimeErrorText("Trying to set a surface target that does not exist.");
        return false;
    }
    GPUTexture* texture = Surface_GetGPUTexture(id);
    if (texture == nullptr)
        return false;
    if (s_surfaceStack.depth >= kSurfaceStackSize) {
        ReportRuntimeErrorText(
            "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    if (slot != 0) {
        if (!change)
            return true;
        s_surfaceStack.targets[slot] = id;
        return RenderTarget_Set(slot, texture);
    }
    s_surfaceStack.entries[s_surfaceStack.depth++] = SaveDrawingSetUp();
    if (change) {
        if (!RenderTarget_Push()) {
            ReportRuntimeErrorText(
                "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
            return false;
        }
        if (!RenderTarget_Set(0, texture))
            return false;
    }
    Graphics_SetViewport(0, 0, record->width, record->height);
    s_surfaceHooks.setDefaultView(0.0f, 0.0f, static_cast<float>(record->width), static_cast<float>(record->height), 0.0f);
    s_surfaceStack.targets[0] = id;
    return true;
}

bool Surface_ResetTarget()
{
    if (s_surfaceStack.depth == 0) {
        ReportRuntimeErrorText("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
        return false;
    }
    const SurfaceStackEntry entry = s_surfaceStack.entries[s_surfaceStack.depth - 1];
    const bool change = SavedTargetsDiffer(entry);
    if (change) {
        if (!Display_HasDevice())
            return false;
        VertexBatch_Flush();
        if (!RenderTarget_Pop())
            return false;
    }
    --s_surfaceStack.depth;
    RestoreSavedTargets(entry);
    if (s_surfaceStack.depth == 0 && s_surfaceHooks.guiPassRunning()) {
        s_surfaceHooks.guiApplyMatrices();
        return true;
    }
    if (change)
        RestoreSavedView(entry);
    return true;
}

int32_t Surface_GetTarget() { return s_surfaceStack.targets[0]; }

int32_t Surface_GetTargetSlot(int32_t slot)
{
    return slot >= 0 && slot < kSurfaceTargetSlots ? s_surfaceStack.targets[slot] : -1;
}

void SurfaceStack_ForgetCamera(int32_t cameraId)
{
    for (int32_t i = 0; i < s_surfaceStack.depth; ++i) {
        if (s_surfaceStack.entries[i].cameraId == cameraId)
            s_surfaceStack.entries[i].cameraId = kSurfaceCameraDestroyed;
    }
}

int32_t SurfaceStack_Depth() { return s_surfaceStack.depth; }

const SurfaceStackEntry* SurfaceStack_Entry(int32_t index)
{
    return index >= 0 && index < s_surfaceStack.depth ? &s_surfaceStack.entries[index] : nullptr;
}

void SurfaceStack_Unwind()
{
    while (s_surfaceStack.depth > 0) {
        const SurfaceStackEntry& entry = s_surfaceStack.entries[--s_surfaceStack.depth];
        if (SavedTargetsDiffer(entry)) {
            VertexBatch_Flush();
            RenderTarget_Pop();
        }
        RestoreSavedTargets(entry);
    }
}

void SurfaceStack_Reset()
{
    s_surfaceStack = SurfaceStackState{};
}

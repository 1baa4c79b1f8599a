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

SurfaceStackState s_stack;

bool NoActiveCamera(SurfaceCameraState*) { return false; }
int32_t NoCamera(int32_t, const Matrix&, const Matrix&) { return 0; }

void ViewRectWithoutCamera(float x, float y, float width, float height, float angle, const Matrix&, const Matrix&)
{
    Graphics_SetView2D(x, y, width, height, angle);
}

void DefaultViewWithoutCamera(float x, float y, float width, float height, float angle)
{
    Graphics_SetView2D(x, y, width, height, angle);
}

bool NoGuiPass() { return false; }
void NoGuiMatrices() {}
bool OwnCullBypass() { return s_stack.cullBypass; }
void SetOwnCullBypass(bool suppressed) { s_stack.cullBypass = suppressed; }

constexpr SurfaceStackHooks kNeutralHooks = {
    &NoActiveCamera, &NoCamera,  &ViewRectWithoutCamera, &DefaultViewWithoutCamera,
    &NoGuiPass,      &NoGuiMatrices, &OwnCullBypass,      &SetOwnCullBypass,
};

SurfaceStackHooks s_hooks = kNeutralHooks;

template <typename T>
T Or(T given, T neutral)
{
    return given != nullptr ? given : neutral;
}

SurfaceStackEntry SaveCurrent()
{
    SurfaceStackEntry entry;
    const DeviceViewport viewport = Display_GetDeviceViewport();
    entry.viewportX = viewport.x;
    entry.viewportY = viewport.y;
    entry.viewportWidth = viewport.width;
    entry.viewportHeight = viewport.height;
    SurfaceCameraState camera;
    if (s_hooks.activeCamera(&camera)) {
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
    entry.cullBypass = s_hooks.cullSuppressed();
    for (int32_t slot = 0; slot < kSurfaceTargetSlots; ++slot)
        entry.targets[slot] = s_stack.targets[slot];
    return entry;
}

bool TargetsDiffer(const SurfaceStackEntry& entry)
{
    for (int32_t slot = kSurfaceTargetSlots - 1; slot >= 0; --slot) {
        if (entry.targets[slot] != s_stack.targets[slot])
            return true;
    }
    return false;
}

void RestoreTargets(const SurfaceStackEntry& entry)
{
    for (int32_t slot = 0; slot < kSurfaceTargetSlots; ++slot)
        s_stack.targets[slot] = entry.targets[slot];
    s_hooks.setCullSuppressed(entry.cullBypass);
}

void RestoreView(const SurfaceStackEntry& entry)
{
    Graphics_SetViewport(entry.viewportX, entry.viewportY, entry.viewportWidth, entry.viewportHeight);
    if (entry.cameraId != -1 && entry.cameraId != kSurfaceCameraDestroyed) {
        const int32_t restored = s_hooks.restoreCamera(entry.cameraId, entry.viewMatrix, entry.projMatrix);
        if (restored == 1)
            return;
    }
    s_hooks.restoreViewRect(entry.viewX, entry.viewY, entry.viewWidth, entry.viewHeight, entry.viewAngle,
                            entry.viewMatrix, entry.projMatrix);
}

} // namespace

void SurfaceStack_SetHooks(const SurfaceStackHooks* hooks)
{
    if (hooks == nullptr) {
        s_hooks = kNeutralHooks;
        return;
    }
    s_hooks.activeCamera = Or(hooks->activeCamera, kNeutralHooks.activeCamera);
    s_hooks.restoreCamera = Or(hooks->restoreCamera, kNeutralHooks.restoreCamera);
    s_hooks.restoreViewRect = Or(hooks->restoreViewRect, kNeutralHooks.restoreViewRect);
    s_hooks.setDefaultView = Or(hooks->setDefaultView, kNeutralHooks.setDefaultView);
    s_hooks.guiPassRunning = Or(hooks->guiPassRunning, kNeutralHooks.guiPassRunning);
    s_hooks.guiApplyMatrices = Or(hooks->guiApplyMatrices, kNeutralHooks.guiApplyMatrices);
    s_hooks.cullSuppressed = Or(hooks->cullSuppressed, kNeutralHooks.cullSuppressed);
    s_hooks.setCullSuppressed = Or(hooks->setCullSuppressed, kNeutralHooks.setCullSuppressed);
}

bool Surface_SetTargetSlot(int32_t slot, int32_t id)
{
    if (slot < 0 || slot >= kSurfaceTargetSlots)
        return false;
    const bool change = id != s_stack.targets[slot];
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
    if (s_stack.depth >= kSurfaceStackSize) {
        ReportRuntimeErrorText(
            "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    if (slot != 0) {
        if (!change)
            return true;
        s_stack.targets[slot] = id;
        return RenderTarget_Set(slot, texture);
    }
    s_stack.entries[s_stack.depth++] = SaveCurrent();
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
    s_hooks.setDefaultView(0.0f, 0.0f, static_cast<float>(record->width), static_cast<float>(record->height), 0.0f);
    s_stack.targets[0] = id;
    return true;
}

bool Surface_ResetTarget()
{
    if (s_stack.depth == 0) {
        ReportRuntimeErrorText("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
        return false;
    }
    const SurfaceStackEntry entry = s_stack.entries[s_stack.depth - 1];
    const bool change = TargetsDiffer(entry);
    if (change) {
        if (!Display_HasDevice())
            return false;
        VertexBatch_Flush();
        if (!RenderTarget_Pop())
            return false;
    }
    --s_stack.depth;
    RestoreTargets(entry);
    if (s_stack.depth == 0 && s_hooks.guiPassRunning()) {
        s_hooks.guiApplyMatrices();
        return true;
    }
    if (change)
        RestoreView(entry);
    return true;
}

int32_t Surface_GetTarget() { return s_stack.targets[0]; }

int32_t Surface_GetTargetSlot(int32_t slot)
{
    return slot >= 0 && slot < kSurfaceTargetSlots ? s_stack.targets[slot] : -1;
}

void SurfaceStack_ForgetCamera(int32_t cameraId)
{
    for (int32_t i = 0; i < s_stack.depth; ++i) {
        if (s_stack.entries[i].cameraId == cameraId)
            s_stack.entries[i].cameraId = kSurfaceCameraDestroyed;
    }
}

int32_t SurfaceStack_Depth() { return s_stack.depth; }

const SurfaceStackEntry* SurfaceStack_Entry(int32_t index)
{
    return index >= 0 && index < s_stack.depth ? &s_stack.entries[index] : nullptr;
}

void SurfaceStack_Unwind()
{
    while (s_stack.depth > 0) {
        const SurfaceStackEntry& entry = s_stack.entries[--s_stack.depth];
        if (TargetsDiffer(entry)) {
            VertexBatch_Flush();
            RenderTarget_Pop();
        }
        RestoreTargets(entry);
    }
}

void SurfaceStack_Reset()
{
    s_stack = SurfaceStackState{};
}

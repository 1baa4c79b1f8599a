// The surface targets and the surface stack: the surface id bound to each of
// the four target slots, and a stack of at most 17 saved drawing set-ups
// (viewport, view rectangle and camera, the cull switch and the four target
// ids) that surface_set_target pushes and surface_reset_target pops. The
// render-target stack of the GPU textures gets a new level only when a push
// really changes the bound target, so nesting the surface already bound
// costs an entry and no device work.
// Cameras, the room drawing's default view and GUI matrices, and the sprite
// cull switch live in layers above this one: they are reached through
// SurfaceStackHooks, whose neutral defaults know no camera and set the
// renderer's 2D view directly.
// Main thread only.
// May call: the display, GPU textures, the vertex batch, the matrices, the
// render state's view, the runtime error report, the hooks.
#pragma once

#include <cstdint>

#include "engine/render/matrix.h"

constexpr int32_t kSurfaceStackSize = 17;
constexpr int32_t kSurfaceTargetSlots = 4;

// Camera id of a stack entry whose camera was destroyed while it was saved.
constexpr int32_t kSurfaceCameraDestroyed = -2;

struct SurfaceStackEntry {
    int32_t viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;
    float viewX = 0.0f, viewY = 0.0f, viewWidth = 0.0f, viewHeight = 0.0f, viewAngle = 0.0f;
    Matrix viewMatrix{};
    Matrix projMatrix{};
    int32_t cameraId = -1;
    bool cullBypass = false;
    int32_t targets[kSurfaceTargetSlots] = {-1, -1, -1, -1};
};

// The active camera as the stack saves it.
struct SurfaceCameraState {
    int32_t id = -1;
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f, angle = 0.0f;
    Matrix view{};
    Matrix projection{};
};

struct SurfaceStackHooks {
    // The active camera; false when no camera is active.
    bool (*activeCamera)(SurfaceCameraState* out);
    // Makes the camera of id active, loads the matrices into it and applies
    // it to the renderer. 0: no such camera (nothing done), 1: restored,
    // 2: restored and it is the default camera.
    int32_t (*restoreCamera)(int32_t id, const Matrix& view, const Matrix& projection);
    // Points the active camera (or, without one, the renderer) at the view
    // rectangle, then gives an active camera the matrices and applies it.
    void (*restoreViewRect)(float x, float y, float width, float height, float angle, const Matrix& view,
                            const Matrix& projection);
    // The default view of a surface made the target: (0, 0, width, height).
    void (*setDefaultView)(float x, float y, float width, float height, float angle);
    // Whether the GUI pass runs, and the GUI pass's matrices.
    bool (*guiPassRunning)();
    void (*guiApplyMatrices)();
    // The sprite drawing's switch that turns culling off.
    bool (*cullSuppressed)();
    void (*setCullSuppressed)(bool suppressed);
};
// Installs the table's non-null members and keeps the hooks installed
// before for the others; a null table restores every neutral default.
void SurfaceStack_SetHooks(const SurfaceStackHooks* hooks);

bool Surface_SetTargetSlot(int32_t slot, int32_t id);
bool Surface_ResetTarget();
int32_t Surface_GetTarget();
// -1 for a slot outside 0..3.
int32_t Surface_GetTargetSlot(int32_t slot);
// Every saved entry of that camera gets kSurfaceCameraDestroyed.
void SurfaceStack_ForgetCamera(int32_t cameraId);

int32_t SurfaceStack_Depth();
// Entry 0 is the bottom; null outside 0 .. depth - 1.
const SurfaceStackEntry* SurfaceStack_Entry(int32_t index);
// Pops every entry, restoring targets only (no camera or view): used before
// every surface is freed, so no target is left naming a freed texture.
void SurfaceStack_Unwind();
// Empties the stack and the targets without touching the device.
void SurfaceStack_Reset();

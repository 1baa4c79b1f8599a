// Small commands of the runner that drawing calls: the camera over a
// region (view and projection for copying a surface).
// Least form: the region camera builds its two matrices with the renderer's
// builders and keeps them for the surface copy to take; nothing applies them
// yet.
// Main thread only.
#pragma once

// The current drawing depth and its clamp live with the draw state.
#include "engine/render/draw_state.h"

struct RegionCamera {
    float view[16] = {};        // row-major, look-at from z = -16000
    float projection[16] = {};  // orthographic, near 1, far 32000
    bool orthographic = false;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
};

// verticalSign: the render target's orientation (1 or -1).
void Draw_SetRegionCamera(float x, float y, float width, float height, float angleDegrees, float verticalSign = 1.0f);
const RegionCamera& Draw_GetRegionCamera();

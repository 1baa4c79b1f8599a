// What the world knows of the room drawing's views: the index of the view
// being drawn or updated (the room drawing sets it for each view it draws
// and while each view's camera follows its target, 0 otherwise; the
// built-in variable view_current reads it, -1 without a room), and the
// hooks through which room entry and the outside-view events reach the
// drawing and the cameras above this layer.
// May call: nothing (the hooks are installed from above).
#pragma once

#include <cstdint>

struct Matrix;

extern int32_t g_ViewCurrent;

struct WorldViewHooks {
    // At room entry, once the room is current: the render size it wants.
    void (*roomStarted)() = nullptr;
    // The inverse view-projection of the camera with that id, after the
    // camera followed its target when it keeps its view from its rectangle;
    // false when no camera has the id (the view is then cameraless).
    bool (*cameraInverseViewProj)(int32_t cameraId, Matrix* out) = nullptr;
};
extern WorldViewHooks g_WorldViewHooks;

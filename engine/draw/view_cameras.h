// Pointing cameras at view rectangles for the room drawing: the default
// view (the default camera, or the
// registry's fallback, set from a rectangle and made active), the set-up of
// a camera from a rectangle with a cache of prepared 2D cameras, and the
// per-frame camera following with the view slots and port scale that the
// window-to-room mapping reads.
// Invariant: the cache's entries are only replaced (the oldest stamp
// first), never emptied while the run lasts.
// Main thread only.
// May call: the camera registry and cameras, the renderer's matrices, view
// area and cull bounds, the view slots, the current room.
#pragma once

#include <cstdint>

class CViewCamera;

constexpr int32_t kViewCameraCacheSize = 16;

void Camera_SetFromViewRect(float x, float y, float width, float height, float angle, CViewCamera* camera);
void Camera_SetDefaultView(float x, float y, float width, float height, float angle);
// The default camera, or else the fallback camera.
CViewCamera* Camera_Default();
// Camera following, the view slots 0..7 and the port scale of this frame.
void Views_FollowAndMap();

// The cache's entries in use, and the cache emptied (a new run, tests).
int32_t ViewCameraCache_Used();
void ViewCameraCache_Reset();

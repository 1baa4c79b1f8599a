// The room drawing's own state between and during frames: the GUI settings
// and the GUI pass's flag and inverse mapping, the instance layer scripts
// run under, the texture of the surface a view draws into, the clear-time
// counter the developer overlay reads, the cursor sprite and its frame, the
// draw frame counter that stamps the view camera cache, and the forced
// layer draw depth.
// Invariant: drawingGui is set only during the GUI pass of DrawRoom.
// Main thread only.
// May call: nothing.
#pragma once

#include <cstdint>

#include "engine/draw/room_draw_geometry.h"

class CInstance;
struct GPUTexture;

struct RoomDrawState {
    bool drawingGui = false;
    GuiSettings gui;
    GuiTransform guiTransform;  // the last GUI view transform built
    GPUTexture* viewSurfaceTexture = nullptr;
    int64_t clearTime = 0;  // microseconds, read and reset by the overlay
    int32_t cursorSprite = -1;
    float cursorImage = 0.0f;
    int32_t frame = 0;  // DrawRoom calls so far
    // layer_force_draw_depth: layers' contents take this depth while on.
    bool forceDrawDepth = false;
    float forcedDrawDepth = 0.0f;
};

extern RoomDrawState g_RoomDraw;

// Back to the state of a fresh run (the layer script instance is dropped,
// not freed: the collector owns it).
void RoomDraw_Reset();
// One step of the cursor sprite's animation (the step calls it).
void RoomDraw_AdvanceCursor();

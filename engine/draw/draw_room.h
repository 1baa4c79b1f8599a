// The drawing half of every frame: keeps the application surface alive and
// sized, runs the draw-type events in their fixed order (Pre Draw on the
// window, Draw Begin / Draw / Draw End once per visible view or once for
// the whole room into the application surface, Post Draw on the window),
// copies the application surface to the window, runs the GUI pass in
// window space and draws the cursor sprite.
// Invariant: the surface stack holds exactly the entries a frame pushed
// only between the first push and the balance check; an unbalanced frame
// reports once, is popped back, and loses only its own GUI pass and cursor.
// Main thread only, inside the frame.
// May call: the draw-event walkers, layer drawing, cameras, surfaces, the
// view mapping, the renderer (viewport, matrices, clears), sprites, the
// runtime error report.
#pragma once

#include "engine/render/render_state.h"

// draw_enable_drawevent: when false, the step skips DrawRoom.
extern bool g_DrawEventEnabled;

void DrawRoom();
// One pass of the room into the current target: the clear, Draw Begin, the
// layers, Draw End.
void DrawTheRoom(const CullRectangle& cull);
// The layer effects' per-step work.
void Effects_Step();

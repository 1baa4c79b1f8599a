// The GUI pass's matrices: GUI space (the GUI size, by default the
// application surface's) mapped onto the application surface's picture in
// the window, or the maximise mode's scale and offset; the inverse mapping
// the mouse-to-GUI reads; and the GUI cull rectangle.
// Main thread only.
// May call: the renderer's viewport, matrices and cull rectangle, the
// application surface's placement.
#pragma once

#include "engine/draw/room_draw_geometry.h"

struct Matrix;

// The view matrix of GUI space; also stores the transform (inverse mapping
// and cull rectangle) in the room drawing's state.
void Gui_BuildViewMatrix(Matrix* view, GuiTransform* transform);
// Viewport (the whole back buffer), projection, view matrix and cull
// rectangle of the GUI pass.
void Gui_ApplyMatrices();
// View matrix and cull rectangle only (the GUI size changed during the pass).
void Gui_ApplyViewMatrix();
// GUI space under a window position (the mouse), through the last transform.
void Gui_WindowToGui(float windowX, float windowY, float* guiX, float* guiY);

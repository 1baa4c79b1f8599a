// The renderer's current 2D view area derived from a view and a projection
// matrix: what matrix_set and the cameras both use so that culling and the
// view-relative drawing follow whatever matrices are loaded.
// A perspective projection gives the whole current room (1 x 1 without a
// room) at angle 0.
// Main thread only. May call: the renderer's view area and cull bounds,
// the current room's size.
#pragma once

#include "engine/render/matrix.h"

// Either inverse may be null and is then computed (an inversion that fails
// leaves its input as it was).
void View_RectFromMatrices(const Matrix& view, const Matrix& projection, const Matrix* inverseView,
                           const Matrix* inverseViewProjection);

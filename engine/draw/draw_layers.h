// Drawing the room's layers for the Draw event: from the deepest layer to
// the shallowest, each visible layer's instances draw themselves (their
// Draw event) or are drawn with their sprite (the default draw), at the
// layer's draw depth, with the layer's effect callbacks, shader and scripts
// around them.
// Least form: layers hold instance elements only, and carry no scripts or
// effects.
// Main thread only, inside the frame's drawing.
// May call: the room's layers, event dispatch, sprite drawing, the draw
// event walkers' shared pieces, the vertex batch.
#pragma once

#include "engine/render/render_state.h"

void Draw_Layers(const CullRectangle& cull);

// Drawing a layer's background element (a sprite tiled or stretched over the
// room, or a colour fill of the whole target without one), and installing
// the background table's chunk reader and asset names at start-up.
// Main thread only, inside the frame's drawing.
// May call: the background and sprite tables, sprite drawing, the vertex
// batch, the matrices and render states, the asset names.
#pragma once

#include "engine/render/render_state.h"

struct CRoomLayer;
struct CRoomLayerBackgroundElement;

// Registers the BGND reader (its reset empties the table) and the names of
// asset kinds 4 and 9.
void Background_InstallChunkReader();

// Draws one background element of a layer against the cull rectangle.
void Background_DrawElement(const CullRectangle& cull, const CRoomLayer* layer,
                            const CRoomLayerBackgroundElement* element);

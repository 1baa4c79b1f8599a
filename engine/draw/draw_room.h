// The per-frame drawing of the room as the step calls it. Least form: one
// pass over the whole room without views, layers or an application surface:
// the 2D view of the room, the clear to the room's colour when it shows it,
// then the Draw event (8, 0) of each visible instance in instance order.
// Views, layers, the application surface and the GUI pass come with them.
// Main thread only, inside the frame.
// May call: the renderer (view, viewport, clear), the current room, event
// dispatch.
#pragma once

// draw_enable_drawevent: when false, the step skips DrawRoom.
extern bool g_DrawEventEnabled;

void DrawRoom();
// The layer effects' per-step work.
void Effects_Step();

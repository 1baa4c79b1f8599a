// The per-frame draw pipeline's entries as the step calls them. Least form:
// DrawRoom draws nothing until rooms, layers and the renderer's batches exist;
// the frame is still cleared and presented by the renderer.
#pragma once

// draw_enable_drawevent: when false, the step skips DrawRoom.
extern bool g_DrawEventEnabled;

void DrawRoom();
// The layer effects' per-step work.
void Effects_Step();

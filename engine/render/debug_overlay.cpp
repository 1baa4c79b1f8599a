#include "engine/render/debug_overlay.h"

#include "engine/render/vertex_batch.h"

void DebugOverlay_Init() {}
void DebugOverlay_BeginFrame() { VertexBatch_ResetFrameCounters(); }
void DebugOverlay_EndFrame() {}

// Turns the device state block's dirty groups into OpenGL state just before
// each draw: blend, depth-stencil, rasterizer, a sampler object per stage,
// and (for the default shaders) the four uniform blocks that stand in for
// fixed-function transform, fog, alpha test and lighting.
// Main thread only.
// May call: the render state manager, the matrices, the display.
#pragma once

void StateManager_Apply(bool defaultShaders);
void StateManager_Release();
// Forgets the GL objects without GL calls (the context is gone).
void StateManager_Forget();

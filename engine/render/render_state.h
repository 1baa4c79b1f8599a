// Render-state manager and texture-loader entries as the step calls them.
// Least form: state changes and asynchronous texture loads come with the
// renderer; until then there is nothing to flush.
#pragma once

void RenderStateManager_Flush();
void TextureLoadManager_Create();
void TextureLoadManager_Destroy();
void TextureLoadManager_FrameStep();
// Saves the current render state on the state stack, so the game starts
// from a state it can pop back to. Least form: there is one fixed state
// until the renderer's states exist, so only the depth is counted.
void RenderState_Push();
int RenderState_StackDepth();

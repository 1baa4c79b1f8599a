// Render-state manager and texture-loader entries as the step calls them.
// Least form: state changes and asynchronous texture loads come with the
// renderer; until then there is nothing to flush.
#pragma once

void RenderStateManager_Flush();
void TextureLoadManager_Create();
void TextureLoadManager_Destroy();
void TextureLoadManager_FrameStep();

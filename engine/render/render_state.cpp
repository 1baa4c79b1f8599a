#include "engine/render/render_state.h"

void RenderStateManager_Flush() {}
void TextureLoadManager_Create() {}
void TextureLoadManager_Destroy() {}
void TextureLoadManager_FrameStep() {}

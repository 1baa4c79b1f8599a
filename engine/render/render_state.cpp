#include "engine/render/render_state.h"

void RenderStateManager_Flush() {}
void TextureLoadManager_Create() {}
void TextureLoadManager_Destroy() {}
void TextureLoadManager_FrameStep() {}

namespace {
int s_stateDepth = 0;
}

void RenderState_Push() { ++s_stateDepth; }
int RenderState_StackDepth() { return s_stateDepth; }

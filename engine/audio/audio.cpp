#include "engine/audio/audio.h"

void Audio_Init() {}
void Audio_FrameUpdate() {}
void Audio_FlushPendingChanges() {}
void Audio_StopAll() {}
void Audio_End() {}

void Audio_PostSystemStatusEvent() {}

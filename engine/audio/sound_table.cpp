#include "engine/audio/sound_table.h"

bool Sound_Exists(int32_t) { return false; }

const char* Sound_GetName(int32_t) { return "<undefined>"; }

int32_t Sound_FindByName(const char*) { return -1; }

void Sound_AppendIds(std::vector<int32_t>*) {}

#include "engine/paths/path_assets.h"

int32_t Path_Count() { return 0; }

bool Path_IsValid(int32_t index) { return index >= 0 && index < Path_Count(); }

const char* Path_GetName(int32_t) { return "<undefined>"; }

int32_t Path_FindByName(const char*) { return -1; }

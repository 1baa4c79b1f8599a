#include "engine/vm/extension_functions.h"

int32_t Extension_FindFunction(const char*) { return -1; }

int32_t Extension_GetFunctionCount() { return 0; }

#include "engine/runtime/script_stack.h"

ScriptStackEntry* g_ScriptStackHead = nullptr;

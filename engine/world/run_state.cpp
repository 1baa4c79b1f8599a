#include "engine/world/run_state.h"

RunState g_RunState;

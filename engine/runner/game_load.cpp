#include "engine/runner/game_load.h"

bool Game_ProcessQueuedLoad() { return false; }

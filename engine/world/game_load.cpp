#include "engine/world/game_load.h"

bool Game_ProcessQueuedLoad() { return false; }

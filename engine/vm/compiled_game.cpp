#include "engine/vm/compiled_game.h"

const CompiledGameInfo* g_CompiledGame = nullptr;

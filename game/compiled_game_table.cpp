#include "game/compiled_game_table.h"

#include "engine/gamecode/game_code.h"

const CompiledGameInfo* Game_GetCompiledInfo()
{
    static const CompiledGameInfo info = GameCode_Describe(nullptr, 0, nullptr, 0, nullptr);
    return &info;
}

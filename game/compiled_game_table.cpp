#include "game/compiled_game_table.h"

#include "engine/vm/compiled_game.h"
#include "engine/runtime/script_stack.h"

const CompiledGameInfo* Game_GetCompiledInfo()
{
    static const CompiledGameInfo info = [] {
        CompiledGameInfo game;
        game.callStackHead = &g_ScriptStackHead;
        return game;
    }();
    return &info;
}
